// The window's Customize action as a user meets it: the dialog reads the open project and the
// window, and its pages act on them.

#include "app/nyWinMain.h"
#include "core/nyAppSettings.h"
#include "scene/nyNetScene.h"
#include "ui/nyCustomizeLight.h"
#include "ui/nyCustomizeSolver.h"
#include "ui/nyCustomizeToolbars.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyLeftToolBar.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinDialogCustomize.h"
#include "view/nyGlWidget.h"

#include "nyWindowTest.h"

#include <QCheckBox>
#include <QDial>
#include <QDir>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <array>

#include <omp.h>

using WindowCustomize = nyWindowTest;

// The Customize action must run its dialog exactly once on the open project, and the four page
// edits must reach the vertical tool bar, the scene's problem type, the window's thread count, the
// stored light angle and the view's GL light.
TEST_F(WindowCustomize, TheActionRunsTheDialogOnTheOpenProject)
{
    // Saved here because the solver page sets the OpenMP thread count to 2, and it is put back at
    // the end.
    const int threads = omp_get_max_threads();

    nyWinMain* window = &openWindow(writeSample(8, 4));
    nyNetScene* scene = window->view()->scene();
    ASSERT_NE(scene, nullptr);

    int runs = 0;
    int tabs = 0;
    // Stands in for the modal run; returning the dialog's own result after onAccept lets the
    // window see an accepted dialog, and any other dialog is rejected.
    nyDialogRunner::install([&](QDialog& dialog) {
        ++runs;
        auto* customize = qobject_cast<nyWinDialogCustomize*>(&dialog);
        if (!customize)
            return int(QDialog::Rejected);
        tabs = customize->m_tabs->count();
        customize->m_pageToolbars->m_checkCamera->setChecked(false);
        customize->m_pageSolver->m_radioDual->setChecked(true);
        customize->m_pageSolver->m_spinThreads->setValue(2);
        customize->m_pageLight->m_dial->setValue(0);
        customize->grab().save(QDir::temp().filePath("customize_window_dialog.png"));
        customize->onAccept();
        return dialog.result();
    });
    window->getHorToolBar()->action("Customize")->trigger();
    // Cleared so that later dialogs are not driven by this lambda.
    nyDialogRunner::install(nullptr);

    EXPECT_EQ(runs, 1);
    EXPECT_EQ(tabs, 11);
    EXPECT_TRUE(window->getVertToolBar()->isHidden());
    EXPECT_EQ(scene->m_problemType, nyDUAL);
    EXPECT_EQ(window->m_numThreads, 2);
    EXPECT_FLOAT_EQ(appSettings().value("kld_light_angle").toFloat(), 0.0f);
    // The light query reads whichever GL context is current, so the view's must be made current
    // first.
    window->view()->makeCurrent();
    std::array<float, 4> light{};
    glGetLightfv(GL_LIGHT0, GL_POSITION, light.data());
    // A dial at 0 is expected to put the light on the x axis, at x 5 and y 0.
    EXPECT_NEAR(light[0], 5.0f, 1e-4f);
    EXPECT_NEAR(light[1], 0.0f, 1e-4f);

    m_window.reset();
    omp_set_num_threads(threads);
}
