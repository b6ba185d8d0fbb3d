// The verification of an arrangement over a gap cloud as a user reaches it: a cloud generated
// on the sample, verified from the view tool bar and plotted; the View menu's "FFE order mode";
// the window's reading of the fastener-set list.

#include "app/nyWinMain.h"
#include "core/nyRandom.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyLeftToolBar.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinDialogGenerateGap.h"
#include "ui/nyWinDialogPlot.h"

#include "nyScriptedDialogs.h"
#include "nyWindowTest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QPushButton>
#include <QUndoStack>
#include <QtTest>

#include <gtest/gtest.h>

namespace {

// Adds two lookups over the window that the base fixture builds: an action of the View menu found
// by its text, and the indices of the holes that carry an installed fixture.
class WindowVerifyTest : public nySeededSampleWindowTest
{
protected:
    // Walks the menu-bar entries until it finds the one titled "&View" that has a submenu, then
    // returns the first action in it whose text matches exactly. Only the top level of View is
    // searched, not its submenus. It returns nullptr when either lookup fails, so callers
    // ASSERT_NE before triggering.
    QAction* viewMenuAction(const QString& text) const
    {
        for (QAction* menu : m_window->menuBar()->actions())
            if (menu->text() == "&View" && menu->menu())
                for (QAction* a : menu->menu()->actions())
                    if (a->text() == text)
                        return a;
        return nullptr;
    }
    QVector<int> installedHoles() const
    {
        // Holds indices in scene order, so comparing two such vectors checks which holes are
        // fastened, not only how many.
        QVector<int> holes;
        for (int h = 0; h < scene()->m_holes.size(); ++h)
            if (scene()->m_holes[h]->installedFixture)
                holes << h;
        return holes;
    }
};

TEST_F(WindowVerifyTest, AGeneratedCloudIsVerifiedFromTheViewToolBarAndPlotted)
{
    ASSERT_NE(scene(), nullptr);
    // Captured before the generator runs, so the final comparison shows that generating and
    // verifying a cloud leave the scene's initial gaps untouched.
    nyGapField before;
    scene()->initialGapField(before);
    QStringList dialogsRun;
    // Every modal dialog goes through this hook and is rejected. The generate dialog first gets 3
    // tests and an Apply click. dialogsRun records the order, so the later check needs generate
    // first and plot second.
    nyDialogRunner::install([&](QDialog& dialog) {
        if (auto* gap = dynamic_cast<nyWinDialogGenerateGap*>(&dialog)) {
            gap->m_spinNumTestsGap->setValue(3);
            QTest::mouseClick(gap->m_buttonBox->button(QDialogButtonBox::Apply), Qt::LeftButton);
            dialogsRun << "generate";
        } else if (dynamic_cast<nyWinDialogPlot*>(&dialog)) {
            dialogsRun << "plot";
        }
        return int(QDialog::Rejected);
    });
    nyScriptedDialogs dialogs;
    QAction* generate = m_window->getHorToolBar()->action("Random gap generator");
    ASSERT_NE(generate, nullptr);
    generate->setEnabled(true);
    generate->trigger();
    const QString gapsTest = m_window->dataPath() + "/gaps_TEST";
    // Exactly one randGap_* folder is expected under gaps_TEST: the one the single Apply produced.
    const QStringList clouds = QDir(gapsTest).entryList({"randGap_*"}, QDir::Dirs);
    ASSERT_EQ(clouds.size(), 1);
    const QString cloud = gapsTest + "/" + clouds.first();

    // The verification is reached from the View menu too.
    QAction* verify = viewMenuAction("Verify arrangement for gap cloud");
    ASSERT_NE(verify, nullptr);
    // The first queued answer picks the cloud folder; the second answers Yes to the box that
    // follows it.
    dialogs.answer(cloud);
    dialogs.answer(QMessageBox::Yes);
    verify->trigger();

    EXPECT_EQ(dialogsRun, (QStringList{"generate", "plot"}));
    ASSERT_FALSE(dialogs.m_shown.isEmpty());
    EXPECT_EQ(dialogs.m_shown.last().title, QString("Visualisation"));
    QFile table(gapsTest + "/__verify_TABLE.txt");
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QByteArray text = table.readAll();
    // The table must count the fasteners as the scene does, so a mismatch between the verifier and
    // stageFixtureCount shows here.
    EXPECT_TRUE(text.contains("numFast = " + QByteArray::number(scene()->stageFixtureCount())));
    EXPECT_TRUE(text.contains("All_slots"));
    EXPECT_TRUE(QFile::exists(gapsTest + "/Verify_results/results_data.txt"));
    nyGapField after;
    scene()->initialGapField(after);
    EXPECT_EQ(after, before);
}

TEST_F(WindowVerifyTest, FfeOrderModeFollowsTheViewMenuAndIsOffInANewScene)
{
    ASSERT_NE(scene(), nullptr);
    QAction* toggle = viewMenuAction("FFE order mode");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_TRUE(toggle->isEnabled());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(scene()->m_ffeOrderMode);
    // Each trigger flips the scene flag. The third trigger leaves it on, so the newScene emit is
    // what must uncheck the menu entry.
    toggle->trigger();
    EXPECT_TRUE(scene()->m_ffeOrderMode);
    toggle->trigger();
    EXPECT_FALSE(scene()->m_ffeOrderMode);
    toggle->trigger();
    emit m_window->newScene();
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(WindowVerifyTest, ReadingAListWhoseFirstLineSaysNoRemovesFasteningsAsOneStep)
{
    ASSERT_NE(scene(), nullptr);
    ASSERT_GT(scene()->stageFixtureCount(), 0);
    const QVector<int> installed = installedHoles();
    const int steps = m_window->undoStack()->count();
    QDir().mkpath(m_dir.file("lists"));
    QFile file(m_dir.file("lists/__slavesList.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("No fasteners before\r\n1, 1; 2\r\n");
    file.close();

    QStringList lines;
    int count = 0;
    // Takes the folder, not the file; the list is read from __slavesList.txt inside it. With the
    // "No ..." first line, count becomes 2, that line is dropped from lines, and every fastening
    // is removed.
    m_window->readSlavesList(m_dir.file("lists"), lines, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(lines, QStringList{"1, 1; 2"});
    EXPECT_EQ(scene()->stageFixtureCount(), 0);
    // The removal is a single undo step, so one undo must restore exactly the holes that were
    // installed before.
    EXPECT_EQ(m_window->undoStack()->count(), steps + 1);
    m_window->undoStack()->undo();
    EXPECT_EQ(installedHoles(), installed);

    // No file: count 1 and the lines left as they were.
    m_window->readSlavesList(m_dir.file("none"), lines, count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(lines, QStringList{"1, 1; 2"});
}

} // namespace
