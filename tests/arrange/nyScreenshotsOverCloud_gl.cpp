// Screenshots over a gap cloud in the real main window, started by its "Save list of
// screenshots" action: the window creates the GL view, so this runs under Xvfb.

#include "app/nyWinMain.h"
#include "scene/nyNetScene.h"
#include "ui/nyToolBar.h"
#include "view/nyGlWidget.h"

#include "nyTestProject.h"
#include "nyWindowTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QSettings>
#include <QToolButton>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Every file of folder by name, with a hash of its bytes.
QMap<QString, QByteArray> fileHashes(const QString& folder)
{
    QMap<QString, QByteArray> hashes;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        QFile file(folder + "/" + name);
        hashes[name] = file.open(QIODevice::ReadOnly)
                           ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                           : QByteArray("<unreadable>");
    }
    return hashes;
}

class ScreenshotsOverCloudTest : public nyWindowTest
{
protected:
    void SetUp() override
    {
        nyWindowTest::SetUp();
        nyTestProjectLayout layout;
        layout.columns = 4;
        layout.rows = 2;
        layout.holes = {QPoint(0, 0), QPoint(3, 0)};
        layout.fastenedHoles = {0};
        layout.gapField = [](int, int, int column, int) { return 0.1 + 0.05 * column; };
        const nyTestProject project = writeTestProject(m_dir.file("project"), layout);
        ASSERT_FALSE(project.projectFile.isEmpty());
        openWindow(project.projectFile);
        ASSERT_NE(scene(), nullptr);
        m_window->setDataPath(m_dir.path());
        QDir(m_dir.path()).mkdir("cloud");
        scriptDialogs();
    }

    // A member whose initial gaps are the model's plus shift.
    void writeMember(const QString& name, float shift)
    {
        nyGapField before;
        scene()->initialGapField(before);
        nyGapField field = before;
        for (QVector<float>& node : field)
            for (float& v : node)
                v += shift;
        scene()->setInitialGapField(field);
        ASSERT_TRUE(scene()->saveRandomGapToBinFile(m_dir.file("cloud/" + name), true));
        scene()->setInitialGapField(before);
    }

    QStringList screenshots() const
    {
        return QDir(m_dir.file("cloud/screenshots")).entryList(QDir::Files, QDir::Name);
    }
};

TEST_F(ScreenshotsOverCloudTest, OnePictureOfTheCalculatedModelPerGapFile)
{
    writeMember("b.bin", 0.2f);
    writeMember("a.bin", 0.1f);
    m_dir.write("cloud/notes.txt", "not a member");
    nyGapField before;
    scene()->initialGapField(before);

    m_dialogs->answer(m_dir.file("cloud"));
    m_window->onActionSaveListOfScreenshots();

    EXPECT_EQ(screenshots(), (QStringList{"a_scrsht00.png", "b_scrsht01.png"}));
    for (const QString& name : screenshots()) {
        const QImage shot(m_dir.file("cloud/screenshots/" + name));
        EXPECT_FALSE(shot.isNull()) << name.toStdString();
        EXPECT_EQ(shot.size(), m_window->view()->size()) << name.toStdString();
    }
    nyGapField after;
    scene()->initialGapField(after);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(scene()->m_needsComputation);
    // The folder dialog only: no box.
    ASSERT_EQ(m_dialogs->m_shown.size(), 1);
    EXPECT_EQ(m_dialogs->m_shown[0].kind, "dir");
}

// A fastener-set list in the batch folder repeats the run once per set, the sets adding up
// while it runs.
TEST_F(ScreenshotsOverCloudTest, EachFastenerSetAddsAPassOfPictures)
{
    writeMember("a.bin", 0.1f);
    writeMember("b.bin", 0.2f);
    QDir(m_dir.path()).mkdir("gaps_TEST");
    ASSERT_TRUE(m_dir.write("gaps_TEST/__slavesList.txt", "1\r\n"));
    ASSERT_TRUE(scene()->hasDefaultFasteners());
    ASSERT_EQ(scene()->stageFixtureCount(), 1);
    const int steps = m_window->undoStack()->count();

    m_dialogs->answer(m_dir.file("cloud"));
    m_window->onActionSaveListOfScreenshots();

    EXPECT_EQ(screenshots().size(), 4) << screenshots().join(' ').toStdString();
    // The set was installed for the pictures only: the stage is the user's again.
    EXPECT_EQ(scene()->stageFixtureCount(), 1);
    EXPECT_EQ(m_window->undoStack()->count(), steps);
}

TEST_F(ScreenshotsOverCloudTest, AnUnreadableFileEndsTheRunWithTheGapsRestored)
{
    writeMember("a.bin", 0.1f);
    m_dir.write("cloud/b.bin", "truncated");
    writeMember("c.bin", 0.3f);
    nyGapField before;
    scene()->initialGapField(before);

    scene()->saveScreenshotsForGapFolder(m_dir.file("cloud"));

    EXPECT_EQ(screenshots(), QStringList{"a_scrsht00.png"});
    ASSERT_EQ(m_dialogs->m_shown.size(), 1);
    EXPECT_EQ(m_dialogs->m_shown[0].kind, "critical");
    nyGapField after;
    scene()->initialGapField(after);
    EXPECT_EQ(after, before);
}

// A solve that fails (a setting the solvers refuse) is no result: Calculate colours nothing by
// it and leaves the results to be calculated, and the screenshot batch ends at the first member
// without a picture of it, its gaps back.
TEST_F(ScreenshotsOverCloudTest, AFailedSolveIsNeitherShownAsCurrentNorPhotographed)
{
    writeMember("a.bin", 0.1f);
    writeMember("b.bin", 0.2f);
    nyGapField before;
    scene()->initialGapField(before);
    scene()->m_solverMethod = nyLM;
    scene()->setNeedsComputation(true, false);
    const QToolButton* calculate = m_window->getHorToolBar()->calculateButton();

    EXPECT_FALSE(m_window->onActionCalculate());
    EXPECT_TRUE(scene()->m_needsComputation);
    EXPECT_TRUE(calculate->styleSheet().contains("181, 230, 29")) // pending, not up to date
        << calculate->styleSheet().toStdString();

    m_dialogs->m_shown.clear();
    m_dialogs->answer(m_dir.file("cloud"));
    m_window->onActionSaveListOfScreenshots();

    EXPECT_TRUE(screenshots().isEmpty()) << screenshots().join(' ').toStdString();
    QStringList kinds;
    for (const nyScriptedDialogs::Shown& shown : m_dialogs->m_shown)
        kinds << shown.kind;
    // The folder, the solver's one warning, the batch's box naming the member.
    EXPECT_EQ(kinds, (QStringList{"dir", "warning", "critical"}));
    EXPECT_TRUE(m_dialogs->m_shown.last().text.startsWith(
        "The contact problem cannot be solved for the gap file " + m_dir.file("cloud") + "/"))
        << m_dialogs->m_shown.last().text.toStdString();
    nyGapField after;
    scene()->initialGapField(after);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(scene()->m_needsComputation);

    // With a setting the solvers take, the same batch photographs every member.
    scene()->m_solverMethod = nyASM;
    m_dialogs->answer(m_dir.file("cloud"));
    m_window->onActionSaveListOfScreenshots();
    EXPECT_EQ(screenshots(), (QStringList{"a_scrsht00.png", "b_scrsht01.png"}));
}

// Both rules that number pictures ("Save screenshot" with the name its dialog proposes, and
// "Save list of screenshots"), run again after the user deleted a picture of an earlier run:
// every earlier picture keeps its bytes and the run adds its picture under a new name.
TEST_F(ScreenshotsOverCloudTest, NoRunReplacesAnEarlierPictureAfterOneIsDeleted)
{
    writeMember("m3.bin", 0.1f);
    struct Rule
    {
        const char* name;
        QString folder;
        std::function<void()> run;
    };
    const Rule rules[] = {
        {"Save screenshot", m_dir.file("screenshots"),
         [this] {
             // The user keeps the name the dialog proposes.
             m_window->onActionSaveScreenshot();
             ASSERT_FALSE(m_dialogs->m_shown.isEmpty());
             ASSERT_EQ(m_dialogs->m_shown.last().kind, "save");
             m_dialogs->answer(m_dialogs->m_shown.last().dir);
             m_window->onActionSaveScreenshot();
         }},
        {"Save list of screenshots", m_dir.file("cloud/screenshots"),
         [this] {
             m_dialogs->answer(m_dir.file("cloud"));
             m_window->onActionSaveListOfScreenshots();
         }},
    };
    for (const Rule& rule : rules) {
        SCOPED_TRACE(rule.name);
        for (int run = 0; run < 3; ++run)
            rule.run();
        ASSERT_EQ(fileHashes(rule.folder).size(), 3);
        // The first picture, then one in the middle of those left.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            const QString deleted = fileHashes(rule.folder).keys().value(round);
            ASSERT_TRUE(QFile::remove(rule.folder + "/" + deleted));
            const QMap<QString, QByteArray> before = fileHashes(rule.folder);
            rule.run();
            const QMap<QString, QByteArray> after = fileHashes(rule.folder);
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                EXPECT_EQ(after.value(it.key()), it.value())
                    << it.key().toStdString() << " of an earlier run was replaced";
            EXPECT_EQ(after.size(), before.size() + 1)
                << "after deleting " << deleted.toStdString() << ": "
                << QStringList(after.keys()).join(' ').toStdString();
        }
    }
}

TEST_F(ScreenshotsOverCloudTest, AnEmptyCloudWarns)
{
    m_dir.write("cloud/notes.txt", "not a member");
    scene()->saveScreenshotsForGapFolder(m_dir.file("cloud"));
    ASSERT_EQ(m_dialogs->m_shown.size(), 1);
    EXPECT_EQ(m_dialogs->m_shown[0].title, "Choose folder");
    EXPECT_EQ(m_dialogs->m_shown[0].text, "Cannot read gap from this folder");
    EXPECT_FALSE(QDir(m_dir.file("cloud/screenshots")).exists());
}

} // namespace
