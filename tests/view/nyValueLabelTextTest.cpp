/*
 * Tests the label helpers, which turn scene objects into the short texts and file names the view
 * shows. For a fixture, fixtureLabelPlace first works out an anchor, a position, a normal and a
 * sign, taking them from the fixture's hole for rivets and fasteners and from the fixture itself
 * otherwise. fixtureLabelText then builds the text from that place, the fixture's fieldMask bits
 * and a context holding the result quantity, the stiffness and the probe reading. Monitor labels
 * are filtered per field by a callback. Separate cases cover the label style sheet and sizing and
 * the screenshot counting and naming helpers.
 */
#include "nets/nyMonitorPointBase.h"
#include "nyTestDir.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyProbeTerm.h"
#include "view/nyValueLabelText.h"

#include <QFont>
#include <QLabel>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A hole whose display-frame normal is display +y (model +z), entered at model (1, 2, 3) on
// its first part and at (1, 2, 5) on its second.
std::unique_ptr<nyHoleTerm> makeHole()
{
    // The normal is stored in the display frame as (0, 1, 0). fixtureLabelPlace reports it back as
    // model (0, 0, 1), as the place test below checks.
    auto hole = std::make_unique<nyHoleTerm>();
    hole->normal = {0.0f, 1.0f, 0.0f};
    hole->partIndices = {0, 1};
    hole->posStart = {{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 5.0f}};
    hole->posEnd = {{1.0f, 2.0f, 4.0f}, {1.0f, 2.0f, 6.0f}};
    return hole;
}

// A fixture of the kind in hole 0, its axis from model z = 6 down to z = 3 (along the hole
// normal) or the other way round.
template <class T>
std::unique_ptr<T> inHole(bool alongNormal, int flags)
{
    auto fixture = std::make_unique<T>();
    fixture->holeIndex = 0;
    fixture->fieldMask = quint32(flags);
    fixture->partIndices = {0, 1};
    const nyV3d top{1.0f, 2.0f, 6.0f}, bottom{1.0f, 2.0f, 3.0f};
    // With alongNormal the first start is the top point (z = 6) and the last end is the bottom (z
    // = 3); otherwise the two are swapped. The inner points at z = 4 and 5 stay put. The composer
    // test expects sign +1 for the first layout and -1 for the second.
    fixture->posStart = {alongNormal ? top : bottom, {1.0f, 2.0f, 5.0f}};
    fixture->posEnd = {{1.0f, 2.0f, 4.0f}, alongNormal ? bottom : top};
    return fixture;
}

// Each row is one fastener setup and its exact expected text, including leading spaces. A nonzero
// stiffness switches the force to the whole-reading "F=" form.
struct ComposerCase
{
    const char* what;
    bool alongNormal;
    int flags;
    float stiffness;
    double reading;
    int quantity;
    const char* expected;
};

} // namespace

TEST(ValueLabelText, FastenerTextsFollowTheFlagsTheSignAndTheStiffness)
{
    const auto hole = makeHole();
    const QVector<nyHoleTerm*> holes{hole.get()};
    // Worked rows: forceN 2.5 times sign -1 gives "-2.50". With stiffness the reading 37.9 shows
    // as 37 (cut, not rounded), and -5 shows as 0. The vector (1, 0.5, -2.5) times -1 gives (-1,
    // -0.5, 2.5). 0x48 is the normal-force bit plus the name bit, and the force still comes before
    // the name.
    const ComposerCase cases[] = {
        {"normal force along the hole normal", true, 0x08, 0.0f, 0.0, 0, " ForceN= 2.50"},
        {"against the hole normal", false, 0x08, 0.0f, 0.0, 0, " ForceN=-2.50"},
        {"stiffness: the whole reading", true, 0x08, 1e4f, 37.9, 0, "F=37"},
        {"stiffness: never negative", false, 0x08, 1e4f, -5.0, 0, "F=0"},
        {"force vector with the sign", false, 0x400, 0.0f, 0.0, 0,
         " ForceX=-1.00 ForceY=-0.50 ForceZ= 2.50"},
        {"result value of the quantity", true, 0x800, 0.0f, 0.0, 9, "Pressure=0.250000"},
        {"quantity without a name", true, 0x800, 0.0f, 0.0, 13, "Value=0.250000"},
        {"position on the displayed part, normal, name", true, 0x70, 0.0f, 0.0, 0,
         " Pos=( 1.00  2.00  5.00) Normal=( 0.00  0.00  1.00) Name=F07"},
        {"order of the parts", true, 0x48, 0.0f, 0.0, 0, " ForceN= 2.50 Name=F07"},
        {"no flags", true, 0, 0.0f, 0.0, 0, ""},
    };
    // A fresh fastener per row keeps one row's flags and points from leaking into the next.
    for (const ComposerCase& c : cases) {
        auto fastener = inHole<nyFastenerTerm>(c.alongNormal, c.flags);
        fastener->forceN = 2.5f;
        fastener->forceX = 1.0f;
        fastener->forceY = 0.5f;
        fastener->forceZ = -2.5f;
        fastener->pressure = 0.25f;
        fastener->name = QStringLiteral("F07");
        // Part index 1 selects the second entry point, so Pos reads (1, 2, 5) rather than the
        // hole's first entry (1, 2, 3).
        fastener->displayPartIndex = 1;
        nyFixtureLabelPlace place;
        // The place must be computed before the text, because the text takes its sign and position
        // from it.
        ASSERT_TRUE(fixtureLabelPlace(*fastener, holes, place)) << c.what;
        EXPECT_EQ(place.sign, c.alongNormal ? 1.0f : -1.0f) << c.what;
        nyFixtureLabelContext context;
        context.quantity = c.quantity;
        context.stiffness = c.stiffness;
        context.probeReading = c.reading;
        EXPECT_EQ(fixtureLabelText(*fastener, place, context), QString::fromLatin1(c.expected))
            << c.what;
    }
}

TEST(ValueLabelText, PlaceUsesTheHoleForFastenersAndTheFixtureOtherwise)
{
    const auto hole = makeHole();
    const QVector<nyHoleTerm*> holes{hole.get()};
    auto fastener = inHole<nyRivetTerm>(true, 0);
    fastener->displayPartIndex = 1;
    nyFixtureLabelPlace place;
    ASSERT_TRUE(fixtureLabelPlace(*fastener, holes, place));
    EXPECT_EQ(place.anchor, (nyV3d{1.0f, 2.0f, 3.0f}));   // the hole's first entry point
    EXPECT_EQ(place.position, (nyV3d{1.0f, 2.0f, 5.0f})); // on the displayed part
    EXPECT_EQ(place.normal, (nyV3d{0.0f, 0.0f, 1.0f}));   // model frame

    // An index past the end of the hole list and a negative index both make the place fail.
    fastener->holeIndex = 1;
    EXPECT_FALSE(fixtureLabelPlace(*fastener, holes, place));
    fastener->holeIndex = -1;
    EXPECT_FALSE(fixtureLabelPlace(*fastener, holes, place));

    // A clamp has no hole: the anchor and normal come from the clamp's own first start and normal,
    // and the expected sign is 0.
    nyClampTerm clamp;
    clamp.partIndices = {0};
    clamp.posStart = {{7.0f, 8.0f, 9.0f}};
    clamp.posEnd = {{7.0f, 8.0f, 10.0f}};
    clamp.normal = {1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(fixtureLabelPlace(clamp, holes, place));
    EXPECT_EQ(place.anchor, (nyV3d{7.0f, 8.0f, 9.0f}));
    EXPECT_EQ(place.normal, (nyV3d{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(place.sign, 0.0f);
    nyProbeTerm empty;
    EXPECT_FALSE(fixtureLabelPlace(empty, holes, place));
}

TEST(ValueLabelText, ProbesClampsAndDrills)
{
    nyFixtureLabelContext context;
    nyFixtureLabelPlace place;

    nyProbeTerm probe;
    probe.fieldMask = 0x40;
    probe.name = QStringLiteral("P1");
    // 3.4e38 is the "not computed" mark, however it is compared.
    probe.result = 3.4e38f;
    EXPECT_EQ(fixtureLabelText(probe, place, context), QStringLiteral(" Name=P1"));
    // A computed result shows as "Gap=" with six decimals and no leading space, followed by the
    // name.
    probe.result = 0.125f;
    EXPECT_EQ(fixtureLabelText(probe, place, context), QStringLiteral("Gap=0.125000 Name=P1"));

    nyClampTerm clamp;
    // 0x200 lists each force's length, so |(3, 4, 0)| = 5 and |(0, 0, -1)| = 1. 0x400 then lists
    // every vector in turn.
    clamp.forces = {{3.0f, 4.0f, 0.0f}, {0.0f, 0.0f, -1.0f}};
    clamp.fieldMask = 0x200 | 0x400 | 0x08; // the fastener bit means nothing on a clamp
    EXPECT_EQ(fixtureLabelText(clamp, place, context),
              QStringLiteral(" ForceN=5.00; 1.00;  ForceX= 3.00 ForceY= 4.00 ForceZ= 0.00"
                             " ForceX= 0.00 ForceY= 0.00 ForceZ=-1.00"));

    nyDrillTerm drill;
    drill.partForces = {1.0f, 2.5f};
    drill.fieldMask = 0x08;
    // The drill's part forces are multiplied by the place sign, so 1 and 2.5 become -1.00 and
    // -2.50.
    place.sign = -1.0f;
    context.stiffness = 5.0f; // a drill always lists its part forces
    EXPECT_EQ(fixtureLabelText(drill, place, context), QStringLiteral(" ForceN=-1.00; -2.50; "));
}

TEST(ValueLabelText, MonitorLabelsFollowTheCheckMarks)
{
    nyMonitorPoint3D point;
    point.m_name = QStringLiteral("M1");
    point.m_position = {1.0f, -2.0f, 0.5f};
    ASSERT_GE(point.m_values.size(), 2u);
    // The expected text shows values with six significant digits in the shortest form:
    // 0.000123456789 becomes 0.000123457 and 42 stays "42".
    point.m_values[0] = 0.000123456789f;
    point.m_values[1] = 42.0f;
    const QString first = monitorPointComponentName(point.m_type, 0);
    const QString second = monitorPointComponentName(point.m_type, 1);

    const QString all = monitorLabelText(point, nyMonitorLabelFilter());
    EXPECT_TRUE(all.startsWith(QStringLiteral("M1 Pos=( 1.00 -2.00  0.50)  ") + first +
                               QStringLiteral("=0.000123457  ") + second +
                               QStringLiteral("=42")))
        << all.toStdString();

    // A filter that rejects every field gives an empty string, name and position included. Field 3
    // alone keeps only the second value.
    EXPECT_EQ(monitorLabelText(point, [](int, int) { return false; }), QString());
    EXPECT_EQ(monitorLabelText(point, [](int, int field) { return field == 3; }),
              QStringLiteral("  ") + second + QStringLiteral("=42"));
}

TEST(ValueLabelText, StyleSheetAndApplyLabelStyle)
{
    // The colour is written as lowercase #rrggbb; 200, 0, 10 becomes #c8000a.
    EXPECT_EQ(labelStyleSheet(qRgb(200, 0, 10)),
              QStringLiteral("QLabel { background-color : white ; color : #c8000a }"));
    EXPECT_EQ(labelStyleSheet(0), QStringLiteral("QLabel { background-color : white ; color : "
                                                 "#000000 }"));

    nyNetScene scene(nullptr);
    scene.m_fontColor = qRgb(0, 128, 255);
    scene.m_labelFont->setPointSize(20);
    scene.m_valueLabel->setText(QStringLiteral("x = 1.5"));
    scene.applyLabelStyle();
    EXPECT_EQ(scene.m_valueLabel->styleSheet(),
              QStringLiteral("QLabel { background-color : white ; color : #0080ff }"));
    EXPECT_EQ(scene.m_valueLabel->font().pointSize(), 20);
    const QFontMetrics metrics(*scene.m_labelFont);
    // applyLabelStyle sizes the label to the text's bounding box in the label font, with 20 added
    // to the width.
    EXPECT_EQ(scene.m_valueLabel->minimumWidth(),
              metrics.boundingRect(QStringLiteral("x = 1.5")).width() + 20);
    EXPECT_EQ(scene.m_valueLabel->minimumHeight(),
              metrics.boundingRect(QStringLiteral("x = 1.5")).height());
}

TEST(ScreenshotNames, CountsPngEntriesAndNamesTheFile)
{
    nyTestDir dir;
    EXPECT_EQ(screenshotCount(dir.path()), 0);
    EXPECT_EQ(screenshotFileName(0, QString()), QStringLiteral("scrsht00.png"));
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(dir.write(QStringLiteral("a%1.png").arg(i), "x"));
    // Neither of these counts: the test is for ".png" in that case.
    ASSERT_TRUE(dir.write(QStringLiteral("b.PNG"), "x"));
    ASSERT_TRUE(dir.write(QStringLiteral("notes.txt"), "x"));
    // Counting matches ".png" case-sensitively anywhere in the name: the seven .png files count,
    // and later the five .png.bak files do too, making 12.
    EXPECT_EQ(screenshotCount(dir.path()), 7);
    EXPECT_EQ(screenshotFileName(7, QString()), QStringLiteral("scrsht07.png"));
    for (int i = 7; i < 12; ++i)
        ASSERT_TRUE(dir.write(QStringLiteral("a%1.png.bak").arg(i), "x"));
    EXPECT_EQ(screenshotCount(dir.path()), 12);
    EXPECT_EQ(screenshotFileName(12, QString()), QStringLiteral("scrsht12.png"));
    EXPECT_EQ(screenshotFileName(123, QString()), QStringLiteral("scrsht123.png"));
    // A directory that does not exist counts as 0.
    EXPECT_EQ(screenshotCount(dir.file(QStringLiteral("missing"))), 0);

    EXPECT_EQ(screenshotFileName(0, QStringLiteral("case_3.bin")),
              QStringLiteral("case_3_scrsht00.png"));
    EXPECT_EQ(screenshotFileName(4, QStringLiteral("case_3.BIN")),
              QStringLiteral("case_3_scrsht04.png"));
    // Given a base file, the name is cut before its extensions, so "a.bin.Bin" gives "a". The
    // index is padded to two digits and longer indexes pass through whole.
    EXPECT_EQ(screenshotFileName(0, QStringLiteral("a.bin.Bin")), QStringLiteral("a_scrsht00.png"));

    // The format comes from the extension as an upper-case name; an extension other than bmp or
    // png gives a null pointer.
    EXPECT_STREQ(screenshotFormat(QStringLiteral("/x/shot.bmp")), "BMP");
    EXPECT_STREQ(screenshotFormat(QStringLiteral("/x/shot.png")), "PNG");
    EXPECT_EQ(screenshotFormat(QStringLiteral("/x/shot.jpg")), nullptr);
}
