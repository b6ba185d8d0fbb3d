/*
 * Tests the text form of connection terms (fasteners, drills, rivets, clamps, probes, holes and
 * lists of them) by writing a term, checking fragments of the text, and reading it back into a
 * fresh term. fillBase gives every term the same distinct base values, and expectSameBase compares
 * the base fields that the readers must restore. The boolean argument of a writer selects a text
 * enclosed in quotes, ready to be a script literal. Some tests evaluate that literal with
 * QScriptEngine to get the exact string a command receives. Several tests preset fields on the
 * target term to show which fields a read leaves untouched when the text lacks them.
 */
#include "commands/nyTermText.h"
#include "commands/nyScriptText.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyProbeTerm.h"

#include <QRegularExpression>
#include <QScriptEngine>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Converts to std::string so that gtest failure messages can print the text.
std::string s(const QString& text)
{
    return text.toStdString();
}

// Base fields that differ from every constructor's, on two pierced parts.
void fillBase(nyThroughConnectionTerm& t, const QString& name)
{
    t.name = name;
    t.index = 4;
    t.subAreaIndex = 2;
    t.pivotPartIndex = 1;
    t.pivotCellIndex = 77;
    t.uTexCoord = 0.25f;
    t.vTexCoord = 0.125f;
    t.geometryType = 2;
    // The largest 32-bit unsigned value; the fastener test expects it printed in full as
    // 4294967295.
    t.fieldMask = 4294967295u;
    // The small z component is expected back in the text as 0.001, not in exponent form.
    t.pivotPosition = {10.5f, -3.0f, 0.001f};
    t.normal = {0.0f, 0.6f, 0.8f};
    // Two part indices pair with the two start and two end points below, one of each per pierced
    // part.
    t.partIndices = {0, 3};
    t.posStart = {{1, 2, 3}, {4, 5, 6}};
    t.posEnd = {{1, 2, 2.5f}, {4, 5, 5.5f}};
    // Both flags are set so that reads can show they are not carried: the fastener round trip
    // expects both false afterwards.
    t.highlighted = true;
    t.selected = true;
}

// Only pivotPosition.x, normal.z and the z of each start and end point are compared among the
// vector fields. The ASSERTs on the sizes return from this helper before the loop could index past
// the shorter list.
void expectSameBase(const nyThroughConnectionTerm& a, const nyThroughConnectionTerm& b)
{
    EXPECT_EQ(a.type, b.type);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.index, b.index);
    EXPECT_EQ(a.subAreaIndex, b.subAreaIndex);
    EXPECT_EQ(a.pivotPartIndex, b.pivotPartIndex);
    EXPECT_EQ(a.pivotCellIndex, b.pivotCellIndex);
    EXPECT_EQ(a.uTexCoord, b.uTexCoord);
    EXPECT_EQ(a.vTexCoord, b.vTexCoord);
    EXPECT_EQ(a.geometryType, b.geometryType);
    EXPECT_EQ(a.fieldMask, b.fieldMask);
    EXPECT_EQ(a.pivotPosition.x, b.pivotPosition.x);
    EXPECT_EQ(a.normal.z, b.normal.z);
    EXPECT_EQ(a.partIndices, b.partIndices);
    ASSERT_EQ(a.posStart.size(), b.posStart.size());
    ASSERT_EQ(a.posEnd.size(), b.posEnd.size());
    for (int i = 0; i < a.posEnd.size(); ++i) {
        EXPECT_EQ(a.posStart[i].z, b.posStart[i].z);
        EXPECT_EQ(a.posEnd[i].z, b.posEnd[i].z);
    }
}

std::unique_ptr<nyFastenerTerm> sampleFastener()
{
    auto f = std::make_unique<nyFastenerTerm>();
    fillBase(*f, "Fastener01");
    f->vTexCoord = 0.123456789f; // more digits than six, and comes back as it was
    f->diameter = 4.8f;
    f->length = 12.5f;
    f->forceX = 1;
    f->forceY = -2;
    f->forceZ = 300;
    f->forceN = 299.5f;
    f->forceT = 0.5f;
    f->forceAbs = 3000;
    // The written text shows this value after the label result, in exponent form as 1.5e-06.
    f->pressure = 1.5e-6f;
    f->thickness = 6.35f;
    f->holeIndex = 12;
    f->rigidity = 0.02f;
    f->sliping = true;
    f->partIndex = 3;
    return f;
}

TEST(nyTermText, FastenerInAHoleRoundTrip)
{
    const auto fastener = sampleFastener();
    // With the flag set, the text starts with a double quote, as the checks below expect.
    const QString text = writeFixtureTermText(fastener.get(), "Fixture", true);
    EXPECT_TRUE(text.startsWith("\"Fixture(diameter: 4.8, length: 12.5, forceX: 1, ")) << s(text);
    // The fastener's own items come first, then a nested ConnectionTerm with the base fields. The
    // type is written by name and sliping is written as 1.
    EXPECT_TRUE(text.contains(", result: 1.5e-06, thickness: 6.35, holeIndex: 12, rigidity: 0.02, "
                              "sliping: 1, partIndex: 3, ConnectionTerm(type: FIXTURE_FASTENER, "
                              "name: Fastener01, index: 4, subAreaIndex: 2, "))
        << s(text);
    // geometryType 2 is written as 2D. vTexCoord keeps eight significant digits (0.12345679), so
    // the float set above reads back equal.
    EXPECT_TRUE(text.contains("vTexCoord: 0.12345679, geometryType: 2D, fieldMask: 4294967295, "
                              "PivotPosition(10.5, -3, 0.001), Normal(0, 0.6, 0.8), "
                              "PartIndices(0, 3), StartPositions(Vector3(1, 2, 3), "))
        << s(text);
    // The four closing parentheses close the last point, its list, the ConnectionTerm and the
    // Fixture, followed by the closing quote.
    EXPECT_TRUE(text.endsWith("Vector3(4, 5, 5.5))))\"")) << s(text);

    nyFastenerTerm read;
    ASSERT_TRUE(readFixtureTermText(text, "Fixture", &read, true));
    nyFastenerTerm expected;
    // The expected term is a copy with the two flags cleared, matching what a read produces.
    expected = *fastener;
    expected.highlighted = expected.selected = false;
    expectSameBase(read, expected);
    EXPECT_FALSE(read.highlighted || read.selected);
    EXPECT_EQ(read.diameter, 4.8f);
    EXPECT_EQ(read.forceN, 299.5f);
    EXPECT_EQ(read.forceAbs, 3000.0f);
    EXPECT_EQ(read.pressure, 1.5e-6f);
    EXPECT_EQ(read.holeIndex, 12);
    EXPECT_EQ(read.rigidity, 0.02f);
    EXPECT_TRUE(read.sliping);
    EXPECT_EQ(read.partIndex, 3);
    EXPECT_EQ(read.color, nyFastenerTerm().color); // not carried

    // Any non-zero sliping reads as set; the labels are optional.
    QString other = text;
    other.replace("sliping: 1", "7");
    // QString::replace drops every occurrence of the label; the value 4.8 still reads into
    // diameter without it.
    other.replace("diameter: ", "");
    nyFastenerTerm again;
    ASSERT_TRUE(readFixtureTermText(other, "Fixture", &again, true));
    EXPECT_TRUE(again.sliping);
    EXPECT_EQ(again.diameter, 4.8f);
}

// The script engine hands a command the text that the writer produced, even for a name that
// holds a quote and a backslash; the readers that keep quotes get that name back.
TEST(nyTermText, QuotedTextSurvivesTheEngine)
{
    nyRivetTerm rivet;
    fillBase(rivet, "R\"7\\b");
    const QString quoted = writeConnectionTermText(&rivet, "Fixture", true);
    QScriptEngine engine;
    const QScriptValue value = engine.evaluate(quoted);
    ASSERT_TRUE(value.isString());
    EXPECT_EQ(value.toString(), writeConnectionTermText(&rivet, "Fixture", false));
    nyRivetTerm read;
    ASSERT_TRUE(readConnectionTermText(value.toString(), "Fixture", &read));
    EXPECT_EQ(read.name, rivet.name);
    // Ordinary texts are only enclosed in quotes.
    rivet.name = "Rivet01";
    EXPECT_EQ(writeConnectionTermText(&rivet, "Fixture", true),
              "\"" + writeConnectionTermText(&rivet, "Fixture", false) + "\"");
}

TEST(nyTermText, ProbeAndClampRoundTrip)
{
    nyProbeTerm probe;
    fillBase(probe, "Probe02");
    // A value near the float maximum; it is written as 3.4e+38 and must come back unchanged.
    probe.result = 3.4e38f;
    const QString text = writeProbeTermText(&probe, "Probe", true);
    EXPECT_TRUE(text.startsWith("\"Probe(result: 3.4e+38, ConnectionTerm(type: FIXTURE_PROBE"));
    nyProbeTerm read;
    ASSERT_TRUE(readProbeTermText(text, "Probe", &read, true));
    EXPECT_EQ(read.result, 3.4e38f);
    expectSameBase(read, probe);

    // Without its label the result reads the same.
    QString bare = text;
    bare.replace("result: 3.4e+38", "5");
    nyProbeTerm five;
    ASSERT_TRUE(readProbeTermText(bare, "Probe", &five, true));
    // Puts the label back in front of the new value, so both reads parse texts that differ only in
    // the label.
    bare.replace("Probe(5", "Probe(result: 5");
    nyProbeTerm labelled;
    ASSERT_TRUE(readProbeTermText(bare, "Probe", &labelled, true));
    EXPECT_EQ(five.result, 5.0f);
    EXPECT_EQ(labelled.result, 5.0f);

    nyClampTerm clamp;
    fillBase(clamp, "Clamp01");
    clamp.result = -0.5f;
    clamp.thickness = 8;
    clamp.forces = {{0.0f, 1.5f, 2.0f}, {0.0f, -3.0f, -4.0f}};
    // Written and read without enclosing quotes.
    const QString clampText = writeClampTermText(&clamp, "Clamp", false);
    EXPECT_TRUE(clampText.startsWith("Clamp(result: -0.5, thickness: 8, Forces(Vector3("));
    nyClampTerm readClamp;
    ASSERT_TRUE(readClampTermText(clampText, "Clamp", &readClamp, false));
    EXPECT_EQ(readClamp.result, -0.5f);
    EXPECT_EQ(readClamp.thickness, 8.0f);
    ASSERT_EQ(readClamp.forces.size(), 2);
    EXPECT_EQ(readClamp.forces[0].y, 1.5f);
    EXPECT_EQ(readClamp.forces[1].z, -4.0f);
    expectSameBase(readClamp, clamp);

    // A clamp text of a log written without the forces still reads, the term's forces kept.
    QString older = clampText;
    // The greedy match runs from Forces( to the last "), " before ConnectionTerm(. For example,
    // "Forces(Vector3(0, 1.5, 2), Vector3(0, -3, -4)), " is removed whole, leaving thickness
    // followed directly by ConnectionTerm.
    older.remove(QRegularExpression("Forces\\(.*\\)\\), (?=ConnectionTerm\\()"));
    ASSERT_TRUE(older.startsWith("Clamp(result: -0.5, thickness: 8, ConnectionTerm(")) << s(older);
    nyClampTerm readOlder;
    // A preset single force with x 7, so the read can show it keeps the forces when the text has
    // none.
    readOlder.forces = {{7.0f, 0.0f, 0.0f}};
    ASSERT_TRUE(readClampTermText(older, "Clamp", &readOlder, false));
    EXPECT_EQ(readOlder.thickness, 8.0f);
    ASSERT_EQ(readOlder.forces.size(), 1);
    EXPECT_EQ(readOlder.forces[0].x, 7.0f);
    expectSameBase(readOlder, clamp);
}

TEST(nyTermText, HoleWithAndWithoutItsFixture)
{
    nyHoleTerm hole;
    fillBase(hole, "Hole07");
    hole.gap = 0.03f;
    hole.size = 4.1f;
    nyMatrix4Float m;
    // Only the first matrix gets this entry, which tells it apart from the default second one
    // after the read.
    m.m[12] = 7.5f;
    hole.glyphMatrices = {m, nyMatrix4Float()};
    const auto fastener = sampleFastener();

    // Without a fixture the hole text holds a nullptr item; with one, the fastener's text is
    // nested as PerforationStructure.
    for (bool withFixture : {false, true}) {
        hole.installedFixture = withFixture ? fastener.get() : nullptr;
        const QString text = writeHoleTermText(&hole, "Hole", true);
        EXPECT_TRUE(text.startsWith(withFixture
                                        ? "\"Hole(gap: 0.03, size: 4.1, PerforationStructure(type: "
                                          "FIXTURE_FASTENER, name: Fastener01"
                                        : "\"Hole(gap: 0.03, size: 4.1, nullptr, Orientations("))
            << s(text);
        nyHoleTerm read;
        nyFastenerTerm sentinel;
        // The pointer is preset to the opposite of what the text holds, and it comes back null in
        // both cases. Reading nullptr clears a set pointer, and reading a nested fixture does not
        // create one.
        read.installedFixture = withFixture ? nullptr : &sentinel;
        ASSERT_TRUE(readHoleTermText(text, "Hole", &read, true)) << withFixture;
        EXPECT_EQ(read.installedFixture, nullptr);
        EXPECT_EQ(read.gap, 0.03f);
        EXPECT_EQ(read.size, 4.1f);
        ASSERT_EQ(read.glyphMatrices.size(), 2);
        EXPECT_EQ(read.glyphMatrices[0].m[12], 7.5f);
        expectSameBase(read, hole);
    }
    // The fastener is declared after hole, so it is destroyed first; this clears hole's pointer to
    // it.
    hole.installedFixture = nullptr;
}

TEST(nyTermText, TextsWithoutItems)
{
    auto fastener = sampleFastener();
    // A text with no items reads as success and leaves every field as it was. The connection
    // reader, by contrast, returns false for the same text.
    EXPECT_TRUE(readFixtureTermText("Fixture()", "Fixture", fastener.get(), false));
    EXPECT_EQ(fastener->diameter, 4.8f); // unchanged
    EXPECT_FALSE(readConnectionTermText("Fixture()", "Fixture", fastener.get()));
    EXPECT_EQ(fastener->name, "Fastener01");
    nyProbeTerm probe;
    EXPECT_TRUE(readProbeTermText("\"Probe()\"", "Probe", &probe, true));
    // Writers given a null term return an empty string.
    EXPECT_EQ(writeFixtureTermText(nullptr, "Fixture", true), QString());
    EXPECT_EQ(writeHoleTermText(nullptr, "Hole", true), QString());
}

// A name holding what the texts are split at, stripped of or searched for reads back whole
// from the text of every kind of term, in a term list too.
TEST(nyTermText, NamesReadBackWholeFromEveryKindOfText)
{
    // The names cover the item separator, an item label, list and term headers, lone parentheses,
    // a quote, a backslash, the empty name and percent signs.
    const QString names[] = {
        "Fast, ener", "name: x",       "Fixtures(2)",     "Fixture(",
        "a)",         "say \"hi\"",    "back\\slash",     "",
        "50% %28",    "PivotPosition", "ConnectionTerm(", "Orientations(1",
        "x, size: 2",
    };
    for (const QString& name : names) {
        auto fastener = sampleFastener();
        fastener->name = name;
        nyFastenerTerm fastenerRead;
        ASSERT_TRUE(readFixtureTermText(writeFixtureTermText(fastener.get(), "Fixture", false),
                                        "Fixture", &fastenerRead, false));
        EXPECT_EQ(fastenerRead.name, name);
        // Part indices come after the name in the text, so matching them shows the read did not
        // lose its place.
        EXPECT_EQ(fastenerRead.partIndices, fastener->partIndices) << s(name);

        nyClampTerm clamp;
        fillBase(clamp, name);
        nyClampTerm clampRead;
        ASSERT_TRUE(readClampTermText(writeClampTermText(&clamp, "Clamp", false), "Clamp",
                                      &clampRead, false))
            << s(name);
        EXPECT_EQ(clampRead.name, name);

        nyHoleTerm hole;
        fillBase(hole, name);
        hole.installedFixture = fastener.get();
        nyHoleTerm holeRead;
        ASSERT_TRUE(
            readHoleTermText(writeHoleTermText(&hole, "Hole", false), "Hole", &holeRead, false))
            << s(name);
        EXPECT_EQ(holeRead.name, name);
        // The end points follow the nested fastener, so they check that the nested text was
        // skipped correctly.
        EXPECT_EQ(holeRead.posEnd, hole.posEnd) << s(name);

        // A list is always a literal: the text the command gets is what the engine reads of it.
        QScriptEngine engine;
        // The same fastener appears twice; the list writer has no quote flag, so its text is
        // always a literal.
        const QScriptValue list = engine.evaluate(
            writeTermListText(QVector<nyThroughConnectionTerm*>{fastener.get(), fastener.get()},
                              "Fixtures", "Fixture"));
        ASSERT_TRUE(list.isString()) << s(name);
        QVector<nyThroughConnectionTerm*> read;
        // The reader creates new terms of the one given type; the caller owns them, hence
        // qDeleteAll below.
        ASSERT_TRUE(
            readUniformTermListText(list.toString(), "Fixtures", "Fixture", FIXTURE_FASTENER, read))
            << s(name);
        ASSERT_EQ(read.size(), 2);
        EXPECT_EQ(read[1]->name, name);
        qDeleteAll(read);
    }

    // Texts written before names were escaped read as they did.
    auto fastener = sampleFastener();
    fastener->name = "Plain-name_1";
    const QString plain = writeFixtureTermText(fastener.get(), "Fixture", false);
    QString older = plain;
    // The plain name is written verbatim, so replace can put an unescaped name in its place.
    older.replace("Plain-name_1", "50% off");
    nyFastenerTerm read;
    ASSERT_TRUE(readFixtureTermText(older, "Fixture", &read, false));
    EXPECT_EQ(read.name, "50% off");
}

// A drill's per-part forces travel with its text; a text without them leaves a drill's own.
TEST(nyTermText, DrillPartForces)
{
    nyDrillTerm drill;
    fillBase(drill, "D1");
    drill.type = FIXTURE_DRILL;
    drill.partForces = {7.5f, -2.0f};
    nyDrillTerm read;
    ASSERT_TRUE(
        readFixtureTermText(writeFixtureTermText(&drill, "Fixture", true), "Fixture", &read, true));
    EXPECT_EQ(read.partForces, drill.partForces);
    EXPECT_EQ(read.partIndices, drill.partIndices);
    EXPECT_EQ(read.name, "D1");

    nyFastenerTerm fastener;
    fillBase(fastener, "F1");
    nyDrillTerm kept;
    kept.partForces = {1.0f};
    // A fastener's text, which has no part forces, still reads into a drill.
    ASSERT_TRUE(readFixtureTermText(writeFixtureTermText(&fastener, "Fixture", false), "Fixture",
                                    &kept, false));
    EXPECT_EQ(kept.partForces, QVector<float>{1.0f});
}

TEST(nyTermText, TypeListsAndTermLists)
{
    nyRivetTerm rivet;
    fillBase(rivet, "Rivet01");
    nyDrillTerm drill;
    fillBase(drill, "Drill01");
    drill.diameter = 6;
    nyClampTerm clamp;
    fillBase(clamp, "Clamp01");
    clamp.thickness = 3;
    nyProbeTerm probe;
    fillBase(probe, "Probe01");
    nyHoleTerm hole;
    fillBase(hole, "Hole01");
    hole.size = 5;
    const QList<nyThroughConnectionTerm*> terms = {&rivet, &drill, &clamp, &probe, &hole};

    const QString typesText = writeFixtureTypeListText(terms, "FixtureTypes");
    EXPECT_EQ(s(typesText), "\"FixtureTypes(FIXTURE_RIVET, FIXTURE_DRILL, FIXTURE_CLAMP, "
                            "FIXTURE_PROBE, FIXTURE_HOLE)\"");
    QVector<int> types;
    ASSERT_TRUE(readFixtureTypeListText(typesText, "FixtureTypes", types));
    // The type names read back as numbers, here rivet 0, drill 4, clamp 2, probe 3 and hole 5.
    EXPECT_EQ(types, (QVector<int>{0, 4, 2, 3, 5}));

    const QString list = writeTermListText(terms, "Fixtures", "Fixture");
    EXPECT_TRUE(list.startsWith("\"Fixtures(Fixture(diameter: "));
    // The script engine removes the literal's quotes before a command reads the list.
    const QString bare = list.mid(1, list.size() - 2);
    QList<nyThroughConnectionTerm*> read;
    // The type list picks the class made for each entry, which is what makes the static_casts
    // below valid.
    ASSERT_TRUE(readTermListText(bare, "Fixtures", "Fixture", types, read));
    ASSERT_EQ(read.size(), 5);
    EXPECT_EQ(static_cast<nyDrillTerm*>(read[1])->diameter, 6.0f);
    EXPECT_EQ(static_cast<nyClampTerm*>(read[2])->thickness, 3.0f);
    EXPECT_EQ(static_cast<nyHoleTerm*>(read[4])->size, 5.0f);
    for (int i = 0; i < 5; ++i)
        expectSameBase(*read[i], *terms[i]);
    qDeleteAll(read);

    // One type for all: a list of holes.
    const QString holes =
        writeTermListText(QVector<nyThroughConnectionTerm*>{&hole, &hole}, "Holes", "Hole");
    QVector<nyThroughConnectionTerm*> readHoles;
    ASSERT_TRUE(readUniformTermListText(holes.mid(1, holes.size() - 2), "Holes", "Hole",
                                        FIXTURE_HOLE, readHoles));
    ASSERT_EQ(readHoles.size(), 2);
    EXPECT_EQ(readHoles[1]->name, "Hole01");
    qDeleteAll(readHoles);

    // An empty list.
    QVector<nyThroughConnectionTerm*> none;
    // An empty list with no types reads as success and creates nothing.
    EXPECT_TRUE(readTermListText("Fixtures()", "Fixtures", "Fixture", {}, none));
    EXPECT_TRUE(none.isEmpty());
}

TEST(nyTermText, TermListFailures)
{
    const auto a = sampleFastener();
    const auto b = sampleFastener();
    const auto c = sampleFastener();
    const QVector<nyThroughConnectionTerm*> three = {a.get(), b.get(), c.get()};
    QString list = writeTermListText(three, "Fixtures", "Fixture");
    list = list.mid(1, list.size() - 2);

    // A type count that does not match leaves the output as it was.
    QVector<nyThroughConnectionTerm*> output;
    // Two types for three terms: the read fails before creating any term.
    EXPECT_FALSE(readTermListText(list, "Fixtures", "Fixture", {1, 1}, output));
    EXPECT_TRUE(output.isEmpty());

    // The second term lacks an item: three terms, the third at its constructor values.
    QString broken = list;
    // The search starts at index 20 to skip the first term's header, which begins at index 9,
    // right after the 9 characters of "Fixtures(". It finds the second term's header instead.
    const int second = broken.indexOf("Fixture(diameter: ", 20);
    // Removes the 14 characters of "length: 12.5, " from the second term only.
    broken.remove(broken.indexOf("length: 12.5, ", second), 14);
    EXPECT_FALSE(readTermListText(broken, "Fixtures", "Fixture", {1, 1, 1}, output));
    // All three terms are created even though the read fails. The first is fully read; the third
    // keeps constructor values, including the name NONAME.
    ASSERT_EQ(output.size(), 3);
    EXPECT_EQ(static_cast<nyFixtureTerm*>(output[0])->diameter, 4.8f);
    EXPECT_EQ(static_cast<nyFixtureTerm*>(output[2])->diameter, nyFastenerTerm().diameter);
    EXPECT_EQ(output[2]->name, "NONAME");
    qDeleteAll(output);
    output.clear();

    // A black fix travels with its base fields only and an undefined type, which fails the read.
    nyBlackFixTerm black;
    fillBase(black, "BlackFix01");
    black.forceN = 50;
    const QVector<nyThroughConnectionTerm*> withBlack = {a.get(), &black};
    const QString blackList = writeTermListText(withBlack, "Fixtures", "Fixture");
    // The black fix is written with an undefined type name, and its type list entry reads back as
    // -1.
    EXPECT_TRUE(blackList.contains("Fixture(type: Fixture type undefined, name: BlackFix01, "));
    QVector<int> types;
    ASSERT_TRUE(readFixtureTypeListText(writeFixtureTypeListText(withBlack, "FixtureTypes"),
                                        "FixtureTypes", types));
    EXPECT_EQ(types, (QVector<int>{1, -1}));
    EXPECT_FALSE(readTermListText(blackList.mid(1, blackList.size() - 2), "Fixtures", "Fixture",
                                  types, output));
    EXPECT_EQ(output.size(), 1); // the terms made before the bad type stay
    qDeleteAll(output);
}

} // namespace
