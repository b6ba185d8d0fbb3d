#include "gaps/nyMeasuredGaps.h"
#include "gaps/nyGapStencil.h"
#include "tests/gaps/nyBestFitTestScene.h"
#include "tests/gaps/nyStencilTestSupport.h"
#include "tests/support/nyRecordingServices.h"
#include "tests/support/nyScriptedDialogs.h"
#include "tests/support/nyTestDir.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

const QString largeText = "It means that gap is bigger then 10 mm. Is it correct?\r\n";

// A stencil of the parts with m master points along the x axis named by the letters (one
// point per name) and no quadrangles.
nyGapStencil* namedStencil(int part1, int part2, const QStringList& names)
{
    auto* s = new nyGapStencil;
    s->m_part1 = part1;
    s->m_part2 = part2;
    QVector<nyStgPoint> points;
    for (int i = 0; i < names.size(); ++i)
        points.append(stgPoint(float(i), 0, 0, names[i], -100.0f));
    fillStencil(*s, points, QVector<bool>(names.size(), true));
    return s;
}

// m master names: the first half "A<i>", the rest "B<i>".
QStringList abNames(int m)
{
    QStringList names;
    for (int i = 0; i < m; ++i)
        names.append((i < m / 2 ? "A" : "B") + QString::number(i));
    return names;
}

QVector<float> masterGapsOf(const nyGapStencil& s)
{
    QVector<float> gaps;
    for (int k = 0; k < s.m_masterPoints.size(); ++k)
        gaps.append(s.masterPoint(k).gap);
    return gaps;
}

QVector<float> range(int from, int to)
{
    QVector<float> v;
    for (int i = from; i <= to; ++i)
        v.append(float(i));
    return v;
}

class MeasuredGaps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        nyNetScene& s = scene.m_scene;
        s.m_project.partCount = 6;
        s.m_project.absoluteDisplacement = true;
        net = scene.net(0);
        services.m_dataPath = dir.path();
    }

    // Appends a square stencil of the parts over (0, 0) - (10, 10) at z = 0 whose masters
    // A1 (0, 0), A2 (10, 0), B2 (10, 10), B1 (0, 10) have the gaps; returns it.
    nyGapStencil* addSquareStencil(int part1, int part2, const QVector<float>& gaps)
    {
        auto* st = new nyGapStencil;
        st->m_part1 = part1;
        st->m_part2 = part2;
        fillStencil(*st,
                    {stgPoint(0, 0, 0, "A1", gaps[0]), stgPoint(10, 0, 0, "A2", gaps[1]),
                     stgPoint(10, 10, 0, "B2", gaps[2]), stgPoint(0, 10, 0, "B1", gaps[3])},
                    {true, true, true, true});
        st->addQuadrangle(stgQuadrangle(*st, 1, 2, 3, 4));
        add(st);
        return st;
    }

    void add(nyGapStencil* st)
    {
        scene.m_scene.addStencil(st);
        scene.m_scene.addStencilFlag();
    }

    // A stack of a node of part a over a node of part b, both at the position.
    int stack(int a, int b, const nyV3d& at)
    {
        const int na = scene.addNode(net, a, next++, at);
        const int nb = scene.addNode(net, b, next++, at);
        return scene.addStack({net}, {na, nb}, {0.0f});
    }

    // Writes the data file and runs the reader.
    int run(const QString& name, const QStringList& lines, int mode, int ab = 0)
    {
        dir.write(name, lines.join("\r\n").toLatin1() + "\r\n");
        return scene.m_scene.readStgData(dir.file(name), progress, mode, ab);
    }

    QString outputFolder(const QString& name) const { return dir.path() + "/gaps_TEST/" + name; }

    // The dialogs shown with that title.
    QList<nyScriptedDialogs::Shown> shownTitled(const QString& title) const
    {
        QList<nyScriptedDialogs::Shown> result;
        for (const auto& shown : dialogs.m_shown)
            if (shown.title == title)
                result.append(shown);
        return result;
    }

    nyTestDir dir;
    nyLogCapture log;
    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    nyBestFitTestScene scene;
    nyCalcNet* net = nullptr;
    std::function<void(int, int)> progress;
    int next = 1;
};

} // namespace

TEST(MeasuredGapValues, LargeValuesAskAndOthersPassOrFailWithoutAQuestion)
{
    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    struct Case
    {
        QString text;
        bool ok;
        float value;
    };
    // Up to 10 in size passes without a question; no number, NaN or infinity fails without one.
    const Case quiet[] = {{"10", true, 10.0f},   {"-10", true, -10.0f}, {"0.25", true, 0.25f},
                          {"1e-3", true, 1e-3f}, {"nan", false, 0},     {"abc", false, 0},
                          {"inf", false, 0},     {"1,5", false, 0},     {"1e40", false, 0}};
    for (const Case& c : quiet) {
        float value = -7.0f;
        EXPECT_EQ(confirmLargeGapValue(c.text, value), c.ok) << c.text.toStdString();
        // A refused text leaves the output alone.
        EXPECT_FLOAT_EQ(value, c.ok ? c.value : -7.0f) << c.text.toStdString();
    }
    EXPECT_TRUE(dialogs.m_shown.isEmpty());

    // Above 10 asks every time: Yes takes it, No refuses it.
    float value = 0.0f;
    dialogs.answer(int(QMessageBox::Yes));
    EXPECT_TRUE(confirmLargeGapValue("10.5", value));
    EXPECT_FLOAT_EQ(value, 10.5f);
    dialogs.answer(int(QMessageBox::No));
    EXPECT_FALSE(confirmLargeGapValue("-12", value));
    ASSERT_EQ(dialogs.m_shown.size(), 2);
    EXPECT_EQ(dialogs.m_shown[0].kind, "warning");
    EXPECT_EQ(dialogs.m_shown[0].title, "Warning");
    EXPECT_EQ(dialogs.m_shown[0].text, "There is a value 10.5\r\n" + largeText);
    EXPECT_EQ(dialogs.m_shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(dialogs.m_shown[1].text, "There is a value -12\r\n" + largeText);
}

TEST(MeasuredGapValues, ARefusedValueEndsItsLine)
{
    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    EXPECT_EQ(measuredLineValues("1\t\t2   3"), (QVector<float>{1, 2, 3}));
    EXPECT_EQ(measuredLineValues("   "), QVector<float>());
    EXPECT_EQ(measuredLineValues("1 abc 2"), QVector<float>{1});
    // No to 11: the values before it stay, 4 is not read (and not asked about).
    dialogs.answer(int(QMessageBox::No));
    EXPECT_EQ(measuredLineValues("1 2 11 4 12"), (QVector<float>{1, 2}));
    EXPECT_EQ(dialogs.m_shown.size(), 1);
}

TEST(MeasuredGapValues, OutputFolderIsNamedAfterTheDataFileAndTheInterpolationType)
{
    struct Case
    {
        QString file;
        int type;
        QString folder;
    };
    const Case cases[] = {
        {"D:/meas/wing.set.txt", 1, "/data/gaps_TEST/wing_trig/"},
        {"C:/m/run7.txt", 0, "/data/gaps_TEST/run7_lin/"},
        // A dotted folder does not cut the name.
        {"/home/u/meas.v2/run7.txt", 2, "/data/gaps_TEST/run7_spline/"},
        {"/home/u/meas.v2/run8.txt", 2, "/data/gaps_TEST/run8_spline/"},
        {"plain", 3, "/data/gaps_TEST/plain/"},
        {"x/y.z", -1, "/data/gaps_TEST/y/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(measuredGapOutputFolder("/data", c.file, c.type), c.folder)
            << c.file.toStdString();
    EXPECT_EQ(measuredGapOutputFolder("", "/m/a.txt", 0), "gaps_TEST/a_lin/");
    EXPECT_EQ(stgLoadingModeNames(), (QStringList{"Standard loading", "Auto A/B", "Auto C/D",
                                                  "Auto A/B/C/D", "Mix A/B and C/D"}));
}

TEST_F(MeasuredGaps, StandardAssignmentFillsTheMastersOfAllStencilsInOrder)
{
    nyNetScene& s = scene.m_scene;
    nyGapStencil* a = namedStencil(1, 2, {"A1", "A2", "B1"});
    // b: masters C1 and D1 at the ends of a line, a slave S half way that the preparation
    // recovers from them.
    auto* b = new nyGapStencil;
    b->m_part1 = 2;
    b->m_part2 = 3;
    fillStencil(*b,
                {stgPoint(0, 0, 0, "C1", 0), stgPoint(5, 0, 0, "S", 0), stgPoint(10, 0, 0, "D1", 0),
                 stgPoint(5, 1, 0, "T", 0)},
                {true, false, true, false});
    b->addQuadrangle(stgQuadrangle(*b, 1, 2, 3, 4));
    add(a);
    add(b);

    ASSERT_TRUE(s.setStgValuesStandard({1, 2, 3, 4, 5}, 0));
    EXPECT_EQ(masterGapsOf(*a), (QVector<float>{1, 2, 3}));
    EXPECT_EQ(masterGapsOf(*b), (QVector<float>{4, 5}));
    EXPECT_NEAR(b->slavePoint(0).gap, 4.5f, 1e-5f);
    EXPECT_TRUE(dialogs.m_shown.isEmpty());

    // One value too few or too many: the message names the line, nothing changes.
    for (const QVector<float>& values : {range(1, 4), range(1, 6), QVector<float>()}) {
        dialogs.m_shown.clear();
        EXPECT_FALSE(s.setStgValuesStandard(values, 6));
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].title, "Error");
        EXPECT_EQ(dialogs.m_shown[0].text,
                  "Line 7 contains wrong amount of values, please correct the data file");
        EXPECT_EQ(dialogs.m_shown[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(masterGapsOf(*a), (QVector<float>{1, 2, 3}));
    }
}

TEST_F(MeasuredGaps, ABAssignmentPadsFourMissingEndPoints)
{
    nyNetScene& s = scene.m_scene;
    add(namedStencil(3, 4, {"C1", "C2", "D1"}));
    nyGapStencil* ab12 = namedStencil(1, 2, abNames(12));
    add(ab12);
    nyGapStencil* ab13 = namedStencil(1, 5, abNames(13));
    add(ab13);

    // 12 masters, 8 values: each half gets its end values repeated.
    ASSERT_TRUE(s.setStgValuesAB(range(1, 8), 1, 0));
    EXPECT_EQ(masterGapsOf(*ab12), (QVector<float>{1, 1, 2, 3, 4, 4, 5, 5, 6, 7, 8, 8}));
    // 13 masters, 9 values: the split falls after the fourth value.
    ASSERT_TRUE(s.setStgValuesAB(range(1, 9), 2, 0));
    EXPECT_EQ(masterGapsOf(*ab13), (QVector<float>{1, 1, 2, 3, 4, 4, 5, 5, 6, 7, 8, 9, 9}));
    // The full count goes in as it is.
    ASSERT_TRUE(s.setStgValuesAB(range(21, 32), 1, 0));
    EXPECT_EQ(masterGapsOf(*ab12), range(21, 32));
    EXPECT_TRUE(dialogs.m_shown.isEmpty());

    // Other counts, and an index that names no stencil, are refused.
    struct Case
    {
        QVector<float> values;
        int stencil;
    };
    const Case refused[] = {{range(1, 7), 1},
                            {range(1, 11), 1},
                            {range(1, 13), 1},
                            {range(1, 12), 3},
                            {range(1, 12), -1}};
    for (const Case& c : refused) {
        dialogs.m_shown.clear();
        EXPECT_FALSE(s.setStgValuesAB(c.values, c.stencil, 4));
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].title, "Error");
        EXPECT_EQ(dialogs.m_shown[0].text,
                  "Lines 5 and 6 contain wrong amount of values, please correct the data file");
    }
    EXPECT_EQ(masterGapsOf(*ab12), range(21, 32));
}

TEST_F(MeasuredGaps, CDAssignmentTakesThreeValuesPerStencilFromTheFirstLine)
{
    nyNetScene& s = scene.m_scene;
    add(namedStencil(1, 2, abNames(4)));
    nyGapStencil* c1 = namedStencil(2, 3, {"C1", "C2", "C3", "D1", "D2"});
    nyGapStencil* c2 = namedStencil(3, 4, {"C1", "C2", "C3", "D1", "D2"});
    add(c1);
    add(c2);

    // First line: 3 values of c1, 3 of c2; second line: the other 2 of c1, then of c2.
    ASSERT_TRUE(s.setStgValuesCD({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 0));
    EXPECT_EQ(masterGapsOf(*c1), (QVector<float>{1, 2, 3, 7, 8}));
    EXPECT_EQ(masterGapsOf(*c2), (QVector<float>{4, 5, 6, 9, 10}));
    EXPECT_EQ(masterGapsOf(*s.m_stencils[0]), QVector<float>(4, -100.0f));
    EXPECT_TRUE(dialogs.m_shown.isEmpty());

    // With the A/B stencil last the C/D stencils are numbered among the others.
    nyGapStencil* ab = s.m_stencils.takeFirst();
    s.m_stencils.append(ab);
    ASSERT_TRUE(s.setStgValuesCD(range(11, 20), 2, 0));
    EXPECT_EQ(masterGapsOf(*c1), (QVector<float>{11, 12, 13, 17, 18}));
    EXPECT_EQ(masterGapsOf(*c2), (QVector<float>{14, 15, 16, 19, 20}));

    // A wrong count is refused.
    EXPECT_FALSE(s.setStgValuesCD(range(1, 9), 2, 2));
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].title, "Error");
    EXPECT_EQ(dialogs.m_shown[0].text, "Lines from 3 to 4 contain wrong amount of values, please "
                                       "correct the data file");
    EXPECT_EQ(masterGapsOf(*c1), (QVector<float>{11, 12, 13, 17, 18}));
}

TEST_F(MeasuredGaps, CDAssignmentRefusesLayoutsThatLeaveTheValueList)
{
    nyNetScene& s = scene.m_scene;
    add(namedStencil(1, 2, abNames(4)));
    struct Case
    {
        QVector<QStringList> cd;
    };
    // Different master counts (the layout would overlap or run past the end), and stencils with
    // fewer than three masters: each count matches, each layout leaves the values.
    const Case cases[] = {
        {{{"C1", "C2", "C3", "D1", "D2", "D3"}, {"C1", "C2", "C3", "D1", "D2"}}},
        {{{"C1", "C2", "C3", "D1"}, {"C1", "C2", "C3", "D1", "D2"}}},
        {{{"C1", "D1"}, {"C1", "D1"}}},
    };
    for (const Case& c : cases) {
        while (s.m_stencils.size() > 1)
            delete s.m_stencils.takeLast();
        int count = 0;
        for (const QStringList& names : c.cd) {
            add(namedStencil(2, 3, names));
            count += names.size();
        }
        dialogs.m_shown.clear();
        EXPECT_FALSE(s.setStgValuesCD(range(1, count), 0, 0));
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_TRUE(dialogs.m_shown[0].text.startsWith("Lines from 1 to 2 contain wrong amount"));
        for (int i = 1; i < s.m_stencils.size(); ++i)
            EXPECT_EQ(masterGapsOf(*s.m_stencils[i]), QVector<float>(c.cd[i - 1].size(), -100.0f));
    }

    // A single C/D stencil with two masters fits its one line layout.
    while (s.m_stencils.size() > 1)
        delete s.m_stencils.takeLast();
    nyGapStencil* small = namedStencil(2, 3, {"C1", "D1"});
    add(small);
    EXPECT_TRUE(s.setStgValuesCD({7, 8}, 0, 0));
    EXPECT_EQ(masterGapsOf(*small), (QVector<float>{7, 8}));
}

TEST_F(MeasuredGaps, StandardRunWritesOneGapFilePerLineAndRestoresTheMasters)
{
    nyNetScene& s = scene.m_scene;
    const QVector<float> original{0.1f, 0.2f, 0.3f, 0.4f};
    nyGapStencil* st = addSquareStencil(1, 2, original);
    const int centre = stack(1, 2, {5, 5, 0});
    const int corner = stack(1, 2, {10, 0, 0});
    s.m_interpolationType = 0;
    QVector<QPair<int, int>> reports;
    progress = [&reports](int phase, int value) { reports.append({phase, value}); };

    ASSERT_EQ(run("run7.txt", {"1 2 3 4", "", "0.5 0.5 0.5 0.5", "\t0 1 2\t3"}, 0), 0);
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
    EXPECT_EQ(reports, (QVector<QPair<int, int>>{{2, 0}, {2, 85}, {2, 170}}));

    // One gap file and one per-net text file per line, holding that line's interpolation.
    const QString folder = outputFolder("run7_lin/");
    const float centres[3] = {2.5f, 0.5f, 1.5f};
    const float corners[3] = {2.0f, 0.5f, 1.0f};
    for (int c = 0; c < 3; ++c) {
        const QString bin = folder + "initGap" + QString::number(c) + ".bin";
        ASSERT_TRUE(QFileInfo::exists(bin)) << c;
        const nyGapField field = s.readGapBin(bin);
        ASSERT_EQ(field.size(), 2);
        EXPECT_NEAR(field[centre][0], centres[c], 1e-5f) << c;
        EXPECT_NEAR(field[corner][0], corners[c], 1e-5f) << c;
        EXPECT_TRUE(
            QFileInfo::exists(folder + "txt_initGap" + QString::number(c) + "_initgap_net0.dat"))
            << c;
    }
    EXPECT_FALSE(QFileInfo::exists(folder + "initGap3.bin"));

    // The stencil and the model's initial gap are the project's own again.
    EXPECT_EQ(masterGapsOf(*st), original);
    EXPECT_NEAR(scene.initialGap(centre, 0), 0.25f, 1e-6f);
    EXPECT_NEAR(scene.initialGap(corner, 0), 0.2f, 1e-6f);
    EXPECT_TRUE(s.m_needsComputation);
}

TEST_F(MeasuredGaps, RefusedGapEndsTheRunAndKeepsTheFilesBeforeIt)
{
    nyNetScene& s = scene.m_scene;
    const QVector<float> original{0.1f, 0.2f, 0.3f, 0.4f};
    nyGapStencil* st = addSquareStencil(1, 2, original);
    const int centre = stack(1, 2, {5, 5, 0});

    // Line 2 asks about 11 (answered No), so it holds three values; line 3 is never read.
    dialogs.answer(int(QMessageBox::No));
    ASSERT_EQ(run("m.txt", {"1 2 3 4", "1 2 11 4", "5 6 7 8"}, 0), 0);
    ASSERT_EQ(dialogs.m_shown.size(), 2);
    EXPECT_EQ(dialogs.m_shown[0].text, "There is a value 11\r\n" + largeText);
    EXPECT_EQ(dialogs.m_shown[1].text,
              "Line 2 contains wrong amount of values, please correct the data file");
    const QString folder = outputFolder("m_lin/");
    EXPECT_TRUE(QFileInfo::exists(folder + "initGap0.bin"));
    EXPECT_FALSE(QFileInfo::exists(folder + "initGap1.bin"));
    EXPECT_EQ(masterGapsOf(*st), original);
    EXPECT_NEAR(scene.initialGap(centre, 0), 0.25f, 1e-6f);

    // Answered Yes the large value counts and the run completes.
    dialogs.m_shown.clear();
    dialogs.answer(int(QMessageBox::Yes));
    ASSERT_EQ(run("m.txt", {"1 2 3 4", "1 2 11 4", "5 6 7 8"}, 0), 0);
    EXPECT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_NEAR(s.readGapBin(folder + "initGap1.bin")[centre][0], 4.5f, 1e-5f);
    EXPECT_TRUE(QFileInfo::exists(folder + "initGap2.bin"));
}

// An output file that cannot be written (a folder in its place) ends the run with 6 and the
// file named, the project's master gaps and initial gap back: the gap file or the net text.
TEST_F(MeasuredGaps, AnOutputThatCannotBeWrittenEndsTheRunNamed)
{
    nyNetScene& s = scene.m_scene;
    const QVector<float> original{0.1f, 0.2f, 0.3f, 0.4f};
    nyGapStencil* st = addSquareStencil(1, 2, original);
    const int centre = stack(1, 2, {5, 5, 0});
    s.m_interpolationType = 0;
    const QString folder = outputFolder("w_lin/");
    for (const QString& blocked :
         {folder + "initGap1.bin", folder + "txt_initGap1_initgap_net0.dat"}) {
        SCOPED_TRACE(blocked.toStdString());
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(blocked));
        dir.write("w.txt", "1 2 3 4\r\n0.5 0.5 0.5 0.5\r\n5 6 7 8\r\n");
        QString unwritten;
        EXPECT_EQ(s.readStgData(dir.file("w.txt"), progress, 0, 0, &unwritten), 6);
        EXPECT_EQ(unwritten, blocked);
        EXPECT_FALSE(QFileInfo::exists(folder + "initGap2.bin"));
        EXPECT_EQ(masterGapsOf(*st), original);
        EXPECT_NEAR(scene.initialGap(centre, 0), 0.25f, 1e-6f);
    }
}

TEST_F(MeasuredGaps, RunResultsAndFailures)
{
    nyNetScene& s = scene.m_scene;
    // No data file: 1, no folder.
    EXPECT_EQ(s.readStgData(dir.file("missing.txt"), progress, 0, 0), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/gaps_TEST"));
    // No stencils: 5, the folder is there.
    EXPECT_EQ(run("none.txt", {"1 2 3 4"}, 0), 5);
    EXPECT_TRUE(QFileInfo(outputFolder("none_lin")).isDir());

    // A negative mode does nothing; a mode above 4 has no gaps but re-interpolates.
    nyGapStencil* st = addSquareStencil(1, 2, {0.1f, 0.2f, 0.3f, 0.4f});
    const int centre = stack(1, 2, {5, 5, 0});
    s.m_interpolationType = 7;
    EXPECT_EQ(run("neg.txt", {"1 2 3 4"}, -1), 0);
    EXPECT_FALSE(QFileInfo::exists(outputFolder("neg")));
    EXPECT_FLOAT_EQ(scene.initialGap(centre, 0), 0.0f);
    EXPECT_EQ(run("five.txt", {"1 2 3 4"}, 5), 0);
    EXPECT_TRUE(QFileInfo(outputFolder("five")).isDir());
    EXPECT_TRUE(QDir(outputFolder("five")).isEmpty());
    EXPECT_NEAR(scene.initialGap(centre, 0), 0.25f, 1e-6f);
    EXPECT_EQ(masterGapsOf(*st), (QVector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST_F(MeasuredGaps, AutoABCDTakesFourLinesPerGapAndIgnoresTheRest)
{
    nyNetScene& s = scene.m_scene;
    nyGapStencil* ab = addSquareStencil(1, 2, {0, 0, 0, 0});
    nyGapStencil* c1 = namedStencil(3, 4, {"C1", "C2", "C3", "D1"});
    nyGapStencil* c2 = namedStencil(4, 5, {"C1", "C2", "C3", "D1"});
    add(c1);
    add(c2);
    const int centre = stack(1, 2, {5, 5, 0});

    // Two complete gaps; the ninth line is left over.
    const QStringList lines{"1 2", "3 4",         "1 2 3 4 5 6", "7 8", "5 6",
                            "7 8", "9 9 9 9 9 9", "9 9",         "0.5"};
    ASSERT_EQ(run("abcd.txt", lines, 3), 0);
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
    const QString folder = outputFolder("abcd_lin/");
    EXPECT_NEAR(s.readGapBin(folder + "initGap0.bin")[centre][0], 2.5f, 1e-5f);
    EXPECT_NEAR(s.readGapBin(folder + "initGap1.bin")[centre][0], 6.5f, 1e-5f);
    EXPECT_FALSE(QFileInfo::exists(folder + "initGap2.bin"));
    EXPECT_EQ(masterGapsOf(*ab), QVector<float>(4, 0.0f));
    EXPECT_EQ(masterGapsOf(*c1), QVector<float>(4, -100.0f));

    // A gap whose C/D half is refused names its third line.
    ASSERT_EQ(run("abcd.txt", {"1 2", "3 4", "1 2 3", "7 8"}, 3), 0);
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].text, "Lines from 3 to 4 contain wrong amount of values, please "
                                       "correct the data file");
    EXPECT_EQ(masterGapsOf(*ab), QVector<float>(4, 0.0f));
    EXPECT_EQ(masterGapsOf(*c2), QVector<float>(4, -100.0f));
}

TEST_F(MeasuredGaps, AutoABAndCDTakeTwoLinesPerGap)
{
    nyNetScene& s = scene.m_scene;
    nyGapStencil* ab = addSquareStencil(1, 2, {0, 0, 0, 0});
    nyGapStencil* cd = namedStencil(3, 4, {"C1", "C2", "C3", "D1"});
    add(cd);
    const int centre = stack(1, 2, {5, 5, 0});

    ASSERT_EQ(run("ab.txt", {"1 2", "3 4", "2 2", "2 2", "odd"}, 1), 0);
    EXPECT_NEAR(s.readGapBin(outputFolder("ab_lin/initGap0.bin"))[centre][0], 2.5f, 1e-5f);
    EXPECT_NEAR(s.readGapBin(outputFolder("ab_lin/initGap1.bin"))[centre][0], 2.0f, 1e-5f);
    EXPECT_FALSE(QFileInfo::exists(outputFolder("ab_lin/initGap2.bin")));
    EXPECT_TRUE(QFileInfo::exists(outputFolder("ab_lin/txt_initGap1_initgap_net0.dat")));

    // Mode 2 leaves the A/B stencil as it is.
    ASSERT_EQ(run("cd.txt", {"1 2 3", "4", "5 6 7", "8"}, 2), 0);
    EXPECT_NEAR(s.readGapBin(outputFolder("cd_lin/initGap1.bin"))[centre][0], 0.0f, 1e-6f);
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
    EXPECT_EQ(masterGapsOf(*ab), QVector<float>(4, 0.0f));
    EXPECT_EQ(masterGapsOf(*cd), QVector<float>(4, -100.0f));
}

TEST_F(MeasuredGaps, MixModeReadsTheSecondFileLineByLine)
{
    nyNetScene& s = scene.m_scene;
    addSquareStencil(1, 2, {0, 0, 0, 0});
    add(namedStencil(3, 4, {"C1", "C2", "C3", "D1"}));
    const int centre = stack(1, 2, {5, 5, 0});

    // No second file chosen: 1; a file that cannot be opened: 1.
    EXPECT_EQ(run("ab.txt", {"1 2", "3 4"}, 4), 1);
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "open");
    EXPECT_EQ(dialogs.m_shown[0].title, "Open File with Gaps for Stg Points...");
    dialogs.answer(dir.file("nothing.txt"));
    EXPECT_EQ(run("ab.txt", {"1 2", "3 4"}, 4), 1);

    // Different line counts: the message, 0, nothing written.
    dir.write("cd.txt", "1 2 3\r\n4\r\n5 6 7\r\n");
    dialogs.m_shown.clear();
    dialogs.answer(dir.file("cd.txt"));
    EXPECT_EQ(run("mix.txt", {"1 2", "3 4"}, 4), 0);
    ASSERT_EQ(dialogs.m_shown.size(), 2);
    EXPECT_EQ(dialogs.m_shown[1].title, "Error");
    EXPECT_EQ(dialogs.m_shown[1].text,
              "Number of A/B and C/D gaps don't match, please correct the data files");
    EXPECT_TRUE(QDir(outputFolder("mix_lin")).isEmpty());

    // Large values are asked about in the order A, C, B, D.
    dir.write("cd.txt", "1 12 3\r\n14\r\n");
    dialogs.m_shown.clear();
    dialogs.answer(dir.file("cd.txt"));
    for (int i = 0; i < 4; ++i)
        dialogs.answer(int(QMessageBox::Yes));
    EXPECT_EQ(run("mix.txt", {"11 2", "13 4"}, 4), 0);
    const auto asked = shownTitled("Warning");
    ASSERT_EQ(asked.size(), 4);
    const char* order[] = {"11", "12", "13", "14"};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(asked[i].text.startsWith(QString("There is a value ") + order[i])) << i;
    EXPECT_NEAR(s.readGapBin(outputFolder("mix_lin/initGap0.bin"))[centre][0], 7.5f, 1e-5f);
}
