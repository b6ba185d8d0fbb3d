// The window's two exports for the cluster version, driven through their tool-bar actions with
// scripted dialogs.

#include "app/nyWinMain.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyNetScene.h"
#include "solvers/nyQuadraticProblem.h"
#include "ui/nyToolBar.h"

#include "nySampleWriter.h"
#include "nyScriptedDialogs.h"
#include "nyTestProject.h"
#include "nyWindowTest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

class WindowClusterExportTest : public nyWindowTest
{
protected:
    void SetUp() override
    {
        nyWindowTest::SetUp();
        QDir().mkpath(out());
    }

    void open(const QString& project)
    {
        openWindow(project);
        ASSERT_NE(scene(), nullptr);
    }

    // The action, which opening a project enables (not forced on, as nyWindowTest's is).
    void trigger(const QString& text)
    {
        QAction* action = m_window->getHorToolBar()->action(text);
        ASSERT_NE(action, nullptr) << text.toStdString();
        EXPECT_TRUE(action->isEnabled()) << text.toStdString();
        action->trigger();
    }

    QString out() const { return m_dir.file("cluster"); }

    static QStringList shown(const nyScriptedDialogs& dialogs)
    {
        QStringList list;
        for (const nyScriptedDialogs::Shown& s : dialogs.m_shown)
            list << s.kind + "|" + s.title;
        return list;
    }
};

// The sample's two parts ask no part to leave out; the folder receives every file.
TEST_F(WindowClusterExportTest, ExportOfTheSampleWritesItsFolder)
{
    nySampleLayout layout;
    layout.columns = 12;
    layout.rows = 4;
    open(writeSampleProject(m_dir.file("sample"), layout));

    nyScriptedDialogs dialogs;
    dialogs.answer(out());
    dialogs.answer(int(QMessageBox::Ok));  // no relative rigidity yet
    dialogs.answer(int(QMessageBox::Yes)); // loads from the installed fasteners
    trigger("Export model for cluster version");

    EXPECT_EQ(shown(dialogs),
              (QStringList{"dir|Open Directory for bin model...",
                           "warning|Warning with export bin model", "question|Export"}));
    EXPECT_EQ(dialogs.m_shown.first().dir, m_window->dataPath());
    for (const char* name :
         {"constrIdxVec.bin",   "constrIdxVecD.bin", "constrIdxVecR.bin", "constrIdxVecForce.bin",
          "gapVecForce.bin",    "gapVec.bin",        "rigMatr_0.bin",     "rigMatr_1.bin",
          "cholMatr.bin",       "icholMatr.bin",     "rigMatrD_0.bin",    "flexD_0.bin",
          "flexD_1.bin",        "cholMatrD.bin",     "icholMatrD.bin",    "fastHoles.slv",
          "drillHoles.slv",     "selectedHoles.slv", "drillData.bin",     "holeForce.bin",
          "nodeConstraints.bin"})
        EXPECT_TRUE(QFile::exists(out() + "/" + name)) << name;

    // The gap vector holds the current net's constraint count.
    QFile gaps(out() + "/gapVec.bin");
    ASSERT_TRUE(gaps.open(QIODevice::ReadOnly));
    const QByteArray bytes = gaps.readAll();
    const int c = scene()->m_problemSet->find(0, 0, false, 0)->m_constraintCount;
    ASSERT_GT(c, 0);
    EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData()), c);
    EXPECT_EQ(bytes.size(), 4 + 8 * c);
}

// A cancelled folder ends the export at once.
TEST_F(WindowClusterExportTest, CancelledFolderWritesNothing)
{
    nySampleLayout layout;
    layout.columns = 6;
    layout.rows = 3;
    open(writeSampleProject(m_dir.file("sample"), layout));
    nyScriptedDialogs dialogs;
    trigger("Export model for cluster version");
    trigger("Export Init gaps for cluster version");
    EXPECT_EQ(shown(dialogs), (QStringList{"dir|Open Directory for bin model...",
                                           "dir|Open Directory with gaps..."}));
    EXPECT_TRUE(QDir(out()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// Three parts: the window asks which part to leave out, and the stacks holding it are gone
// from the node constraints.
TEST_F(WindowClusterExportTest, ExcludedPartChosenInTheWindow)
{
    nyTestProjectLayout layout;
    layout.partCount = 3;
    layout.holes = {QPoint(1, 1)};
    layout.fastenedHoles = {0};
    const nyTestProject project = writeTestProject(m_dir.file("three"), layout);
    open(project.projectFile);

    nyScriptedDialogs dialogs;
    dialogs.answer(out());
    dialogs.answer(int(QMessageBox::Yes));
    dialogs.answer(QString("Doubler"));
    dialogs.answer(int(QMessageBox::Ok));
    dialogs.answer(int(QMessageBox::Yes));
    trigger("Export model for cluster version");
    EXPECT_EQ(shown(dialogs),
              (QStringList{"dir|Open Directory for bin model...", "question|Parameters",
                           "item|Exclude one part from analysis",
                           "warning|Warning with export bin model", "question|Export"}));
    QFile file(out() + "/nodeConstraints.bin");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(4, '\0')); // no record left

    // The same question answered No keeps every stack.
    nyScriptedDialogs again;
    again.answer(int(QMessageBox::No));
    EXPECT_EQ(m_window->chooseExcludedPartDlg(), -1);
    again.answer(int(QMessageBox::Yes));
    again.answer(QString("Frame"));
    EXPECT_EQ(m_window->chooseExcludedPartDlg(), 1);
}

// Translating a folder of gap files through the window; the model keeps the project's own
// initial gap, not the last file's.
TEST_F(WindowClusterExportTest, TranslateGapsThroughTheWindow)
{
    nySampleLayout layout;
    layout.columns = 6;
    layout.rows = 3;
    open(writeSampleProject(m_dir.file("sample"), layout));
    nyGapField first;
    scene()->initialGapField(first);
    nyGapField second = first;
    for (QVector<float>& entry : second)
        for (float& v : entry)
            v += 0.25f;
    ASSERT_TRUE(scene()->saveRandomGapToBinFile(out() + "/g1.bin", true));
    scene()->setInitialGapField(second);
    ASSERT_TRUE(scene()->saveRandomGapToBinFile(out() + "/g2.bin", true));
    scene()->setInitialGapField(first);

    nyScriptedDialogs dialogs;
    dialogs.answer(out());
    trigger("Export Init gaps for cluster version");
    EXPECT_EQ(shown(dialogs), QStringList{"dir|Open Directory with gaps..."});
    const int c = scene()->m_problemSet->find(0, 0, false, 0)->m_constraintCount;
    QFile file(out() + "/translate/gaps_2.bin");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 8 + 2 * 8 * c);
    nyGapField now;
    scene()->initialGapField(now);
    EXPECT_EQ(now, first);
    EXPECT_TRUE(scene()->m_needsComputation);
}

} // namespace
