// The window's slots that open the program's own dialogs, with a recording dialog runner so that
// no modal dialog blocks.

#include "app/nyWinMain.h"
#include "core/nyDialogs.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinDialogDefaultFasteners.h"
#include "view/nyGlWidget.h"

#include "nyWindowTest.h"

#include <QDialog>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

class WindowDialogsTest : public nyWindowTest
{
protected:
    void SetUp() override
    {
        nyWindowTest::SetUp();
        // The runner records the class of every dialog asked for; the default-fastener table is
        // finished as a user would, the others are closed at once.
        nyDialogRunner::install([this](QDialog& dialog) {
            m_asked << QString::fromLatin1(dialog.metaObject()->className());
            if (auto* fasteners = qobject_cast<nyWinDialogDefaultFasteners*>(&dialog)) {
                m_rows = fasteners->m_table->rowCount();
                fasteners->onFinish();
                return dialog.result();
            }
            return int(QDialog::Rejected);
        });
    }

    nyWinMain& openSample() { return openWindow(writeSample(16, 4)); }

    QStringList m_asked;
    int m_rows = -1;
};

TEST_F(WindowDialogsTest, SlotsOpenTheirDialogsThroughTheRunner)
{
    nyWinMain& w = openSample();
    nyNetScene* scene = w.view()->scene();
    ASSERT_NE(scene, nullptr);
    nyToolBar* bar = w.getHorToolBar();

    // Default fasteners: the window's own dialog provider runs the table, and Finish hands the
    // links' names to their holes.
    ASSERT_FALSE(scene->m_fastenerHoleLinks.isEmpty());
    for (nyFastenerHoleLink& link : scene->m_fastenerHoleLinks)
        link.fastenerName = "F-" + QString::number(double(link.size));
    bar->action("Default fasteners")->trigger();
    ASSERT_EQ(m_asked, QStringList{"nyWinDialogDefaultFasteners"});
    EXPECT_EQ(m_rows, scene->m_fastenerHoleLinks.size());
    int named = 0;
    for (const nyFastenerHoleLink& link : scene->m_fastenerHoleLinks)
        for (const qint32 k : link.holes) {
            EXPECT_EQ(scene->m_holes.at(k)->defaultFastenerName, link.fastenerName);
            ++named;
        }
    EXPECT_GT(named, 0);

    // The dialogs seam reaches the same table for the model code.
    m_asked.clear();
    EXPECT_EQ(nyDialogs::defaultFasteners(&w), 0);
    EXPECT_EQ(m_asked, QStringList{"nyWinDialogDefaultFasteners"});

    m_asked.clear();
    bar->action("Fastening library")->trigger();
    EXPECT_EQ(m_asked, QStringList{"nyWinDialogLibrary"});

    m_asked.clear();
    bar->action("Plot statistics")->trigger();
    EXPECT_EQ(m_asked, QStringList{"nyWinDialogPlot"});
}

} // namespace
