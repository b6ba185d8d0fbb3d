// The main window's project life cycle (open through its three ways in, the recent list, the
// script log's first line, save, save as, close and the close question) and its side of a
// calculation (the Calculate state, range modes and edits, the legend). Each test builds one
// window on the small sample lap joint; the window creates the GL view, so these run under Xvfb.

#include "app/nyWinMain.h"
#include "commands/nyScriptManager.h"
#include "commands/nyUndoCommands.h"
#include "core/nyAppServices.h"
#include "core/nyAppSettings.h"
#include "core/nyErrorTexts.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlSphere.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyThroughConnectionTerm.h"
#include "ui/nyLeftToolBar.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinTree.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nyRecordingServices.h"
#include "nySampleWriter.h"
#include "nyScriptedDialogs.h"
#include "nyWindowTest.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStatusBar>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <QUndoCommand>
#include <QUndoStack>
#include <QtTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// The glyph models live in a resource; unregistering it makes the fixture library's loading
// fail as it does when they are missing. Outside any namespace, as the resource macros need.
static void dropGlyphResources()
{
    Q_CLEANUP_RESOURCE(glyphs);
}
static void restoreGlyphResources()
{
    Q_INIT_RESOURCE(glyphs);
}

namespace {

// The sample joint at a size that opens and solves in well under a second.
nySampleLayout smallLayout()
{
    nySampleLayout layout;
    layout.columns = 16;
    layout.rows = 4;
    layout.endMargin = 2;
    layout.farMargin = 2;
    return layout;
}

// Services that forward what the solve reads to the window and note the Calculate button's
// colour at the moment the solve asks for the data folder (that is, while it runs).
class SolveWatch : public nyAppServices
{
public:
    explicit SolveWatch(nyWinMain& window) : m_window(window) { nyAppServices::install(this); }
    ~SolveWatch() override { nyAppServices::install(&m_window.services()); }
    QString dataPath() const override
    {
        m_styles << m_window.getHorToolBar()->calculateButton()->styleSheet();
        return m_window.dataPath();
    }
    QWidget* mainWindow() const override { return &m_window; }
    nyWinMain& m_window;
    mutable QStringList m_styles;
};

class ProjectWindowTest : public nyWindowTest
{
protected:
    void SetUp() override
    {
        nyWindowTest::SetUp();
        makeWindow().onSignalTimerIntro();
    }

    // Writes the small sample into folder (under the test folder) and returns its path.
    QString sample(const QString& folder)
    {
        const QString path = writeSampleProject(m_dir.file(folder), smallLayout());
        EXPECT_FALSE(path.isEmpty());
        return path;
    }

    nyWinMain& w() { return *m_window; }
    // Number of solves so far: every solve of all nets takes the next run number.
    int solves() { return scene() ? scene()->multinet()->m_runCounter : -1; }
    QStringList recent() { return appSettings().value("kld_recentFileList5").toStringList(); }
    // Items shown by the workspace's trees.
    int treeItems()
    {
        int items = 0;
        for (const QTreeWidget* tree : w().workspace()->findChildren<QTreeWidget*>())
            items += tree->topLevelItemCount();
        return items;
    }
    QString buttonStyle() { return w().getHorToolBar()->calculateButton()->styleSheet(); }

    // Types text into a range edit and finishes the edit as the user does.
    static void type(QLineEdit* edit, const QString& text)
    {
        edit->setText(text);
        emit edit->editingFinished();
    }
};

const QString RED = "background-color: rgb(255, 174, 201);";
const QString GREY = "background-color: rgb(196, 196, 196);";
const QString GREEN = "background-color: rgb(181, 230, 29);";

// What a saved and reopened project must keep: parts, holes, and every stage's fixtures in
// their text form.
QStringList modelSummary(const nyNetScene& s)
{
    QStringList out;
    for (int i = 0; i < s.m_project.partCount; ++i)
        out << "part " + s.partName(i);
    for (const nyHoleTerm* hole : s.m_holes)
        out << QString("hole %1 %2 %3")
                   .arg(hole->name)
                   .arg(hole->size)
                   .arg(hole->installedFixture ? hole->installedFixture->name : "-");
    for (const nyOperationStage* stage : s.m_stages) {
        out << "stage " + stage->name();
        for (const nyThroughConnectionTerm* term : stage->terms()) {
            QBuffer text;
            text.open(QIODevice::WriteOnly);
            term->writeText(&text);
            // The pressure field holds the result painted at the fixture, not model data.
            QStringList fields = QString::fromLatin1(text.data()).split("\r\n");
            fields.erase(std::remove_if(fields.begin(), fields.end(),
                                        [](const QString& f) { return f.startsWith("pressure="); }),
                         fields.end());
            out << fields.join(" ");
        }
    }
    out << QString("current stage %1").arg(s.m_currentStage);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Opening

TEST_F(ProjectWindowTest, OpensThroughTheRecentPathInRainbowWithEverythingSet)
{
    const QString path = sample("one");
    nyScriptedDialogs dialogs;
    w().onActionOpenProject(path);
    ASSERT_NE(scene(), nullptr);
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
    EXPECT_EQ(w().windowTitle(), "NYRO Simulator: lapjoint.nyr");
    EXPECT_EQ(w().dataPath(), m_dir.file("one"));
    EXPECT_EQ(w().projectFileName(), "lapjoint.nyr");
    EXPECT_EQ(scene()->projectPath(), path);
    EXPECT_EQ(w().scriptManager()->m_scene.data(), scene());
    EXPECT_EQ(scene()->m_textureMode, 1);
    EXPECT_TRUE(w().getVertToolBar()->action("Texture rainbow")->isChecked());
    EXPECT_FALSE(w().getVertToolBar()->action("No texture")->isChecked());
    EXPECT_EQ(scene()->m_rangeMode, 2);
    EXPECT_TRUE(w().getVertToolBar()->action("User scale range")->isChecked());
    EXPECT_FALSE(w().rangeToggle()->isChecked());
    EXPECT_FALSE(scene()->m_showGapLegend);
    EXPECT_TRUE(w().view()->m_triadShown);
    EXPECT_TRUE(w().getHorToolBar()->action("Fastening library")->isEnabled());
    EXPECT_EQ(buttonStyle(), GREY);
    // The user range of the gap, and the calculations: the user range, the result type and
    // the rainbow texture.
    EXPECT_EQ(w().minEdit()->text(), "0.000");
    EXPECT_EQ(w().maxEdit()->text(), "6.000");
    EXPECT_EQ(w().boundEdit()->text(), "0.040");
    EXPECT_EQ(solves(), 3);
    EXPECT_TRUE(w().undoStack()->isClean());
    // A successful open from the recent list leaves the list as it was.
    EXPECT_TRUE(recent().isEmpty());
}

TEST_F(ProjectWindowTest, RecentListKeepsFourNewestFirstAndForgetsWhatFailsToOpen)
{
    QStringList paths;
    for (int i = 0; i < 5; ++i)
        paths << sample(QString("p%1").arg(i));
    nyScriptedDialogs dialogs;
    for (const QString& path : paths) {
        dialogs.answer(path);
        w().onActionOpenProject();
    }
    // The fifth open drops the oldest.
    EXPECT_EQ(recent(), (QStringList{paths[4], paths[3], paths[2], paths[1]}));
    EXPECT_EQ(dialogs.m_shown.size(), 5);
    EXPECT_EQ(dialogs.m_shown[0].kind, "open");
    EXPECT_EQ(dialogs.m_shown[0].title, "Open Project File...");
    // The menu shows them, numbered, by file name, with the path as data.
    QList<QAction*> shown;
    for (QAction* a : w().menuBar()->actions().first()->menu()->actions())
        if (a->text().startsWith("&1 ") || a->text().startsWith("&4 "))
            shown << a;
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0]->text(), "&1 lapjoint.nyr");
    EXPECT_EQ(shown[0]->data().toString(), paths[4]);
    EXPECT_EQ(shown[1]->data().toString(), paths[1]);

    // Re-opening one that is listed moves it to the front, once.
    dialogs.answer(paths[2]);
    w().onActionOpenProject();
    EXPECT_EQ(recent(), (QStringList{paths[2], paths[4], paths[3], paths[1]}));

    // A recent entry opens without moving; once it cannot be read it leaves the list.
    shown[1]->trigger(); // paths[1], now fourth
    EXPECT_EQ(scene()->projectPath(), paths[1]);
    EXPECT_EQ(recent(), (QStringList{paths[2], paths[4], paths[3], paths[1]}));
    ASSERT_TRUE(QFile::remove(paths[3]));
    dialogs.m_shown.clear();
    w().onActionOpenProject(paths[3]);
    EXPECT_EQ(recent(), (QStringList{paths[2], paths[4], paths[1]}));
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "critical");
    EXPECT_EQ(dialogs.m_shown[0].title, "Error opening project");
    EXPECT_EQ(dialogs.m_shown[0].text, fileErrorMessage(1));
    EXPECT_TRUE(dialogs.m_shown[0].text.endsWith(paths[3]));

    // The dialog's way: a failure also removes the path.
    ASSERT_TRUE(QFile::remove(paths[4]));
    dialogs.answer(paths[4]);
    w().onActionOpenProject();
    EXPECT_EQ(recent(), (QStringList{paths[2], paths[1]}));
    EXPECT_EQ(scene(), nullptr);

    // An entry that names no project file does nothing.
    appSettings().setValue("kld_recentFileList5", QStringList{m_dir.file("notes.txt")});
    w().updateRecentFileActions();
    dialogs.m_shown.clear();
    shown[0]->trigger();
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
    EXPECT_EQ(recent(), QStringList{m_dir.file("notes.txt")});
}

TEST_F(ProjectWindowTest, EachWayInReportsAMissingLibraryAndAMissingLogInItsOwnWords)
{
    const QString path = sample("one");
    nyScriptedDialogs dialogs;
    struct Way
    {
        const char* name;
        std::function<void()> open;
        const char* libraryTitle;
        const char* libraryText;
        const char* logTitle;
        const char* logText;
    };
    const Way ways[] = {
        {"dialog",
         [&] {
             dialogs.answer(path);
             w().onActionOpenProject();
         },
         "Error opening project", "Cannot read STL models or FIXLIB from /data/fixtures",
         "Error creating log", "Can't create folder "},
        {"recent", [&] { w().onActionOpenProject(path); }, "Error opening project",
         "Can't read STL models or FIXLIB from /data/fixtures", "Error creating log",
         "Can't create folder "},
        {"script", [&] { w().openProjectForScript(path); }, "Error opening project",
         "Cannot read FIXLIB or STL models from ./data/fixtures", "Error creating script log",
         "Cannot create folder "},
    };
    // The log box names the folder the log was to go to.
    const QString logFolder = m_dir.file("blocked") + "/Simulator_scripts";
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Missing glyph models: code 20, no project, the normal cursor.
        dialogs.m_shown.clear();
        dropGlyphResources();
        way.open();
        restoreGlyphResources();
        EXPECT_EQ(scene(), nullptr);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(w().scriptManager()->m_scene.data(), nullptr);
        QStringList boxes;
        for (const auto& shown : dialogs.m_shown)
            if (shown.kind == "critical")
                boxes << shown.title + " | " + shown.text;
        EXPECT_EQ(boxes, QStringList{QString(way.libraryTitle) + " | " + way.libraryText});

        // A temp folder where no log folder can be made: code 28.
        dialogs.m_shown.clear();
        ASSERT_TRUE(m_dir.write("blocked", "a file, not a folder"));
        w().setTempPath(m_dir.file("blocked"));
        way.open();
        w().setTempPath(m_dir.file("home/nyro"));
        QFile::remove(m_dir.file("blocked"));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        boxes.clear();
        for (const auto& shown : dialogs.m_shown)
            if (shown.kind == "critical")
                boxes << shown.title + " | " + shown.text;
        EXPECT_EQ(boxes, QStringList{QString(way.logTitle) + " | " + way.logText + logFolder});
        // No project read only in part stays open.
        EXPECT_EQ(scene(), nullptr);
        EXPECT_EQ(w().scriptManager()->m_scene.data(), nullptr);
        EXPECT_EQ(w().windowTitle(), "NYRO Simulator");
    }
}

TEST_F(ProjectWindowTest, AnOpeningNamesTheFileItCouldNotReadInOneBox)
{
    const QString path = sample("damaged");
    const QString folder = QFileInfo(path).path() + "/";
    nyScriptedDialogs dialogs;

    // A stages file of garbage: the project opens on its initial stage, and one box names the
    // file and what stands in for it.
    const QString stages = folder + "lapjoint_stages.bin";
    QByteArray goodStages;
    {
        QFile file(stages);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        goodStages = file.readAll();
        ASSERT_TRUE(file.resize(0) && file.seek(0));
        file.write("not a stages file");
    }
    w().onActionOpenProject(path);
    ASSERT_NE(scene(), nullptr);
    EXPECT_EQ(scene()->m_stages.size(), 1);
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "warning");
    EXPECT_EQ(dialogs.m_shown[0].title, "Files not read");
    EXPECT_TRUE(dialogs.m_shown[0].text.contains(stages + ": the project has one stage"))
        << dialogs.m_shown[0].text.toStdString();

    // A stiffness file cut short: the project opens, named once with what it means, and the
    // opening's own calculations do not each repeat that the net cannot be calculated (the
    // one refusal left is the calculation the open action asks for afterwards).
    {
        QFile file(stages);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(goodStages);
    }
    const QString matrix = scene()->m_project.rigidityMatrices.value(0);
    {
        QFile file(matrix);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.resize(file.size() / 2));
    }
    dialogs.m_shown.clear();
    w().onActionOpenProject(path);
    ASSERT_NE(scene(), nullptr);
    QStringList shown;
    for (const nyScriptedDialogs::Shown& box : dialogs.m_shown)
        shown << box.title;
    EXPECT_EQ(shown, (QStringList{"Files not read", "Warning"}));
    EXPECT_EQ(dialogs.m_shown.value(0).text.count(matrix), 1);
    EXPECT_TRUE(dialogs.m_shown.value(0).text.contains(matrix + ": the nets from this one on"))
        << dialogs.m_shown.value(0).text.toStdString();

    // A file the opening cannot do without: one box, naming that file, not the project.
    const QString net = scene()->m_project.calcNetStructures.value(0);
    const QString mesh = scene()->m_project.partFiles[1];
    ASSERT_TRUE(QFile::exists(net));
    ASSERT_TRUE(QFile::rename(net, net + ".away"));
    dialogs.m_shown.clear();
    w().onActionOpenProject(path);
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].title, "Error opening project");
    EXPECT_EQ(dialogs.m_shown[0].text, fileErrorTexts[10] + " " + net);
    ASSERT_TRUE(QFile::rename(net + ".away", net));

    QFile part(mesh);
    ASSERT_TRUE(part.open(QIODevice::ReadWrite));
    ASSERT_TRUE(part.resize(part.size() / 2));
    part.close();
    dialogs.m_shown.clear();
    w().openProjectForScript(path);
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].text, fileErrorTexts[1] + " " + mesh);
}

// A fixture library saved with a value that is not a finite number opens whole: the opening
// names the value with the library's file in a box of its own, and it reads as 0.
TEST_F(ProjectWindowTest, AnOpeningNamesTheLibrarysValuesThatAreNotFinite)
{
    const QString path = sample("library");
    const QString library = QFileInfo(path).path() + "/fixlib.dat";
    QFile file(library);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    const int entries = text.count("type=");
    ASSERT_GT(entries, 0);
    const int value = text.indexOf("diameter=") + 9;
    ASSERT_GT(value, 8);
    text.replace(value, text.indexOf('\r', value) - value, "nan");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
    file.close();

    nyScriptedDialogs dialogs;
    w().onActionOpenProject(path);
    ASSERT_NE(scene(), nullptr);
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "warning");
    EXPECT_EQ(dialogs.m_shown[0].title, "Values not finite");
    EXPECT_EQ(dialogs.m_shown[0].text,
              "The project holds values that are not finite numbers:\n\n" + library +
                  ": a value \"nan\" is not a finite number; it reads as 0");
    ASSERT_EQ(scene()->m_fixtureLibrary.count(), entries);
    EXPECT_EQ(scene()->m_fixtureLibrary.entry(0)->diameter, 0.0f);
}

TEST_F(ProjectWindowTest, ScriptPathsAreAbsoluteFromTheRootOrADriveElseFromTheWorkingFolder)
{
    const QString path = sample("work/proj");
    nyScriptedDialogs dialogs;
    QDir::setCurrent(m_dir.file("work"));
    w().openProjectForScript("proj/lapjoint.nyr");
    ASSERT_NE(scene(), nullptr);
    EXPECT_EQ(scene()->projectPath(), m_dir.file("work/proj/lapjoint.nyr"));
    EXPECT_EQ(scene()->m_textureMode, 1);
    dialogs.answer(QMessageBox::Close);
    w().onActionCloseProject();
    QDir::setCurrent(m_dir.file("home"));
    w().openProjectForScript(path);
    ASSERT_NE(scene(), nullptr) << dialogs.m_shown.value(0).text.toStdString();
    EXPECT_EQ(scene()->projectPath(), path);
    // A drive path is used unchanged; here it names nothing.
    dialogs.m_shown.clear();
    w().openProjectForScript("C:/data/lapjoint.nyr");
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].text, fileErrorMessage(1));
    EXPECT_TRUE(dialogs.m_shown[0].text.endsWith(" C:/data/lapjoint.nyr"));
    // The script path leaves the recent list alone.
    EXPECT_TRUE(recent().isEmpty());
    QDir::setCurrent(m_dir.path());
}

TEST_F(ProjectWindowTest, TheLogOpensTheProjectRelativeToTheWorkingFolderOnlyInsideIt)
{
    QDir().mkpath(m_dir.file("work"));
    QDir().mkpath(m_dir.file("work2"));
    QDir::setCurrent(m_dir.file("work"));
    const struct
    {
        QString project;
        QString line;
    } cases[] = {
        {m_dir.file("work/proj/a.nyr"), "OpenNyr(\"proj/a.nyr\");"},
        {m_dir.file("work/a.nyr"), "OpenNyr(\"a.nyr\");"},
        // A sibling whose name begins with the working folder's keeps its full path.
        {m_dir.file("work2/a.nyr"), "OpenNyr(\"" + m_dir.file("work2/a.nyr") + "\");"},
        // Letter case counts.
        {m_dir.file("WORK/a.nyr"), "OpenNyr(\"" + m_dir.file("WORK/a.nyr") + "\");"},
        // Quotes and backslashes in a folder name stay inside the one literal.
        {m_dir.file("work/q\");DeleteAllFixtures();(\"/a.nyr"),
         "OpenNyr(\"q\\\");DeleteAllFixtures();(\\\"/a.nyr\");"},
        {m_dir.file("work/b\\s/a.nyr"), "OpenNyr(\"b\\\\s/a.nyr\");"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(w().startScriptLog(c.project), 0);
        QFile log(w().scriptLog().path());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = log.readAll().split('\n');
        ASSERT_GE(lines.size(), 2);
        EXPECT_TRUE(lines[0].startsWith("// Log was created at "));
        EXPECT_EQ(lines[1], (c.line + "\r").toUtf8());
    }
    // The opening writes it too.
    const QString path = sample("work/proj");
    w().onActionOpenProject(m_dir.file("work/proj/lapjoint.nyr"));
    ASSERT_NE(scene(), nullptr);
    QFile log(w().scriptLog().path());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("\r\nOpenNyr(\"proj/lapjoint.nyr\");\r\n"));
    QDir::setCurrent(m_dir.path());
}

TEST_F(ProjectWindowTest, ACancelledOpenDialogStillRecalculatesInRainbow)
{
    w().onActionOpenProject(sample("one"));
    ASSERT_NE(scene(), nullptr);
    w().onActionNoTexture();
    EXPECT_EQ(scene()->m_textureMode, 0);
    const int before = solves();
    nyScriptedDialogs dialogs; // answers the dialog with an empty name
    w().onActionOpenProject();
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "open");
    EXPECT_EQ(solves(), before + 1);
    EXPECT_EQ(scene()->m_textureMode, 1);
    EXPECT_TRUE(w().getVertToolBar()->action("Texture rainbow")->isChecked());
}

TEST_F(ProjectWindowTest, OpeningRemovesOldResultsButNeverThroughALink)
{
    const QString path = sample("one");
    const QString folder = m_dir.file("one/calc_gap");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(m_dir.write("one/calc_gap/old.txt", "x"));
    ASSERT_TRUE(m_dir.write("one/calc_gap/old.DAT", "x"));
    ASSERT_TRUE(m_dir.write("one/calc_gap/keep.bin", "x"));
    ASSERT_TRUE(QDir().mkpath(folder + "/sub.txt"));
    // Someone else's file, reachable through a link that looks like a result.
    ASSERT_TRUE(m_dir.write("elsewhere.txt", "theirs"));
    ASSERT_TRUE(QFile::link(m_dir.file("elsewhere.txt"), folder + "/link.txt"));

    w().onActionOpenProject(path);
    ASSERT_NE(scene(), nullptr);
    EXPECT_FALSE(QFile::exists(folder + "/old.txt"));
    EXPECT_FALSE(QFile::exists(folder + "/old.DAT"));
    EXPECT_TRUE(QFile::exists(folder + "/keep.bin"));
    EXPECT_TRUE(QFileInfo(folder + "/sub.txt").isDir());
    EXPECT_TRUE(QFileInfo(folder + "/link.txt").isSymLink());
    EXPECT_EQ(m_dir.read("elsewhere.txt"), "theirs");

    // A "calc_gap" that is a link to another folder: nothing in that folder is removed.
    const QString other = sample("two");
    ASSERT_TRUE(QDir().mkpath(m_dir.file("shared")));
    ASSERT_TRUE(m_dir.write("shared/notes.txt", "mine"));
    ASSERT_TRUE(m_dir.write("shared/table.dat", "mine"));
    ASSERT_TRUE(QFile::link(m_dir.file("shared"), m_dir.file("two/calc_gap")));
    w().onActionOpenProject(other);
    ASSERT_NE(scene(), nullptr);
    EXPECT_EQ(m_dir.read("shared/notes.txt"), "mine");
    EXPECT_EQ(m_dir.read("shared/table.dat"), "mine");
    EXPECT_TRUE(QFileInfo(m_dir.file("two/calc_gap")).isSymLink());
}

// ---------------------------------------------------------------------------------------------
// Saving and closing

TEST_F(ProjectWindowTest, SaveAsWritesACopyThatReopensToTheSameModel)
{
    w().onActionOpenProject(sample("one"));
    ASSERT_NE(scene(), nullptr);
    scene()->setCurrentStage(1);
    scene()->attachStageFixturesToHoles();
    const QStringList original = modelSummary(*scene());
    w().onActionCalculate();
    const float gap = scene()->m_maxComputedGap;

    nyScriptedDialogs dialogs;
    ASSERT_TRUE(QDir().mkpath(m_dir.file("copy")));
    dialogs.answer(m_dir.file("copy/joint.nyr"));
    w().onActionSaveProjectAs();
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "save");
    EXPECT_EQ(dialogs.m_shown[0].title, "Save Project File As...");
    // Saving does not move the window to the copy.
    EXPECT_EQ(w().windowTitle(), "NYRO Simulator: lapjoint.nyr");
    EXPECT_EQ(w().dataPath(), m_dir.file("one"));

    w().onActionOpenProject(m_dir.file("copy/joint.nyr"));
    ASSERT_NE(scene(), nullptr);
    EXPECT_EQ(w().windowTitle(), "NYRO Simulator: joint.nyr");
    EXPECT_EQ(modelSummary(*scene()).join("\n").toStdString(), original.join("\n").toStdString());
    w().onActionCalculate();
    EXPECT_FLOAT_EQ(scene()->m_maxComputedGap, gap);
}

TEST_F(ProjectWindowTest, SaveAsksFirstAndKeepsTheUndoStackUnlessTheFilesWereWritten)
{
    const QString path = sample("one");
    w().onActionOpenProject(path);
    ASSERT_NE(scene(), nullptr);
    nyScriptedDialogs dialogs;

    // Without changes it still asks; No writes nothing.
    ASSERT_TRUE(QFile::remove(path));
    w().onActionSaveProject();
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "question");
    EXPECT_EQ(dialogs.m_shown[0].title, "Save project");
    EXPECT_EQ(dialogs.m_shown[0].text, "Save changes to lapjoint.nyr ?");
    EXPECT_EQ(dialogs.m_shown[0].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_FALSE(QFile::exists(path));

    // Yes writes it and the stack is clean again.
    w().undoStack()->push(new QUndoCommand("change"));
    dialogs.answer(QMessageBox::Yes);
    w().onActionSaveProject();
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(w().undoStack()->count(), 0);

    // A save that cannot write keeps the changes undoable and unsaved.
    w().undoStack()->push(new QUndoCommand("change"));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path)); // a folder where the project file goes
    dialogs.m_shown.clear();
    dialogs.answer(QMessageBox::Yes);
    w().onActionSaveProject();
    ASSERT_EQ(dialogs.m_shown.size(), 2);
    EXPECT_EQ(dialogs.m_shown[1].kind, "critical");
    EXPECT_EQ(dialogs.m_shown[1].title, "Cannot save project");
    // The box names the file that could not be written.
    EXPECT_EQ(dialogs.m_shown[1].text, "Cannot write one of the project files " + path);
    EXPECT_EQ(w().undoStack()->count(), 1);
    EXPECT_FALSE(w().undoStack()->isClean());

    // The same for Save As into a folder that does not exist.
    dialogs.m_shown.clear();
    dialogs.answer(m_dir.file("missing/copy.nyr"));
    w().onActionSaveProjectAs();
    ASSERT_EQ(dialogs.m_shown.size(), 2);
    EXPECT_EQ(dialogs.m_shown[1].title, "Cannot save project");
    EXPECT_EQ(dialogs.m_shown[1].text,
              "Cannot write one of the project files " + m_dir.file("missing/copy.nyr"));
    EXPECT_EQ(w().undoStack()->count(), 1);

    // Save As beside another project's library asks first; Cancel is no failure, and the
    // changes stay unsaved.
    ASSERT_TRUE(QDir().mkpath(m_dir.file("clash")));
    QFile library(m_dir.file("clash/fixlib.dat"));
    ASSERT_TRUE(library.open(QIODevice::WriteOnly) && library.write("numFixtures=0\r\n") > 0);
    library.close();
    dialogs.m_shown.clear();
    dialogs.answer(m_dir.file("clash/copy.nyr"));
    w().onActionSaveProjectAs();
    ASSERT_EQ(dialogs.m_shown.size(), 2);
    EXPECT_EQ(dialogs.m_shown[1].kind, "buttons");
    EXPECT_TRUE(dialogs.m_shown[1].text.contains("\nfixlib.dat\n"));
    EXPECT_FALSE(QFile::exists(m_dir.file("clash/copy.nyr")));
    EXPECT_FALSE(w().undoStack()->isClean());
}

// Opening another project (through the dialog or a recent file) over unsaved changes asks
// "Save changes to ..." with Yes, No and Cancel: Cancel, Escape and a save that fails keep the
// open project with its change; No and a save that succeeds open the other one.
TEST_F(ProjectWindowTest, TheSaveQuestionBeforeOpeningKeepsTheProjectOnCancelOrAFailedSave)
{
    const QString other = sample("other");
    nyScriptedDialogs dialogs;
    const struct
    {
        const char* name;
        QList<QVariant> answers;
        bool saveFails;
        bool opens;
    } cases[] = {
        {"cancel", {QMessageBox::Cancel}, false, false},
        {"escape (no answer)", {}, false, false},
        {"yes, the save fails", {QMessageBox::Yes}, true, false},
        {"no", {QMessageBox::No}, false, true},
        {"yes", {QMessageBox::Yes}, false, true},
    };
    int round = 0;
    for (const auto& c : cases) {
        for (const bool recentFile : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (recentFile ? ", recent file" : ", dialog"));
            const QString path = sample(QString("a%1").arg(round++));
            w().onActionOpenProject(path);
            ASSERT_NE(scene(), nullptr);
            const int fixtures = scene()->stageFixtureCount();
            ASSERT_GT(fixtures, 0);
            w().undoStack()->push(new nyCommandDelAllFixtures);
            ASSERT_TRUE(w().hasUnsavedChanges());
            if (c.saveFails) {
                ASSERT_TRUE(QFile::remove(path));
                ASSERT_TRUE(QDir().mkpath(path)); // a folder where the project file goes
            }

            dialogs.m_shown.clear();
            dialogs.m_answers = c.answers;
            if (recentFile) {
                appSettings().setValue("kld_recentFileList5", QStringList{other});
                w().updateRecentFileActions();
                QAction* first = nullptr;
                for (QAction* a : w().menuBar()->actions().first()->menu()->actions())
                    if (a->text().startsWith("&1 "))
                        first = a;
                ASSERT_NE(first, nullptr);
                first->trigger();
            } else {
                dialogs.m_answers.prepend(other);
                w().onActionOpenProject();
            }

            QStringList titles;
            for (const auto& shown : dialogs.m_shown)
                if (shown.kind != "open")
                    titles << shown.title;
            QStringList expected{"Save project"};
            if (c.saveFails)
                expected << "Cannot save project";
            EXPECT_EQ(titles, expected);
            const auto question = std::find_if(dialogs.m_shown.begin(), dialogs.m_shown.end(),
                                               [](const auto& s) { return s.kind == "question"; });
            ASSERT_NE(question, dialogs.m_shown.end());
            EXPECT_EQ(question->text, "Save changes to lapjoint.nyr ?");
            EXPECT_EQ(question->buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            ASSERT_NE(scene(), nullptr);
            if (c.opens) {
                EXPECT_EQ(scene()->projectPath(), other);
                EXPECT_FALSE(w().hasUnsavedChanges());
            } else {
                // The change is still there, undoable and unsaved.
                EXPECT_EQ(scene()->projectPath(), path);
                EXPECT_EQ(scene()->stageFixtureCount(), 0);
                EXPECT_TRUE(w().hasUnsavedChanges());
                w().onActionUndo();
                EXPECT_EQ(scene()->stageFixtureCount(), fixtures);
            }
        }
    }
}

// The real box: Escape in the question cancels the opening.
TEST_F(ProjectWindowTest, EscapeInTheRealSaveQuestionCancelsTheOpening)
{
    const QString path = sample("one");
    const QString other = sample("other");
    w().onActionOpenProject(path);
    ASSERT_NE(scene(), nullptr);
    w().undoStack()->push(new nyCommandDelAllFixtures);
    appSettings().setValue("kld_recentFileList5", QStringList{other});
    w().updateRecentFileActions();

    QStringList escaped;
    QTimer escaper;
    QObject::connect(&escaper, &QTimer::timeout, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            escaped << box->windowTitle();
            QTest::keyClick(box, Qt::Key_Escape);
        }
    });
    escaper.start(50);
    for (QAction* a : w().menuBar()->actions().first()->menu()->actions())
        if (a->text().startsWith("&1 "))
            a->trigger();
    escaper.stop();

    EXPECT_EQ(escaped, QStringList{"Save project"});
    ASSERT_NE(scene(), nullptr);
    EXPECT_EQ(scene()->projectPath(), path);
    EXPECT_TRUE(w().hasUnsavedChanges());
}

TEST_F(ProjectWindowTest, TheCloseQuestionKeepsTheWindowUnlessClosedOrSaved)
{
    nyScriptedDialogs dialogs;
    nyRecordingServices exits;
    // Without a project the window closes without a question.
    {
        EXPECT_TRUE(w().confirmClose());
        EXPECT_TRUE(dialogs.m_shown.isEmpty());
    }
    nyAppServices::install(&w().services());
    w().onActionOpenProject(sample("one"));
    ASSERT_NE(scene(), nullptr);
    nyAppServices::install(&exits);

    const struct
    {
        const char* name;
        QList<QVariant> answers;
        bool closes;
        QStringList kinds;
    } cases[] = {
        {"cancel", {QMessageBox::Cancel}, false, {"question"}},
        {"escape (no answer)", {}, false, {"question"}},
        // Save runs Save As; a cancelled or failed Save As keeps the window and the project.
        {"save, cancelled", {QMessageBox::Save, QString()}, false, {"question", "save"}},
        {"save, failed",
         {QMessageBox::Save, m_dir.file("missing/x.nyr")},
         false,
         {"question", "save", "critical"}},
        {"save", {QMessageBox::Save, m_dir.file("saved.nyr")}, true, {"question", "save"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.m_shown.clear();
        dialogs.m_answers = c.answers;
        exits.m_exitCode = -1;
        EXPECT_EQ(w().close(), c.closes);
        QStringList kinds;
        for (const auto& shown : dialogs.m_shown)
            kinds << shown.kind;
        EXPECT_EQ(kinds, c.kinds);
        EXPECT_EQ(dialogs.m_shown[0].title, "SIMULATOR");
        EXPECT_EQ(dialogs.m_shown[0].text, "\n Do you want to close without saving the project?\n");
        EXPECT_EQ(exits.m_exitCode, c.closes ? 0 : -1);
        EXPECT_NE(scene(), nullptr);
    }
    EXPECT_TRUE(QFile::exists(m_dir.file("saved.nyr")));
    EXPECT_FALSE(appSettings().value("kld_geo_winMain5").toByteArray().isEmpty());
    nyAppServices::install(&w().services());
}

TEST_F(ProjectWindowTest, ClosingTheProjectLeavesNoSceneNoActionsAndNoUndoableCommands)
{
    w().onActionOpenProject(sample("one"));
    ASSERT_NE(scene(), nullptr);
    w().workspace()->ffeTree()->addTopLevelItem(new QTreeWidgetItem(QStringList{"row"}));
    w().undoStack()->push(new QUndoCommand("change"));
    nyScriptedDialogs dialogs;
    dialogs.answer(QMessageBox::Cancel);
    w().onActionCloseProject();
    ASSERT_NE(scene(), nullptr);
    EXPECT_EQ(w().undoStack()->count(), 1);

    dialogs.answer(QMessageBox::Close);
    w().onActionCloseProject();
    EXPECT_EQ(scene(), nullptr);
    EXPECT_EQ(w().scriptManager()->m_scene.data(), nullptr);
    EXPECT_FALSE(w().getHorToolBar()->action("Fastening library")->isEnabled());
    EXPECT_FALSE(w().view()->m_triadShown);
    EXPECT_EQ(treeItems(), 0);
    // The commands of the closed project can no longer be undone or redone.
    EXPECT_EQ(w().undoStack()->count(), 0);
    EXPECT_FALSE(w().getHorToolBar()->action("Undo")->isEnabled());
    // The title no longer names the closed project; the folders stay.
    EXPECT_EQ(w().windowTitle(), "NYRO Simulator");
    EXPECT_EQ(w().dataPath(), m_dir.file("one"));
}

TEST_F(ProjectWindowTest, AFailedOpenAfterAProjectLeavesTheWindowAsClosingDoes)
{
    w().onActionOpenProject(sample("one"));
    ASSERT_NE(scene(), nullptr);
    // A row the trees showed for the project (however they were filled).
    w().workspace()->ffeTree()->addTopLevelItem(new QTreeWidgetItem(QStringList{"row"}));
    ASSERT_GT(treeItems(), 0);
    w().undoStack()->push(new QUndoCommand("change"));
    nyScriptedDialogs dialogs;
    w().onActionOpenProject(m_dir.file("missing.nyr"));
    EXPECT_EQ(scene(), nullptr);
    EXPECT_EQ(w().windowTitle(), "NYRO Simulator");
    EXPECT_FALSE(w().getHorToolBar()->action("Fastening library")->isEnabled());
    EXPECT_FALSE(w().getHorToolBar()->resultTypeCombo()->isEnabled());
    EXPECT_FALSE(w().view()->m_triadShown);
    EXPECT_EQ(treeItems(), 0);
    EXPECT_EQ(w().undoStack()->count(), 0);

    // The same when the new project's script log cannot start.
    w().onActionOpenProject(sample("one"));
    ASSERT_NE(scene(), nullptr);
    ASSERT_GT(w().workspace()->ffeTree()->topLevelItemCount(), 0);
    w().undoStack()->push(new QUndoCommand("change"));
    ASSERT_TRUE(m_dir.write("blocked", "a file, not a folder"));
    w().setTempPath(m_dir.file("blocked"));
    ASSERT_EQ(w().windowTitle(), "NYRO Simulator: lapjoint.nyr");
    w().onActionOpenProject(sample("two"));
    EXPECT_EQ(scene(), nullptr);
    EXPECT_EQ(w().windowTitle(), "NYRO Simulator");
    EXPECT_EQ(w().scriptManager()->m_scene.data(), nullptr);
    EXPECT_FALSE(w().getHorToolBar()->action("Fastening library")->isEnabled());
    EXPECT_EQ(treeItems(), 0);
    EXPECT_EQ(w().undoStack()->count(), 0);
}

// Every way an opening fails (a file the project reader cannot read, the fixture library and
// glyph models, the script log's folder), after a project was open: Save and Save As then find
// no project, so the project on disk stays as it was, no copy is written, and the project opens
// afterwards with its whole library.
TEST_F(ProjectWindowTest, AFailedOpeningLeavesNothingThatSaveOrSaveAsWrites)
{
    const QString path = sample("one");
    const QString folder = QFileInfo(path).path();
    ASSERT_TRUE(QDir().mkpath(m_dir.file("copy")));
    QByteArray projectBytes;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        projectBytes = file.readAll();
    }
    const auto writeProject = [&](const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    struct Failure
    {
        const char* what;
        std::function<void()> make;
        std::function<void()> undo;
    };
    const Failure failures[] = {
        {"the project file cannot be read", [&] { writeProject("not a project"); },
         [&] { writeProject(projectBytes); }},
        {"the glyph models are missing", [] { dropGlyphResources(); },
         [] { restoreGlyphResources(); }},
        {"the script log's folder cannot be made",
         [&] {
             ASSERT_TRUE(m_dir.write("blocked", "a file, not a folder"));
             w().setTempPath(m_dir.file("blocked"));
         },
         [&] {
             w().setTempPath(m_dir.file("home/nyro"));
             QFile::remove(m_dir.file("blocked"));
         }},
    };
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.what);
        w().onActionOpenProject(path);
        ASSERT_NE(scene(), nullptr);
        const int entries = scene()->m_fixtureLibrary.count();
        ASSERT_GT(entries, 0);
        const QMap<QString, QByteArray> before = folderBytes(folder);
        {
            nyScriptedDialogs dialogs;
            failure.make();
            w().onActionOpenProject(path);
            failure.undo();
            EXPECT_EQ(scene(), nullptr);
            dialogs.answer(int(QMessageBox::Yes));
            w().onActionSaveProject();
            dialogs.answer(m_dir.file("copy/joint.nyr"));
            w().onActionSaveProjectAs();
        }
        EXPECT_TRUE(folderBytes(folder) == before);
        EXPECT_EQ(QDir(m_dir.file("copy")).entryList(QDir::Files), QStringList());
        w().onActionOpenProject(path);
        ASSERT_NE(scene(), nullptr);
        EXPECT_EQ(scene()->m_fixtureLibrary.count(), entries);
    }
}

// ---------------------------------------------------------------------------------------------
// Calculate and the result display

TEST_F(ProjectWindowTest, CalculateShowsRedWhileItSolvesAndGreyAfterwards)
{
    // Without a project nothing happens, not even on the button.
    EXPECT_EQ(buttonStyle(), GREEN);
    w().onActionCalculate();
    EXPECT_EQ(buttonStyle(), GREEN);

    w().onActionOpenProject(sample("one"));
    ASSERT_NE(scene(), nullptr);
    scene()->setNeedsComputation(true, false);
    EXPECT_EQ(buttonStyle(), GREEN);
    {
        SolveWatch watch(w());
        const int before = solves();
        w().getHorToolBar()->calculateAction()->trigger();
        EXPECT_EQ(solves(), before + 1);
        ASSERT_FALSE(watch.m_styles.isEmpty());
        EXPECT_EQ(watch.m_styles.first(), RED);
    }
    EXPECT_EQ(buttonStyle(), GREY);
    // It solves again every time, changed or not.
    const int before = solves();
    w().onActionCalculate();
    EXPECT_EQ(solves(), before + 1);
    EXPECT_EQ(buttonStyle(), GREY);
}

TEST_F(ProjectWindowTest, RangeEditsStoreTheUserRangeAndRecalculateOnlyOnARealChange)
{
    w().onActionOpenProject(sample("one"));
    ASSERT_NE(scene(), nullptr);
    int before = solves();
    // User mode: a Min that differs by more than 1e-5 is stored and recalculates.
    type(w().minEdit(), "0.05");
    EXPECT_FLOAT_EQ(scene()->m_userMin[0], 0.05f);
    EXPECT_EQ(solves(), before + 1);
    // The same value, or one within 1e-5, only redraws the legend.
    w().rangeToggle()->setChecked(true);
    EXPECT_TRUE(scene()->m_showGapLegend);
    before = solves();
    type(w().minEdit(), "0.050005");
    EXPECT_EQ(solves(), before);
    type(w().maxEdit(), "6");
    EXPECT_EQ(solves(), before);
    type(w().maxEdit(), "0.5");
    EXPECT_FLOAT_EQ(scene()->m_userMax[0], 0.5f);
    EXPECT_EQ(solves(), before + 1);
    // Text that is not a number reads as 0.
    type(w().minEdit(), "abc");
    EXPECT_FLOAT_EQ(scene()->m_userMin[0], 0.0f);

    // Global mode: Min and Max follow the nets and are disabled; Bound is stored and
    // recalculates all the same.
    w().getVertToolBar()->action("Global scale range")->trigger();
    EXPECT_EQ(scene()->m_rangeMode, 0);
    EXPECT_FALSE(w().minEdit()->isEnabled());
    EXPECT_FALSE(w().maxEdit()->isEnabled());
    EXPECT_TRUE(w().boundEdit()->isEnabled());
    EXPECT_FALSE(w().getVertToolBar()->action("User scale range")->isChecked());
    EXPECT_EQ(w().maxEdit()->text(), QString::number(scene()->maxNetValue(0), 'f', 3));
    EXPECT_EQ(w().minEdit()->text(), QString::number(scene()->minNetValue(0), 'f', 3));
    before = solves();
    type(w().boundEdit(), "0.1");
    EXPECT_FLOAT_EQ(scene()->m_userBound[0], 0.1f);
    EXPECT_EQ(solves(), before + 1);

    // Back in user mode the edits show the stored user range of the quantity.
    w().getVertToolBar()->action("User scale range")->trigger();
    EXPECT_TRUE(w().minEdit()->isEnabled());
    EXPECT_EQ(w().minEdit()->text(), "0.000");
    EXPECT_EQ(w().maxEdit()->text(), "0.500");
    // Another quantity brings its own user range, bound included.
    w().getHorToolBar()->resultTypeCombo()->setCurrentIndex(1);
    EXPECT_EQ(scene()->m_resultQuantity, 1);
    EXPECT_EQ(w().maxEdit()->text(), "6.000");
    EXPECT_EQ(w().boundEdit()->text(), "0.040");
    EXPECT_FALSE(w().m_rangeEditUpdating);
}

// In local range mode Min and Max cover the parts whose partners are shown: a partner ticked
// or unticked in the Geometry tree refreshes them.
TEST_F(ProjectWindowTest, APartnerChangeInTheGeometryTreeRefreshesTheLocalRange)
{
    w().onActionOpenProject(sample("one"));
    ASSERT_NE(scene(), nullptr);
    w().getVertToolBar()->action("Local scale range")->trigger();
    ASSERT_EQ(scene()->m_rangeMode, 1);
    const auto shown = [this] { return QStringList{w().minEdit()->text(), w().maxEdit()->text()}; };
    const auto expected = [this] {
        return QStringList{QString::number(double(scene()->minPartPairValue()), 'f', 3),
                           QString::number(double(scene()->maxPartPairValue()), 'f', 3)};
    };
    const QStringList withPartner = shown();
    ASSERT_EQ(withPartner, expected());

    // The default partner of the skin (the frame under part 0) unticked: nothing is painted
    // any more, so there is no range to show and the edits keep theirs, not the search's start
    // values, in whichever mode they were filled.
    QTreeWidgetItem* partner = w().workspace()->m_partsRoot->child(0)->child(0);
    ASSERT_NE(partner, nullptr);
    ASSERT_EQ(partner->checkState(0), Qt::Checked);
    partner->setCheckState(0, Qt::Unchecked);
    ASSERT_TRUE(scene()->m_shownPartners[0].partners.isEmpty());
    ASSERT_GT(scene()->minPartPairValue(), scene()->maxPartPairValue());
    EXPECT_EQ(shown(), withPartner);
    w().getVertToolBar()->action("User scale range")->trigger();
    const QStringList user = shown();
    ASSERT_NE(user, withPartner);
    w().getVertToolBar()->action("Local scale range")->trigger();
    EXPECT_EQ(shown(), user);

    partner->setCheckState(0, Qt::Checked);
    EXPECT_EQ(shown(), withPartner);

    // In user range mode the edits keep the user's range.
    w().getVertToolBar()->action("User scale range")->trigger();
    ASSERT_EQ(shown(), user);
    partner->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(shown(), user);
}

TEST_F(ProjectWindowTest, NodeForcesAndGeodesicDistanceShowWithoutASolve)
{
    w().onActionOpenProject(sample("one"));
    ASSERT_NE(scene(), nullptr);
    // The displays answer in boxes when their data are missing.
    nyScriptedDialogs dialogs;
    w().getVertToolBar()->action("Global scale range")->trigger();
    const int before = solves();
    for (int index : {14, 15}) {
        w().getHorToolBar()->resultTypeCombo()->setCurrentIndex(index);
        EXPECT_EQ(scene()->m_resultQuantity, index);
        EXPECT_EQ(solves(), before) << index;
    }
    // Back to a net quantity: solved again.
    w().getHorToolBar()->resultTypeCombo()->setCurrentIndex(0);
    EXPECT_EQ(solves(), before + 1);
}

// Pixels of the frame that are strongly coloured, per hue sixth (red, yellow, green, cyan, blue,
// magenta); the plates and the background are grey or pale.
QVector<int> rainbowPixels(const QImage& frame)
{
    QVector<int> hues(6, 0);
    for (int y = 0; y < frame.height(); y += 2)
        for (int x = 0; x < frame.width(); x += 2) {
            const QColor c(frame.pixel(x, y));
            if (c.hsvSaturation() > 160 && c.value() > 60)
                ++hues[((c.hsvHue() + 30) / 60) % 6];
        }
    return hues;
}

TEST_F(ProjectWindowTest, TheRunCommandShowsTheJointInRainbowAndCalculateRecoloursIt)
{
    const QString path = sample("one");
    m_window.reset();
    openWindow(path);
    ASSERT_NE(scene(), nullptr);
    EXPECT_EQ(w().windowTitle(), "NYRO Simulator: lapjoint.nyr");
    EXPECT_EQ(scene()->m_textureMode, 1);
    // Both plates show their contact with the other (the Geometry tree's check boxes).
    scene()->addShownPartner(0, 1);
    scene()->addShownPartner(1, 0);
    // A range that spreads the sample's gaps (about 0.1 to 0.3 mm) over the colours.
    type(w().maxEdit(), "0.3");
    const QVector<int> wide = rainbowPixels(w().view()->grabFrame());
    int huesShown = 0;
    for (int count : wide)
        huesShown += count > 10 ? 1 : 0;
    EXPECT_GE(huesShown, 3) << wide[0] << " " << wide[1] << " " << wide[2] << " " << wide[3] << " "
                            << wide[4] << " " << wide[5];

    // A narrower range recolours the same gaps: more of the joint turns red.
    type(w().maxEdit(), "0.12");
    const QVector<int> narrow = rainbowPixels(w().view()->grabFrame());
    EXPECT_GT(narrow[0], wide[0] + 20);
    EXPECT_LT(narrow[4], wide[4]);
}

TEST_F(ProjectWindowTest, TheRunCommandPaintsTheSkinWithTheDefaultChecksAndRange)
{
    // Nothing ticked by hand and the default range: the skin shows its contact with the frame
    // (the Geometry tree's default partner), and the frame under it does not hide it.
    const QString path = sample("one");
    m_window.reset();
    openWindow(path);
    ASSERT_NE(scene(), nullptr);
    EXPECT_EQ(scene()->m_textureMode, 1);
    EXPECT_EQ(scene()->m_shownPartners[0].partners, QVector<qint32>({1}));
    EXPECT_TRUE(scene()->m_shownPartners[1].partners.isEmpty());
    // The sample's gaps lie at the low end of the default range: the painted joint is blue,
    // a colour that neither the part colours, the fasteners nor the background have.
    const QVector<int> hues = rainbowPixels(w().view()->grabFrame());
    EXPECT_GT(hues[4], 200) << hues[0] << " " << hues[1] << " " << hues[2] << " " << hues[3] << " "
                            << hues[4] << " " << hues[5];
}

TEST_F(ProjectWindowTest, RainbowBallsReplaceThePartColoursAndNoTextureRemovesThem)
{
    w().onActionOpenProject(sample("one"));
    ASSERT_NE(scene(), nullptr);
    scene()->addShownPartner(0, 1);
    const int before = solves();
    w().getVertToolBar()->action("Rainbow balls")->trigger();
    EXPECT_TRUE(w().view()->m_balls);
    EXPECT_EQ(solves(), before + 1);
    ASSERT_FALSE(scene()->m_testViewGeos.isEmpty());
    // The camera's box takes in every ball.
    const nyGlCamera& camera = w().view()->camera();
    for (const nyGlGeo* ball : scene()->m_testViewGeos) {
        const auto* sphere = qobject_cast<const nyGlSphere*>(ball);
        ASSERT_NE(sphere, nullptr);
        const float* m = sphere->m_modelMatrix.data();
        EXPECT_LE(camera.m_sceneBoxMin.x, m[12] - sphere->m_radius + 1e-3);
        EXPECT_GE(camera.m_sceneBoxMax.y, m[13] + sphere->m_radius - 1e-3);
    }
    // Holes mode: one ball per hole on the skin, and the range they were coloured by.
    w().getHorToolBar()->visualizationModeCombo()->setCurrentIndex(1);
    EXPECT_EQ(scene()->m_testViewGeos.size(), scene()->m_holes.size());

    // No texture takes the balls away without solving.
    const int solved = solves();
    w().getVertToolBar()->action("No texture")->trigger();
    EXPECT_TRUE(scene()->m_testViewGeos.isEmpty());
    EXPECT_EQ(scene()->m_textureMode, 0);
    EXPECT_EQ(solves(), solved);
    EXPECT_TRUE(w().getVertToolBar()->action("No texture")->isChecked());
    EXPECT_FALSE(w().getVertToolBar()->action("Texture rainbow")->isChecked());
}

TEST(LegendTexts, FollowTheLegendSettings)
{
    const struct
    {
        float min, max;
        int digits;
        bool percent, logarithmic;
        int quantity;
        QStringList texts;
    } cases[] = {
        {0.0f,
         0.5f,
         2,
         true,
         false,
         0,
         {"50.00%", "40.00%", "30.00%", "20.00%", "10.00%", "0.00%"}},
        {0.0f, 1.0f, 2, false, false, 0, {"1.00", "0.80", "0.60", "0.40", "0.20", "0.00"}},
        // Max equal to min: the range is min to min + 0.0001.
        {0.2f,
         0.2f,
         5,
         false,
         false,
         0,
         {"0.20010", "0.20008", "0.20006", "0.20004", "0.20002", "0.20000"}},
        // Logarithmic only for the gap.
        {0.0f, 9.0f, 1, false, true, 0, {"1.0", "0.9", "0.8", "0.7", "0.4", "0.0"}},
        {0.0f, 5.0f, 0, false, true, 1, {"5", "4", "3", "2", "1", "0"}},
        // Forces in exponent notation.
        {0.0f,
         500.0f,
         1,
         false,
         false,
         10,
         {"5.0e+02", "4.0e+02", "3.0e+02", "2.0e+02", "1.0e+02", "0.0e+00"}},
        {0.0f, 500.0f, 1, false, false, 9, {"500.0", "400.0", "300.0", "200.0", "100.0", "0.0"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            nyWinMain::legendTexts(c.min, c.max, c.digits, c.percent, c.logarithmic, c.quantity),
            c.texts)
            << c.quantity << " " << c.max;
}

TEST_F(ProjectWindowTest, TheLegendIsPaintedFromTheRangeEditsWhenRangeIsOn)
{
    w().onActionOpenProject(sample("one"));
    ASSERT_NE(scene(), nullptr);
    ASSERT_TRUE(scene()->m_legendTextLabel);
    w().rangeToggle()->setChecked(true);
    EXPECT_TRUE(scene()->m_showGapLegend);
    const QPixmap* pixmap = scene()->m_legendTextLabel->pixmap();
    ASSERT_NE(pixmap, nullptr);
    EXPECT_EQ(pixmap->size(), QSize(194, 336));
    // Red at the top of the bar, blue at its foot, black label text to its right.
    const QImage image = pixmap->toImage();
    EXPECT_EQ(QColor(image.pixel(5, 0)), QColor(255, 0, 0));
    EXPECT_EQ(QColor(image.pixel(5, 335)), QColor(0, 0, 255));
    int dark = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 35; x < 150; ++x)
            if (QColor(image.pixel(x, y)).lightness() < 80)
                ++dark;
    EXPECT_GT(dark, 20);
    w().rangeToggle()->setChecked(false);
    EXPECT_FALSE(scene()->m_showGapLegend);
}

} // namespace

// Every edit of the status bar that takes a number keeps the colour range finite, whatever is
// typed, in the C and in a German number format.
TEST_F(ProjectWindowTest, TheStatusBarsNumberEditsTakeOnlyFiniteNumbers)
{
    const QString path = sample("one");
    m_window.reset();
    openWindow(path);
    ASSERT_NE(scene(), nullptr);
    scene()->m_rangeMode = 2; // the user's range: Min and Max are taken too
    QList<QLineEdit*> edits;
    for (QLineEdit* e : w().statusBar()->findChildren<QLineEdit*>())
        if (e->isEnabled() && !e->isReadOnly())
            edits << e;
    // Min, Max and Bound at least; a new edit is walked as they are.
    ASSERT_GE(edits.size(), 3);
    const QLocale previous;
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(locale);
        for (const char* typed : {"nan", "inf", "-inf", "1e39", "-1e39", "1e400", "", "abc",
                                  "1,5", "0.25"}) {
            for (QLineEdit* edit : edits) {
                SCOPED_TRACE(locale.name().toStdString() + " \"" + typed + "\" " +
                             edit->objectName().toStdString());
                type(edit, QString::fromLatin1(typed));
                for (int r = 0; r < RESULT_QUANTITY_COUNT; ++r)
                    EXPECT_TRUE(std::isfinite(scene()->m_userMin[r]) &&
                                std::isfinite(scene()->m_userMax[r]) &&
                                std::isfinite(scene()->m_userBound[r]))
                        << r;
            }
        }
    }
    QLocale::setDefault(previous);
    // Typed in the German format, a decimal comma still reads.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    type(w().boundEdit(), "0,5");
    EXPECT_EQ(scene()->m_userBound[scene()->m_resultQuantity], 0.5f);
    QLocale::setDefault(previous);
}
