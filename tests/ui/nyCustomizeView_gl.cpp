#include "ui/nyCustomizeBalls.h"
#include "ui/nyCustomizeColors.h"
#include "ui/nyCustomizeLight.h"
#include "ui/nyWinDialogCustomize.h"

#include "core/nyAppSettings.h"
#include "nyCustomizeTestHost.h"
#include "nyScriptedDialogs.h"
#include "view/nyGlAxesTriad.h"
#include "scene/nyNetScene.h"
#include "view/nyGlWidget.h"

#include <QDial>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

// A shown view with a valid context, and a host that hands it to the pages.
class CustomizeView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        appSettings().remove("kld_light_angle");
        appSettings().remove("kld_light_on");
        m_view = std::make_unique<nyGlWidget>();
        m_view->resize(100, 100);
        m_view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        ASSERT_TRUE(m_view->isValid());
        m_host.m_view = m_view.get();
    }
    void TearDown() override
    {
        appSettings().remove("kld_light_angle");
        appSettings().remove("kld_light_on");
    }

    // Light 0's position as GL holds it (eye coordinates).
    std::array<float, 4> lightPosition()
    {
        m_view->makeCurrent();
        std::array<float, 4> p{};
        glGetLightfv(GL_LIGHT0, GL_POSITION, p.data());
        return p;
    }

    void expectLightAt(float x, float y)
    {
        const auto p = lightPosition();
        EXPECT_NEAR(p[0], x, 1e-4f);
        EXPECT_NEAR(p[1], y, 1e-4f);
        EXPECT_NEAR(p[2], 3.0f, 1e-4f);
        EXPECT_NEAR(p[3], 0.0f, 1e-6f);
    }

    std::unique_ptr<nyGlWidget> m_view;
    nyCustomizeTestHost m_host;
    nyScriptedDialogs m_dialogs;
};

} // namespace

// The dial places light 0 at once, outside painting, also after a frame was drawn with the
// camera's modelview.
TEST_F(CustomizeView, DialMovesTheLight)
{
    m_view->updateGL();
    nyCustomizeLight page(m_host);
    page.m_dial->setValue(0);
    page.m_dial->setValue(90);
    EXPECT_DOUBLE_EQ(page.m_spinAngle->value(), 90.0);
    expectLightAt(0.0f, 5.0f);
    page.m_dial->setValue(0);
    expectLightAt(5.0f, 0.0f);
    page.m_dial->setValue(180);
    expectLightAt(-5.0f, 0.0f);
    EXPECT_FALSE(appSettings().contains("kld_light_angle"));
}

// Cancel after moving the dial puts the light back to the stored angle.
TEST_F(CustomizeView, CancelRestoresTheStoredLight)
{
    appSettings().setValue("kld_light_angle", 90.0f);
    nyWinDialogCustomize dialog(nullptr, m_host);
    dialog.m_pageLight->m_dial->setValue(0);
    expectLightAt(5.0f, 0.0f);
    dialog.onReject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    expectLightAt(0.0f, 5.0f);
    EXPECT_FLOAT_EQ(appSettings().value("kld_light_angle").toFloat(), 90.0f);
}

// OK stores the new angle and leaves the light there.
TEST_F(CustomizeView, OkKeepsTheNewLight)
{
    nyWinDialogCustomize dialog(nullptr, m_host);
    dialog.m_pageLight->m_dial->setValue(0);
    dialog.onAccept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(appSettings().value("kld_light_angle").toFloat(), 0.0f);
    expectLightAt(5.0f, 0.0f);
}

// The axis box shows twice the triad's size and sets half its value.
TEST_F(CustomizeView, AxisScaleIsTwiceTheTriadSize)
{
    auto* scene = new nyNetScene(m_view.get());
    m_view->setScene(scene);
    m_view->triad()->setSize(1.0f);
    nyCustomizeBalls page(scene, m_host);
    EXPECT_DOUBLE_EQ(page.m_spinAxisScale->value(), 2.0);
    page.m_spinAxisScale->setValue(3.0);
    EXPECT_FLOAT_EQ(m_view->triad()->size(), 1.5f);
}

// The background colour reaches the GL clear colour at once, without a project too.
TEST_F(CustomizeView, BackgroundColourIsTheClearColour)
{
    nyCustomizeColors page(nullptr, m_host);
    m_dialogs.answer(QColor(10, 200, 30));
    QTest::mouseClick(page.m_buttonBackground, Qt::LeftButton);
    EXPECT_EQ(m_view->backgroundColor(), QColor(10, 200, 30));
    m_view->makeCurrent();
    GLfloat clear[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_NEAR(clear[1], 200 / 255.0f, 1e-3f);
    EXPECT_NEAR(clear[2], 30 / 255.0f, 1e-3f);
}
