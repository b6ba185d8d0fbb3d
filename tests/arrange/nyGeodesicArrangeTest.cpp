#include "nyArrangeTestFixture.h"

#include "arrange/nyGeodesicArrange.h"
#include "arrange/nyProximity.h"
#include "nets/nyNetQuadrangle.h"
#include "scene/nyOperationStage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <cmath>

namespace {

// A strip of holes quadrangles per part, two cells wide each: columns 2 holes + 1, two rows,
// spacing s (10 by default). Hole i sits at column 2 i of row 0 and lies nearest to quadrangle
// i, whose centre is that of its first cell ((2 i + 0.5) s, 0.5 s); neighbouring centres are
// 2 s apart, so the geodesic distance between the quadrangles of holes i and j is 2 s |i - j|.
// gaps[column] is the initial gap of both rows at that column (0 elsewhere); with stiffness
// 1000 on both parts the force of every node at target gap delta is 500 (gap - delta), at least
// 0, and the mean force of quadrangle i is the mean of its corner nodes at columns 2 i and
// 2 i + 2. A node goes to the nearest hole, of two equally near ones the lower: columns 2 i and
// 2 i + 1 to hole i, the last column to the last hole.
class nyGeodesicArrangeTest : public nyArrangeTest
{
protected:
    void openStrip(int holes, const QMap<int, double>& gaps, const QVector<int>& fastened = {},
                   int fixedPart = -1, double spacing = 10.0)
    {
        nyTestProjectLayout layout;
        layout.columns = 2 * holes + 1;
        layout.rows = 2;
        layout.spacing = spacing;
        layout.quadrangleCells = 2;
        layout.fixedPart = fixedPart;
        for (int i = 0; i < holes; ++i)
            layout.holes << QPoint(2 * i, 0);
        layout.fastenedHoles = fastened;
        layout.gapField = [gaps](int, int, int column, int) { return gaps.value(column, 0.0); };
        openLayout(layout, "strip");
        m_dialogs.m_shown.clear();
        m_dialogs.m_answers.clear();
    }

    // The entry with the dialog's arguments for geodesic positioning (algorithm 1) or its
    // two-pattern form (5); a and p answer the two questions.
    int geodesic(int algorithm, int count, double a, int p, float delta = 0.0f,
                 const QString& cloud = QString(), bool selectedOnly = false)
    {
        m_dialogs.answer(a);
        m_dialogs.answer(p);
        return m_scene->startArrangeByNumber(selectedOnly, count, 10.0f, algorithm, 0, delta,
                                             !cloud.isEmpty(), cloud);
    }

    // The holes of the current stage's fixtures in installation order.
    QVector<int> stageHoles() const
    {
        QVector<int> holes;
        const nyOperationStage* stage = m_scene->m_stages.value(m_scene->m_currentStage);
        for (int i = 0; stage && i < stage->fixtureCount(); ++i)
            for (int h = 0; h < m_scene->m_holes.size(); ++h)
                if (m_scene->m_holes[h]->installedFixture == stage->fixture(i))
                    holes << h;
        return holes;
    }

    // Position in the current net's node-force list of the node of part at (column, row).
    int entryOf(int part, int column, int row) const
    {
        const QVector<qint32> list = m_scene->m_multinet->currentNet()->computedNodeIndices(false);
        for (int k = 0; k < list.size(); ++k) {
            const nyNetNode& n = m_scene->m_netNodes.at(list[k]);
            if (n.m_part == part && columnOf(list[k]) == column &&
                qRound(n.m_position.y / 10.0f) == row)
                return k;
        }
        return -1;
    }

    QString patternText(int number, float delta, float a, int p) const
    {
        QFile f(geodesicPatternPath(number, delta, a, p));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : "<missing>";
    }
};

// Hole forces: each node's force goes to its nearest hole, the lower index of two equally near.
TEST_F(nyGeodesicArrangeTest, NodesGoToTheirNearestHole)
{
    openStrip(3, {});
    const int N = m_scene->m_multinet->currentNet()->computedNodeIndices(false).size();
    QVector<nyNodeForce> forces(N, nyNodeForce{0.0f, 0.0f});
    // Row 0 of part 0: column c carries 2^c, so each sum shows which columns it took.
    QVector<qint32> nodes;
    for (int c = 0; c < 7; ++c) {
        const int k = entryOf(0, c, 0);
        ASSERT_GE(k, 0);
        forces[k].force = float(1 << c);
        nodes << k;
    }

    // Columns 1 and 3 lie halfway between two holes and go to the lower one.
    QVector<double> sums{10, 20, 30};
    m_scene->gatherForcesAtNearestHoles(forces, sums, nodes, 3);
    EXPECT_EQ(sums, (QVector<double>{10 + 1 + 2, 20 + 4 + 8, 30 + 16 + 32 + 64}));

    // Holes that attract no node keep the caller's value; the search stops at holeCount.
    sums = {10, 20, 30};
    m_scene->gatherForcesAtNearestHoles(forces, sums, nodes.mid(0, 2), 3);
    EXPECT_EQ(sums, (QVector<double>{13, 20, 30}));
    sums = {0, 0, 0};
    m_scene->gatherForcesAtNearestHoles(forces, sums, nodes, 2);
    EXPECT_EQ(sums, (QVector<double>{3, 4 + 8 + 16 + 32 + 64, 0}));

    // With exclusions the sums start at 0, the excluded holes end at -1 and their nodes go to
    // the nearest remaining hole.
    sums = {10, 20, 30};
    m_scene->gatherForcesAtNearestHolesExcept(forces, sums, nodes.mid(0, 2), 3, {0});
    EXPECT_EQ(sums, (QVector<double>{-1, 3, 0}));
    sums = {10, 20, 30};
    m_scene->gatherForcesAtNearestHolesExcept(forces, sums, nodes, 3, {1});
    EXPECT_EQ(sums, (QVector<double>{1 + 2 + 4, -1, 8 + 16 + 32 + 64}));
    m_scene->gatherForcesAtNearestHolesExcept(forces, sums, nodes, 3, {2, 0, 1});
    EXPECT_EQ(sums, (QVector<double>{-1, -1, -1}));
}

// Every hole gets a quadrangle however far it lies from all of them (the first of equally near
// ones); only without records is there none.
TEST_F(nyGeodesicArrangeTest, EveryHoleGetsItsNearestQuadrangle)
{
    openStrip(3, {}); // holes at x = 0, 20, 40
    const std::vector<nyGeodesicArrangeRecord> records{
        {30, 0, 0, 0, 0}, {10, 0, 0, 0, 0}, {50, 0, 0, 0, 0}, {-10, 0, 0, 0, 0}};
    QVector<qint32> quad{7};
    m_scene->nearestPointOfHoles(records, quad, 3);
    // Hole 0: 1 and 3 equally near; hole 1: 0 and 1; hole 2: 0 and 2.
    EXPECT_EQ(quad, (QVector<qint32>{1, 0, 0}));

    const std::vector<nyGeodesicArrangeRecord> far{{45000, 0, 0, 0, 0}, {-44990, 0, 0, 0, 0}};
    m_scene->nearestPointOfHoles(far, quad, 3);
    EXPECT_EQ(quad, (QVector<qint32>{1, 0, 0}));

    m_scene->nearestPointOfHoles({}, quad, 2);
    EXPECT_EQ(quad, (QVector<qint32>{-1, -1}));
}

// Node values over a cloud of two files that give a node the forces 10 and 20: the sum of the
// powers below 10, the largest force from 10 up; power 0 counts the files.
TEST_F(nyGeodesicArrangeTest, ForcesOverGapCloudCombineByPower)
{
    openStrip(2, {});
    QDir().mkpath(m_dir.file("cloud"));
    writeCloudFile(m_dir.file("cloud/a.bin"), {0.0f, 0.0f, 0.02f}); // 500 x 0.02 = 10
    writeCloudFile(m_dir.file("cloud/b.bin"), {0.0f, 0.0f, 0.04f, 0.01f});
    const int N = m_scene->m_multinet->currentNet()->computedNodeIndices(false).size();
    const int k2 = entryOf(0, 2, 0), k3 = entryOf(1, 3, 0), k0 = entryOf(0, 0, 1);

    struct Case
    {
        int power;
        double atColumn2, atColumn3, elsewhere;
    };
    for (const Case& c :
         {Case{3, 9000, 125, 0}, Case{1, 30, 5, 0}, Case{2, 500, 25, 0}, Case{10, 20, 5, 0},
          Case{15, 20, 5, 0}, Case{0, 2, 2, 2}, Case{-1, 0.15, 1e38, 1e38}}) {
        SCOPED_TRACE(c.power);
        QVector<double> values(N, 0.0);
        QVector<qint32> parts(N, 0);
        float total = 0, current = -1;
        ASSERT_TRUE(m_scene->forcesOverGapCloud(m_dir.file("cloud"), 0.0, N, total, 4.0f, values,
                                                parts, current, c.power));
        EXPECT_EQ(total, 6.0f);
        EXPECT_EQ(current, 1.0f);
        EXPECT_NEAR(values[k2], c.atColumn2, 1e-3 * c.atColumn2);
        if (c.power >= 0) {
            EXPECT_NEAR(values[k3], c.atColumn3, 1e-3 * c.atColumn3);
            EXPECT_NEAR(values[k0], c.elsewhere, 1e-6);
        }
        EXPECT_EQ(parts[k2], 0);
        EXPECT_EQ(parts[k3], 1);
    }
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
}

// A member that cannot be read stops the run: the members before it are in the values.
TEST_F(nyGeodesicArrangeTest, ForcesOverGapCloudStopAtAnUnreadableMember)
{
    openStrip(2, {});
    QDir().mkpath(m_dir.file("cloud"));
    writeCloudFile(m_dir.file("cloud/a.bin"), {0.0f, 0.0f, 0.02f});
    QFile bad(m_dir.file("cloud/B.bin")); // between a and c, ignoring case
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a gap file");
    bad.close();
    writeCloudFile(m_dir.file("cloud/c.bin"), {0.0f, 0.0f, 0.04f});
    const int N = m_scene->m_multinet->currentNet()->computedNodeIndices(false).size();
    QVector<double> values(N, 0.0);
    QVector<qint32> parts(N, 0);
    float total = 0, current = -1;

    EXPECT_FALSE(m_scene->forcesOverGapCloud(m_dir.file("cloud"), 0.0, N, total, 4.0f, values,
                                             parts, current, 1));

    EXPECT_EQ(total, 7.0f);
    EXPECT_EQ(current, 1.0f);
    EXPECT_NEAR(values[entryOf(0, 2, 0)], 10.0, 1e-2);
    const QStringList shown = boxes();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].contains("Cannot read gap from file:")) << shown[0].toStdString();
    EXPECT_EQ(shown[1], "critical|Error|Cannot  read gaps from this folder");
}

// The weighted farthest-point order, worked by hand on five holes with force only at column 8
// (hole 4): quadrangles 3 and 4 share that corner, so hole 3 leads; D = 2F at hole 4 only, so
// with a = 2 hole 4 weighs (2F / (2F / 5))^2 = 25 and every other hole (0.5 * 2F / (2F/5))^2
// = 6.25. From 3 the weighted distances are 375, 250, 125 and 500: hole 4; then hole 0 (375);
// then holes 1 and 2 tie at 125 and the higher wins. With a = 0 every weight is 1: from 3,
// hole 0 (60), then 1, 2 and 4 tie at 20 (4 wins), then 2 before 1.
TEST_F(nyGeodesicArrangeTest, HolesFollowTheWeightedFarthestPointOrder)
{
    struct Case
    {
        double a;
        QVector<int> order;
    };
    for (const Case& c : {Case{0.0, {3, 0, 4, 2, 1}}, Case{2.0, {3, 4, 0, 2, 1}}}) {
        SCOPED_TRACE(c.a);
        openStrip(5, {{8, 0.3}});
        nyRecordingArrangeView view;

        EXPECT_EQ(geodesic(1, 5, c.a, 3), ARRANGE_BY_NUMBER_DONE);

        EXPECT_EQ(stageHoles(), c.order);
        EXPECT_EQ(m_solves, 1);
        // Forces (1 of 5 steps), hole forces (2 of 5), ordered, installed and solved.
        EXPECT_EQ(view.m_bar, (QVector<int>{0, 20, 40, 95, 100}));
        ASSERT_EQ(m_dialogs.m_shown.size(), 2);
        EXPECT_EQ(m_dialogs.m_shown[0].kind, "double");
        EXPECT_EQ(m_dialogs.m_shown[0].title, "Forces calculation");
        EXPECT_EQ(m_dialogs.m_shown[0].text, "distance * (force)^a, a =");
        EXPECT_EQ(m_dialogs.m_shown[1].kind, "int");
        EXPECT_EQ(m_dialogs.m_shown[1].text, "lp-norm, p = ");
        const QString log = logText();
        EXPECT_TRUE(log.contains("  number of valid holes  = 5\r\n  number of new elements = 5"));
        EXPECT_TRUE(log.contains("\r\n  alfaPow =  " + QString::number(c.a)));
        EXPECT_TRUE(log.contains("\r\n allForcesEqualZero =  0"));
        EXPECT_TRUE(log.contains("\r\n forcesOfZeroPartNodes =  22"));
    }
}

// Without force every hole weighs the same: the plain farthest-point order from hole 0.
TEST_F(nyGeodesicArrangeTest, WithoutForcesTheOrderIsThePlainFarthestPointOrder)
{
    openStrip(5, {{8, 0.3}});
    // The delta is the target gap: no pair is wider, so no node carries force.
    EXPECT_EQ(geodesic(1, 5, 2.0, 3, 0.4f), ARRANGE_BY_NUMBER_DONE);
    EXPECT_EQ(stageHoles(), (QVector<int>{0, 4, 2, 3, 1}));
    EXPECT_TRUE(logText().contains("\r\n allForcesEqualZero =  1"));
}

// A pre-installed hole leads and the distances are measured from it first; only numberToSet
// new holes are installed.
TEST_F(nyGeodesicArrangeTest, PreInstalledHolesLeadTheSequence)
{
    openStrip(5, {{8, 0.3}}, {1});
    // From 1: 6.25 x 20, 6.25 x 20, 6.25 x 40 and 25 x 60: hole 4; then 0, 2 and 3 tie at 125.
    EXPECT_EQ(geodesic(1, 2, 2.0, 3), ARRANGE_BY_NUMBER_DONE);
    EXPECT_EQ(stageHoles(), (QVector<int>{1, 4, 3}));
}

TEST_F(nyGeodesicArrangeTest, SingleHoleIsItsOwnSequence)
{
    openStrip(1, {{0, 0.3}});
    EXPECT_EQ(geodesic(1, 1, 1.0, 3), ARRANGE_BY_NUMBER_DONE);
    EXPECT_EQ(stageHoles(), QVector<int>{0});
}

// A fixed part is left out of the computed nodes, so list positions are not node indices: the
// forces must reach the quadrangles by node index, or hole 0 would lead for want of any mean
// force.
TEST_F(nyGeodesicArrangeTest, FixedPartKeepsTheForcesOnTheirNodes)
{
    openStrip(5, {{8, 0.3}}, {}, 0);
    ASSERT_EQ(entryOf(0, 0, 0), -1);

    EXPECT_EQ(geodesic(1, 5, 0.0, 3), ARRANGE_BY_NUMBER_DONE);

    EXPECT_EQ(stageHoles(), (QVector<int>{3, 0, 4, 2, 1}));
    EXPECT_TRUE(logText().contains("\r\n forcesOfZeroPartNodes =  22")); // the part-1 nodes
}

// Holes more than 10000 from every quadrangle centre still get the nearest one: the order is
// that of the small strip.
TEST_F(nyGeodesicArrangeTest, HolesFarFromEveryQuadrangleKeepTheirOrder)
{
    openStrip(5, {{8, 0.3}}, {}, -1, 20000.0); // centres 14142 from the holes
    EXPECT_EQ(geodesic(1, 5, 2.0, 3), ARRANGE_BY_NUMBER_DONE);
    EXPECT_EQ(stageHoles(), (QVector<int>{3, 4, 0, 2, 1}));
}

// Over a cloud the lp-norm weighs the holes; p = 0 (no root) and p >= 10 take the largest
// force. Two members put 0.3 and 0.1 at column 8 of row 0: the order of a single field there.
// Counting the members for p = 0 would give every node the same force and hole 0 the lead.
TEST_F(nyGeodesicArrangeTest, CloudForcesUseTheLargestForceForPZeroAndFromTen)
{
    for (const int p : {0, 12, 2}) {
        SCOPED_TRACE(p);
        openStrip(5, {});
        const QString folder = m_dir.file("cloud" + QString::number(p));
        QDir().mkpath(folder);
        writeCloudFile(folder + "/a.bin", {0, 0, 0, 0, 0, 0, 0, 0, 0.3f});
        writeCloudFile(folder + "/b.bin", {0, 0, 0, 0, 0, 0, 0, 0, 0.1f});
        nyRecordingArrangeView view;

        EXPECT_EQ(geodesic(1, 5, 2.0, p, 0.0f, folder), ARRANGE_BY_NUMBER_DONE);

        EXPECT_EQ(stageHoles(), (QVector<int>{3, 4, 0, 2, 1}));
        // Members 0 and 1 of 2 + 4 steps, then the hole forces as step 2.
        EXPECT_EQ(view.m_bar, (QVector<int>{0, 0, 16, 33, 95, 100}));
    }
}

TEST_F(nyGeodesicArrangeTest, FailuresReturnBeforeAnythingIsInstalled)
{
    // Too few candidates: nothing asked.
    openStrip(3, {{2, 0.3}}, {0});
    EXPECT_EQ(geodesic(1, 3, 1.0, 3), ARRANGE_TOO_FEW_CANDIDATES);
    EXPECT_TRUE(logText().contains("\r\n ! Arrangement failed - too less empty positions "));
    EXPECT_EQ(boxes(), QStringList({"critical|Error log|Too less empty free positions with "
                                    "apropriate size"}));

    // A cloud folder without gap files, and one with a file that cannot be read.
    m_dialogs.m_shown.clear();
    m_dialogs.m_answers.clear();
    QDir().mkpath(m_dir.file("empty"));
    EXPECT_EQ(geodesic(1, 1, 1.0, 3, 0.0f, m_dir.file("empty")), ARRANGE_GAP_CLOUD_FAILED);
    QDir().mkpath(m_dir.file("bad"));
    QFile bad(m_dir.file("bad/a.bin"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("x");
    bad.close();
    EXPECT_EQ(geodesic(1, 1, 1.0, 3, 0.0f, m_dir.file("bad")), ARRANGE_GAP_CLOUD_FAILED);
    EXPECT_TRUE(boxes().contains("critical|Error log|Error with cloud of gaps: check folder and "
                                 "files"));

    // No quadrangle on part 0 nor on part 1.
    m_dialogs.m_shown.clear();
    for (nyNetQuadrangle* q : m_scene->m_multinet->currentNet()->m_quadrangles)
        q->m_part = 7;
    EXPECT_EQ(geodesic(1, 1, 1.0, 3), ARRANGE_NO_GEODESIC_DISTANCES);
    EXPECT_EQ(boxes().mid(2).join(" / ").toStdString(),
              "warning|Error|\nComputation net is missing  / critical|Error log|Does not work "
              "with fixed parts");

    EXPECT_EQ(stageHoles(), QVector<int>{0});
    EXPECT_EQ(m_solves, 0);
    EXPECT_EQ(m_stack.count(), 0);
}

// A hole late in the sequence without its library fastener: every name is looked up before
// the first installation, so the model stays as it was.
TEST_F(nyGeodesicArrangeTest, MissingLibraryFastenerLateInTheSequenceChangesNothing)
{
    openStrip(5, {{8, 0.3}}, {1});
    m_scene->m_holes[3]->defaultFastenerName = "no such fastener"; // third of 1, 4, 3
    nyArrangeTask task;
    task.algorithm = 1;
    task.preInstalled = m_scene->stageFixtureCount();
    task.numberToSet = 2;
    collectCandidateHoles(false, m_scene.get(), task);
    m_dialogs.answer(2.0);
    m_dialogs.answer(3);
    QVector<qint32> chosen{9};

    EXPECT_EQ(arrangeGeodesicByNumber(m_scene.get(), task, chosen), ARRANGE_NO_DEFAULT_FASTENER);

    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_EQ(stageHoles(), QVector<int>{1});
    EXPECT_EQ(m_scene->stageFixtureCount(), 1);
    EXPECT_EQ(m_solves, 0);
}

// Cancelling either question ends both algorithms with 14: no box, nothing installed, no file.
TEST_F(nyGeodesicArrangeTest, CancelAtEitherQuestionChangesNothing)
{
    openStrip(3, {{2, 0.3}});
    for (int algorithm : {1, 5}) {
        for (int answered : {0, 1}) {
            SCOPED_TRACE(
                QString("algorithm %1, %2 answered").arg(algorithm).arg(answered).toStdString());
            m_dialogs.m_shown.clear();
            if (answered)
                m_dialogs.answer(1.0);
            EXPECT_EQ(m_scene->startArrangeByNumber(false, 2, 10.0f, algorithm, 1, 0.0f, false,
                                                    QString()),
                      ARRANGE_CANCELLED);
            EXPECT_EQ(m_dialogs.m_shown.size(), answered + 1);
        }
    }
    EXPECT_TRUE(installedHoles().isEmpty());
    EXPECT_EQ(m_stack.count(), 0);
    EXPECT_EQ(m_solves, 0);
    EXPECT_FALSE(QDir(m_dir.file("two_patterns_geodesic")).exists());
}

// Two patterns, worked by hand on seven holes with force at columns 6 (0.3) and 8 (0.1) and
// a = 0: quadrangle 3 carries the most (hole 3 leads pattern 1), quadrangle 2 the most of the
// rest (hole 2 leads pattern 2, after pattern 1's first step took hole 6, the farthest from 3).
// Pattern 1 then takes 0 and, full, passes; pattern 2 takes 5 (farthest from 2), then 4 (tied
// with 1 at 20 from {2, 5}, the higher wins), then 1.
TEST_F(nyGeodesicArrangeTest, TwoPatternsShareTheHolesInTurns)
{
    struct Case
    {
        QVector<int> selected; // empty: every hole is a candidate
        float delta;
        double a;
        int p;
        QString first, second;
        QString firstName;
    };
    const QVector<Case> cases{
        {{}, 0.05f, 0.0, 3, "3 6 0 ", "2 5 4 1 ", "pattern1_lp-norm3_delta0.05_a_pow0.slv"},
        {{0, 1, 2}, 0.05f, 0.0, 3, "3 ", "2 6 ", "pattern1_lp-norm3_delta0.05_a_pow0.slv"},
        {{5, 6}, 0.0f, 1.5, 20, "3 ", "2 ", "pattern1_lp-norm20_delta0_a_pow1.5.slv"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.toStdString());
        openStrip(7, {{6, 0.3}, {8, 0.1}});
        for (int h : c.selected)
            m_scene->m_holes[h]->selected = true;
        nyRecordingArrangeView view;

        EXPECT_EQ(geodesic(5, 1, c.a, c.p, c.delta, QString(), !c.selected.isEmpty()),
                  ARRANGE_BY_NUMBER_DONE);

        EXPECT_EQ(view.m_bar, (QVector<int>{0, 20, 40, 60, 80, 95, 100}));
        const QString log = logText();
        EXPECT_TRUE(log.contains("\r\n  numberOfNodesOtherPart =  30"));
        EXPECT_TRUE(log.contains("\r\n\r\n---- Geodesic Arrange fasteners by number 2 ==> \r\n"));
        EXPECT_TRUE(log.contains("\r\n Patterns saving and memory clearance finished = \r\n "));

        EXPECT_EQ(QFileInfo(geodesicPatternPath(1, c.delta, float(c.a), c.p)).fileName(),
                  c.firstName);
        EXPECT_EQ(QFileInfo(geodesicPatternPath(1, c.delta, float(c.a), c.p)).path(),
                  m_dir.file("two_patterns_geodesic"));
        EXPECT_EQ(patternText(1, c.delta, float(c.a), c.p), c.first);
        EXPECT_EQ(patternText(2, c.delta, float(c.a), c.p), c.second);
        EXPECT_TRUE(installedHoles().isEmpty());
        EXPECT_EQ(m_solves, 0);
        EXPECT_TRUE(m_scene->m_needsComputation);
    }
}

TEST_F(nyGeodesicArrangeTest, TwoPatternsNeedTwoCandidatesAndAnExistingPatternIsReplaced)
{
    openStrip(3, {{2, 0.3}}, {0, 1});
    EXPECT_EQ(geodesic(5, 1, 1.0, 3), ARRANGE_TOO_FEW_CANDIDATES);
    EXPECT_TRUE(logText().contains("\r\n ! Arrangement failed - too less empty positions "));
    EXPECT_FALSE(QDir(m_dir.file("two_patterns_geodesic")).exists());

    saveGeodesicPattern(m_scene.get(), 3, {12, 3, 40}, 2, 0.05f, 1.5f, 3);
    EXPECT_EQ(patternText(2, 0.05f, 1.5f, 3), "12 3 40 ");
    EXPECT_EQ(QFileInfo(geodesicPatternPath(2, 0.05f, 1.5f, 3)).fileName(),
              "pattern2_lp-norm3_delta0.05_a_pow1.5.slv");
    saveGeodesicPattern(m_scene.get(), 1, {7, 8}, 2, 0.05f, 1.5f, 3);
    EXPECT_EQ(patternText(2, 0.05f, 1.5f, 3), "7 ");
}

// A pattern that cannot be written (a file stands where its folder would be made) is reported.
TEST_F(nyGeodesicArrangeTest, PatternThatCannotBeWrittenIsReported)
{
    openStrip(3, {{2, 0.3}}, {0, 1});
    ASSERT_TRUE(m_dir.write("two_patterns_geodesic", "a file"));
    m_dialogs.m_shown.clear();
    EXPECT_FALSE(saveGeodesicPattern(m_scene.get(), 2, {4, 5}, 1, 0.05f, 1.5f, 3));
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, QStringLiteral("warning"));
    EXPECT_EQ(m_dialogs.m_shown[0].title, QStringLiteral("Arrange by number"));
    EXPECT_EQ(m_dialogs.m_shown[0].text, "Can't write " + geodesicPatternPath(1, 0.05f, 1.5f, 3));
}


// The two patterns are the run's only result: when one cannot be written the run ends with
// its box alone (no "complete"), whichever of the two it is.
TEST_F(nyGeodesicArrangeTest, TwoPatternsEndAtAPatternThatCannotBeWritten)
{
    for (const int blocked : {1, 2}) {
        SCOPED_TRACE(blocked);
        openStrip(7, {{6, 0.3}, {8, 0.1}});
        const QString path = geodesicPatternPath(blocked, 0.05f, 0.0f, 3);
        QDir(m_dir.file("two_patterns_geodesic")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(path));
        m_dialogs.m_shown.clear();
        nyRecordingArrangeView view;
        EXPECT_EQ(geodesic(5, 1, 0.0, 3, 0.05f), ARRANGE_NOT_WRITTEN);
        EXPECT_EQ(boxes().last(), "warning|Arrange by number|Can't write " + path);
        EXPECT_FALSE(view.m_bar.contains(100));
        EXPECT_TRUE(installedHoles().isEmpty());
        EXPECT_EQ(m_stack.count(), 0);
    }
}

} // namespace

// Geodesic positioning is one undo step whose Undo takes out exactly what it installed and
// whose Redo puts it back; the two-pattern form only saves its patterns, so it leaves no step
// and the stage as it was.
TEST_F(nyGeodesicArrangeTest, GeodesicPositioningIsOneUndoStep)
{
    openStrip(5, {{8, 0.3}}, {1});
    m_stack.clear();

    EXPECT_EQ(geodesic(1, 2, 2.0, 3), ARRANGE_BY_NUMBER_DONE);

    EXPECT_EQ(stageHoles(), (QVector<int>{1, 4, 3}));
    ASSERT_EQ(m_stack.count(), 1);
    m_stack.undo();
    EXPECT_EQ(stageHoles(), QVector<int>{1});
    m_stack.redo();
    EXPECT_EQ(stageHoles(), (QVector<int>{1, 4, 3}));

    m_stack.clear();
    EXPECT_EQ(geodesic(5, 1, 2.0, 3), ARRANGE_BY_NUMBER_DONE);
    EXPECT_EQ(m_stack.count(), 0);
    EXPECT_EQ(stageHoles(), (QVector<int>{1, 4, 3}));
}
