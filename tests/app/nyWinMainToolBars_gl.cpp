// The tool bars of the real window at its start size: every button shown on them, in every
// selection mode, without the overflow arrow; and the start place inside the screen.

#include "app/nyWinMain.h"
#include "scene/nyNetScene.h"
#include "ui/nyLeftToolBar.h"
#include "ui/nyToolBar.h"

#include "nyWindowSession.h"
#include "nyWindowTest.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

class WindowToolBarsTest : public nyWindowTest
{
};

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
            EXPECT_EQ(nyWindowSession::hiddenButtons(b).join(", ").toStdString(), "")
                << modes[mode].toStdString() << " " << b->objectName().toStdString();
        EXPECT_TRUE(bar->calculateButton()->isVisible());
    }

    // The two bars show and hide together, as one main tool bar.
    bar->setVisible(false);
    EXPECT_TRUE(calculateBar->isHidden());
    bar->setVisible(true);
    EXPECT_FALSE(calculateBar->isHidden());
}

// Every action of every tool bar of the window shows, with a project open and in every
// selection mode, at the first-start place on a large and on a small screen; the place lies
// inside the screen's free area.
TEST_F(WindowToolBarsTest, EveryToolBarButtonShowsAtTheStartPlaceOfLargeAndSmallScreens)
{
    nyWinMain& w = openWindow(writeSample(16, 4));
    ASSERT_NE(scene(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The view tool bar's actions are all on its two columns.
    nyLeftToolBar* left = w.getVertToolBar();
    ASSERT_NE(left->resultColumn(), nullptr);
    EXPECT_EQ(w.toolBarArea(left->resultColumn()), Qt::LeftToolBarArea);
    for (QAction* a : left->actionList())
        EXPECT_TRUE(left->actions().contains(a) || left->resultColumn()->actions().contains(a))
            << a->text().toStdString();

    // The first start places the window inside the screen it is on.
    QScreen* screen = w.windowHandle()->screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->availableGeometry().contains(w.frameGeometry()));

    const QList<QToolBar*> bars = w.findChildren<QToolBar*>();
    ASSERT_GE(bars.size(), 4);
    const QStringList modes = {"Single", "Hole group", "FFE group", "Probe group", "Clamp group"};
    for (const QSize screen : {QSize(1280, 1024), QSize(1024, 768)}) {
        SCOPED_TRACE(QString("%1 x %2").arg(screen.width()).arg(screen.height()).toStdString());
        const QRect available(QPoint(0, 0), screen);
        const QRect place = nyWinMain::startGeometry(available);
        EXPECT_TRUE(available.contains(place.adjusted(-8, -32, 8, 8)));
        w.setGeometry(place);
        QApplication::processEvents();
        // The window takes the place: nothing in it needs more room.
        EXPECT_EQ(w.size(), place.size());
        for (int mode = 0; mode < modes.size(); ++mode) {
            w.getHorToolBar()->selectionModeCombo()->setCurrentIndex(mode);
            QApplication::processEvents();
            for (QToolBar* b : bars)
                EXPECT_EQ(nyWindowSession::hiddenButtons(b).join(", ").toStdString(), "")
                    << modes[mode].toStdString() << " " << b->objectName().toStdString();
        }
    }

    // The two columns show and hide together, as one view tool bar.
    left->setVisible(false);
    EXPECT_TRUE(left->resultColumn()->isHidden());
    left->setVisible(true);
    EXPECT_FALSE(left->resultColumn()->isHidden());
}
