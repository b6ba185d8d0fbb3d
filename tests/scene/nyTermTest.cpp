/*
 * Tests the in-memory behaviour of the term kinds that createTerm makes. It covers constructor
 * defaults, the type-name tables, and the three ways of copying (copyFrom, clone and assignment)
 * with the fields each one carries. It also covers which fields isEqual compares, numbered names
 * and the number read back from a name, reordering and taking over a hole's part stack, display
 * colours by state, and the snapping of the normal force. fillBase and fillFixture set fields away
 * from their defaults, so that a field a copy leaves behind shows up as a default.
 * expectBaseCopied checks the base fields that copyFrom must carry.
 */
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyProbeTerm.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

using TermPtr = std::unique_ptr<nyThroughConnectionTerm>;

// Takes ownership of createTerm's result, which is null for an unknown type code.
TermPtr makeTerm(int type)
{
    return TermPtr(createTerm(type));
}

// Exact float comparison, because a copy must reproduce the very values that were set.
bool sameV3d(const nyV3d& a, const nyV3d& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// A term with every base field set away from its default.
void fillBase(nyThroughConnectionTerm& t)
{
    t.name = "Filled";
    t.index = 4;
    t.subAreaIndex = 2;
    t.pivotPartIndex = 1;
    t.pivotCellIndex = 77;
    t.pivotPosition = {1.0f, 2.0f, 3.0f};
    t.uTexCoord = 0.25f;
    t.vTexCoord = 0.75f;
    t.normal = {0.0f, 1.0f, 0.0f};
    t.geometryType = 3;
    t.partIndices = {5, 6};
    t.posStart = {{1, 1, 1}, {2, 2, 2}};
    t.posEnd = {{1, 1, 0}, {2, 2, 0}};
    t.highlighted = true;
    t.selected = true;
    // boxed is set so that copyFrom leaving it out shows; the assignment test expects it to be
    // carried.
    t.boxed = true;
    t.displayPartIndex = 1;
    t.fieldMask = 0x48;
    t.netComplexNodes = {10, 11};
}

void fillFixture(nyFixtureTerm& f)
{
    fillBase(f);
    f.diameter = 4.8f;
    f.length = 22.0f;
    f.color = 0xff102030u;
    f.forceX = 1.0f;
    f.forceY = 2.0f;
    f.forceZ = 3.0f;
    // forceN is given a value the force vector would not produce, and the copy tests expect it to
    // be carried exactly as set.
    f.forceN = 2.0f;
    f.forceT = 5.0f;
    // forceAbs, partIndex and visible are set away from their defaults because copyFrom is
    // expected to leave them untouched.
    f.forceAbs = 70.0f;
    f.pressure = 0.5f;
    f.thickness = 6.0f;
    f.holeIndex = 9;
    f.rigidity = 0.03f;
    f.sliping = true;
    f.partIndex = 8;
    f.visible = false;
}

// The base fields that copyFrom carries over (all but boxed).
void expectBaseCopied(const nyThroughConnectionTerm& to, const nyThroughConnectionTerm& from)
{
    EXPECT_EQ(to.type, from.type);
    EXPECT_EQ(to.name, from.name);
    EXPECT_EQ(to.index, from.index);
    EXPECT_EQ(to.subAreaIndex, from.subAreaIndex);
    EXPECT_EQ(to.pivotPartIndex, from.pivotPartIndex);
    EXPECT_EQ(to.pivotCellIndex, from.pivotCellIndex);
    EXPECT_TRUE(sameV3d(to.pivotPosition, from.pivotPosition));
    EXPECT_EQ(to.uTexCoord, from.uTexCoord);
    EXPECT_EQ(to.vTexCoord, from.vTexCoord);
    EXPECT_TRUE(sameV3d(to.normal, from.normal));
    EXPECT_EQ(to.geometryType, from.geometryType);
    EXPECT_EQ(to.partIndices, from.partIndices);
    ASSERT_EQ(to.posStart.size(), from.posStart.size());
    ASSERT_EQ(to.posEnd.size(), from.posEnd.size());
    for (int i = 0; i < to.posStart.size(); ++i) {
        EXPECT_TRUE(sameV3d(to.posStart[i], from.posStart[i]));
        EXPECT_TRUE(sameV3d(to.posEnd[i], from.posEnd[i]));
    }
    EXPECT_EQ(to.highlighted, from.highlighted);
    EXPECT_EQ(to.selected, from.selected);
    EXPECT_EQ(to.displayPartIndex, from.displayPartIndex);
    EXPECT_EQ(to.fieldMask, from.fieldMask);
    EXPECT_EQ(to.netComplexNodes, from.netComplexNodes);
}

} // namespace

TEST(TermKinds, DefaultsOfEveryKind)
{
    struct Row
    {
        int type;
        const char* typeName;
        bool fastenerKind;
    };
    // A hole's typeName returns its own name, so a fresh hole shows NONAME. Rivet, fastener and
    // drill are the kinds that report isFastenerKind.
    const Row rows[] = {
        {FIXTURE_RIVET, "Rivet", true},        {FIXTURE_FASTENER, "Fastener", true},
        {FIXTURE_CLAMP, "Clamp", false},       {FIXTURE_PROBE, "Probe", false},
        {FIXTURE_DRILL, "Drill", true},        {FIXTURE_HOLE, "NONAME", false},
        {FIXTURE_BLACKFIX, "BlackFix", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        TermPtr t = makeTerm(row.type);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->type, row.type);
        EXPECT_EQ(t->typeName(), row.typeName);
        EXPECT_EQ(t->isFastenerKind(), row.fastenerKind);
        EXPECT_EQ(t->name, "NONAME");
        EXPECT_EQ(t->index, -1);
        EXPECT_EQ(t->subAreaIndex, -1);
        EXPECT_EQ(t->pivotPartIndex, -1);
        EXPECT_EQ(t->pivotCellIndex, -1);
        EXPECT_TRUE(sameV3d(t->pivotPosition, {0, 0, 0}));
        EXPECT_EQ(t->uTexCoord, -1.0f);
        EXPECT_EQ(t->vTexCoord, -1.0f);
        EXPECT_TRUE(sameV3d(t->normal, {0, 0, 1}));
        EXPECT_EQ(t->geometryType, 0);
        EXPECT_EQ(t->partCount(), 0);
        EXPECT_TRUE(t->posStart.isEmpty() && t->posEnd.isEmpty() && t->netComplexNodes.isEmpty());
        EXPECT_FALSE(t->highlighted || t->selected || t->boxed);
        EXPECT_EQ(t->displayPartIndex, 0);
        EXPECT_EQ(t->fieldMask, 0u);
        // Only the kinds that are an nyFixtureTerm have their fixture defaults checked here.
        if (auto* f = dynamic_cast<nyFixtureTerm*>(t.get())) {
            EXPECT_EQ(f->diameter, 1.0f);
            EXPECT_EQ(f->length, 10.0f);
            EXPECT_EQ(f->color, nyArgb(170, 170, 31));
            EXPECT_EQ(f->forceX, 0.0f);
            EXPECT_EQ(f->forceY, 0.0f);
            EXPECT_EQ(f->forceZ, 0.0f);
            EXPECT_EQ(f->forceN, 0.0f);
            EXPECT_EQ(f->forceAbs, 0.0f);
            EXPECT_EQ(f->holeIndex, -1);
            EXPECT_EQ(f->partIndex, -1);
            EXPECT_FALSE(f->sliping);
            EXPECT_TRUE(f->visible);
        }
    }
    EXPECT_TRUE(dynamic_cast<nyDrillTerm&>(*makeTerm(FIXTURE_DRILL)).partForces.isEmpty());
    nyHoleTerm hole;
    EXPECT_EQ(hole.gap, -1.0f);
    EXPECT_EQ(hole.size, 0.1f);
    EXPECT_EQ(hole.installedFixture, nullptr);
    EXPECT_TRUE(hole.defaultFastenerName.isEmpty());
    EXPECT_EQ(nyProbeTerm().result, 3.4e38f);
    nyClampTerm clamp;
    EXPECT_EQ(clamp.result, 3.4e38f);
    EXPECT_EQ(clamp.thickness, 0.0f);
    // Unknown codes make no term.
    EXPECT_FALSE(makeTerm(-1));
    EXPECT_FALSE(makeTerm(7));
}

TEST(TermKinds, TypeNameTables)
{
    const char* names[] = {"RIVET", "FASTENER", "CLAMP", "PROBE", "DRILL", "HOLE", "BLACKFIX"};
    // Type codes index the names array, so the array must list the kinds in code order; each name
    // must also map back to its code.
    for (int type = 0; type < FIXTURE_TYPE_COUNT; ++type) {
        EXPECT_EQ(fixtureTypeName(type), names[type]);
        EXPECT_EQ(fixtureTypeFromName(names[type]), type);
    }
    EXPECT_EQ(fixtureTypeName(-1), "unknown_type");
    EXPECT_EQ(fixtureTypeName(7), "unknown_type");
    // Name matching is exact: lower case, a trailing space, an empty string and the unknown marker
    // itself all give -1.
    EXPECT_EQ(fixtureTypeFromName("rivet"), -1);
    EXPECT_EQ(fixtureTypeFromName("RIVET "), -1);
    EXPECT_EQ(fixtureTypeFromName(""), -1);
    EXPECT_EQ(fixtureTypeFromName("unknown_type"), -1);
    // A hole shows its own name.
    nyHoleTerm hole;
    hole.name = "H17";
    EXPECT_EQ(hole.typeName(), "H17");
}

TEST(TermCopy, FixtureCopyRules)
{
    nyFastenerTerm source;
    fillFixture(source);

    // Fastener into a fresh fastener: every copied field, the colour included.
    nyFastenerTerm fastener;
    // Fastener to fastener, copyFrom carries every base field except boxed, and every fixture
    // field apart from the three checked below, colour included.
    fastener.copyFrom(&source);
    expectBaseCopied(fastener, source);
    EXPECT_FALSE(fastener.boxed); // never copied
    EXPECT_EQ(fastener.diameter, 4.8f);
    EXPECT_EQ(fastener.length, 22.0f);
    EXPECT_EQ(fastener.color, 0xff102030u);
    EXPECT_EQ(fastener.forceX, 1.0f);
    EXPECT_EQ(fastener.forceY, 2.0f);
    EXPECT_EQ(fastener.forceZ, 3.0f);
    EXPECT_EQ(fastener.forceN, 2.0f);
    EXPECT_EQ(fastener.forceT, 5.0f);
    EXPECT_EQ(fastener.pressure, 0.5f);
    EXPECT_EQ(fastener.thickness, 6.0f);
    EXPECT_EQ(fastener.holeIndex, 9);
    EXPECT_EQ(fastener.rigidity, 0.03f);
    EXPECT_TRUE(fastener.sliping);
    // Never copied: forceAbs, partIndex, visible.
    EXPECT_EQ(fastener.forceAbs, 0.0f);
    EXPECT_EQ(fastener.partIndex, -1);
    EXPECT_TRUE(fastener.visible);

    // A rivet copied into a fresh rivet keeps the fresh colour.
    nyRivetTerm rivet;
    fillFixture(rivet);
    nyRivetTerm freshRivet;
    // Rivet to rivet, the diameter is copied but the colour stays at the default (170, 170, 31).
    freshRivet.copyFrom(&rivet);
    EXPECT_EQ(freshRivet.color, nyArgb(170, 170, 31));
    EXPECT_EQ(freshRivet.diameter, 4.8f);

    // Nothing at all comes from a black fix.
    nyBlackFixTerm blackFix;
    fillFixture(blackFix);
    nyRivetTerm untouched;
    // The rivet keeps its own type code, name, diameter and empty part list, so even the base
    // fields are skipped.
    untouched.copyFrom(&blackFix);
    EXPECT_EQ(untouched.name, "NONAME");
    EXPECT_EQ(untouched.type, FIXTURE_RIVET);
    EXPECT_EQ(untouched.diameter, 1.0f);
    EXPECT_EQ(untouched.partCount(), 0);

    // Copying a term into itself changes nothing.
    nyFastenerTerm self;
    fillFixture(self);
    // forceAbs and boxed, which copyFrom never writes, must keep the values that fillFixture gave
    // them.
    self.copyFrom(&self);
    EXPECT_EQ(self.forceAbs, 70.0f);
    EXPECT_TRUE(self.boxed);
}

TEST(TermCopy, ClonesOfEveryKind)
{
    // A probe's clone shows no result whatever the original showed.
    nyProbeTerm probe;
    fillBase(probe);
    probe.result = 12.5f;
    // clone returns a new term of the same kind, owned here by a TermPtr.
    TermPtr probeClone(probe.clone());
    ASSERT_TRUE(dynamic_cast<nyProbeTerm*>(probeClone.get()));
    expectBaseCopied(*probeClone, probe);
    EXPECT_EQ(static_cast<nyProbeTerm&>(*probeClone).result, 3.4e38f);

    // A black fix's clone is a default black fix.
    nyBlackFixTerm blackFix;
    fillFixture(blackFix);
    TermPtr blackClone(blackFix.clone());
    ASSERT_TRUE(dynamic_cast<nyBlackFixTerm*>(blackClone.get()));
    EXPECT_EQ(blackClone->name, "NONAME");
    EXPECT_EQ(blackClone->partCount(), 0);

    // A clamp with two parts but one force gives two forces, the second zero.
    nyClampTerm clamp;
    fillBase(clamp);
    clamp.forces = {{1, 2, 3}};
    clamp.result = 4.0f;
    clamp.thickness = 2.5f;
    TermPtr clampClone(clamp.clone());
    auto& cc = dynamic_cast<nyClampTerm&>(*clampClone);
    expectBaseCopied(cc, clamp);
    ASSERT_EQ(cc.forces.size(), 2);
    EXPECT_TRUE(sameV3d(cc.forces[0], {1, 2, 3}));
    EXPECT_TRUE(sameV3d(cc.forces[1], {0, 0, 0}));
    EXPECT_EQ(cc.result, 4.0f);
    EXPECT_EQ(cc.thickness, 2.5f);

    // A hole copies gap, size, the installed fixture pointer and the glyph matrices only.
    nyFastenerTerm installed;
    nyHoleTerm hole;
    fillBase(hole);
    hole.gap = 0.2f;
    hole.size = 4.1f;
    hole.shift = {0.1f, 0.0f, 0.0f};
    hole.installedFixture = &installed;
    hole.defaultFastenerName = "F1";
    hole.glyphMatrices = {nyMatrix4Float{}};
    // m[12] is set so that the cloned matrix can be told apart from a default one.
    hole.glyphMatrices[0].m[12] = 3.0f;
    TermPtr holeClone(hole.clone());
    auto& hc = dynamic_cast<nyHoleTerm&>(*holeClone);
    expectBaseCopied(hc, hole);
    EXPECT_EQ(hc.gap, 0.2f);
    EXPECT_EQ(hc.size, 4.1f);
    EXPECT_EQ(hc.installedFixture, &installed);
    ASSERT_EQ(hc.glyphMatrices.size(), 1);
    EXPECT_EQ(hc.glyphMatrices[0].m[12], 3.0f);
    // shift, defaultFastenerName and glyphs return to their defaults in the clone.
    EXPECT_TRUE(sameV3d(hc.shift, {0, 0, 0}));
    EXPECT_TRUE(hc.defaultFastenerName.isEmpty());
    EXPECT_TRUE(hc.glyphs.isEmpty());

    // A drill clone carries its per-part forces.
    nyDrillTerm drill;
    fillFixture(drill);
    drill.partForces = {30.0f, 50.0f};
    TermPtr drillClone(drill.clone());
    EXPECT_EQ(dynamic_cast<nyDrillTerm&>(*drillClone).partForces, QVector<float>({30, 50}));
    // A fastener's clone keeps its colour; a rivet's gets the fresh one.
    nyFastenerTerm fastener;
    fastener.color = 0xff010203u;
    TermPtr fastenerClone(fastener.clone());
    EXPECT_EQ(dynamic_cast<nyFastenerTerm&>(*fastenerClone).color, 0xff010203u);
    nyRivetTerm rivet;
    rivet.color = 0xff010203u;
    TermPtr rivetClone(rivet.clone());
    EXPECT_EQ(dynamic_cast<nyRivetTerm&>(*rivetClone).color, nyArgb(170, 170, 31));
}

TEST(TermCopy, DrillPartForcesOverwriteOrAppend)
{
    struct Row
    {
        QVector<int> otherParts;
        QVector<float> otherForces;
        QVector<float> ownForces;
        QVector<float> expected;
    };
    // Entries are copied from the other drill's partForces up to the smaller of its part count and
    // its force count. Each one overwrites this drill's entry at the same position or is appended
    // past its end. Entries beyond that are kept, as the own third force 3 in the first row shows.
    const Row rows[] = {
        {{1, 2}, {30, 50}, {1, 2, 3}, {30, 50, 3}},   // overwrites the first entries
        {{1, 2, 3}, {30, 50, 70}, {1}, {30, 50, 70}}, // appends where this drill has fewer
        {{1, 2}, {}, {1, 2}, {1, 2}},                 // empty forces: nothing
        {{}, {30}, {1, 2}, {1, 2}},                   // no pierced part: nothing
        {{1, 2, 3}, {30}, {}, {30}},                  // a short list is not read beyond its end
    };
    for (const Row& row : rows) {
        nyDrillTerm other;
        other.partIndices = row.otherParts;
        other.posStart.resize(row.otherParts.size());
        other.posEnd.resize(row.otherParts.size());
        other.partForces = row.otherForces;
        nyDrillTerm drill;
        drill.partForces = row.ownForces;
        drill.copyFrom(&other);
        EXPECT_EQ(drill.partForces, row.expected);
    }
    // From a fastener the drill takes the fixture fields but keeps its per-part forces.
    nyFastenerTerm fastener;
    fillFixture(fastener);
    nyDrillTerm drill;
    drill.partForces = {7};
    drill.copyFrom(&fastener);
    EXPECT_EQ(drill.diameter, 4.8f);
    EXPECT_EQ(drill.partForces, QVector<float>({7}));
    // The colour is copied as well, just as it is from fastener to fastener.
    EXPECT_EQ(drill.color, 0xff102030u);
}

TEST(TermCopy, AssignmentCopiesEveryField)
{
    nyFastenerTerm source;
    fillFixture(source);
    nyFastenerTerm target;
    target = source;
    expectBaseCopied(target, source);
    // Unlike copyFrom, the assignment takes boxed and the fields copyFrom leaves out.
    EXPECT_TRUE(target.boxed);
    EXPECT_EQ(target.forceAbs, 70.0f);
    EXPECT_EQ(target.partIndex, 8);
    EXPECT_FALSE(target.visible);
    EXPECT_EQ(target.color, 0xff102030u);

    nyDrillTerm drill;
    fillFixture(drill);
    drill.partForces = {1, 2};
    nyDrillTerm drillCopy;
    drillCopy = drill;
    EXPECT_EQ(drillCopy.partForces, drill.partForces);
    EXPECT_EQ(drillCopy.forceAbs, 70.0f);

    nyClampTerm clamp;
    fillBase(clamp);
    clamp.forces = {{1, 1, 1}};
    clamp.result = 2.0f;
    clamp.thickness = 3.0f;
    nyClampTerm clampCopy;
    clampCopy = clamp;
    EXPECT_EQ(clampCopy.forces.size(), 1); // as is, not rebuilt per part
    EXPECT_EQ(clampCopy.result, 2.0f);
    EXPECT_EQ(clampCopy.thickness, 3.0f);
    EXPECT_TRUE(clampCopy.boxed);

    nyProbeTerm probe;
    probe.result = 6.0f;
    nyProbeTerm probeCopy;
    probeCopy = probe;
    EXPECT_EQ(probeCopy.result, 6.0f);

    nyHoleTerm hole;
    fillBase(hole);
    hole.shift = {0.5f, 0.0f, 0.0f};
    hole.defaultFastenerName = "F1";
    hole.gap = 0.3f;
    nyHoleTerm holeCopy;
    // Hole assignment keeps shift and defaultFastenerName, which clone leaves out.
    holeCopy = hole;
    expectBaseCopied(holeCopy, hole);
    EXPECT_EQ(holeCopy.shift.x, 0.5f);
    EXPECT_EQ(holeCopy.defaultFastenerName, "F1");
    EXPECT_EQ(holeCopy.gap, 0.3f);
}

TEST(TermEquality, FieldsThatCountAndFieldsThatDoNot)
{
    using Change = std::function<void(nyFastenerTerm&)>;
    // Each change to a compared field must make isEqual false in both directions. Removing one end
    // point counts, so list lengths matter, and a NaN texture coordinate compares unequal to the
    // base's value.
    const std::pair<const char*, Change> counted[] = {
        {"type", [](nyFastenerTerm& t) { t.type = FIXTURE_RIVET; }},
        {"name", [](nyFastenerTerm& t) { t.name = "Other"; }},
        {"index", [](nyFastenerTerm& t) { t.index = 5; }},
        {"subAreaIndex", [](nyFastenerTerm& t) { t.subAreaIndex = 3; }},
        {"pivotPartIndex", [](nyFastenerTerm& t) { t.pivotPartIndex = 2; }},
        {"pivotCellIndex", [](nyFastenerTerm& t) { t.pivotCellIndex = 2; }},
        {"pivotPosition", [](nyFastenerTerm& t) { t.pivotPosition.z = 9.0f; }},
        {"uTexCoord", [](nyFastenerTerm& t) { t.uTexCoord = 0.5f; }},
        {"vTexCoord", [](nyFastenerTerm& t) { t.vTexCoord = 0.5f; }},
        {"normal", [](nyFastenerTerm& t) { t.normal.x = 0.1f; }},
        {"geometryType", [](nyFastenerTerm& t) { t.geometryType = 1; }},
        {"partIndices", [](nyFastenerTerm& t) { t.partIndices[1] = 9; }},
        {"posStart", [](nyFastenerTerm& t) { t.posStart[1].y = 9.0f; }},
        {"posEnd", [](nyFastenerTerm& t) { t.posEnd[0].x = 9.0f; }},
        {"posEnd length", [](nyFastenerTerm& t) { t.posEnd.removeLast(); }},
        {"highlighted", [](nyFastenerTerm& t) { t.highlighted = false; }},
        {"selected", [](nyFastenerTerm& t) { t.selected = false; }},
        {"fieldMask", [](nyFastenerTerm& t) { t.fieldMask = 1; }},
        {"NaN", [](nyFastenerTerm& t) { t.uTexCoord = std::numeric_limits<float>::quiet_NaN(); }},
    };
    // Changes to these leave isEqual true: boxed, displayPartIndex, the net nodes and the fixture
    // fields tried here do not enter the comparison.
    const std::pair<const char*, Change> ignored[] = {
        {"boxed", [](nyFastenerTerm& t) { t.boxed = false; }},
        {"displayPartIndex", [](nyFastenerTerm& t) { t.displayPartIndex = 0; }},
        {"netComplexNodes", [](nyFastenerTerm& t) { t.netComplexNodes.clear(); }},
        {"diameter", [](nyFastenerTerm& t) { t.diameter = 8.0f; }},
        {"forces", [](nyFastenerTerm& t) { t.forceZ = 100.0f; }},
        {"color", [](nyFastenerTerm& t) { t.color = 0; }},
    };
    nyFastenerTerm base;
    fillFixture(base);
    for (const auto& [field, change] : counted) {
        SCOPED_TRACE(field);
        nyFastenerTerm other;
        // other starts as an exact assignment copy, so the single change is the only difference
        // from base.
        other = base;
        change(other);
        EXPECT_FALSE(base.isEqual(&other));
        EXPECT_FALSE(other.isEqual(&base));
    }
    for (const auto& [field, change] : ignored) {
        SCOPED_TRACE(field);
        nyFastenerTerm other;
        other = base;
        change(other);
        EXPECT_TRUE(base.isEqual(&other));
    }
    // A null term compares unequal.
    EXPECT_FALSE(base.isEqual(nullptr));
}

TEST(TermNames, NumberedNamesAndNameNumbers)
{
    // setNumberedName joins a per-kind prefix and the number: 5 gives Fastener05, 123 stays whole
    // as Hole123, and -1 gives Probe0-1. The prefix is not typeName, since a hole gets Hole and a
    // black fix gets no prefix.
    const struct
    {
        int type;
        int n;
        const char* name;
    } numbered[] = {
        {FIXTURE_FASTENER, 5, "Fastener05"}, {FIXTURE_FASTENER, 12, "Fastener12"},
        {FIXTURE_RIVET, 0, "Rivet00"},       {FIXTURE_RIVET, 9, "Rivet09"},
        {FIXTURE_RIVET, 10, "Rivet10"},      {FIXTURE_PROBE, -1, "Probe0-1"},
        {FIXTURE_BLACKFIX, 3, "03"},         {FIXTURE_HOLE, 123, "Hole123"},
        {FIXTURE_CLAMP, 7, "Clamp07"},       {FIXTURE_DRILL, 1, "Drill01"},
    };
    for (const auto& row : numbered) {
        TermPtr t = makeTerm(row.type);
        t->setNumberedName(row.n);
        EXPECT_EQ(t->name, row.name);
    }
    // nameNumber reads at most the last two characters as digits, so Hole123 gives 23 and a single
    // trailing digit gives that digit. A name ending in a non-digit, or with no digits at all,
    // gives 0, and the minus in Z-5 is not taken as a sign.
    const std::pair<const char*, int> numbers[] = {
        {"Fastener05", 5}, {"Hole123", 23}, {"Clamp", 0}, {"", 0},    {"7", 7},
        {"A1", 1},         {"x9y", 0},      {"Z-5", 5},   {"10", 10}, {"Rivet\xd9", 0},
    };
    for (const auto& [name, number] : numbers) {
        nyProbeTerm t;
        t.name = QString::fromLatin1(name);
        EXPECT_EQ(t.nameNumber(), number) << name;
    }
}

TEST(TermParts, SortPartsByIndex)
{
    const nyV3d a = {1, 0, 0}, b = {2, 0, 0}, c = {3, 0, 0};
    const nyV3d ea = {1, 0, -1}, eb = {2, 0, -1}, ec = {3, 0, -1};
    nyHoleTerm hole;
    hole.partIndices = {3, 1, 2};
    hole.posStart = {a, b, c};
    hole.posEnd = {ea, eb, ec};
    // Sorting moves the start and end points along with their part index: part 1 was second, so
    // its point b moves to the front.
    hole.sortPartsByIndex();
    EXPECT_EQ(hole.partIndices, QVector<int>({1, 2, 3}));
    ASSERT_EQ(hole.posStart.size(), 3);
    EXPECT_TRUE(sameV3d(hole.posStart[0], b));
    EXPECT_TRUE(sameV3d(hole.posStart[1], c));
    EXPECT_TRUE(sameV3d(hole.posStart[2], a));
    EXPECT_TRUE(sameV3d(hole.posEnd[0], eb));
    EXPECT_TRUE(sameV3d(hole.posEnd[2], ea));

    // Duplicates all take the points of the first occurrence.
    hole.partIndices = {2, 1, 2};
    hole.posStart = {a, b, c};
    hole.posEnd = {ea, eb, ec};
    // With {2, 1, 2}, both 2 entries take a, the point of the first 2, and c is dropped.
    hole.sortPartsByIndex();
    EXPECT_EQ(hole.partIndices, QVector<int>({1, 2, 2}));
    EXPECT_TRUE(sameV3d(hole.posStart[0], b));
    EXPECT_TRUE(sameV3d(hole.posStart[1], a));
    EXPECT_TRUE(sameV3d(hole.posStart[2], a));
    EXPECT_TRUE(sameV3d(hole.posEnd[2], ea));
}

TEST(TermParts, CopyHolePartStack)
{
    nyHoleTerm hole;
    hole.partIndices = {0, 1, 2};
    hole.posStart = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    hole.posEnd = {{1, 0, 1}, {2, 0, 1}, {3, 0, 1}};
    hole.pivotPartIndex = 1;
    hole.pivotCellIndex = 40;
    hole.pivotPosition = {5, 6, 7};
    hole.uTexCoord = 0.1f;
    hole.vTexCoord = 0.2f;
    hole.normal = {1, 0, 0};

    nyDrillTerm drill;
    drill.forceN = 25.0f;
    drill.partForces = {9, 9, 9, 9, 9};
    // copyHolePartStack takes the hole's parts, points, pivot and texture coordinates. A drill's
    // partForces are rebuilt with one entry per part, the first kept and the rest zero, so {9, 9,
    // 9, 9, 9} over three parts becomes {9, 0, 0}.
    copyHolePartStack(&drill, &hole);
    EXPECT_EQ(drill.partIndices, hole.partIndices);
    EXPECT_EQ(drill.posStart.size(), 3);
    EXPECT_TRUE(sameV3d(drill.posEnd[2], {3, 0, 1}));
    EXPECT_EQ(drill.partForces, QVector<float>({9, 0, 0}));
    EXPECT_EQ(drill.pivotPartIndex, 1);
    EXPECT_EQ(drill.pivotCellIndex, 40);
    EXPECT_TRUE(sameV3d(drill.pivotPosition, {5, 6, 7}));
    EXPECT_EQ(drill.uTexCoord, 0.1f);
    EXPECT_EQ(drill.vTexCoord, 0.2f);
    // The caller sets the normal, the hole index and the sub-area.
    EXPECT_TRUE(sameV3d(drill.normal, {0, 0, 1}));
    EXPECT_EQ(drill.holeIndex, -1);

    nyHoleTerm empty;
    // With no parts the list still keeps one entry, the first, giving {9}.
    copyHolePartStack(&drill, &empty);
    EXPECT_EQ(drill.partCount(), 0);
    EXPECT_EQ(drill.partForces, QVector<float>({9}));
    // A drill without per-part forces (one made from another kind) starts from its normal force.
    nyDrillTerm fresh;
    fresh.forceN = 25.0f;
    copyHolePartStack(&fresh, &hole);
    EXPECT_EQ(fresh.partForces, QVector<float>({25, 0, 0}));

    nyFastenerTerm fastener;
    // A fastener has no per-part force list, so it only takes over the part stack.
    copyHolePartStack(&fastener, &hole);
    EXPECT_EQ(fastener.partIndices, hole.partIndices);
}

TEST(TermColors, DisplayColorOfEveryKindAndState)
{
    nyFastenerTerm fastener; // the default colour (170, 170, 31)
    // Each kind has fixed colours for states 0, 1 and 2, and states 5 and -1 give red, except for
    // a black fix, which is black in every state. The fastener row starts from its default colour
    // and shows its lightened and selected forms.
    const struct
    {
        const nyThroughConnectionTerm* term;
        quint32 colors[4]; // states 0, 1, 2 and 5
    } rows[] = {
        {new nyProbeTerm,
         {nyArgb(140, 0, 0), nyArgb(200, 0, 0), nyArgb(255, 100, 100), nyArgb(255, 0, 0)}},
        {new nyClampTerm,
         {nyArgb(0, 100, 0), nyArgb(0, 180, 0), nyArgb(100, 255, 100), nyArgb(255, 0, 0)}},
        {new nyRivetTerm,
         {nyArgb(0, 0, 80), nyArgb(0, 0, 200), nyArgb(120, 120, 255), nyArgb(255, 0, 0)}},
        {new nyDrillTerm,
         {nyArgb(100, 100, 100), nyArgb(180, 180, 180), nyArgb(255, 255, 255), nyArgb(255, 0, 0)}},
        {new nyHoleTerm,
         {nyArgb(120, 120, 120), nyArgb(180, 180, 180), nyArgb(240, 240, 240), nyArgb(255, 0, 0)}},
        {new nyBlackFixTerm, {nyArgb(0, 0, 0), nyArgb(0, 0, 0), nyArgb(0, 0, 0), nyArgb(0, 0, 0)}},
        {new nyFastenerTerm,
         {nyArgb(170, 170, 31), nyArgb(220, 220, 81), nyArgb(180, 180, 41, 150),
          nyArgb(255, 0, 0)}},
    };
    const int states[] = {0, 1, 2, 5};
    for (const auto& row : rows) {
        // The rows hold raw pointers from new; wrapping each one in a TermPtr deletes it at the
        // end of its iteration.
        TermPtr owned(const_cast<nyThroughConnectionTerm*>(row.term));
        for (int s = 0; s < 4; ++s)
            EXPECT_EQ(row.term->displayColor(states[s]), row.colors[s])
                << row.term->type << " state " << states[s];
        EXPECT_EQ(row.term->displayColor(-1), row.colors[3]);
    }

    // A fastener shows its own colour in state 0, alpha included.
    fastener.color = 0x80123456u;
    EXPECT_EQ(fastener.displayColor(0), 0x80123456u);
    // State 1 is the lightened colour, which is always opaque, and state 2 is the selected colour
    // with alpha 150, whatever the fastener's own alpha.
    EXPECT_EQ(fastener.displayColor(1) >> 24, 255u);
    EXPECT_EQ(fastener.displayColor(2) >> 24, 150u);
}

TEST(TermColors, LightenedAndSelectedFastenerColors)
{
    // Each channel rises by 50 when none would pass 255, as (170, 170, 31) gives (220, 220, 81).
    // When one channel would pass 255, that channel falls by 50 and the others rise by 80, as
    // (255, 0, 0) gives (205, 80, 80). White falls to 175 in all three channels.
    const std::pair<quint32, quint32> lightened[] = {
        {nyArgb(170, 170, 31), nyArgb(220, 220, 81)},
        {nyArgb(255, 0, 0), nyArgb(205, 80, 80)},
        {nyArgb(255, 255, 255), nyArgb(175, 175, 175)},
        {nyArgb(0, 230, 0), nyArgb(80, 180, 80)},    // green overflows: red and blue step 80
        {nyArgb(0, 0, 230), nyArgb(80, 80, 180)},    // blue overflows: red and green step 80
        {nyArgb(10, 20, 30, 0), nyArgb(60, 70, 80)}, // always opaque
    };
    for (const auto& [in, out] : lightened)
        EXPECT_EQ(nyFixtureTerm::lightenedColor(in), out) << std::hex << in;
    // selectedColor adds 10 to each channel and sets alpha 150. A channel that would pass 255
    // drops by 10 instead, so 246 gives 236 while 245 reaches 255 exactly; white gives 245.
    EXPECT_EQ(nyFixtureTerm::selectedColor(nyArgb(255, 255, 255)), nyArgb(245, 245, 245, 150));
    EXPECT_EQ(nyFixtureTerm::selectedColor(nyArgb(0, 245, 246)), nyArgb(10, 255, 236, 150));
}

TEST(TermForces, NormalForceSnapsToWholeNumbers)
{
    const struct
    {
        nyV3d normal;
        nyV3d force;
        float expected;
    } rows[] = {
        {{0, 0, 1}, {0, 0, 140}, 140.0f},
        {{0, 0, 1}, {0, 0, 139.996f}, 140.0f},
        {{0, 0, 1}, {0, 0, 139.98f}, 139.98f},
        {{0, 0, 1}, {0, 0, -25.004f}, -25.0f},
        {{0, 0, 1}, {0, 0, 2.5f}, 2.5f}, // a half is not within 0.01 of a whole number
        {{0, 0, -1}, {0, 0, 30}, -30.0f},
        {{0.6f, 0.8f, 0}, {60, 80, 5}, 100.0f}, // tilted normal: rounding noise removed
        {{1, 0, 0}, {0, 0, 140}, 0.0f},
    };
    // updateNormalForce sets forceN to the dot product of force and normal, snapped to the nearest
    // whole number when within 0.01 of it. So 139.996 gives 140 but 139.98 stays, and the tilted
    // row gives 0.6*60 + 0.8*80 = 100 with its float error removed. A normal perpendicular to the
    // force gives 0.
    for (const auto& row : rows) {
        nyFastenerTerm f;
        f.normal = row.normal;
        f.forceX = row.force.x;
        f.forceY = row.force.y;
        f.forceZ = row.force.z;
        f.updateNormalForce();
        EXPECT_EQ(f.forceN, row.expected) << row.force.z;
    }
}
