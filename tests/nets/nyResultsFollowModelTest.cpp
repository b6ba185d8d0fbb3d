// Results and exports follow the model as it is: after each action the computed gaps, the node
// values, the rigid-motion restore and the cluster export equal those of the same model opened
// afresh from its files (and calculated), node by node and byte for byte. Small projects of
// several nets (k I stiffness, 3 x 3 nodes per part and net).

#include "arrange/nyToolRunSnapshot.h"
#include "gaps/nyGapField.h"
#include "nets/nyCalcNet.h"
#include "nets/nyClusterExport.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyNetScene.h"

#include "nyLogCapture.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// Every computed gap of a net, stack by stack and pair by pair, and every node's displacement
// and contact force, as text, so that a difference names where it is.
QStringList netResults(const nyNetScene& scene, int netIndex)
{
    QStringList out;
    const nyCalcNet* net = scene.m_multinet->net(netIndex);
    for (int k = 0; k < net->complexNodeCount(); ++k) {
        const nyComplexNode& stack = scene.m_complexNodes.at(net->complexNodes().at(k));
        for (int j = 0; j < stack.m_pairs.size(); ++j)
            out << QString("net %1 stack %2 pair %3 gap %4")
                       .arg(netIndex)
                       .arg(k)
                       .arg(j)
                       .arg(double(stack.m_pairs.at(j).gap), 0, 'g', 9);
    }
    for (const qint32 n : net->nodes()) {
        const nyNetNode& node = scene.m_netNodes.at(n);
        out << QString("net %1 node %2 d %3 %4 %5 f %6 %7 %8")
                   .arg(netIndex)
                   .arg(node.m_id)
                   .arg(double(node.m_displacement.x), 0, 'g', 9)
                   .arg(double(node.m_displacement.y), 0, 'g', 9)
                   .arg(double(node.m_displacement.z), 0, 'g', 9)
                   .arg(double(node.m_force.x), 0, 'g', 9)
                   .arg(double(node.m_force.y), 0, 'g', 9)
                   .arg(double(node.m_force.z), 0, 'g', 9);
    }
    return out;
}

QStringList allResults(const nyNetScene& scene)
{
    QStringList out;
    for (int i = 0; i < scene.m_project.netCount; ++i)
        out += netResults(scene, i);
    return out;
}

// The first line where two result lists differ, or empty.
QString firstDifference(const QStringList& actual, const QStringList& fresh)
{
    for (int i = 0; i < qMax(actual.size(), fresh.size()); ++i)
        if (actual.value(i) != fresh.value(i))
            return "shown: " + actual.value(i) + " / fresh: " + fresh.value(i);
    return QString();
}

class ResultsFollowModelTest : public ::testing::Test
{
public:
    ResultsFollowModelTest() { m_services.m_dataPath = m_dir.path(); }

    // Three nets of two parts; holes with a fastener on the base net. The further nets are
    // pressed into each other (negative gaps), so that each has results of its own.
    static nyTestProjectLayout layout()
    {
        nyTestProjectLayout l;
        l.netCount = 3;
        l.stiffness = {1000.0, 2500.0};
        l.initialGap = 0.05;
        l.gapSlope = 0.01;
        l.gapRowSlope = 0.004;
        l.gapNetStep = -0.08;
        l.holes = {QPoint(1, 1), QPoint(2, 2), QPoint(0, 2)};
        l.fastenedHoles = {0};
        l.fastenerForce = 20.0;
        return l;
    }

    // The project of l written into folder and opened (as the window opens it, without the
    // view's calculation).
    std::unique_ptr<nyNetScene> open(const QString& folder, const nyTestProjectLayout& l)
    {
        const nyTestProject project = writeTestProject(m_dir.file(folder), l);
        EXPECT_FALSE(project.projectFile.isEmpty());
        m_project = project;
        return reopen(project.projectFile);
    }
    std::unique_ptr<nyNetScene> reopen(const QString& projectFile)
    {
        auto scene = std::make_unique<nyNetScene>(nullptr);
        EXPECT_EQ(scene->openProject(projectFile), 0);
        EXPECT_TRUE(scene->m_fixtureLibrary.load(QFileInfo(projectFile).path() + "/fixlib.dat"));
        return scene;
    }
    static void setActive(nyNetScene& scene, const QVector<bool>& active)
    {
        for (int i = 0; i < active.size(); ++i)
            scene.m_multinet->m_nets[i]->m_active = active[i];
    }
    static void calculate(nyNetScene& scene)
    {
        scene.setNeedsComputation(true, false);
        ASSERT_TRUE(scene.m_multinet->solveAllNets());
    }
    // The further nets left out of a Calculate, in the projects of l, hold no computed gaps.
    void checkNetsLeftOut(const nyTestProjectLayout& l);

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyLogCapture m_log;
    nyTestProject m_project;
};

// A further net that Calculate does not compute holds no computed gap: neither its copies of
// the base net's stacks when the base net's file holds displacement columns (a saved project
// with results), nor gaps of an earlier Calculate that computed it. Its gaps are those of the
// same model opened from files without displacement columns and calculated.
TEST_F(ResultsFollowModelTest, ANetLeftOutOfCalculateHoldsNoComputedGaps)
{
    checkNetsLeftOut(layout());
}

void ResultsFollowModelTest::checkNetsLeftOut(const nyTestProjectLayout& l)
{
    struct Case
    {
        const char* what;
        // Brings the model to its state, with results; the project files stay as written,
        // except that a save may add the base net's displacement columns.
        std::function<void(ResultsFollowModelTest&, std::unique_ptr<nyNetScene>&)> act;
        QVector<bool> active;
        bool computeAll;
    };
    const Case cases[] = {
        {"opened from a save with the base net's results",
         [](ResultsFollowModelTest& t, std::unique_ptr<nyNetScene>& s) {
             calculate(*s);
             // The saved results are not those of the model the file is opened with (as after
             // any change since): large gaps, well above what a Calculate gives.
             for (const qint32 n : s->m_multinet->m_baseNet->nodes()) {
                 nyNetNode node = s->m_netNodes.at(n);
                 if (node.m_part == 0) {
                     node.m_displacement = node.m_normal * 2.0f;
                     s->setNetNode(n, node);
                 }
             }
             ASSERT_TRUE(s->saveInitialGapFiles(t.m_project.folder + "/", QString()));
             s = t.reopen(t.m_project.projectFile);
             // Opened, before any Calculate, the further nets' copies of the base net's
             // stacks hold no computed gap in any pair.
             for (int net = 1; net < 3; ++net)
                 for (const QString& line : netResults(*s, net).filter(" gap "))
                     EXPECT_TRUE(line.endsWith(" gap -1")) << "opened: " << line.toStdString();
         },
         {false, false},
         false},
        {"a net computed, then left out",
         [](ResultsFollowModelTest&, std::unique_ptr<nyNetScene>& s) {
             setActive(*s, {true, true});
             calculate(*s);
             setActive(*s, {false, true});
         },
         {false, true},
         false},
        {"precise, then selective",
         [](ResultsFollowModelTest&, std::unique_ptr<nyNetScene>& s) {
             s->m_computeAllNets = true;
             calculate(*s);
             s->m_computeAllNets = false;
         },
         {false, false},
         false},
    };
    int c = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::unique_ptr<nyNetScene> scene = open(QString("p%1").arg(c), l);
        std::unique_ptr<nyNetScene> fresh = open(QString("fresh%1").arg(c++), l);
        test.act(*this, scene);
        ASSERT_FALSE(HasFatalFailure());
        setActive(*fresh, test.active);
        fresh->m_computeAllNets = test.computeAll;
        calculate(*fresh);
        calculate(*scene);
        for (int net = 1; net < 3; ++net) {
            QStringList shown = netResults(*scene, net);
            QStringList expected = netResults(*fresh, net);
            // A net left out is shown nowhere and exported nowhere but through its gaps (the
            // gap cloud, the gap bound of the tests): those it must not hold.
            const bool leftOut = !test.active.at(net - 1);
            if (leftOut) {
                shown = shown.filter(" gap ");
                expected = expected.filter(" gap ");
                for (const QString& line : qAsConst(shown))
                    EXPECT_TRUE(line.endsWith(" gap -1")) << line.toStdString();
            }
            EXPECT_EQ(firstDifference(shown, expected).toStdString(), "");
        }
    }
}

// The random-force test and the cloud of current gaps read the gaps of every net: a net that
// the test does not compute must give none from the base net's saved file.
TEST_F(ResultsFollowModelTest, RandomForceTestAndGapCloudUseNoSavedGaps)
{
    std::unique_ptr<nyNetScene> scene = open("p", layout());
    calculate(*scene);
    for (const qint32 n : scene->m_multinet->m_baseNet->nodes()) {
        nyNetNode node = scene->m_netNodes.at(n);
        if (node.m_part == 0) {
            node.m_displacement = node.m_normal * 2.0f;
            scene->setNetNode(n, node);
        }
    }
    ASSERT_TRUE(scene->saveInitialGapFiles(m_project.folder + "/", QString()));
    const QString saved = m_project.projectFile;
    scene = reopen(saved);
    std::unique_ptr<nyNetScene> fresh = open("fresh", layout());
    // Opened, the further nets hold the gaps of the same model opened from files without
    // displacement columns: none.
    for (int net = 1; net < 3; ++net)
        EXPECT_EQ(firstDifference(netResults(*scene, net).filter(" gap "),
                                  netResults(*fresh, net).filter(" gap "))
                      .toStdString(),
                  "");

    // Every gap a Calculate gives is below 1 mm; the saved ones are above 2 mm.
    int failed = -1;
    ASSERT_TRUE(scene->testRandomForces(failed, 1.0f, 2, 10.0f, true, false));
    EXPECT_EQ(failed, 0);

    // "Save cloud of current gaps": a member loaded, solved, and every computed gap written.
    ASSERT_TRUE(fresh->saveRandomGapToBinFile(m_dir.file("member.bin"), true));
    for (nyNetScene* s : {scene.get(), fresh.get()}) {
        ASSERT_TRUE(s->loadInitialGapFromBin(m_dir.file("member.bin"), true));
        s->setNeedsComputation(true, false);
        ASSERT_TRUE(s->m_multinet->solveAllNets());
        ASSERT_TRUE(s->saveRandomGapToBinFile(
            m_dir.file(s == fresh.get() ? "fresh_gap.bin" : "shown_gap.bin"), false));
    }
    EXPECT_EQ(m_dir.read("shown_gap.bin").toHex().toStdString(),
              m_dir.read("fresh_gap.bin").toHex().toStdString());
}

// Restore gives back the current net's own values from before the removal, or nothing: with
// nets of equal size, the values of another net never land on the current net's nodes, and a
// solution since the removal leaves nothing to restore.
class RigidMotionRestoreTest : public ResultsFollowModelTest
{
protected:
    // The layout in 3-D, its second part a buttstrap.
    std::unique_ptr<nyNetScene> openButtstrap(const QString& folder)
    {
        nyTestProjectLayout l = layout();
        l.threeD = true;
        l.binaryStiffness = false;
        const nyTestProject project = writeTestProject(m_dir.file(folder), l);
        EXPECT_FALSE(project.projectFile.isEmpty());
        QFile file(project.projectFile);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        text.replace("Frame", "Framebuttstrap");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        m_project = project;
        std::unique_ptr<nyNetScene> scene = reopen(project.projectFile);
        scene->m_threeD = true;
        EXPECT_EQ(scene->m_problemSet->findRigidMotionPart("Framebuttstrap"), 0);
        return scene;
    }
};

TEST_F(RigidMotionRestoreTest, RestoreGivesBackTheCurrentNetsOwnValuesOrNothing)
{
    const int part = 1;
    struct Case
    {
        const char* what;
        QVector<bool> active;
        // Runs on the calculated model; the result of the restore that follows.
        std::function<void(nyNetScene&)> act;
        bool restored;
    };
    const Case cases[] = {
        // Net 2 was solved last: its values must not reach net 1.
        {"two further nets computed, no removal", {true, true}, [](nyNetScene&) {}, false},
        {"removal on the current further net",
         {true, true},
         [](nyNetScene& s) { s.m_problemSet->removeRigidMotion(part, 1); },
         true},
        {"removals on the base net",
         {false, false},
         [](nyNetScene& s) {
             s.m_problemSet->removeRigidMotion(part, 0);
             s.m_problemSet->removeRigidMotion(part, 0);
         },
         true},
        {"removal, then a Calculate of a changed model",
         {false, false},
         [](nyNetScene& s) {
             s.m_problemSet->removeRigidMotion(part, 0);
             s.m_holes.at(0)->installedFixture->forceN = 35.0f;
             calculate(s);
         },
         false},
    };
    int c = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        std::unique_ptr<nyNetScene> scene = openButtstrap(QString("p%1").arg(c++));
        nyQuadraticProblemSet& problems = *scene->m_problemSet;
        problems.m_excludeShift = true;
        problems.m_excludeRotation = true;
        setActive(*scene, test.active);
        calculate(*scene);
        const QStringList calculated = allResults(*scene);
        test.act(*scene);
        const QStringList before = allResults(*scene);
        // The removal on the base net, through its holes, moves the buttstrap's hole nodes.
        if (QString(test.what) == "removals on the base net")
            EXPECT_NE(firstDifference(before, calculated).toStdString(), "");
        const int current = scene->m_multinet->currentNet()->m_index;
        EXPECT_EQ(problems.restoreRigidMotion(part, current), test.restored);
        const QStringList after = allResults(*scene);

        // The model opened afresh, with the same change, and calculated.
        std::unique_ptr<nyNetScene> fresh = reopen(m_project.projectFile);
        fresh->m_threeD = true;
        setActive(*fresh, test.active);
        if (QString(test.what).contains("changed model"))
            fresh->m_holes.at(0)->installedFixture->forceN = 35.0f;
        calculate(*fresh);
        EXPECT_EQ(firstDifference(after, allResults(*fresh)).toStdString(), "");
        if (!test.restored)
            EXPECT_EQ(firstDifference(after, before).toStdString(), "");
    }
}

// "Export model for cluster version" describes the project as it is, also straight after the
// runs that pass other gap files through the model: every file equals the export of the same
// project opened afresh, byte for byte.
TEST_F(ResultsFollowModelTest, ClusterExportAfterGapRunsIsThatOfTheModel)
{
    nyTestProjectLayout l = layout();
    l.netCount = 1;
    l.partCount = 2;
    std::unique_ptr<nyNetScene> scene = open("p", l);
    const QString gaps = m_dir.file("gaps");
    QDir().mkpath(gaps);
    QDir().mkpath(m_dir.file("gaps_TEST"));
    nyGapField original;
    scene->initialGapField(original);
    for (int j = 0; j < 2; ++j) {
        nyGapField field = original;
        for (QVector<float>& entry : field)
            for (float& v : entry)
                v += 0.3f * float(j + 1);
        scene->setInitialGapField(field);
        ASSERT_TRUE(scene->saveRandomGapToBinFile(gaps + QString("/g%1.bin").arg(j), true));
    }
    scene->setInitialGapField(original);

    auto exportTo = [&](nyNetScene& s, const QString& name) {
        nyScriptedDialogs dialogs;
        dialogs.answer(int(QMessageBox::Ok)); // no relative rigidity
        dialogs.answer(int(QMessageBox::Yes));
        QDir().mkpath(m_dir.file(name));
        EXPECT_EQ(nyClusterExport(s, nullptr).exportModel(m_dir.file(name), -1),
                  nyClusterExport::Complete);
    };
    std::unique_ptr<nyNetScene> fresh = reopen(m_project.projectFile);
    exportTo(*fresh, "fresh");

    struct Case
    {
        const char* what;
        std::function<void(nyNetScene&)> run;
    };
    const Case cases[] = {
        {"Export Init gaps for cluster version",
         [&](nyNetScene& s) {
             nyScriptedDialogs dialogs;
             nyToolRunSnapshot run(&s);
             ASSERT_EQ(nyClusterExport(s, nullptr).translateGaps(gaps), nyClusterExport::Complete);
             ASSERT_TRUE(run.keepFiles());
         }},
        {"Calculate forces for cloud of gaps",
         [&](nyNetScene& s) {
             nyScriptedDialogs dialogs;
             s.calculateForcesForGapCloud(nullptr, gaps, m_dir.file("forces.txt"), 0.1f);
         }},
    };
    int c = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        test.run(*scene);
        ASSERT_FALSE(HasFatalFailure());
        const QString name = QString("after%1").arg(c++);
        exportTo(*scene, name);
        const QStringList files = QDir(m_dir.file("fresh")).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(QDir(m_dir.file(name)).entryList(QDir::Files, QDir::Name), files);
        for (const QString& f : files)
            EXPECT_EQ(m_dir.read(name + "/" + f).toHex().toStdString(),
                      m_dir.read("fresh/" + f).toHex().toStdString())
                << f.toStdString();
    }
}

// Stacks of three parts have two pairs each: a further net left out holds no computed gap in
// either of them.
TEST_F(ResultsFollowModelTest, ANetLeftOutOfCalculateHoldsNoComputedGapsInStacksOfThreeParts)
{
    nyTestProjectLayout l = layout();
    l.partCount = 3;
    l.stiffness = {1000.0, 2500.0, 1800.0};
    l.gapPartStep = 0.02;
    checkNetsLeftOut(l);
}

// Every initial gap of every stack of every net, the further nets' copies of the base net's
// stacks included.
QStringList initialGaps(const nyNetScene& scene)
{
    QStringList out;
    for (int i = 0; i < scene.m_project.netCount; ++i) {
        const nyCalcNet* net = scene.m_multinet->net(i);
        for (int k = 0; k < net->complexNodeCount(); ++k) {
            const nyComplexNode& stack = scene.m_complexNodes.at(net->complexNodes().at(k));
            for (int j = 0; j < stack.m_pairs.size(); ++j)
                out << QString("net %1 stack %2 pair %3 initial %4")
                           .arg(i)
                           .arg(k)
                           .arg(j)
                           .arg(double(stack.m_pairs.at(j).initialGap), 0, 'g', 9);
        }
    }
    return out;
}

// "Load Init gap from txt file" on a folder: the further nets' copies of the base net's stacks
// take the base net's new initial gaps, as when the project is opened with those files; so do
// the results of every net.
TEST_F(ResultsFollowModelTest, AGapFolderLoadGivesTheCopiesTheBaseNetsNewGaps)
{
    std::unique_ptr<nyNetScene> scene = open("p", layout());
    nyTestProjectLayout other = layout();
    other.initialGap = 0.12;
    other.gapSlope = -0.02;
    other.gapRowSlope = 0.009;
    std::unique_ptr<nyNetScene> fresh = open("other", other);
    const QStringList otherFiles = m_project.initialGapFiles;
    const QStringList before = initialGaps(*scene);
    ASSERT_NE(firstDifference(before, initialGaps(*fresh)).toStdString(), "");

    const QString folder = m_dir.file("gaps");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < otherFiles.size(); ++i)
        ASSERT_TRUE(QFile::copy(otherFiles.at(i), folder + QString("/initgap%1.txt").arg(i)));
    ASSERT_EQ(scene->loadInitialGapFromTxt(folder), 0);
    EXPECT_EQ(firstDifference(initialGaps(*scene), initialGaps(*fresh)).toStdString(), "");

    setActive(*scene, {true, true});
    setActive(*fresh, {true, true});
    calculate(*scene);
    calculate(*fresh);
    EXPECT_EQ(firstDifference(allResults(*scene), allResults(*fresh)).toStdString(), "");
}

// Removals on two nets keep a record each: Restore on either net gives back that net's own
// values, whichever net was removed from first and whichever is restored first.
TEST_F(RigidMotionRestoreTest, RestoreAfterRemovalsOnTwoNetsTakesEachNetsOwnRecord)
{
    const int part = 1;
    for (const bool laterFirst : {true, false}) {
        SCOPED_TRACE(laterFirst ? "the later net restored first" : "the base net restored first");
        std::unique_ptr<nyNetScene> scene =
            openButtstrap(laterFirst ? "later_first" : "base_first");
        nyQuadraticProblemSet& problems = *scene->m_problemSet;
        problems.m_excludeShift = true;
        problems.m_excludeRotation = true;
        setActive(*scene, {true, true});
        calculate(*scene);
        const QStringList calculated = allResults(*scene);

        problems.removeRigidMotion(part, 0);
        problems.removeRigidMotion(part, 2);
        const QStringList removed = allResults(*scene);
        // The removal on the base net moved the buttstrap's hole nodes. The holes lie on the
        // base net, so the further net's removal finds none of its own nodes there and keeps
        // its values; it still keeps its record, which Restore on that net must take.
        EXPECT_NE(firstDifference(netResults(*scene, 0), calculated.filter("net 0 ")).toStdString(),
                  "");

        const int first = laterFirst ? 2 : 0;
        const int second = laterFirst ? 0 : 2;
        EXPECT_TRUE(problems.restoreRigidMotion(part, first));
        // The net restored holds its calculated values; the other still what its removal left.
        EXPECT_EQ(firstDifference(netResults(*scene, first),
                                  calculated.filter(QString("net %1 ").arg(first)))
                      .toStdString(),
                  "");
        EXPECT_EQ(firstDifference(netResults(*scene, second),
                                  removed.filter(QString("net %1 ").arg(second)))
                      .toStdString(),
                  "");
        EXPECT_TRUE(problems.restoreRigidMotion(part, second));
        EXPECT_EQ(firstDifference(allResults(*scene), calculated).toStdString(), "");
    }
}

} // namespace
