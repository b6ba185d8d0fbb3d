#include "arrange/nyRandomForceTest.h"

#include "core/nyRandom.h"
#include "core/nyTextFile.h"
#include "nyArrangeTestFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

TEST(RandomForceHistogram, BinsOverTheBoundsAndTheResultLine)
{
    nyNetScene scene(nullptr);
    scene.m_boundGaps = {0.1f, 0.2f};
    QVector<qint32> bins{7, 7, 7, 7, 7};
    const float nan = std::nanf("");
    // A gap equal to a bound falls into that bound's bin; negative and NaN gaps nowhere.
    const int within =
        countGapsPerFastenerSet(&scene, {0.05f, 0.1f, 0.15f, 0.3f, -1.0f, nan}, bins, 0.15f);
    EXPECT_EQ(bins, (QVector<qint32>{2, 1, 1}));
    EXPECT_EQ(within, 3);
    EXPECT_EQ(initialForceResultLine({2, 1, 1}), QString("50.00   75.00   \r\n"));
    // An empty cloud: 0 of 0.
    EXPECT_EQ(initialForceResultLine({0, 0, 0}), QString("nan   nan   \r\n"));
}

// Two fasteners (holes 1 and 2 of four columns); the fake solve gives every row-0 pair the gap
// m_base less m_perForce times the sum of the fasteners' normal forces, so a variation passes
// or fails by its forces alone.
class RandomForceTest : public nyArrangeTest
{
protected:
    void openWithForces(float force)
    {
        open({0.5, 0.5, 0.5, 0.5}, {1, 2});
        // As the window does after opening.
        m_scene->m_projectPath = m_project.projectFile;
        ASSERT_EQ(m_scene->stageFixtureCount(), 2);
        for (int i = 0; i < 2; ++i)
            ASSERT_TRUE(m_scene->setFastenerForce(i, force));
        fixture(1)->forceT = 3.5f; // kept and restored with the forces
        m_gapAt = [this](int, const QVector<int>&) {
            float sum = 0.0f;
            for (int i = 0; i < m_scene->stageFixtureCount(); ++i)
                sum += fixture(i)->forceN;
            return m_base - m_perForce * sum;
        };
        m_services.m_calls.clear();
    }
    nyFixtureTerm* fixture(int i) const
    {
        return dynamic_cast<nyFixtureTerm*>(m_scene->stageFixture(i));
    }
    struct Forces
    {
        float n, t, x, y, z;
        bool operator==(const Forces& o) const
        {
            return n == o.n && t == o.t && x == o.x && y == o.y && z == o.z;
        }
    };
    QVector<Forces> forces() const
    {
        QVector<Forces> all;
        for (int i = 0; i < m_scene->stageFixtureCount(); ++i) {
            const nyFixtureTerm* f = fixture(i);
            all.append({f->forceN, f->forceT, f->forceX, f->forceY, f->forceZ});
        }
        return all;
    }
    QString variationFolder() const
    {
        return QFileInfo(m_project.projectFile).absolutePath() + "/gaps_TEST/random_forces_tests/";
    }
    // The files of the variation folder, by name, joined with ",".
    QString variationFiles() const
    {
        return QDir(variationFolder()).entryList(QDir::Files, QDir::Name).join(",");
    }
    void touch(const QString& path) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }

    float m_base = 1.0f;
    float m_perForce = 0.004f;
};

TEST_F(RandomForceTest, SpreadZeroGivesOneOutcomeNamesFailuresAndRestoresTheForces)
{
    openWithForces(100.0f); // gap 1.0 - 0.004 * 200 = 0.2
    const QVector<Forces> before = forces();
    struct Row
    {
        float bound;
        bool uniform;
        int expectedFailed;
        QString expectedFiles;
    };
    const Row rows[] = {
        // A gap equal to the bound passes.
        {0.2f, false, 0, "random_fixinst_0.dat,random_fixinst_1.dat,random_fixinst_2.dat"},
        {0.2f, true, 0, "random_fixinst_0.dat,random_fixinst_1.dat,random_fixinst_2.dat"},
        {0.19f, true, 3,
         "random_fixinst_0_failed.dat,random_fixinst_1_failed.dat,random_fixinst_2_failed.dat"},
    };
    for (const Row& row : rows) {
        int failed = -7;
        ASSERT_TRUE(m_scene->testRandomForces(failed, row.bound, 3, 0.0f, row.uniform, false));
        EXPECT_EQ(failed, row.expectedFailed);
        EXPECT_EQ(variationFiles(), row.expectedFiles);
        EXPECT_TRUE(forces() == before);
    }
    // Each variation file holds the fasteners as they were varied: the saved forces here.
    QFile file(variationFolder() + "random_fixinst_0_failed.dat");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().startsWith("numFixtures=2"));
    EXPECT_TRUE(m_scene->m_needsComputation);
    EXPECT_EQ(m_services.m_lastCalcState, 1);
    EXPECT_EQ(m_services.callsStartingWith("progress").last(), QString("progress 1 0"));
}

TEST_F(RandomForceTest, StaleVariationFilesGoAndZeroVariationsWriteNothing)
{
    openWithForces(100.0f);
    QDir().mkpath(variationFolder() + "kept.dat");
    for (int i = 0; i < 40; ++i)
        touch(variationFolder() + QString("random_fixinst_%1_failed.dat").arg(i));
    touch(variationFolder() + "notes.txt");
    int failed = -7;
    ASSERT_TRUE(m_scene->testRandomForces(failed, 0.2f, 0, 10.0f, false, false));
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(variationFiles(), QString("notes.txt"));
    EXPECT_TRUE(QFileInfo(variationFolder() + "kept.dat").isDir());
    EXPECT_EQ(m_solves, 0);
    EXPECT_EQ(m_services.callsStartingWith("progress"),
              (QStringList{"progress 0 0", "progress 1 0"}));
}

TEST_F(RandomForceTest, TheFolderIsBesideTheProjectFileWhateverTheStoredPathLooksLike)
{
    openWithForces(100.0f);
    // A relative project path with a ".." still names the project's own folder.
    QDir::setCurrent(m_dir.path());
    const QString project = QFileInfo(m_project.projectFile).absoluteFilePath();
    m_scene->m_projectPath = QDir(m_dir.path()).relativeFilePath(project).prepend("sub/../");
    EXPECT_EQ(m_scene->randomForceTestFolder(), variationFolder());
}

TEST_F(RandomForceTest, SeededUniformPerturbationLiesWithinTheSpreadOfTheSavedNormalForce)
{
    openWithForces(1000.0f);
    // The second fastener's axis along x: its force z is 0, its normal force 1000.
    fixture(1)->normal = nyV3d{1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(m_scene->setFastenerForce(1, 1000.0f));
    QVector<nyFixtureForceState> saved;
    m_scene->saveFixtureForces(saved);
    ASSERT_EQ(saved.size(), 2);

    const float low = 900.0f, width = 200.0f;
    for (quint32 seed : {1u, 77u, 4242u}) {
        seedRandom(seed);
        nyRandomGenerator reference(seed);
        m_scene->perturbForcesUniform(10.0f, saved);
        for (int i = 0; i < 2; ++i) {
            const float u = float(reference.draw() - 1) / 32767.0f;
            const float expected = u * ((100.0f + 1000.0f) - low) + low;
            EXPECT_EQ(fixture(i)->forceN, expected);
            EXPECT_GE(fixture(i)->forceN, low - width / 32767.0f);
            EXPECT_LE(fixture(i)->forceN, low + width * 32766.0f / 32767.0f);
        }
        EXPECT_EQ(fixture(1)->forceX, fixture(1)->forceN);
        EXPECT_EQ(fixture(1)->forceZ, 0.0f);
    }

    seedRandom(9u);
    nyRandomGenerator reference(9u);
    m_scene->perturbForcesNormal(30.0f, saved);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(fixture(i)->forceN, gaussianRandom(1000.0f, 1000.0f * 30.0f / 100.0f / 3.0f,
                                                     [&] { return reference.draw(); }));

    m_scene->restoreFixtureForces(saved);
    EXPECT_EQ(fixture(1)->forceN, 1000.0f);
    EXPECT_EQ(fixture(1)->forceX, 1000.0f);
    EXPECT_EQ(fixture(1)->forceZ, 0.0f);
}

TEST_F(RandomForceTest, RestoreLeavesAFixtureAtAnotherPosition)
{
    openWithForces(100.0f);
    QVector<nyFixtureForceState> saved;
    m_scene->saveFixtureForces(saved);
    saved[0].position += 5;
    saved[0].normalForce = saved[1].normalForce = 60.0f;
    m_scene->restoreFixtureForces(saved);
    EXPECT_EQ(fixture(0)->forceN, 100.0f);
    EXPECT_EQ(fixture(1)->forceN, 60.0f);
    // More records than fixtures: the extra ones are passed over.
    saved.append(saved.last());
    m_scene->restoreFixtureForces(saved);
    EXPECT_EQ(fixture(1)->forceN, 60.0f);
}

TEST_F(RandomForceTest, AFailedSolveRestoresTheForcesAndStopsTheProgress)
{
    openWithForces(100.0f);
    const QVector<Forces> before = forces();
    m_onSolve = nullptr;
    int solves = 0;
    nyMultinet::setSolveHook([&](nyMultinet&, nyCalcNet& net) {
        ++solves;
        fakeSolve(net);
        return solves < 2;
    });
    int failed = -7;
    EXPECT_FALSE(m_scene->testRandomForces(failed, 0.2f, 4, 0.0f, true, false));
    EXPECT_EQ(failed, -7);
    EXPECT_TRUE(forces() == before);
    EXPECT_EQ(m_services.callsStartingWith("progress").last(), QString("progress 1 0"));
    // A failed test leaves no variation file.
    EXPECT_EQ(variationFiles(), QString());
}

// The check over a gap cloud: zero load in the fake solve, so the computed gap equals the
// initial gap of each file.
class InitialForceCheck : public RandomForceTest
{
protected:
    void SetUp() override
    {
        openWithForces(100.0f);
        m_gapAt = nullptr;
        m_amount = 0.0f;
        QDir().mkpath(m_dir.path() + "/gaps_TEST");
        QFile bounds(m_dir.path() + "/gaps_TEST/boundsVerifyGap.txt");
        ASSERT_TRUE(bounds.open(QIODevice::WriteOnly));
        bounds.write("0.1 0.2\r\n");
        bounds.close();
        m_cloud = m_dir.path() + "/cloud";
        QDir().mkpath(m_cloud);
        m_results = m_dir.path() + "/results.txt";
    }
    QByteArray results() const
    {
        QFile file(m_results);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }
    QString m_cloud;
    QString m_results;
};

TEST_F(InitialForceCheck, AppendsTheHeaderOnceAndOneLinePerCheck)
{
    writeCloudFile(m_cloud + "/a.bin", {0.05f, 0.1f, 0.15f, 0.3f});
    writeCloudFile(m_cloud + "/b.bin", {0.0f, 0.12f, 0.25f, 0.3f});
    // Not a member: the gap reader takes ".bin" in lower case only.
    writeCloudFile(m_cloud + "/X.BIN", {0.5f, 0.5f, 0.5f, 0.5f});
    // Row 1 pairs are 0 in both files: 16 gaps, 11 up to 0.1, 2 above 0.1 up to 0.2, 3 above.
    ASSERT_TRUE(m_scene->checkInitialForces(m_cloud, m_results, -1));
    const QByteArray header = "BoundGaps:  0.1  0.2  \r\nnumFast = 2\r\nFor initial forces:\r\n";
    EXPECT_EQ(results(), header + "68.75   81.25   \r\n");
    ASSERT_TRUE(m_scene->checkInitialForces(m_cloud, m_results, -1));
    EXPECT_EQ(results(), header + "68.75   81.25   \r\n68.75   81.25   \r\n");
    // The scene keeps the last file's gaps.
    EXPECT_EQ(m_scene->readGapBin(m_cloud + "/b.bin").size(), m_scene->m_complexNodes.size());
    EXPECT_EQ(m_services.callsStartingWith("progress").mid(0, 4),
              (QStringList{"progress 0 0", "progress 2 128", "progress 2 256", "progress 1 0"}));
}

TEST_F(InitialForceCheck, ABadFileFailsAndStopsTheProgress)
{
    QFile bad(m_cloud + "/bad.bin");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a gap file");
    bad.close();
    m_services.m_calls.clear();
    EXPECT_FALSE(m_scene->checkInitialForces(m_cloud, m_results, -1));
    EXPECT_EQ(m_services.callsStartingWith("progress").last(), QString("progress 1 0"));
}

// A cloud folder without a gap file is refused by each tool that would take its values from
// it, before anything changes: no result, no file written or removed, no solve, the fasteners
// and their forces as they were, and the tool's refusal shown once.
TEST_F(InitialForceCheck, AnEmptyCloudIsRefusedByEveryTool)
{
    // Files that are no members: an empty cloud is not an empty folder.
    m_dir.write("cloud/notes.txt", "not a gap file");
    writeCloudFile(m_cloud + "/X.BIN", {0.5f, 0.5f, 0.5f, 0.5f});
    const QString cannotRead = "warning|Choose folder|Cannot  read gap from this folder";
    struct Case
    {
        const char* name;
        // True when the tool refused.
        std::function<bool()> refused;
        QStringList boxes;
    };
    const QVector<Case> cases = {
        {"rearrangement by gap",
         [this] {
             return m_scene->startRearrangeByGap(false, 0.2f, 100.0f, 1, 1, true, m_cloud) ==
                    ARRANGE_GAP_CLOUD_FAILED;
         },
         {"critical|Error log|Error with cloud of gaps: check folder and files"}},
        // Its second phase alone, on the installed arrangement, refuses too (the entry reports).
        {"rearrangement by gap, second phase",
         [this] {
             nyArrangeTask task;
             task.algorithm = 1;
             task.radius = 100.0f;
             task.requiredGap = 0.2f;
             task.useGapCloud = true;
             task.cloudFolder = m_cloud;
             task.preInstalled = m_scene->countInstalledFasteners(false);
             collectSelectedHoles(false, m_scene.get(), task);
             QVector<qint32> chosen{1, 2};
             return m_scene->rearrangeByGap(task, chosen, false) == ARRANGE_GAP_CLOUD_FAILED;
         },
         {}},
        {"initial-force check",
         [this] { return !m_scene->checkInitialForces(m_cloud, m_results, -1); },
         {cannotRead}},
        {"random-force test",
         [this] {
             m_dialogs.answer(m_cloud);
             m_dialogs.answer(m_results);
             int failed = -7;
             return !m_scene->testRandomForces(failed, 0.2f, 2, 10.0f, true, true) && failed == -7;
         },
         {"dir|Choose Directory with initial gaps|", cannotRead}},
    };
    QDir().mkpath(variationFolder());
    touch(variationFolder() + "random_fixinst_0.dat");
    const QVector<Forces> before = forces();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs.m_shown.clear();
        m_dialogs.m_answers.clear();
        m_solves = 0;
        EXPECT_TRUE(c.refused());
        EXPECT_EQ(boxes(), c.boxes);
        EXPECT_EQ(m_solves, 0);
        EXPECT_EQ(results(), QByteArray("<none>"));
        EXPECT_EQ(installedHoles(), QVector<int>({1, 2}));
        EXPECT_EQ(m_stack.count(), 0);
        EXPECT_TRUE(forces() == before);
        EXPECT_EQ(variationFiles(), QString("random_fixinst_0.dat"));
    }
}

TEST_F(InitialForceCheck, TheTestWithTheCheckWritesItsLinesAndNeedsBothChoices)
{
    writeCloudFile(m_cloud + "/a.bin", {0.05f, 0.1f, 0.15f, 0.3f});
    int failed = -7;
    // No folder chosen, then no results file: nothing happens.
    EXPECT_FALSE(m_scene->testRandomForces(failed, 0.2f, 2, 0.0f, false, true));
    m_dialogs.answer(m_cloud);
    EXPECT_FALSE(m_scene->testRandomForces(failed, 0.2f, 2, 0.0f, false, true));
    EXPECT_EQ(failed, -7);
    EXPECT_EQ(m_solves, 0);
    ASSERT_GE(m_dialogs.m_shown.size(), 3);
    EXPECT_EQ(m_dialogs.m_shown.at(2).title, QString("Save results of verification in ..."));
    EXPECT_EQ(m_dialogs.m_shown.at(2).dir, variationFolder());

    m_dialogs.answer(m_cloud);
    m_dialogs.answer(m_results);
    ASSERT_TRUE(m_scene->testRandomForces(failed, 0.2f, 2, 0.0f, false, true));
    // Gaps 0.05 0.1 0.15 0.3 0 0 0 0: one above 0.2.
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(results(), QByteArray("BoundGaps:  0.1  0.2  \r\nnumFast = 2\r\n"
                                    "For initial forces:\r\n75.00   87.50   \r\n"
                                    "For test forces:75.00   87.50   \r\n75.00   87.50   \r\n"));
    EXPECT_EQ(variationFiles(), QString("random_fixinst_0_failed.dat,random_fixinst_1_failed.dat"));
}

TEST_F(InitialForceCheck, AFailureAfterTheFirstVariationRestoresTheForces)
{
    writeCloudFile(m_cloud + "/a.bin", {0.05f, 0.1f, 0.15f, 0.3f});
    const QVector<Forces> before = forces();
    // Solves: the first check, variation 0, then the check after it fails.
    int solves = 0;
    nyMultinet::setSolveHook([&](nyMultinet&, nyCalcNet& net) {
        ++solves;
        fakeSolve(net);
        return solves < 3;
    });
    m_dialogs.answer(m_cloud);
    m_dialogs.answer(m_results);
    int failed = -7;
    EXPECT_FALSE(m_scene->testRandomForces(failed, 0.2f, 3, 40.0f, true, true));
    EXPECT_EQ(solves, 3);
    EXPECT_EQ(failed, -7);
    EXPECT_TRUE(forces() == before);
    EXPECT_EQ(m_services.callsStartingWith("progress").last(), QString("progress 1 0"));
}


// The test over a cloud ends at the first output it cannot write (its results file, or a
// variation's fixture list) and at the first member it cannot solve, naming either; the forces
// come back.
TEST_F(InitialForceCheck, AnUnwrittenOutputOrAnUnsolvedMemberEndsTheTestNamed)
{
    writeCloudFile(m_cloud + "/a.bin", {0.05f, 0.1f, 0.15f, 0.3f});
    writeCloudFile(m_cloud + "/b.bin", {0.3f, 0.3f, 0.3f, 0.3f});
    const QVector<Forces> before = forces();
    struct Case
    {
        const char* what;
        std::function<void()> arrange;
        QString unwritten;
        QString unsolved;
    };
    const QString variation = variationFolder() + "random_fixinst_0_failed.dat";
    const Case cases[] = {
        {"results file", [this] { QDir().mkpath(m_results); }, m_results, QString()},
        {"variation file", [&] { QDir().mkpath(variation); }, variation, QString()},
        {"member b.bin not solved",
         [this] {
             // b.bin holds 0.3 at every row-0 pair, a.bin at one.
             nyMultinet::setSolveHook([this](nyMultinet&, nyCalcNet& net) {
                 int high = 0;
                 for (const nyComplexNode& node : m_scene->m_complexNodes)
                     for (const nyNodePairGap& pair : node.m_pairs)
                         high += pair.initialGap == 0.3f ? 1 : 0;
                 return high <= 1 && fakeSolve(net);
             });
         },
         QString(), m_cloud + "/b.bin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(m_results).removeRecursively();
        QFile::remove(m_results);
        QDir(variationFolder()).removeRecursively();
        QDir().mkpath(variationFolder());
        c.arrange();
        m_dialogs.answer(m_cloud);
        m_dialogs.answer(m_results);
        int failed = -7;
        nyRunOutput out;
        EXPECT_FALSE(m_scene->testRandomForces(failed, 0.2f, 2, 0.0f, false, true, &out));
        EXPECT_EQ(out.failedFile(), c.unwritten);
        EXPECT_EQ(out.notSolvedMember(), c.unsolved);
        EXPECT_EQ(failed, -7);
        EXPECT_TRUE(forces() == before);
        nyMultinet::setSolveHook([this](nyMultinet&, nyCalcNet& net) { return fakeSolve(net); });
    }
}

} // namespace
