// A tool run is whole or leaves nothing: every arrangement, verification and cloud test of the
// model, against a solve that fails at a member of the cloud, a member that cannot be read and
// a folder without members, leaves every stage's fixtures and the initial gap as they were and
// no undo step; a run that succeeds is one undo step (arrangements) or nothing at all (tools
// that only evaluate), and the project's own initial gap is what a save writes.

#include "arrange/nyRandomForceTest.h"
#include "arrange/nyVerifyArrangement.h"
#include "nyArrangeTestFixture.h"

#include "gaps/nyGapField.h"
#include "scene/nyFasteningCommand.h"
#include "scene/nyFixtureList.h"
#include "scene/nyOperationStage.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <memory>

namespace {

// Six holes; the user's fasteners in holes 0 and 5 (the one in 5 with a force of its own) on
// the current stage, and a second stage holding a fastener in hole 2. Initial gap 0.4 on row 0.
// A cloud of three members; member "b.bin" is the one whose solve fails when asked (its gap at
// column 0 is 0.77, which no other member and not the project have).
class nyToolRunTest : public nyArrangeTest
{
public:
    nyScriptedDialogs& dialogs() { return m_dialogs; }
    const nyTestDir& dir() const { return m_dir; }

protected:
    void SetUp() override { prepare(); }

    // Opens the project afresh, with the cloud and the batch files, and an empty undo stack.
    void prepare()
    {
        nyMultinet::setSolveHook([this](nyMultinet&, nyCalcNet& net) { return fakeSolve(net); });
        open({0.4, 0.4, 0.4, 0.4, 0.4, 0.4}, {0, 5});
        m_scene->m_projectPath = m_project.projectFile;
        m_scene->m_boundGaps = {0.1f, 0.2f};
        dynamic_cast<nyFixtureTerm*>(m_scene->stageFixture(1))->forceN = 1234.5f;
        // A second stage with a fastener of its own; the first stays current.
        m_scene->copyStage(m_scene->m_currentStage);
        nyOperationStage* other = m_scene->m_stages.last();
        other->setCurrent(false);
        while (other->fixtureCount() > 1)
            other->removeFixture(other->fixtureCount() - 1);
        dynamic_cast<nyFixtureTerm*>(other->fixture(0))->holeIndex = 2;
        m_scene->attachStageFixturesToHoles();
        ASSERT_EQ(installedHoles(), (QVector<int>{0, 5}));

        QDir().mkpath(m_dir.file("gaps_TEST"));
        ASSERT_TRUE(m_dir.write("gaps_TEST/boundsVerifyGap.txt", "0.1 0.2\r\n"));
        ASSERT_TRUE(m_dir.write("gaps_TEST/order.slv", "3 1\r\n"));
        // "no": the fastenings are removed first, then sets {2} and {4} are added in turn.
        ASSERT_TRUE(m_dir.write("gaps_TEST/__slavesList.txt", "no\r\n2\r\n4\r\n"));
        m_cloud = m_dir.file("cloud");
        QDir().mkpath(m_cloud);
        nyGapField project;
        m_scene->initialGapField(project);
        writeCloudFile(m_cloud + "/a.bin", {0.5f, 0.3f, 0.6f, 0.2f, 0.5f, 0.3f});
        writeCloudFile(m_cloud + "/b.bin", {0.77f, 0.4f, 0.3f, 0.5f, 0.2f, 0.6f});
        writeCloudFile(m_cloud + "/c.bin", {0.3f, 0.6f, 0.4f, 0.3f, 0.6f, 0.2f});
        m_scene->setInitialGapField(project);
        m_emptyFolder = m_dir.file("empty");
        QDir().mkpath(m_emptyFolder);
        m_stack.clear();
        m_dialogs.m_shown.clear();
    }

    // What a tool may change, as text: per stage each fixture's kind, hole and normal force
    // with a hash of its whole record; the holes that hold one; the initial gap.
    QString modelState() const
    {
        QString text;
        for (const nyOperationStage* stage : m_scene->m_stages) {
            text += "stage:";
            for (int i = 0; i < stage->fixtureCount(); ++i) {
                const nyThroughConnectionTerm* term = stage->fixture(i);
                QByteArray record;
                QBuffer buffer(&record);
                buffer.open(QIODevice::WriteOnly);
                term->writeBinary(&buffer);
                const auto* fixture = dynamic_cast<const nyFixtureTerm*>(term);
                text += QString(" %1@%2 f=%3 #%4")
                            .arg(term->typeName())
                            .arg(fixture ? fixture->holeIndex : -1)
                            .arg(fixture ? double(fixture->forceN) : 0.0)
                            .arg(qHash(record));
            }
            text += "\n";
        }
        text += "holes:";
        for (const int h : installedHoles())
            text += QString(" %1").arg(h);
        text += "\ngap:";
        nyGapField gaps;
        m_scene->initialGapField(gaps);
        for (const QVector<float>& pairs : gaps)
            for (const float g : pairs)
                text += QString(" %1").arg(double(g));
        return text;
    }

    // Solves fail for the member "b.bin" while failing is set.
    void failAtMemberB()
    {
        nyMultinet::setSolveHook([this](nyMultinet&, nyCalcNet& net) {
            for (int i = 0; i < m_scene->m_complexNodes.size(); ++i)
                for (const nyNodePairGap& p : m_scene->m_complexNodes.at(i).m_pairs)
                    if (qAbs(p.initialGap - 0.77f) < 1e-6f)
                        return false;
            return fakeSolve(net);
        });
    }

    QString m_cloud;
    QString m_emptyFolder;
};

// One tool of the model: whether a success leaves a result for the project, and the run over a
// folder, true when the tool reported success.
struct nyToolCase
{
    const char* name;
    bool arranges;
    std::function<bool(nyToolRunTest&, nyNetScene*, const QString&)> run;
    // False for the forces over a cloud, whose force problems are solved by the solvers
    // themselves, not by the substituted solve (their failure has its own test).
    bool usesSubstitutedSolve = true;
};

QVector<nyToolCase> toolCases()
{
    return {
        {"arrange by number over a cloud", true,
         [](nyToolRunTest&, nyNetScene* s, const QString& f) {
             return s->startArrangeByNumber(false, 2, 100.0f, 0, 0, -1.0f, true, f) ==
                    ARRANGE_BY_NUMBER_DONE;
         }},
        {"rearrange by number (two phases)", true,
         [](nyToolRunTest&, nyNetScene* s, const QString& f) {
             return s->startRearrangeByNumber(false, 1, 25.0f, 2, 1, -1.0f, true, f) ==
                    ARRANGE_BY_NUMBER_DONE;
         }},
        {"arrange by gap over a cloud", true,
         [](nyToolRunTest&, nyNetScene* s, const QString& f) {
             return s->startArrangeByGap(false, 0.5f, 100.0f, 0, 0, true, f) ==
                    ARRANGE_BY_GAP_DONE;
         }},
        {"rearrange by gap (two phases)", true,
         [](nyToolRunTest&, nyNetScene* s, const QString& f) {
             return s->startRearrangeByGap(false, 0.5f, 25.0f, 2, 1, true, f) ==
                    ARRANGE_BY_GAP_DONE;
         }},
        {"verification with fastener sets", false,
         [](nyToolRunTest&, nyNetScene* s, const QString& f) {
             return s->verifyGapArrangement(f, false);
         }},
        {"verification in fastener-order mode", false,
         [](nyToolRunTest& t, nyNetScene* s, const QString& f) {
             t.dialogs().answer(t.dir().file("gaps_TEST/order.slv"));
             return s->verifyGapArrangementByOrder(f);
         }},
        {"forces over a cloud", false,
         [](nyToolRunTest& t, nyNetScene* s, const QString& f) {
             const QString table = t.dir().file("forces.txt");
             QFile::remove(table);
             s->calculateForcesForGapCloud(nullptr, f, table, 0.1f);
             return QFileInfo(table).size() > 0;
         },
         false},
        {"random-force test with the check", false,
         [](nyToolRunTest& t, nyNetScene* s, const QString& f) {
             t.dialogs().answer(f);
             t.dialogs().answer(t.dir().file("random.txt"));
             int failed = -1;
             return s->testRandomForces(failed, 0.2f, 2, 10.0f, true, true);
         }},
    };
}

} // namespace

// Each tool against a failing solve at the second member, an unreadable second member and a
// folder without members: the model as before and no undo step.
TEST_F(nyToolRunTest, AFailedRunLeavesTheModelAsItWas)
{
    const QString before = modelState();
    for (const nyToolCase& tool : toolCases()) {
        for (const char* failure : {"solve fails at b.bin", "b.bin unreadable", "empty folder"}) {
            SCOPED_TRACE(std::string(tool.name) + ", " + failure);
            if (QString(failure) == "solve fails at b.bin" && !tool.usesSubstitutedSolve)
                continue;
            prepare();
            QString folder = m_cloud;
            QByteArray member;
            if (QString(failure) == "solve fails at b.bin") {
                failAtMemberB();
            } else if (QString(failure) == "b.bin unreadable") {
                QFile file(m_dir.file("cloud/b.bin"));
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                member = file.readAll();
                file.close();
                ASSERT_TRUE(m_dir.write("cloud/b.bin", "not a gap file"));
            } else {
                folder = m_emptyFolder;
            }
            m_dialogs.m_answers.clear();

            EXPECT_FALSE(tool.run(*this, m_scene.get(), folder));

            EXPECT_EQ(modelState().toStdString(), before.toStdString());
            EXPECT_EQ(m_stack.count(), 0);
            if (!member.isEmpty())
                ASSERT_TRUE(m_dir.write("cloud/b.bin", member));
        }
    }
}

// A run that succeeds: an arrangement is one undo step that Undo takes back exactly and Redo
// gives again; a tool that only evaluates leaves the model as it was and no step. Either way a
// save writes the project's own initial gap.
TEST_F(nyToolRunTest, ASuccessfulRunIsOneUndoStepOrNothing)
{
    nyGapField project;
    m_scene->initialGapField(project);
    const QString before = modelState();
    for (const nyToolCase& tool : toolCases()) {
        SCOPED_TRACE(tool.name);
        m_stack.clear();
        m_dialogs.m_answers.clear();

        ASSERT_TRUE(tool.run(*this, m_scene.get(), m_cloud));

        const QString after = modelState();
        if (tool.arranges) {
            EXPECT_NE(after, before);
            ASSERT_EQ(m_stack.count(), 1);
            m_stack.undo();
            EXPECT_EQ(modelState().toStdString(), before.toStdString());
            m_stack.redo();
            EXPECT_EQ(modelState().toStdString(), after.toStdString());
            m_stack.undo();
        } else {
            EXPECT_EQ(after.toStdString(), before.toStdString());
            EXPECT_EQ(m_stack.count(), 0);
        }
        ASSERT_EQ(modelState().toStdString(), before.toStdString());
    }
    // The project saved and opened again has the initial gap it had before the runs.
    const QString saved = m_dir.file("saved/project.nyr");
    QDir().mkpath(m_dir.file("saved"));
    ASSERT_EQ(m_scene->saveProject(saved, 1), 0);
    nyNetScene reopened(nullptr);
    ASSERT_EQ(reopened.openProject(saved), 0);
    nyGapField reread;
    reopened.initialGapField(reread);
    EXPECT_EQ(reread, project);
}

// Undo of an arrangement takes back only what the run changed: fasteners loaded from a file
// after it (a change the run's step did not make) stay through Undo and Redo, and the run's own
// fasteners go and come back.
TEST_F(nyToolRunTest, UndoOfARunKeepsFastenersLoadedAfterIt)
{
    for (const nyToolCase& tool : toolCases()) {
        if (!tool.arranges)
            continue;
        SCOPED_TRACE(tool.name);
        prepare();
        ASSERT_TRUE(tool.run(*this, m_scene.get(), m_cloud));
        ASSERT_EQ(m_stack.count(), 1);
        const QVector<int> arranged = installedHoles();
        // A hole empty before and after the run takes the loaded fastener.
        int free = -1;
        for (int h = 1; h < m_scene->m_holes.size() - 1 && free < 0; ++h)
            if (!arranged.contains(h))
                free = h;
        ASSERT_GE(free, 0);
        std::unique_ptr<nyThroughConnectionTerm> loaded(m_scene->stageFixture(0)->clone());
        auto* fastener = dynamic_cast<nyFixtureTerm*>(loaded.get());
        ASSERT_NE(fastener, nullptr);
        fastener->holeIndex = free;
        fastener->name = "Loaded";
        fastener->forceN = 321.0f;
        QBuffer list;
        list.open(QIODevice::WriteOnly);
        writeFixtureList(&list, {loaded.get()});
        ASSERT_TRUE(m_dir.write("loaded.dat", list.data()));

        // The model Undo should give: the project with the file loaded and no run.
        prepare();
        loadFasteningsFile(m_scene.get(), m_dir.file("loaded.dat"));
        const QString loadedOnly = modelState();

        prepare();
        ASSERT_TRUE(tool.run(*this, m_scene.get(), m_cloud));
        loadFasteningsFile(m_scene.get(), m_dir.file("loaded.dat"));
        const QString afterRunAndLoad = modelState();
        ASSERT_NE(loadedOnly, afterRunAndLoad);
        m_stack.undo();
        EXPECT_EQ(modelState().toStdString(), loadedOnly.toStdString());
        m_stack.redo();
        EXPECT_EQ(modelState().toStdString(), afterRunAndLoad.toStdString());
    }
}

// The view writes its values (a fastener's pressure, its place on the net) on the live fixtures
// outside the history; the run's fixtures are still its own, and Undo and Redo take them back
// and again.
TEST_F(nyToolRunTest, UndoOfARunOverlooksWhatTheViewWorksOut)
{
    for (const nyToolCase& tool : toolCases()) {
        if (!tool.arranges)
            continue;
        SCOPED_TRACE(tool.name);
        prepare();
        const QVector<int> before = installedHoles();
        ASSERT_TRUE(tool.run(*this, m_scene.get(), m_cloud));
        ASSERT_EQ(m_stack.count(), 1);
        const QVector<int> arranged = installedHoles();
        ASSERT_NE(arranged, before);
        for (int i = 0; i < m_scene->stageFixtureCount(); ++i)
            if (auto* fixture = dynamic_cast<nyFixtureTerm*>(m_scene->stageFixture(i)))
                fixture->pressure += 0.9f;
        for (int i = 0; i < m_scene->stageFixtureCount(); i += 2) {
            m_scene->stageFixture(i)->pivotPartIndex = 0;
            m_scene->stageFixture(i)->pivotCellIndex = 1;
            m_scene->stageFixture(i)->uTexCoord = 0.5f;
        }
        m_stack.undo();
        EXPECT_EQ(installedHoles(), before);
        m_stack.redo();
        EXPECT_EQ(installedHoles(), arranged);
    }
}

// The order file of the fastener-order mode is read only when it is a regular file: a missing
// one, a folder and a FIFO (which would block the window for good) each stop the run with a box
// naming the file, before anything is written or removed.
TEST_F(nyToolRunTest, AnOrderFileThatCannotBeReadStopsTheOrderMode)
{
    const QString before = modelState();
    const QString fifo = m_dir.file("gaps_TEST/pipe.slv");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkpath(m_dir.file("gaps_TEST/folder.slv"));
    for (const QString& name : {QString("missing.slv"), QString("folder.slv"), QString("pipe.slv")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = m_dir.file("gaps_TEST/" + name);
        m_dialogs.m_shown.clear();
        m_dialogs.answer(path);

        // A reader that waits for a writer ends the test process rather than hanging it.
        alarm(60);
        EXPECT_FALSE(m_scene->verifyGapArrangementByOrder(m_cloud));
        alarm(0);

        EXPECT_EQ(boxes().mid(1), QStringList{"critical|Error|Cannot read file:\r\n" + path});
        EXPECT_EQ(modelState().toStdString(), before.toStdString());
        EXPECT_EQ(m_stack.count(), 0);
        EXPECT_FALSE(QFileInfo::exists(m_dir.file("gaps_TEST/__verify_TABLE.txt")));
        EXPECT_EQ(m_solves, 0);
    }
}
