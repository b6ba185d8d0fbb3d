// The window's force loading, fixture file and force calculation actions, driven through their
// tool-bar actions with scripted dialogs on small generated projects.

#include "app/nyWinMain.h"
#include "app/nyWinMainForcesRows.h"
#include "core/nyColorScale.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetNode.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "solvers/nySolverMethod.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyLeftToolBar.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinDialogPlot.h"
#include "view/nyGlWidget.h"

#include "nyScriptedDialogs.h"
#include "nyTestProject.h"
#include "nyWindowTest.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QUndoStack>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

const QString fixtureForcesQuestion =
    "Are you sure that you want to change forces in fasteners? \n All current forces will be "
    "lost.";

class WindowForcesTest : public nyWindowTest
{
protected:
    // A project of one net, 12 x 3 nodes, with holes along the middle row (hole h at column h)
    // and the library fastener (force 140) in the fastened holes.
    nyWinMain& open(int holeCount, const QVector<int>& fastened, bool threeD = false,
                    bool monitorPoints = false, int netCount = 1)
    {
        nyTestProjectLayout layout;
        layout.netCount = netCount;
        layout.columns = 12;
        layout.rows = 3;
        layout.threeD = threeD;
        layout.monitorPoints = monitorPoints;
        for (int h = 0; h < holeCount; ++h)
            layout.holes << QPoint(h, 1);
        layout.fastenedHoles = fastened;
        const nyTestProject project = writeTestProject(m_dir.file("project"), layout);
        EXPECT_FALSE(project.projectFile.isEmpty());
        openWindow(project.projectFile);
        EXPECT_NE(scene(), nullptr);
        return *m_window;
    }

    nyCalcNet* net() const { return scene()->multinet()->currentNet(); }
    QUndoStack* stack() const { return m_window->undoStack(); }

    // The fixture installed in hole h; null when none.
    nyFixtureTerm* fixtureIn(int h) const { return scene()->m_holes[h]->installedFixture; }
    float forceIn(int h) const { return fixtureIn(h) ? fixtureIn(h)->forceN : -12345.0f; }

    // Installs a rivet (or a drill) into an empty hole.
    void installRivet(int h)
    {
        nyRivetTerm rivet;
        ASSERT_TRUE(scene()->installFixture(&rivet, h));
    }
    void installDrill(int h)
    {
        nyDrillTerm drill;
        ASSERT_TRUE(scene()->installFixture(&drill, h));
    }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        EXPECT_TRUE(m_dir.write(name, bytes));
        return m_dir.file(name);
    }

    // Boxes (not file dialogs) as "kind|title|text".
    static QStringList boxes(const nyScriptedDialogs& dialogs)
    {
        QStringList list;
        for (const nyScriptedDialogs::Shown& s : dialogs.m_shown)
            if (s.kind != "open" && s.kind != "save")
                list << s.kind + "|" + s.title + "|" + s.text;
        return list;
    }

    // The script log lines written after the first count lines.
    QStringList logLinesAfter(int count) const { return logLines().mid(count); }
    QStringList logLines() const
    {
        QFile file(m_window->scriptLog().path());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }
};

// -------------------------------------------------------------------------------------------
// Load force results

TEST_F(WindowForcesTest, ForceResultsLoadFromATableIntoTheCurrentNet)
{
    nyWinMain& w = open(6, {});
    const QString forcesFolder = w.dataPath() + "/gaps_TEST/Forces_results/";
    QDir(forcesFolder).removeRecursively();

    // A table with a header and blank-separated rows; holes not listed show 0, a hole the
    // project lacks is passed over.
    const QString table = writeFile("table.txt", "HoleId,  X,  Y,  Z,  MeanForce,  MaxForce:\r\n"
                                                 "1 0.5 1.5 3.0 41.5 65.0\r\n"
                                                 "4\t0 0 0\t3 4\r\n"
                                                 "9 0 0 0 5 6\r\n"
                                                 "-1 0 0 0 5 6\r\n");
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(table);
        trigger("Load force results");
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].kind, "open");
        EXPECT_EQ(dialogs.m_shown[0].title, "Load forces from file...");
        EXPECT_EQ(dialogs.m_shown[0].text, "Txt files(*.txt);;All Files (*)");
        EXPECT_EQ(dialogs.m_shown[0].dir, forcesFolder);
        EXPECT_TRUE(QFileInfo(forcesFolder).isDir());
    }
    EXPECT_EQ(net()->m_holeMeanForces, (QVector<float>{0, 41.5f, 0, 0, 3, 0}));
    EXPECT_EQ(net()->m_holeMaxForces, (QVector<float>{0, 65.0f, 0, 0, 4, 0}));

    // A malformed row ends the load and leaves the forces of the last whole load: never the
    // rows before it over zeros.
    const QString wrong = writeFile("wrong.txt", "h\n2 1 1\n\nbad row x\n3 1 1\n");
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(wrong);
        trigger("Load force results");
        EXPECT_EQ(boxes(dialogs), QStringList{"warning|Error|Wrong format in line 2"});
    }
    EXPECT_EQ(net()->m_holeMeanForces, (QVector<float>{0, 41.5f, 0, 0, 3, 0}));
    EXPECT_EQ(net()->m_holeMaxForces, (QVector<float>{0, 65.0f, 0, 0, 4, 0}));

    // The load touches neither the undo stack nor the calculation state.
    EXPECT_EQ(stack()->count(), 0);

    // With "Mean force" shown, the display is run again for the new values (here it asks for
    // the balls mode).
    {
        nyScriptedDialogs dialogs;
        w.getHorToolBar()->resultTypeCombo()->setCurrentIndex(12);
    }
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(table);
        trigger("Load force results");
        EXPECT_EQ(boxes(dialogs), QStringList{"warning|Warning|Turn on the rainbow balls mode"});
    }
}

TEST_F(WindowForcesTest, TwoLineForceResultsAndTheirRefusals)
{
    open(6, {});
    struct Case
    {
        const char* text;
        QStringList boxes;
        QVector<float> means;
        QVector<float> maxima;
    };
    const QStringList refused{"warning|Load force from file|Can't read force results from this "
                              "file"};
    const QVector<float> before{9, 9};
    const Case cases[] = {
        // Equal lengths.
        {"1 2 3\n10 20 30\n", {}, {1, 2, 3}, {10, 20, 30}},
        // Line 2 with one value per hole, line 1 shorter: as many entries as line 1 holds.
        {"1 2 3\n10 20 30 40 50 60\n", {}, {1, 2, 3}, {10, 20, 30}},
        // Line 2 with one value per hole, line 1 longer: the maxima it lacks are 0.
        {"1 2 3 4 5 6 7 8\n1 2 3 4 5 6\n",
         {},
         {1, 2, 3, 4, 5, 6, 7, 8},
         {1, 2, 3, 4, 5, 6, 0, 0}},
        // A field that is not a finite number refuses the file naming its line, and the forces
        // shown stay.
        {"1 2 3 4 5 6 7 8\nword 2 3 4 5 6\n",
         {"warning|Error|Wrong format in line 1"},
         before,
         before},
        {"1 nan 3\n10 20 30\n", {"warning|Error|Wrong format in line 0"}, before, before},
        {"1 2 3\n10 20 1e999\n", {"warning|Error|Wrong format in line 1"}, before, before},
        // Neither equal lengths nor one value per hole.
        {"1 2\n1 2 3\n", refused, before, before},
        // Fewer than two lines, also a single line holding a word.
        {"1 2 3 4 5 6\n", refused, before, before},
        {"\r\n\r\n", refused, before, before},
    };
    for (const Case& c : cases) {
        net()->m_holeMeanForces = before;
        net()->m_holeMaxForces = before;
        nyScriptedDialogs dialogs;
        dialogs.answer(writeFile("two.txt", c.text));
        trigger("Load force results");
        EXPECT_EQ(boxes(dialogs), c.boxes) << c.text;
        EXPECT_EQ(net()->m_holeMeanForces, c.means) << c.text;
        EXPECT_EQ(net()->m_holeMaxForces, c.maxima) << c.text;
    }

    nyScriptedDialogs dialogs;
    dialogs.answer(m_dir.file("missing.txt"));
    trigger("Load force results");
    EXPECT_EQ(boxes(dialogs),
              QStringList{"warning|Load forces from file|Can't read forces from this file"});
}

// -------------------------------------------------------------------------------------------
// Change forces in fasteners

TEST_F(WindowForcesTest, OneLineForcesGoToRivetsAndFastenersByHoleAsUndoableCommands)
{
    open(6, {0, 1, 3});
    installRivet(2);
    installDrill(4);
    const float drillForce = forceIn(4);
    const int logCount = logLines().size();
    scene()->setNeedsComputation(false, false);

    {
        nyScriptedDialogs dialogs;
        dialogs.answer(writeFile("line.txt", "100 200 300 400 500 600\n"));
        dialogs.answer(int(QMessageBox::Yes));
        trigger("Change forces in fasteners");
        ASSERT_EQ(dialogs.m_shown.size(), 2);
        EXPECT_EQ(dialogs.m_shown[0].title, "Load forces from file...");
        EXPECT_EQ(dialogs.m_shown[0].dir, m_window->dataPath() + "/gaps_TEST/Forces_results/");
        EXPECT_EQ(dialogs.m_shown[1].kind, "question");
        EXPECT_EQ(dialogs.m_shown[1].title, "Load forces from file");
        EXPECT_EQ(dialogs.m_shown[1].text, fixtureForcesQuestion);
    }
    EXPECT_EQ(forceIn(0), 100.0f);
    EXPECT_EQ(forceIn(1), 200.0f);
    EXPECT_EQ(forceIn(2), 300.0f);
    EXPECT_EQ(forceIn(3), 400.0f);
    EXPECT_EQ(forceIn(4), drillForce);
    // The force vector follows the fixture's own normal.
    const nyFixtureTerm* f = fixtureIn(3);
    EXPECT_FLOAT_EQ(f->forceX * f->normal.x + f->forceY * f->normal.y + f->forceZ * f->normal.z,
                    400.0f);
    EXPECT_TRUE(scene()->m_needsComputation);

    // One mask-512 command per matching fixture, each with its script line.
    EXPECT_EQ(stack()->count(), 4);
    const QStringList lines = logLinesAfter(logCount);
    ASSERT_EQ(lines.size(), 4) << lines.join("\n").toStdString();
    // Stage order: the fasteners of holes 0, 1 and 3, then the rivet.
    const QStringList forcesInStageOrder{"100", "200", "400", "300"};
    for (int k = 0; k < lines.size(); ++k) {
        EXPECT_TRUE(lines[k].startsWith("ModifyFixtureSet(\"FIXTURE_RIVET\", 512, \"Fixture("))
            << lines[k].toStdString();
        EXPECT_TRUE(lines[k].contains("forceN: " + forcesInStageOrder[k] + ","))
            << lines[k].toStdString();
    }
    EXPECT_TRUE(lines[3].endsWith(
        ", \"Indices(" + QString::number(scene()->stageFixtureIndex(fixtureIn(2))) + ")\");"))
        << lines[3].toStdString();

    // Undo brings every force back.
    for (int i = 0; i < 4; ++i)
        stack()->undo();
    EXPECT_EQ(forceIn(0), 140.0f);
    EXPECT_EQ(forceIn(2), 0.0f);
    EXPECT_EQ(forceIn(3), 140.0f);

    // A word on the line, or No to the question: nothing changes and nothing more is said.
    for (int answer : {int(QMessageBox::Yes), int(QMessageBox::No)}) {
        nyScriptedDialogs dialogs;
        dialogs.answer(
            writeFile("word.txt", answer == QMessageBox::Yes ? "100 200 word\n" : "100 200\n"));
        dialogs.answer(answer);
        scene()->setNeedsComputation(false, false);
        trigger("Change forces in fasteners");
        EXPECT_EQ(boxes(dialogs),
                  QStringList{"question|Load forces from file|" + fixtureForcesQuestion});
        EXPECT_EQ(forceIn(0), 140.0f);
        EXPECT_FALSE(scene()->m_needsComputation);
    }
    EXPECT_EQ(stack()->index(), 0);
}

TEST_F(WindowForcesTest, MeanOrMaxForcesFromRowsAndLinesUseTheFirstRowOfAHole)
{
    open(6, {0, 1, 3});
    installRivet(2);
    const QString rows = writeFile("rows.txt", "Hole Mean Max\n"
                                               "1 99.5 -0.5\n"
                                               "1 7 7\n"
                                               "3 -2.5 12.5\n");
    struct Case
    {
        QString file;
        int choice;
        float hole0, hole1, hole2, hole3;
    };
    const QString two = writeFile("two.txt", "1 2 3 4\n41.5 -41.5 6 7\n");
    const Case cases[] = {
        {rows, 0, 140, 100, 0, -3},
        {rows, 1, 140, -1, 0, 13},
        {two, 0, 1, 2, 3, 4},
        {two, 1, 42, -42, 6, 7},
    };
    for (const Case& c : cases) {
        nyScriptedDialogs dialogs;
        dialogs.answer(c.file);
        dialogs.answer(int(QMessageBox::Yes));
        dialogs.answer(c.choice);
        trigger("Change forces in fasteners");
        ASSERT_EQ(dialogs.m_shown.size(), 3);
        const nyScriptedDialogs::Shown& box = dialogs.m_shown[2];
        EXPECT_EQ(box.kind, "details");
        EXPECT_EQ(box.title, "Load forces from file");
        EXPECT_EQ(box.text, "You can load mean or max forces");
        EXPECT_EQ(box.informativeText, "Please, choose what type of values do you want");
        EXPECT_EQ(box.buttonTexts, (QStringList{"Mean values", "Max values", "Cancel"}));
        EXPECT_EQ(forceIn(0), c.hole0) << c.file.toStdString() << " " << c.choice;
        EXPECT_EQ(forceIn(1), c.hole1) << c.file.toStdString() << " " << c.choice;
        EXPECT_EQ(forceIn(2), c.hole2) << c.file.toStdString() << " " << c.choice;
        EXPECT_EQ(forceIn(3), c.hole3) << c.file.toStdString() << " " << c.choice;
        while (stack()->canUndo())
            stack()->undo();
    }

    // Cancel in the mean/max box, and a malformed row: nothing changes, the calculation state
    // stays.
    const QString wrong = writeFile("wrong.txt", "Hole Mean Max\n1 5 5\nnot a row\n");
    for (const QString& file : {rows, wrong}) {
        nyScriptedDialogs dialogs;
        dialogs.answer(file);
        dialogs.answer(int(QMessageBox::Yes));
        if (file == wrong)
            dialogs.answer(1);
        scene()->setNeedsComputation(false, false);
        const int logCount = logLines().size();
        trigger("Change forces in fasteners");
        EXPECT_EQ(forceIn(1), 140.0f);
        EXPECT_FALSE(scene()->m_needsComputation);
        EXPECT_EQ(logLines().size(), logCount);
        if (file == wrong) {
            EXPECT_EQ(boxes(dialogs).last(), "warning|Error|Wrong format in line 2");
        }
    }
    EXPECT_EQ(stack()->index(), 0);
}

// -------------------------------------------------------------------------------------------
// Load force by diameters

TEST_F(WindowForcesTest, DiameterForcesGoToTheFastenersOfEachDiameterUntilOneHasNone)
{
    nyWinMain& w = open(6, {0, 1, 3, 5});
    installRivet(2);
    scene()->m_holes[3]->size = 5.0f;
    scene()->m_holes[5]->size = 7.0f;

    // The second diameter has no fastener: only the first pair is applied.
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(writeFile("d.txt", "3.2 6.0 7.0\n99.5 22 33\nignored line\n"));
        dialogs.answer(int(QMessageBox::Yes));
        trigger("Load force by diameters");
        ASSERT_EQ(dialogs.m_shown.size(), 2);
        EXPECT_EQ(dialogs.m_shown[0].dir, w.dataPath());
        EXPECT_EQ(dialogs.m_shown[1].text, fixtureForcesQuestion);
    }
    EXPECT_EQ(forceIn(0), 100.0f);
    EXPECT_EQ(forceIn(1), 100.0f);
    EXPECT_EQ(forceIn(2), 0.0f); // the rivet is no fastener here
    EXPECT_EQ(forceIn(3), 140.0f);
    EXPECT_EQ(forceIn(5), 140.0f);
    EXPECT_EQ(stack()->count(), 1);

    // Every pair applied: one command per diameter.
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(writeFile("d.txt", "5 7\n-0.5 33\n"));
        dialogs.answer(int(QMessageBox::Yes));
        scene()->setNeedsComputation(false, false);
        trigger("Load force by diameters");
        EXPECT_TRUE(boxes(dialogs).size() == 1);
    }
    EXPECT_EQ(forceIn(3), -1.0f);
    EXPECT_EQ(forceIn(5), 33.0f);
    EXPECT_EQ(stack()->count(), 3);
    EXPECT_TRUE(scene()->m_needsComputation);
    stack()->undo();
    stack()->undo();
    EXPECT_EQ(forceIn(3), 140.0f);
    EXPECT_EQ(forceIn(5), 140.0f);

    // The refusals, each before anything changes.
    const QString title = "Load forces from file";
    struct Case
    {
        QByteArray text;
        QString box;
    };
    const Case cases[] = {
        {"3.2 5\n",
         "warning|" + title +
             "|File shoud have two line (with hole diameters and corresponding fastener forces"},
        {"3.2 5\n1\n", "warning|" + title + "|Wrong number of diameters or forces"},
        {"3.2 x\n1 2\n", "warning|" + title + "|Can't read values from file"},
        {"  \n \t \n", "information|" + title + "|Can't load forces"},
    };
    for (const Case& c : cases) {
        nyScriptedDialogs dialogs;
        dialogs.answer(writeFile("bad.txt", c.text));
        dialogs.answer(int(QMessageBox::Yes));
        trigger("Load force by diameters");
        EXPECT_EQ(boxes(dialogs),
                  (QStringList{"question|" + title + "|" + fixtureForcesQuestion, c.box}))
            << c.text.toStdString();
    }
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("missing.txt"));
        trigger("Load force by diameters");
        EXPECT_EQ(boxes(dialogs),
                  QStringList{"warning|" + title + "|Can't read froces from this file"});
    }
    EXPECT_EQ(forceIn(0), 100.0f);
    EXPECT_EQ(stack()->index(), 1);
}

// -------------------------------------------------------------------------------------------
// Fixture files

TEST_F(WindowForcesTest, RemovingFastenersIsUndoneButTheHoleDisplacementsStayEmpty)
{
    open(4, {0, 1, 2});
    nyOperationStage* stage = scene()->m_stages[scene()->m_currentStage];
    ASSERT_EQ(stage->holeDisplacements().size(), 3);
    stage->setLastHoleDisplacement(0.3, 0.4);
    const int logCount = logLines().size();

    trigger("Remove fastenings");
    EXPECT_EQ(scene()->stageFixtureCount(), 0);
    EXPECT_EQ(fixtureIn(1), nullptr);
    EXPECT_TRUE(stage->holeDisplacements().isEmpty());
    EXPECT_EQ(logLinesAfter(logCount), QStringList{"DeleteAllFixtures();"});

    // The fixtures come back, each with the fresh record that installing gives it; the
    // records that were cleared do not.
    stack()->undo();
    EXPECT_EQ(scene()->stageFixtureCount(), 3);
    EXPECT_EQ(forceIn(1), 140.0f);
    for (const nyHoleDisplacement* record : stage->holeDisplacements()) {
        EXPECT_EQ(record->tangent1, 0.0);
        EXPECT_EQ(record->tangent2, 0.0);
    }
}

TEST_F(WindowForcesTest, SavedFastenerHoleIndicesAndFixtureListsFollowTheNameRules)
{
    nyWinMain& w = open(12, {3, 10});
    installRivet(5);

    // Fasteners only, each index followed by a blank, no line end.
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("order"));
        trigger("Save SLV file");
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].kind, "save");
        EXPECT_EQ(dialogs.m_shown[0].title, "Save slv file as ...");
        EXPECT_EQ(dialogs.m_shown[0].text, "hole indices (*.slv);;All Files (*)");
        EXPECT_EQ(dialogs.m_shown[0].dir, w.dataPath());
    }
    EXPECT_EQ(m_dir.read("order.slv"), QByteArray("3 10 "));
    {
        // A name that holds ".slv" anywhere keeps its name; without fasteners the file is empty.
        trigger("Remove fastenings");
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("order.slv.old"));
        trigger("Save SLV file");
    }
    EXPECT_TRUE(QFileInfo::exists(m_dir.file("order.slv.old")));
    EXPECT_EQ(QFileInfo(m_dir.file("order.slv.old")).size(), 0);
    EXPECT_FALSE(QFileInfo::exists(m_dir.file("order.slv.old.slv")));
    stack()->undo();

    for (const QString& name : {QString("fastenings"), QString("fastenings.dat.bak")}) {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file(name));
        trigger("Save current fastenings");
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].title, "Save fixinst file as ...");
        EXPECT_EQ(dialogs.m_shown[0].text, "hole indices (*.dat);;All Files (*)");
        EXPECT_EQ(dialogs.m_shown[0].dir, w.dataPath());
    }
    EXPECT_TRUE(QFileInfo::exists(m_dir.file("fastenings.dat")));
    EXPECT_TRUE(QFileInfo::exists(m_dir.file("fastenings.dat.bak")));
    EXPECT_FALSE(QFileInfo::exists(m_dir.file("fastenings.dat.bak.dat")));

    // The saved list reads back as the installed fixtures.
    trigger("Remove fastenings");
    ASSERT_TRUE(scene()->loadInstalledFixtures(m_dir.file("fastenings.dat")));
    EXPECT_EQ(scene()->stageFixtureCount(), 3);
}

TEST_F(WindowForcesTest, ArrangingByProbabilityNeedsADefaultFastenerInEveryHole)
{
    // The arrangement dialog is counted, not run.
    int opened = 0;
    nyDialogRunner::install([&opened](QDialog&) {
        ++opened;
        return int(QDialog::Rejected);
    });
    struct RunnerGuard {
        ~RunnerGuard() { nyDialogRunner::install({}); }
    } guard;
    open(4, {});
    ASSERT_TRUE(scene()->hasDefaultFasteners());
    {
        nyScriptedDialogs dialogs;
        trigger("Arrange by probability");
        EXPECT_TRUE(dialogs.m_shown.isEmpty());
        EXPECT_EQ(opened, 1);
    }

    nyHoleTerm* hole = scene()->m_holes[2];
    scene()->unlinkHole(hole);
    ASSERT_FALSE(scene()->hasDefaultFasteners());
    {
        // The default-fastener dialog closed without completing the defaults.
        nyScriptedDialogs dialogs;
        trigger("Arrange by probability");
        ASSERT_EQ(dialogs.m_shown.size(), 2);
        EXPECT_EQ(dialogs.m_shown[0].kind, "defaultFasteners");
        EXPECT_EQ(boxes(dialogs).last(), "warning|Error|Not all holes have default fasteners.");
        EXPECT_EQ(opened, 1);
    }
    {
        // The user completes them in the dialog: no warning.
        nyScriptedDialogs dialogs;
        dialogs.m_onDefaultFasteners = [&] {
            scene()->linkHole(hole);
            scene()->applyDefaultFastenerNames();
        };
        dialogs.answer(0);
        trigger("Arrange by probability");
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].kind, "defaultFasteners");
    }
    EXPECT_TRUE(scene()->hasDefaultFasteners());
    EXPECT_EQ(opened, 2);
}

// -------------------------------------------------------------------------------------------
// Calculate forces

TEST_F(WindowForcesTest, CalculatedForcesGoToTheFastenersOfEachDiameterAndAreUndone)
{
    open(6, {1, 2, 4});
    scene()->m_holes[4]->size = 6.0f;
    nyQuadraticProblemSet* problems = scene()->m_problemSet;
    ASSERT_NE(problems, nullptr);
    const QVector<QPair<float, float>> expected =
        problems->computeFastenerForces(net()->m_index, 0.05f);
    ASSERT_EQ(expected.size(), 2);
    ASSERT_GT(wholeForce(expected[0].second), 0.0f);
    ASSERT_NE(wholeForce(expected[0].second), 140.0f);
    const int logCount = logLines().size();
    scene()->setNeedsComputation(false, false);

    {
        nyScriptedDialogs dialogs;
        dialogs.answer(int(QMessageBox::Ok));
        dialogs.answer(0.05);
        trigger("Calculate forces");
        ASSERT_EQ(dialogs.m_shown.size(), 3);
        EXPECT_EQ(dialogs.m_shown[0].kind, "warning");
        EXPECT_EQ(dialogs.m_shown[0].title, "Calculate forces in fasteners");
        EXPECT_EQ(dialogs.m_shown[0].text, "Are you sure that you want to calculate forces in "
                                           "fasteners? \n All current forces will be lost.");
        EXPECT_EQ(dialogs.m_shown[0].buttons, QMessageBox::Ok | QMessageBox::Cancel);
        EXPECT_EQ(dialogs.m_shown[1].kind, "double");
        EXPECT_EQ(dialogs.m_shown[1].title, "Forces calculation");
        EXPECT_EQ(dialogs.m_shown[1].text, "The gap should be reduced to ... [mm]:");
        EXPECT_EQ(boxes(dialogs).last(),
                  "information|Calculate forces|Forces are calculated\r\n(delta = 0.05)");
    }
    EXPECT_EQ(forceIn(1), wholeForce(expected[0].second));
    EXPECT_EQ(forceIn(2), wholeForce(expected[0].second));
    EXPECT_EQ(forceIn(4), wholeForce(expected[1].second));
    EXPECT_TRUE(scene()->m_needsComputation);
    // The per-hole lists were reset before the computation added to them.
    EXPECT_EQ(net()->m_holeForceCounts, QVector<qint32>(6, 1));

    const QStringList lines = logLinesAfter(logCount);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("ModifyFixtureSet(\"FIXTURE_RIVET\", 512, "))
        << lines[0].toStdString();
    EXPECT_EQ(stack()->count(), 2);
    stack()->undo();
    EXPECT_EQ(forceIn(4), 140.0f);
    EXPECT_EQ(forceIn(1), wholeForce(expected[0].second));
    stack()->undo();
    EXPECT_EQ(forceIn(1), 140.0f);

    // Cancel to the confirmation or to the gap: nothing changes, no script line.
    for (int step = 0; step < 2; ++step) {
        nyScriptedDialogs dialogs;
        if (step == 1)
            dialogs.answer(int(QMessageBox::Ok));
        const int count = logLines().size();
        trigger("Calculate forces");
        EXPECT_EQ(dialogs.m_shown.size(), step + 1);
        EXPECT_EQ(logLines().size(), count);
        EXPECT_EQ(forceIn(1), 140.0f);
    }
    EXPECT_EQ(stack()->count(), 2);
}

TEST_F(WindowForcesTest, CalculatingForcesWithoutFastenersSaysSo)
{
    open(6, {1});
    installRivet(2);
    trigger("Remove fastenings");
    installRivet(3);
    nyScriptedDialogs dialogs;
    trigger("Calculate forces");
    EXPECT_EQ(boxes(dialogs), QStringList{"information|Calculate forces|No fasteners, forces "
                                          "can't be calculated"});
    EXPECT_EQ(forceIn(3), 0.0f);
}

TEST_F(WindowForcesTest, ThreeDimensionalForcesNameTheTangentialGap)
{
    open(6, {1, 2}, true);
    // The 3-D problems of the project are solved once the solver setting asks for them.
    scene()->m_threeD = true;
    nyScriptedDialogs dialogs;
    dialogs.answer(int(QMessageBox::Ok));
    dialogs.answer(0.1);
    trigger("Calculate forces");
    EXPECT_EQ(boxes(dialogs).last(),
              "information|Calculate forces|Forces are calculated\r\n(delta = 0.1, tau = 0.2)");
}

// -------------------------------------------------------------------------------------------
// Forces in nodes, pressure, monitor report

TEST_F(WindowForcesTest, NodeForcesPressureAndMonitorReport)
{
    open(4, {1}, false, true);
    nyQuadraticProblemSet* problems = scene()->m_problemSet;
    const int index = net()->m_index;

    // Forces in nodes: kept in the net for the display, the results marked stale; Cancel
    // does nothing.
    scene()->setNeedsComputation(false, false);
    {
        nyScriptedDialogs dialogs;
        trigger("Calculate forces in nodes");
        EXPECT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_TRUE(net()->m_nodeForces.isEmpty());
        EXPECT_FALSE(scene()->m_needsComputation);
    }
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(0.05);
        trigger("Calculate forces in nodes");
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].title, "Forces calculation");
        EXPECT_EQ(dialogs.m_shown[0].text, "The gap should be reduced to ... [mm]:");
        EXPECT_TRUE(scene()->m_needsComputation);
    }
    // One value per computed node of part 0, a tenth of its contact force.
    QVector<float> expected;
    for (const QPair<float, float>& pair : problems->computeNodeForces(index, 0.05f))
        if (pair.first == 0.0f)
            expected.append(float(double(pair.second) * 0.1));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(net()->m_nodeForces, expected);
    const float largest = *std::max_element(expected.cbegin(), expected.cend());
    ASSERT_GT(largest, 0.0f);

    // Pressure: every computed node gets one; the calculation state is left alone.
    scene()->setNeedsComputation(false, false);
    {
        nyScriptedDialogs dialogs;
        trigger("Calculate pressure");
        EXPECT_EQ(boxes(dialogs), QStringList{"information|Calculate pressure|Pressure is "
                                              "calculated"});
    }
    EXPECT_FALSE(scene()->m_needsComputation);
    int pressed = 0;
    for (const qint32 i : net()->computedNodeIndices(false))
        pressed += scene()->m_netNodes.at(i).m_pressure > 0.0f ? 1 : 0;
    EXPECT_GT(pressed, 0);

    // The pressure (solved for gap 0) leaves the forces in nodes as they were computed: the
    // display shows them.
    EXPECT_EQ(net()->m_nodeForces, expected);
    {
        nyScriptedDialogs dialogs;
        m_window->view()->m_balls = true;
        scene()->m_rangeMode = 0;
        float lo = -1.0f, hi = -1.0f;
        scene()->showNodeForces(lo, hi);
        EXPECT_TRUE(dialogs.m_shown.isEmpty());
        EXPECT_FLOAT_EQ(hi, std::log10(1.0f + largest));
    }

    // The monitor report goes to the chosen file.
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("monitor.txt"));
        trigger("Report monitor results");
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].title, "Save Report Monitor...");
        EXPECT_EQ(dialogs.m_shown[0].text, "Text files (*.txt);;All Files (*)");
        EXPECT_EQ(dialogs.m_shown[0].dir, "");
    }
    EXPECT_GT(QFileInfo(m_dir.file("monitor.txt")).size(), 0);
}

TEST_F(WindowForcesTest, PressureOfAFailedSolveIsNeitherReportedNorShownAsCurrent)
{
    open(4, {1});
    {
        nyScriptedDialogs dialogs;
        trigger("Calculate pressure");
        ASSERT_EQ(boxes(dialogs), QStringList{"information|Calculate pressure|Pressure is "
                                              "calculated"});
    }
    const QVector<qint32> computed = net()->computedNodeIndices(false);
    int pressed = 0;
    for (const qint32 i : computed)
        pressed += scene()->m_netNodes.at(i).m_pressure > 0.0f ? 1 : 0;
    ASSERT_GT(pressed, 0);

    // A combination the solvers refuse: the solver's warning, then the action's own; the
    // earlier pressures are gone rather than shown as those of this calculation.
    scene()->m_relative = true;
    scene()->m_solverMethod = nyIPM;
    nyScriptedDialogs dialogs;
    trigger("Calculate pressure");
    const QStringList shown = boxes(dialogs);
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].startsWith("warning|Warning|")) << shown[0].toStdString();
    EXPECT_EQ(shown[1], "warning|Calculate pressure|The contact problem cannot be solved: the "
                        "pressure is not calculated");
    for (const qint32 i : computed)
        EXPECT_EQ(scene()->m_netNodes.at(i).m_pressure, 0.0f) << i;
}

TEST_F(WindowForcesTest, PressureGoesToTheCurrentNetWhateverTheNetOrder)
{
    open(2, {}, false, false, 3);
    nyMultinet* multinet = scene()->multinet();
    ASSERT_EQ(multinet->m_nets.size(), 2);
    // The second further net visited first and the only active one: the current net, at
    // position 1 of the order but with net index 2.
    multinet->m_order = {1, 0};
    multinet->m_nets[0]->m_active = false;
    multinet->m_nets[1]->m_active = true;
    ASSERT_EQ(multinet->currentNet(), multinet->m_nets[1]);
    ASSERT_EQ(multinet->currentNetNumber(), 1);

    const QVector<qint32> current = multinet->m_nets[1]->computedNodeIndices(false);
    const QVector<qint32> other = multinet->m_nets[0]->computedNodeIndices(false);
    for (int i = 0; i < scene()->m_netNodes.size(); ++i) {
        nyNetNode node = scene()->m_netNodes.at(i);
        node.m_pressure = 0.0f;
        scene()->setNetNode(i, node);
    }
    nyScriptedDialogs dialogs;
    trigger("Calculate pressure");

    int currentPressed = 0, otherPressed = 0;
    for (const qint32 i : current)
        currentPressed += !other.contains(i) && scene()->m_netNodes.at(i).m_pressure > 0.0f;
    for (const qint32 i : other)
        otherPressed += !current.contains(i) && scene()->m_netNodes.at(i).m_pressure > 0.0f;
    EXPECT_GT(currentPressed, 0);
    EXPECT_EQ(otherPressed, 0);
}

TEST_F(WindowForcesTest, CalculatedForcesOnTheSampleAreUndone)
{
    openWindow(writeSample(12, 4));
    ASSERT_NE(scene(), nullptr);
    QVector<float> before;
    for (int i = 0; i < scene()->stageFixtureCount(); ++i)
        if (auto* f = dynamic_cast<nyFixtureTerm*>(scene()->stageFixture(i)))
            before << f->forceN;
    ASSERT_FALSE(before.isEmpty());

    nyScriptedDialogs dialogs;
    dialogs.answer(int(QMessageBox::Ok));
    dialogs.answer(0.0);
    trigger("Calculate forces");
    ASSERT_TRUE(boxes(dialogs).last().startsWith("information|Calculate forces|Forces are "
                                                 "calculated"))
        << boxes(dialogs).join("\n").toStdString();
    QVector<float> after;
    for (int i = 0; i < scene()->stageFixtureCount(); ++i)
        if (auto* f = dynamic_cast<nyFixtureTerm*>(scene()->stageFixture(i)))
            after << f->forceN;
    EXPECT_NE(after, before);
    while (stack()->canUndo())
        stack()->undo();
    QVector<float> undone;
    for (int i = 0; i < scene()->stageFixtureCount(); ++i)
        if (auto* f = dynamic_cast<nyFixtureTerm*>(scene()->stageFixture(i)))
            undone << f->forceN;
    EXPECT_EQ(undone, before);
}

// -------------------------------------------------------------------------------------------
// What the force displays show

// The "Mean force" and "Max force" displays (the Min and Max edits in the global range, the
// balls, and the plot dialog's "Mean Forces" and "Max Forces") after every way of loading or
// computing the per-hole forces, run to the end and stopped part-way, with the base net and
// with a further net current: they show the lists of the net that received them, as that
// net's action left them.
class WindowForceDisplayTest : public WindowForcesTest
{
protected:
    struct Lists
    {
        QVector<float> mean, max;
    };

    // Every net gets lists of its own, so that a display reading another net shows numbers
    // that differ; with othersEmpty the nets but the current one have none, so that such a
    // display says the forces are not calculated.
    void giveEveryNetItsOwnLists(bool othersEmpty)
    {
        nyMultinet* nets = scene()->multinet();
        for (int i = 0; i <= nets->m_nets.size(); ++i) {
            nyCalcNet* n = nets->net(i);
            if (othersEmpty && n != net()) {
                n->m_holeForces.clear();
                n->m_holeMeanForces.clear();
                n->m_holeMaxForces.clear();
                n->m_holeForceCounts.clear();
                continue;
            }
            Lists l;
            for (int h = 0; h < 6; ++h) {
                l.mean << float(10 * (2 * i + 1) + h);
                l.max << float(10 * (2 * i + 2) + h);
            }
            n->m_holeForces = l.max;
            n->m_holeMeanForces = l.mean;
            n->m_holeMaxForces = l.max;
            n->m_holeForceCounts = QVector<qint32>(6, 1);
        }
    }
    Lists listsOf(const nyCalcNet* n) const { return {n->m_holeMeanForces, n->m_holeMaxForces}; }

    // A gap cloud of the project's own field scaled by each factor; "broken" names a member
    // that no gap reader can read.
    QString writeCloud(const QString& name, const QVector<float>& factors,
                       const QString& broken = QString())
    {
        const QString folder = m_dir.file(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        nyGapField before;
        scene()->initialGapField(before);
        for (int k = 0; k < factors.size(); ++k) {
            nyGapField field = before;
            for (QVector<float>& node : field)
                for (float& v : node)
                    v *= factors[k];
            scene()->setInitialGapField(field);
            EXPECT_TRUE(
                scene()->saveRandomGapToBinFile(folder + QString("/m%1.bin").arg(2 * k), true));
        }
        scene()->setInitialGapField(before);
        if (!broken.isEmpty())
            EXPECT_TRUE(m_dir.write(name + "/" + broken, "not a gap file"));
        return folder;
    }

    // The forces of the last run written as its hole series: their mean and maximum.
    Lists seriesLists() const
    {
        Lists l;
        for (int h = 0; h < 6; ++h) {
            const QString text = QString::fromLatin1(m_dir.read(
                QString("project/gaps_TEST/Forces_histograms/forces_in_hole_%1.txt").arg(h)));
            const QStringList values = text.split(' ', Qt::SkipEmptyParts);
            EXPECT_FALSE(values.isEmpty()) << h;
            float sum = 0.0f, largest = 0.0f;
            for (const QString& v : values) {
                sum += v.toFloat();
                largest = std::max(largest, v.toFloat());
            }
            l.mean << (values.isEmpty() ? 0.0f : sum / float(values.size()));
            l.max << largest;
        }
        return l;
    }

    void triggerAnywhere(const QString& text)
    {
        QAction* a = m_window->getHorToolBar()->action(text);
        if (!a)
            a = m_window->getVertToolBar()->action(text);
        ASSERT_NE(a, nullptr) << text.toStdString();
        a->setEnabled(true);
        a->trigger();
    }

    // The Min and Max edits, the balls and the plot dialog show forces for result r.
    void expectShown(int r, const QVector<float>& forces, const std::string& where)
    {
        SCOPED_TRACE(where + (r == 12 ? " mean" : " max"));
        // Min and Max over the holes that hold a fixture.
        float lo = 3.4e38f, hi = -3.4e38f;
        for (int h = 0; h < forces.size(); ++h)
            if (fixtureIn(h)) {
                lo = std::min(lo, forces[h]);
                hi = std::max(hi, forces[h]);
            }
        EXPECT_EQ(m_window->minEdit()->text().toStdString(),
                  QString::number(lo, 'f', 3).toStdString());
        EXPECT_EQ(m_window->maxEdit()->text().toStdString(),
                  QString::number(hi, 'f', 3).toStdString());
        // One ball per fastened hole, coloured by its place in the fastened holes' range.
        float blo = 3.4e38f, bhi = -3.4e38f;
        for (int h = 0; h < forces.size(); ++h)
            if (fixtureIn(h)) {
                const float f = forces[h] < 1e-5f ? 0.0f : forces[h];
                blo = std::min(blo, f);
                bhi = std::max(bhi, f);
            }
        QVector<QRgb> expected, shown;
        for (int h = 0; h < forces.size(); ++h)
            if (fixtureIn(h))
                expected << QColor::fromRgba(std::fabs(bhi - blo) < 1e-5f
                                                 ? scaleColor(0.0f)
                                                 : scaleColor((forces[h] - blo) / (bhi - blo)))
                                .rgb();
        for (const nyGlGeo* ball : scene()->m_testViewGeos)
            shown << QColor::fromRgbF(ball->m_ambientDiffuse[0], ball->m_ambientDiffuse[1],
                                      ball->m_ambientDiffuse[2])
                         .rgb();
        EXPECT_EQ(shown, expected);
        // The plot dialog's histogram of the same list.
        nyWinDialogPlot plot(scene(), m_window.get());
        plot.plotTypeBox()->setCurrentIndex(r == 12 ? 0 : 1);
        plot.updateButton()->click();
        QVector<double> centres, counts;
        QVector<float> range;
        computeHistogram(forces, 50, centres, counts, range);
        ASSERT_EQ(plot.plot()->plottableCount(), 1);
        auto* bars = qobject_cast<QCPBars*>(plot.plot()->plottable(0));
        QVector<double> values;
        for (auto it = bars->data()->constBegin(); it != bars->data()->constEnd(); ++it)
            values << it->value;
        EXPECT_EQ(values, counts);
    }

    // "Mean force" is on show when an action runs; afterwards the user calculates and looks
    // at both.
    void expectDisplays(const Lists& l, const std::string& where)
    {
        nyScriptedDialogs dialogs;
        QComboBox* combo = m_window->getHorToolBar()->resultTypeCombo();
        m_window->getHorToolBar()->calculateAction()->trigger();
        expectShown(12, l.mean, where);
        combo->setCurrentIndex(13);
        expectShown(13, l.max, where);
        combo->setCurrentIndex(12);
        EXPECT_EQ(boxes(dialogs).join("\n").toStdString(), "") << where;
    }
};

TEST_F(WindowForceDisplayTest, EveryForceDisplayShowsTheForcesOfTheNetThatReceivedThem)
{
    // What each covered action does, to the end or stopped part-way.
    struct Way
    {
        const char* action;
        // Runs it (scripted dialogs answer); stopped: part-way.
        std::function<void(bool stopped)> run;
        // Its per-hole lists given the net's lists before; stopped: part-way.
        std::function<Lists(const Lists& before, bool stopped)> lists;
        // The lists are known only from what the run wrote.
        bool listsAfterRun = false;
    };
    const auto same = [](const Lists& before, bool) { return before; };
    const QVector<Way> ways{
        {"Load force results",
         [this](bool stopped) {
             nyScriptedDialogs dialogs;
             dialogs.answer(
                 writeFile("results.txt", stopped ? "h\n2 0 0 0 7 8\nbad row x\n3 1 1\n"
                                                  : "HoleId,  X,  Y,  Z,  MeanForce,  MaxForce:\n"
                                                    "1 0 0 0 41.5 65\n4 0 0 0 3 4\n"));
             trigger("Load force results");
             if (!stopped) {
                 // Shown at once, without a word: "Mean force" was on show.
                 expectShown(12, {0, 41.5f, 0, 0, 3, 0}, "right after the load");
                 EXPECT_EQ(boxes(dialogs).join("\n").toStdString(), "");
             }
         },
         // A load stopped at a malformed row leaves the lists it found.
         [](const Lists& before, bool stopped) {
             return stopped ? before : Lists{{0, 41.5f, 0, 0, 3, 0}, {0, 65, 0, 0, 4, 0}};
         }},
        {"Change forces in fasteners",
         [this](bool stopped) {
             nyScriptedDialogs dialogs;
             dialogs.answer(writeFile("fixture.txt", stopped ? "100 word" : "100 200 300"));
             dialogs.answer(int(QMessageBox::Yes));
             trigger("Change forces in fasteners");
         },
         same},
        {"Load force by diameters",
         [this](bool stopped) {
             nyScriptedDialogs dialogs;
             dialogs.answer(
                 writeFile("diameters.txt", stopped ? "3.2 9.9\n150 160\n" : "3.2\n150\n"));
             dialogs.answer(int(QMessageBox::Yes));
             trigger("Load force by diameters");
         },
         same},
        // Stopped: the solver refuses the relative form with the interior-point method.
        {"Calculate forces",
         [this](bool stopped) {
             nyScriptedDialogs dialogs;
             dialogs.answer(int(QMessageBox::Ok));
             dialogs.answer(0.05);
             const bool relative = scene()->m_relative;
             const nySolverMethod method = scene()->m_solverMethod;
             if (stopped) {
                 scene()->m_relative = true;
                 scene()->m_solverMethod = nyIPM;
             }
             trigger("Calculate forces");
             scene()->m_relative = relative;
             scene()->m_solverMethod = method;
         },
         [this](const Lists& before, bool stopped) {
             if (stopped)
                 return before;
             // One computation on a copy of the lists: its forces are the mean and maximum.
             nyCalcNet* n = net();
             const Lists kept = listsOf(n);
             const QVector<float> holeForces = n->m_holeForces;
             if (scene()->m_problemSet->computeFastenerForces(n->m_index, 0.05f).isEmpty())
                 return before; // no fastener on this net: "Force couldn't be achieved"
             const Lists l{n->m_holeForces, n->m_holeForces};
             n->m_holeMeanForces = kept.mean;
             n->m_holeMaxForces = kept.max;
             n->m_holeForces = holeForces;
             n->m_holeForceCounts = QVector<qint32>(6, 1);
             return l;
         }},
        // Stopped: the second of three gap files cannot be read.
        {"Calculate forces for gap cloud",
         [this](bool stopped) {
             const QString folder = writeCloud(stopped ? "brokenCloud" : "cloud", {2.0f, 3.0f},
                                               stopped ? "m1.bin" : QString());
             nyScriptedDialogs dialogs;
             dialogs.answer(0.05);
             dialogs.answer(folder);
             dialogs.answer(m_dir.file("table.txt"));
             triggerAnywhere("Calculate forces for gap cloud");
         },
         [this](const Lists& before, bool stopped) { return stopped ? before : seriesLists(); },
         true},
    };
    // The actions that neither load nor compute the per-hole forces, with the reason.
    const QVector<QPair<QString, QString>> exclusions{
        {"Fastening library", "edits the fixture library"},
        {"Default fasteners", "edits the default fastener per diameter"},
        {"Remove fastenings", "changes the installed fixtures only"},
        {"Load fastenings", "changes the installed fixtures only"},
        {"Run fastening command", "changes the installed fixtures only"},
        {"Save current fastenings", "writes a file"},
        {"Save SLV file", "writes a file"},
        {"Export fast data in Excel", "writes a file"},
        {"Calculate forces in nodes", "fills the \"Force in nodes\" display, not Mean or Max"},
        {"Random force generator", "sets fixture forces for a test, not per-hole results"},
        {"Add contact forces to bdf file", "writes a deck"},
        {"Verify arrangement for gap cloud", "computes gaps, not forces"},
    };
    QStringList excluded;
    for (const auto& e : exclusions) {
        EXPECT_FALSE(excluded.contains(e.first)) << "named twice: " << e.first.toStdString();
        excluded << e.first;
    }

    for (const bool further : {false, true}) {
        open(6, {1, 2, 4}, false, false, 2);
        nyMultinet* nets = scene()->multinet();
        ASSERT_EQ(nets->m_nets.size(), 1);
        nets->m_nets[0]->m_active = further;
        ASSERT_EQ(net(), further ? nets->m_nets[0] : nets->m_baseNet);
        const nyCalcNet* other = further ? nets->m_baseNet : nets->m_nets[0];
        {
            nyScriptedDialogs dialogs;
            m_window->view()->m_balls = true;
            m_window->getVertToolBar()->action("Global scale range")->trigger();
            m_window->getHorToolBar()->resultTypeCombo()->setCurrentIndex(12);
        }

        // Every action of the Fastening menu, and every window action on forces or a gap
        // cloud, is covered or left out with its reason.
        QStringList actions;
        for (QAction* menu : m_window->menuBar()->actions())
            if (menu->text() == "&Fastening")
                for (QAction* a : menu->menu()->actions())
                    if (!a->isSeparator())
                        actions << a->text();
        for (QAction* a : m_window->findChildren<QAction*>())
            if ((a->text().contains("force", Qt::CaseInsensitive) ||
                 a->text().contains("gap cloud")) &&
                !actions.contains(a->text()))
                actions << a->text();
        QStringList covered;
        for (const Way& way : ways) {
            EXPECT_FALSE(covered.contains(way.action)) << way.action;
            covered << way.action;
        }
        for (const QString& a : actions)
            EXPECT_TRUE(covered.contains(a) != excluded.contains(a)) << a.toStdString();
        for (const QString& a : covered + excluded)
            EXPECT_TRUE(actions.contains(a)) << "not a window action: " << a.toStdString();

        for (const Way& way : ways)
            for (const bool stopped : {false, true}) {
                const std::string where = std::string(way.action) +
                                          (stopped ? ", stopped" : ", to the end") +
                                          (further ? ", further net" : ", base net");
                SCOPED_TRACE(where);
                // The other net's lists: its own numbers after a run to the end, none after a
                // stopped one.
                giveEveryNetItsOwnLists(stopped);
                const Lists before = listsOf(net());
                const Lists others = listsOf(other);
                Lists expected = way.listsAfterRun ? Lists() : way.lists(before, stopped);
                way.run(stopped);
                if (way.listsAfterRun)
                    expected = way.lists(before, stopped);
                EXPECT_EQ(listsOf(net()).mean, expected.mean);
                EXPECT_EQ(listsOf(net()).max, expected.max);
                EXPECT_EQ(listsOf(other).mean, others.mean);
                EXPECT_EQ(listsOf(other).max, others.max);
                expectDisplays(expected, where);
            }
    }
}

} // namespace
