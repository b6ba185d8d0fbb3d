// Save As with the names a user types in the file dialog: without the extension, short, the
// open project's own name, another folder, and names the project file cannot list.

#include "app/nyWinMain.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyToolBar.h"

#include "nyScriptedDialogs.h"
#include "nyWindowTest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QUndoCommand>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

class SaveAsNamesTest : public nyWindowTest
{
protected:
    void SetUp() override
    {
        nyWindowTest::SetUp();
        makeWindow().onSignalTimerIntro();
        m_project = writeSample(12, 4);
        m_window->onActionOpenProject(m_project);
        ASSERT_NE(scene(), nullptr);
    }

    // Save As answered with typed (and the answers after it); the boxes it showed after the
    // file dialog.
    QStringList saveAs(const QString& typed, const QList<QVariant>& more = {})
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(typed);
        for (const QVariant& answer : more)
            dialogs.answer(answer);
        m_window->undoStack()->push(new QUndoCommand("change"));
        m_window->onActionSaveProjectAs();
        QStringList shown;
        for (int i = 1; i < dialogs.m_shown.size(); ++i)
            shown << dialogs.m_shown[i].kind + ": " + dialogs.m_shown[i].title + ": " +
                         dialogs.m_shown[i].text;
        return shown;
    }

    // Opens path in the window; the name of its first stage ("-" when it did not open).
    QString reopen(const QString& path)
    {
        nyScriptedDialogs dialogs;
        m_window->onActionOpenProject(path);
        if (!dialogs.m_shown.isEmpty() || !scene() || scene()->m_stages.isEmpty())
            return "-";
        return scene()->m_stages[0]->name();
    }

    QString m_project;
};

} // namespace

TEST_F(SaveAsNamesTest, ATypedNameGetsTheExtensionAndItsOwnSideFiles)
{
    ASSERT_TRUE(QDir().mkpath(m_dir.file("other")));
    struct Case
    {
        const char* typed; // under the test folder
        const char* saved; // the project file written
        const char* base;  // of its side files
    };
    const Case cases[] = {
        {"other/v1", "other/v1.nyr", "v1"},
        {"other/v2", "other/v2.nyr", "v2"},
        {"other/joint2", "other/joint2.nyr", "joint2"},
        {"other/a.nyr", "other/a.nyr", "a"},
        {"other/K.NYR", "other/K.NYR", "K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        scene()->m_stages[0]->setName(c.typed);
        EXPECT_EQ(saveAs(m_dir.file(c.typed)), QStringList());
        EXPECT_TRUE(m_window->undoStack()->isClean());
        EXPECT_TRUE(QFile::exists(m_dir.file(c.saved)));
        for (const char* side : {"_fixinst.dat", "_fastmap.dat", "_stages.bin", "_initgap0.dat"})
            EXPECT_TRUE(QFile::exists(m_dir.file(QString("other/") + c.base + side))) << side;
    }
    EXPECT_FALSE(QFile::exists(m_dir.file("other/v1")));
    EXPECT_FALSE(QFile::exists(m_dir.file("other/_stages.bin")));
    EXPECT_FALSE(QFile::exists(m_dir.file("other/jo_stages.bin")));
    // Each copy reopens with what it was saved with.
    for (const Case& c : cases)
        EXPECT_EQ(reopen(m_dir.file(c.saved)), c.typed);
}

TEST_F(SaveAsNamesTest, SaveAsUnderTheProjectsOwnNameRewritesItInPlace)
{
    const QString own = m_project.left(m_project.size() - 4); // typed without the extension
    scene()->m_stages[0]->setName("Own name");
    const int holes = scene()->m_holes.size();
    // The file exists, so the user is asked whether to replace it.
    const QStringList shown = saveAs(own, {int(QMessageBox::Yes)});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("question: Save Project File As...: lapjoint.nyr already"))
        << shown[0].toStdString();
    EXPECT_TRUE(m_window->undoStack()->isClean());
    EXPECT_EQ(reopen(m_project), "Own name");
    EXPECT_EQ(scene()->m_holes.size(), holes);

    // No keeps the file as it was.
    scene()->m_stages[0]->setName("Not saved");
    EXPECT_EQ(saveAs(own, {int(QMessageBox::No)}).size(), 1);
    EXPECT_FALSE(m_window->undoStack()->isClean());
    EXPECT_EQ(reopen(m_project), "Own name");
}

TEST_F(SaveAsNamesTest, ANameTheProjectFileCannotListIsRefusedWithAMessage)
{
    ASSERT_TRUE(QDir().mkpath(m_dir.file("other")));
    for (const QString& typed : {QString("other/my joint"), QString("other/a,b.nyr"),
                                 QString::fromUtf8("other/Болт"), QString("other/.nyr")}) {
        SCOPED_TRACE(typed.toStdString());
        const QStringList shown = saveAs(m_dir.file(typed));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith("critical: Cannot save project: "))
            << shown[0].toStdString();
        EXPECT_FALSE(m_window->undoStack()->isClean());
        EXPECT_TRUE(QDir(m_dir.file("other")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// A name whose files would have names longer than the file system takes is refused, with that
// reason, when it is chosen; a project file of such a name (its side files named otherwise)
// still opens, script log and all, and its Save is refused with the same reason.
TEST_F(SaveAsNamesTest, ANameWhoseFilesWouldBeTooLongIsRefusedWithTheReasonWhenChosen)
{
    ASSERT_TRUE(QDir().mkpath(m_dir.file("other")));
    const QString name = QString(246, 'L') + ".nyr"; // 250 bytes: its "_fasthole.dat" is 259
    const QStringList shown = saveAs(m_dir.file("other/" + name));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("critical: Cannot save project: "));
    EXPECT_TRUE(shown[0].contains("longer than the file system allows")) << shown[0].toStdString();
    EXPECT_FALSE(m_window->undoStack()->isClean());
    EXPECT_TRUE(QDir(m_dir.file("other")).entryList(QDir::Files | QDir::Hidden).isEmpty());

    const QString longProject = QFileInfo(m_project).path() + "/" + name;
    ASSERT_TRUE(QFile::copy(m_project, longProject));
    {
        nyScriptedDialogs dialogs;
        m_window->onActionOpenProject(longProject);
        EXPECT_TRUE(dialogs.m_shown.isEmpty()) << dialogs.m_shown.value(0).text.toStdString();
        ASSERT_NE(scene(), nullptr);
    }
    const QMap<QString, QByteArray> before = folderBytes(QFileInfo(m_project).path());
    nyScriptedDialogs dialogs;
    dialogs.answer(int(QMessageBox::Yes));
    m_window->onActionSaveProject();
    ASSERT_EQ(dialogs.m_shown.size(), 2);
    EXPECT_EQ(dialogs.m_shown[1].kind, "critical");
    EXPECT_TRUE(dialogs.m_shown[1].text.contains("longer than the file system allows"))
        << dialogs.m_shown[1].text.toStdString();
    EXPECT_EQ(folderBytes(QFileInfo(m_project).path()), before);
}

// A coordinate grid loaded from a file whose name holds blanks, "=", ",", quotes or letters
// outside Latin-1 is the grid of the project after Save and of the copy Save As makes.
TEST_F(SaveAsNamesTest, AGridOfAnyNameIsTheGridOfTheSavedProjectAndOfItsCopy)
{
    const QString folder = QFileInfo(m_project).path();
    const QString names[] = {"my grid.dat", "g=1,2.dat", "\"q\" 'x'.dat",
                             QString::fromUtf8("сетка №2.dat")};
    int k = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(m_dir.write("sample/" + name, "NumLines 1\r\na 0 0 0\r\na 10 0 0\r\n"));
        {
            nyScriptedDialogs dialogs;
            dialogs.answer(folder + "/" + name);
            dialogs.answer(int(QMessageBox::Yes));
            m_window->getHorToolBar()->action("Load coordinate grid")->trigger();
            m_window->onActionSaveProject();
            ASSERT_EQ(dialogs.m_shown.size(), 2) << dialogs.m_shown.last().text.toStdString();
        }
        const QString copy = m_dir.file(QString("other%1/copy.nyr").arg(++k));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
        EXPECT_EQ(saveAs(copy), QStringList());
        for (const QString& saved : {copy, m_project}) {
            nyScriptedDialogs dialogs;
            m_window->onActionOpenProject(saved);
            EXPECT_TRUE(dialogs.m_shown.isEmpty()) << dialogs.m_shown.value(0).text.toStdString();
            ASSERT_NE(scene(), nullptr);
            EXPECT_EQ(scene()->m_project.coordinateGrid, QFileInfo(saved).path() + "/" + name);
        }
    }
}

// A file the open project runs without (a folder in place of its grid) is left out of the copy,
// and the user is told which.
TEST_F(SaveAsNamesTest, SaveAsTellsWhichFilesTheCopyIsSavedWithout)
{
    const QString grid = QFileInfo(m_project).path() + "/grid.dat";
    ASSERT_TRUE(m_dir.write("sample/grid.dat", "NumLines 1\r\na 0 0 0\r\na 10 0 0\r\n"));
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(grid);
        dialogs.answer(int(QMessageBox::Yes));
        m_window->getHorToolBar()->action("Load coordinate grid")->trigger();
        m_window->onActionSaveProject();
    }
    ASSERT_TRUE(QFile::remove(grid));
    ASSERT_TRUE(QDir().mkdir(grid));
    {
        nyScriptedDialogs dialogs;
        m_window->onActionOpenProject(m_project);
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].title, "Files not read");
    }
    ASSERT_TRUE(QDir().mkpath(m_dir.file("other")));
    const QStringList shown = saveAs(m_dir.file("other/copy.nyr"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith("information: Save Project File As...: The copy was saved "
                                    "without these files"))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[0].endsWith("\n" + grid)) << shown[0].toStdString();
    EXPECT_TRUE(m_window->undoStack()->isClean());
    EXPECT_FALSE(QFileInfo::exists(m_dir.file("other/grid.dat")));
}
