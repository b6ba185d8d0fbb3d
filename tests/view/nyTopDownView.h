#pragma once

#include "scene/nyNetScene.h"
#include "view/nyGlCamera.h"
#include "view/nyGlWidget.h"

#include <QColor>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// A shown 200 x 200 view looking down the display -z axis at a 20 x 20 region about the
// origin (10 pixels per unit) on the given background, with a one-part scene owned by the view.
// Call through ASSERT_NO_FATAL_FAILURE: the view may fail to be exposed.
inline void openTopDownView(std::unique_ptr<nyGlWidget>& view, nyNetScene*& scene,
                            const QColor& background)
{
    view = std::make_unique<nyGlWidget>();
    view->resize(200, 200);
    view->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    nyGlCamera& camera = view->camera();
    camera.setViewSize(20.0, 20.0);
    camera.m_sceneBoxMin = {-10.0, -10.0, -10.0};
    camera.m_sceneBoxMax = {10.0, 10.0, 10.0};
    view->setBackgroundColor(background);
    scene = new nyNetScene(view.get());
    view->setScene(scene);
    scene->m_project.partCount = 1;
}
