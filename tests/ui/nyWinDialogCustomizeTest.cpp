/*
 * Checks the Customize dialog and its solver, test-solvers, folders and light pages. Controls on
 * the solver and test-solvers pages write each change straight into the scene or its problem set.
 * The dialog's onAccept and onReject decide whether it closes: they check the problem/solver
 * combination, may ask to build the relative problem, load or free every net's matrices for the
 * chosen formulation, check typed folders and store the light settings. Scripted dialogs record
 * each message shown and reply from answers the test queues with answer(). The host supplies the
 * temp and data paths and receives the thread count, and four setting keys are cleared around each
 * test so stored values never carry over.
 */
#include "ui/nyWinDialogCustomize.h"

#include "core/nyAppSettings.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "nyCustomizeTestHost.h"
#include "nyUiProjectFixture.h"
#include "solvers/nyQuadraticProblem.h"
#include "ui/nyCustomizeFolders.h"
#include "ui/nyCustomizeLight.h"
#include "ui/nyCustomizeSolver.h"
#include "ui/nyCustomizeTestSolversMode.h"

#include <QCheckBox>
#include <QDial>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <omp.h>

namespace {

// Both OK and Cancel must show exactly this text when the combination fails the page's check.
const char* const invalidText =
    "This combination of problem and solver is invalid. Please, choose other options";

class CustomizeDialog : public nyUiProjectFixture
{
protected:
    CustomizeDialog()
    {
        // Removing the keys before the test as well as after it means a value left by an aborted
        // earlier run can't make a contains() check pass.
        for (const char* key : {"Data path", "Temp path", "kld_light_angle", "kld_light_on"})
            appSettings().remove(key);
        // The host's paths start at the temp folder, so the folders page shows existing folders
        // unless a test changes them.
        m_host.m_tempPath = m_dir.path();
        m_host.m_dataPath = m_dir.path();
    }
    ~CustomizeDialog() override
    {
        for (const char* key : {"Data path", "Temp path", "kld_light_angle", "kld_light_on"})
            appSettings().remove(key);
    }

    // Opens a project of two nets with flexibility files, so that every net has a dual and a
    // relative problem.
    void openTwoNets(bool threeD = false)
    {
        nyTestProjectLayout layout;
        layout.netCount = 2;
        // Flexibility files give every net a dual and a relative problem that OK can load later.
        layout.flexibilityFiles = true;
        layout.threeD = threeD;
        ASSERT_TRUE(open(layout));
        ASSERT_TRUE(m_scene->m_problemSet);
        // Opening the project records service calls; clearing them leaves only the calls the test
        // itself causes.
        m_services.m_calls.clear();
    }

    // The problem of net (dual, 3-D, relative) has its matrices loaded.
    bool loaded(int net, int dual, bool threeD, int relative) const
    {
        const nyQuadraticProblem* p = m_scene->m_problemSet->find(net, dual, threeD, relative);
        // find gives null when the set holds no such problem; a problem with no blocks also counts
        // as not loaded.
        return p && !p->m_blocks.empty();
    }

    // Texts of every message shown, in order; used only to explain a failed expectation.
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const auto& shown : m_dialogs.m_shown)
            texts << shown.text;
        return texts;
    }

    nyCustomizeTestHost m_host;
};

} // namespace

TEST_F(CustomizeDialog, TabsInOrderWithTheirIcons)
{
    nyWinDialogCustomize dialog(nullptr, m_host);
    EXPECT_EQ(dialog.windowTitle(), "Customize");
    EXPECT_EQ(dialog.maximumSize(), QSize(470, 510));
    EXPECT_EQ(dialog.minimumWidth(), 420);
    const QStringList labels = {"Solver", "Interpolation", "Scale",        "Holes",
                                "Multinets", "Camera",    "Light",        "Colors",
                                "Test solvers", "Toolbars", "Folders"};
    ASSERT_EQ(dialog.m_tabs->count(), labels.size());
    for (int i = 0; i < labels.size(); ++i)
        EXPECT_EQ(dialog.m_tabs->tabText(i), labels[i]);
    // Only these six tabs carry icons; the other five must stay without one.
    for (int i : {3, 4, 5, 6, 7, 9})
        EXPECT_FALSE(dialog.m_tabs->tabIcon(i).isNull()) << i;
    for (int i : {0, 1, 2, 8, 10})
        EXPECT_TRUE(dialog.m_tabs->tabIcon(i).isNull()) << i;
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowContextHelpButtonHint);
}

// The page's combination check over the three formulations and four methods.
TEST_F(CustomizeDialog, ValidCombinations)
{
    // No scene is needed: the combination check reads only the page's own buttons.
    nyCustomizeSolver page(nullptr, m_host);
    QRadioButton* types[3] = {page.m_radioPrimal, page.m_radioDual, page.m_radioRelative};
    QRadioButton* methods[4] = {page.m_radioASM, page.m_radioIPM, page.m_radioGPM,
                                page.m_radioLM};
    // Rows are primal, dual, relative; columns are ASM, IPM, GPM, LM. Dual takes every method,
    // primal fails with IPM and LM, relative fails only with LM.
    const bool valid[3][4] = {
        {true, false, true, false}, {true, true, true, true}, {true, true, true, false}};
    for (int t = 0; t < 3; ++t) {
        for (int m = 0; m < 4; ++m) {
            // Both buttons are checked on every pass, so each of the twelve pairs is read after
            // its own setup and not the previous pass's.
            types[t]->setChecked(true);
            methods[m]->setChecked(true);
            EXPECT_EQ(page.isValidCombination(), valid[t][m]) << t << " " << m;
        }
    }
}

// The formulation buttons end in the stored pairs, each change marking the results stale.
TEST_F(CustomizeDialog, SolverRadioEndStates)
{
    openTwoNets();
    nyCustomizeSolver page(m_scene.get(), m_host);
    EXPECT_TRUE(page.m_radioPrimal->isChecked());
    // Building the page from the scene must not mark results stale on its own.
    EXPECT_TRUE(m_services.callsStartingWith("calcState").isEmpty());

    page.m_radioDual->setChecked(true);
    EXPECT_EQ(m_scene->m_problemType, nyDUAL);
    EXPECT_FALSE(m_scene->m_relative);
    // Cleared here so that the relative change alone has to set it again.
    m_scene->m_needsComputation = false;
    page.m_radioRelative->setChecked(true);
    // Relative is stored as primal with the relative flag, so the type reads primal.
    EXPECT_EQ(m_scene->m_problemType, nyPRIMAL);
    EXPECT_TRUE(m_scene->m_relative);
    EXPECT_TRUE(m_scene->m_needsComputation);
    page.m_radioPrimal->setChecked(true);
    EXPECT_EQ(m_scene->m_problemType, nyPRIMAL);
    EXPECT_FALSE(m_scene->m_relative);

    page.m_radioGPM->setChecked(true);
    EXPECT_EQ(m_scene->m_solverMethod, nyGPM);
    page.m_checkRefine->setChecked(true);
    EXPECT_TRUE(m_scene->m_refineLast);

    // A relative project shows the relative button whatever its problem type.
    m_scene->m_relative = true;
    m_scene->m_problemType = nyDUAL;
    nyCustomizeSolver reopened(m_scene.get(), m_host);
    EXPECT_TRUE(reopened.m_radioRelative->isChecked());
    EXPECT_TRUE(reopened.m_radioGPM->isChecked());
}

// Without 3-D matrices the 3-D controls are off and unchecked whatever the project holds.
TEST_F(CustomizeDialog, SolverThreeDControlsNeedThreeDMatrices)
{
    openTwoNets();
    // Both flags are set in the project, yet the disabled, unchecked boxes below must not write
    // them back.
    m_scene->m_fixFasteners = true;
    m_scene->m_friction = true;
    nyCustomizeSolver page(m_scene.get(), m_host);
    for (QWidget* w : std::initializer_list<QWidget*>{page.m_check3D, page.m_checkFastFix,
                                                      page.m_checkDrillFix, page.m_checkFriction,
                                                      page.m_spinTangGap})
        EXPECT_FALSE(w->isEnabled());
    EXPECT_FALSE(page.m_checkFastFix->isChecked());
    EXPECT_FALSE(page.m_checkFriction->isChecked());
    EXPECT_TRUE(m_scene->m_fixFasteners) << "building changed the project";
}

TEST_F(CustomizeDialog, ThreadCountAppliesWithoutAProject)
{
    const int before = omp_get_max_threads();
    nyCustomizeSolver page(nullptr, m_host);
    // The spin box starts at 1 here, whatever OpenMP's current maximum is.
    EXPECT_EQ(page.m_spinThreads->value(), 1);
    page.m_spinThreads->setValue(3);
    EXPECT_EQ(m_host.m_threads, 3);
    // The change reaches the host and OpenMP at once, without a project or OK; the old maximum is
    // put back so later tests keep it.
    EXPECT_EQ(omp_get_max_threads(), 3);
    omp_set_num_threads(before);
}

// Check, uncheck, check leaves one record; unchecking an absent record changes nothing.
TEST_F(CustomizeDialog, TestSolverBoxesEditTheRecords)
{
    openTwoNets();
    nyCustomizeTestSolversMode page(m_scene.get());
    // The second check adds no duplicate, and the record stays ahead of the one RP_GPM adds.
    page.m_chkDP_IPM->setChecked(true);
    page.m_chkDP_IPM->setChecked(false);
    page.m_chkDP_IPM->setChecked(true);
    page.m_chkRP_GPM->setChecked(true);
    EXPECT_EQ(m_scene->m_problemSet->testConfigurations(),
              (QVector<nySolverTestConfig>{{1, 1, false}, {0, 2, true}}));
    // The slot is called directly for a box that was never checked; no record is removed.
    page.onCheckPP_GI(Qt::Unchecked);
    EXPECT_EQ(m_scene->m_problemSet->testConfigurations().size(), 2);
    EXPECT_EQ(m_services.m_lastCalcState, 1);
}

// In 3-D the four 2-D-only boxes are disabled, and records already listed stay checked.
TEST_F(CustomizeDialog, TestSolverBoxesInThreeD)
{
    openTwoNets();
    m_scene->m_threeD = true;
    // Three records are set before the page exists; building the page must drop none of them.
    m_scene->m_problemSet->setTestConfigurations({{1, 3, false}, {0, 0, false}, {7, 7, false}});
    nyCustomizeTestSolversMode page(m_scene.get());
    // In 3-D these four boxes are disabled, yet DP_LM still shows checked because of a listed
    // record.
    for (QCheckBox* box : {page.m_chkDP_GI, page.m_chkDP_IPM, page.m_chkRP_IPM, page.m_chkDP_LM})
        EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(page.m_chkRP_GI->isEnabled());
    EXPECT_TRUE(page.m_chkDP_LM->isChecked());
    EXPECT_TRUE(page.m_chkPP_GI->isChecked());
    EXPECT_EQ(m_scene->m_problemSet->testConfigurations().size(), 3);

    // Entering the tab follows the project's dimension.
    m_scene->m_threeD = false;
    nyWinDialogCustomize dialog(m_scene.get(), m_host);
    m_scene->m_threeD = true;
    dialog.m_tabs->setCurrentIndex(8);
    // Confirms that tab 8 is the test-solvers page, so the index used above is the right one.
    ASSERT_EQ(dialog.page(8), dialog.m_pageTestSolvers);
    EXPECT_FALSE(dialog.m_pageTestSolvers->m_chkDP_GI->isEnabled());
}

// A declined relative build unchecks the relative boxes (removing their records) and runs
// nothing.
TEST_F(CustomizeDialog, TestSolversDeclinedRelativeBuild)
{
    openTwoNets();
    nyCustomizeTestSolversMode page(m_scene.get());
    page.m_chkRP_GI->setChecked(true);
    page.m_chkPP_GPM->setChecked(true);
    page.m_forceTest->setChecked(true);
    EXPECT_FALSE(page.gapMode());
    // No answer is queued, so the build question gets the scripted default, which this test
    // expects to count as declining.
    QTest::mouseClick(page.m_testButton, Qt::LeftButton);
    ASSERT_FALSE(m_dialogs.m_shown.isEmpty());
    EXPECT_TRUE(m_dialogs.m_shown[0].text.startsWith("Creation of the relative problem"));
    EXPECT_FALSE(page.m_chkRP_GI->isChecked());
    // Only the PP_GPM record remains, because declining removes the relative record along with
    // unchecking its box.
    EXPECT_EQ(m_scene->m_problemSet->testConfigurations(),
              (QVector<nySolverTestConfig>{{0, 2, false}}));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(m_scene->projectPath()).dir().filePath(
        "TestSolvers.csv")));
}

TEST_F(CustomizeDialog, InvalidCombinationKeepsTheDialogOpen)
{
    openTwoNets();
    nyWinDialogCustomize dialog(m_scene.get(), m_host);
    QSignalSpy finished(&dialog, &QDialog::finished);
    // Primal with IPM fails the table above, so OK and Cancel both warn and neither closes.
    dialog.m_pageSolver->m_radioIPM->setChecked(true);
    dialog.onAccept();
    dialog.onReject();
    EXPECT_EQ(finished.count(), 0);
    ASSERT_EQ(m_dialogs.m_shown.size(), 2);
    for (const auto& shown : m_dialogs.m_shown) {
        EXPECT_EQ(shown.kind, "information");
        EXPECT_EQ(shown.title, "Warning");
        EXPECT_EQ(shown.text, invalidText);
    }
    // Dual with IPM is valid, so this Cancel finishes the dialog with Rejected.
    dialog.m_pageSolver->m_radioDual->setChecked(true);
    dialog.onReject();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// Declining the relative build clears the project's flag, keeps the dialog open and shows the
// project's formulation again; a later OK with primal closes.
TEST_F(CustomizeDialog, DeclinedRelativeBuildKeepsTheDialogOpen)
{
    openTwoNets();
    // The project starts as dual; choosing relative then stores primal together with the relative
    // flag.
    m_scene->m_problemType = nyDUAL;
    nyWinDialogCustomize dialog(m_scene.get(), m_host);
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.m_pageSolver->m_radioRelative->setChecked(true);
    ASSERT_TRUE(m_scene->m_relative);
    // With no answer queued the build question is declined: the flag is cleared and the page shows
    // primal, which is the type the relative choice stored, not the dual the project started with.
    dialog.onAccept();
    EXPECT_EQ(finished.count(), 0);
    EXPECT_FALSE(m_scene->m_relative);
    EXPECT_TRUE(dialog.m_pageSolver->m_radioPrimal->isChecked());
    EXPECT_FALSE(dialog.m_pageSolver->m_radioRelative->isChecked());
    EXPECT_EQ(m_scene->m_problemType, nyPRIMAL);
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, "question");

    // Primal without relative is valid and needs no build, so this OK closes with Accepted.
    dialog.onAccept();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// Accepting the build loads the relative matrices of every net; a second OK asks nothing.
TEST_F(CustomizeDialog, RelativeBuildLoadsEveryNet)
{
    openTwoNets();
    {
        nyWinDialogCustomize dialog(m_scene.get(), m_host);
        dialog.m_pageSolver->m_radioRelative->setChecked(true);
        // Two Yes answers are queued for the questions OK may ask; on failure the shown texts tell
        // what was actually asked.
        m_dialogs.answer(QMessageBox::Yes);
        m_dialogs.answer(QMessageBox::Yes);
        dialog.onAccept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << shownTexts().join("\n").toStdString();
    }
    EXPECT_TRUE(loaded(0, 0, false, 1));
    EXPECT_TRUE(loaded(1, 0, false, 1));
    EXPECT_TRUE(m_scene->m_relative);
    const int questions = m_dialogs.m_shown.size();
    {
        nyWinDialogCustomize again(m_scene.get(), m_host);
        EXPECT_TRUE(again.m_pageSolver->m_radioRelative->isChecked());
        again.onAccept();
        EXPECT_EQ(again.result(), QDialog::Accepted);
    }
    // The matrices are already loaded, so a second OK on relative shows nothing new.
    EXPECT_EQ(m_dialogs.m_shown.size(), questions);
    // Leaving the relative form frees its matrices again.
    nyWinDialogCustomize primal(m_scene.get(), m_host);
    primal.m_pageSolver->m_radioPrimal->setChecked(true);
    primal.onAccept();
    EXPECT_FALSE(loaded(0, 0, false, 1));
    EXPECT_FALSE(loaded(1, 0, false, 1));
}

// OK with dual loads every net's dual matrices (saved when the project opened); OK with primal
// frees them again.
TEST_F(CustomizeDialog, DualMatricesFollowTheFormulation)
{
    openTwoNets();
    // The dual matrices are on disk after opening but are not loaded until an OK picks dual.
    ASSERT_FALSE(loaded(0, 1, false, 0));
    {
        nyWinDialogCustomize dialog(m_scene.get(), m_host);
        dialog.m_pageSolver->m_radioDual->setChecked(true);
        dialog.onAccept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    ASSERT_TRUE(loaded(0, 1, false, 0));
    ASSERT_TRUE(loaded(1, 1, false, 0));
    {
        nyWinDialogCustomize dialog(m_scene.get(), m_host);
        EXPECT_TRUE(dialog.m_pageSolver->m_radioDual->isChecked());
        dialog.m_pageSolver->m_radioPrimal->setChecked(true);
        dialog.onAccept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_FALSE(loaded(0, 1, false, 0));
    EXPECT_FALSE(loaded(1, 1, false, 0));
    EXPECT_EQ(m_scene->m_problemType, nyPRIMAL);
}

TEST_F(CustomizeDialog, TypedFoldersAreChecked)
{
    // A missing data folder warns, stores nothing and keeps the dialog open.
    {
        nyWinDialogCustomize dialog(nullptr, m_host);
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.m_pageFolders->m_editData->setText(m_dir.file("missing"));
        dialog.onAccept();
        EXPECT_EQ(finished.count(), 0);
        ASSERT_EQ(m_dialogs.m_shown.size(), 1);
        EXPECT_EQ(m_dialogs.m_shown[0].kind, "warning");
        EXPECT_EQ(m_dialogs.m_shown[0].text, "Please choose existing folder");
        EXPECT_FALSE(appSettings().contains("Data path"));
    }
    // A temp path equal to the window's is not checked, even when the folder has vanished.
    m_dialogs.m_shown.clear();
    // The host's temp path now names a folder that doesn't exist; the page shows that same text,
    // so it counts as unchanged and is not checked.
    m_host.m_tempPath = m_dir.file("vanished");
    {
        nyWinDialogCustomize dialog(nullptr, m_host);
        dialog.m_pageFolders->m_editData->setText(m_dir.path());
        dialog.onAccept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
        EXPECT_EQ(appSettings().value("Data path").toString(), m_dir.path());
        EXPECT_FALSE(appSettings().contains("Temp path"));
    }
    // A missing temp folder fails after the data folder is stored; an existing one moves the
    // log.
    appSettings().remove("Data path");
    QDir(m_dir.path()).mkdir("t2");
    nyWinDialogCustomize dialog(nullptr, m_host);
    dialog.m_pageFolders->m_editData->setText(m_dir.path());
    // The data folder passes and is stored before the temp folder fails, so one warning shows and
    // Data path is already set.
    dialog.m_pageFolders->m_editTemp->setText(m_dir.file("missing"));
    dialog.onAccept();
    EXPECT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(appSettings().value("Data path").toString(), m_dir.path());
    EXPECT_FALSE(appSettings().contains("Temp path"));
    // An existing folder passes: it is stored, handed to the host, and the log file moves into it.
    dialog.m_pageFolders->m_editTemp->setText(m_dir.file("t2"));
    dialog.onAccept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(appSettings().value("Temp path").toString(), m_dir.file("t2"));
    EXPECT_EQ(m_host.m_tempPath, m_dir.file("t2"));
    EXPECT_EQ(QFileInfo(nyAppLog::fileName()).absolutePath(), m_dir.file("t2"));
}

// OK without a project closes once the folders pass; an empty data text passes.
TEST_F(CustomizeDialog, OkWithoutAProjectCloses)
{
    nyWinDialogCustomize dialog(nullptr, m_host);
    // An empty data text passes without a warning and stores nothing.
    dialog.m_pageFolders->m_editData->clear();
    dialog.onAccept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
    EXPECT_FALSE(appSettings().contains("Data path"));
}

// OK stores a changed angle with "Light on"; "Light on" alone is kept too; Cancel stores
// nothing.
TEST_F(CustomizeDialog, LightSettingsOnOk)
{
    {
        nyWinDialogCustomize dialog(nullptr, m_host);
        dialog.m_pageLight->m_dial->setValue(120);
        dialog.m_pageLight->m_checkLightOn->setChecked(false);
        dialog.onReject();
        EXPECT_FALSE(appSettings().contains("kld_light_angle"));
        EXPECT_FALSE(appSettings().contains("kld_light_on"));
    }
    {
        nyWinDialogCustomize dialog(nullptr, m_host);
        dialog.m_pageLight->m_dial->setValue(120);
        dialog.m_pageLight->m_checkLightOn->setChecked(false);
        dialog.onAccept();
        EXPECT_FLOAT_EQ(appSettings().value("kld_light_angle").toFloat(), 120.0f);
        EXPECT_FALSE(appSettings().value("kld_light_on").toBool());
    }
    nyWinDialogCustomize dialog(nullptr, m_host);
    // The angle is read back through the spin box, which shows the dial's 120 stored by the
    // previous OK.
    EXPECT_DOUBLE_EQ(dialog.m_pageLight->m_spinAngle->value(), 120.0);
    EXPECT_FALSE(dialog.m_pageLight->m_checkLightOn->isChecked());
    // Only the light switch changes here, and OK still stores it.
    dialog.m_pageLight->m_checkLightOn->setChecked(true);
    dialog.onAccept();
    EXPECT_TRUE(appSettings().value("kld_light_on").toBool());
}
