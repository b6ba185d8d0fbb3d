// The top tool bars of the real window at its start size: every button shown on them, in every
// selection mode, without the overflow arrow.

#include "app/nyWinMain.h"
#include "ui/nyToolBar.h"

#include "nyWindowTest.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class WindowToolBarsTest : public nyWindowTest
{
};

// Each action the bar shows has its widget visible inside the bar, and the overflow arrow is
// hidden; the texts of the actions that are not.
QStringList hiddenButtons(QToolBar* bar)
{
    QStringList hidden;
    if (QWidget* arrow = bar->findChild<QWidget*>("qt_toolbar_ext_button");
        arrow && arrow->isVisible())
        hidden << "overflow arrow of " + bar->objectName();
    for (QAction* a : bar->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        QWidget* widget = bar->widgetForAction(a);
        const QString name = widget && !widget->toolTip().isEmpty() ? widget->toolTip() : a->text();
        if (!widget || !widget->isVisible() || !bar->rect().contains(widget->geometry()))
            hidden << name;
    }
    return hidden;
}

} // namespace

TEST_F(WindowToolBarsTest, EveryButtonIsShownAtTheStartSizeInEverySelectionMode)
{
    nyWinMain& w = openWindow(writeSample(16, 4));
    ASSERT_NE(scene(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_EQ(w.size(), nyWinMain::startSize());
    nyToolBar* bar = w.getHorToolBar();
    QToolBar* calculateBar = bar->calculateBar();
    ASSERT_NE(calculateBar, nullptr);
    EXPECT_EQ(w.toolBarArea(calculateBar), Qt::TopToolBarArea);
    EXPECT_TRUE(calculateBar->isAncestorOf(bar->calculateButton()));

    const QStringList modes = {"Single", "Hole group", "FFE group", "Probe group", "Clamp group"};
    for (int mode = 0; mode < modes.size(); ++mode) {
        bar->selectionModeCombo()->setCurrentIndex(mode);
        QApplication::processEvents();
        for (QToolBar* b : {static_cast<QToolBar*>(bar), calculateBar})
            EXPECT_EQ(hiddenButtons(b).join(", ").toStdString(), "")
                << modes[mode].toStdString() << " " << b->objectName().toStdString();
        EXPECT_TRUE(bar->calculateButton()->isVisible());
    }

    // The two bars show and hide together, as one main tool bar.
    bar->setVisible(false);
    EXPECT_TRUE(calculateBar->isHidden());
    bar->setVisible(true);
    EXPECT_FALSE(calculateBar->isHidden());
}
