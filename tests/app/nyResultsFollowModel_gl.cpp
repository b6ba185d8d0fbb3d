// The results follow the model in the real window, as a user meets it: a move on the Multinets
// page of Customize leaves the Calculate action asking for a computation, also when the current
// net stays, and Restore in the Rigid Motion dialog (Ctrl+K) with nothing of the current net to
// put back says so.

#include "app/nyWinMain.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyNetScene.h"
#include "ui/nyCustomizeMultinet.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyRigidMotion.h"
#include "ui/nyWinDialogCustomize.h"

#include "nyTestProject.h"
#include "nyWindowTest.h"

#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

class WindowResultsFollowModel : public nyWindowTest
{
protected:
    // Four nets of two parts opened in the window.
    void openNets()
    {
        nyTestProjectLayout layout;
        layout.netCount = 4;
        layout.gapNetStep = -0.05;
        ASSERT_FALSE(openLayoutProject(layout).isEmpty());
    }
    // Runs Customize with act on its Multinets page, then accepts it.
    void customizeMultinets(const std::function<void(nyCustomizeMultinet&)>& act)
    {
        int runs = 0;
        nyDialogRunner::install([&](QDialog& dialog) {
            auto* customize = qobject_cast<nyWinDialogCustomize*>(&dialog);
            if (!customize)
                return int(QDialog::Rejected);
            ++runs;
            act(*customize->m_pageMultinet);
            customize->onAccept();
            return dialog.result();
        });
        trigger("Customize");
        nyDialogRunner::install(nullptr);
        EXPECT_EQ(runs, 1);
    }
};

} // namespace

TEST_F(WindowResultsFollowModel, AMoveOnTheMultinetsPageLeavesTheResultsToCompute)
{
    openNets();
    // All three further nets checked: Multinet_1 heads the order and is the current net.
    customizeMultinets([](nyCustomizeMultinet& page) {
        for (int row = 0; row < page.m_table->rowCount(); ++row)
            page.m_table->item(row, 0)->setCheckState(Qt::Checked);
    });
    EXPECT_TRUE(scene()->m_needsComputation);
    m_window->onActionCalculate();
    ASSERT_FALSE(scene()->m_needsComputation);
    const nyCalcNet* current = scene()->m_multinet->currentNet();
    EXPECT_EQ(current->m_index, 1);

    // The last net moved up, below the current one.
    customizeMultinets([](nyCustomizeMultinet& page) {
        page.onTableClicked(2, 0);
        QTest::mouseClick(page.m_buttonUp, Qt::LeftButton);
    });
    EXPECT_EQ(scene()->m_multinet->m_order, (QVector<int>{0, 2, 1}));
    EXPECT_EQ(scene()->m_multinet->currentNet(), current);
    EXPECT_TRUE(scene()->m_needsComputation);
}

TEST_F(WindowResultsFollowModel, RestoreWithNothingToPutBackSaysSo)
{
    openNets();
    nyQuadraticProblemSet& problems = *scene()->m_problemSet;
    problems.m_rigidMotionParts.append(nyButtstrapPart{"Frame", -1, {}});
    problems.m_rigidMotionPart = problems.m_rigidMotionParts.size() - 1;
    m_dialogs->m_shown.clear();
    nyDialogRunner::install([&](QDialog& dialog) {
        auto* rigid = qobject_cast<nyRigidMotion*>(&dialog);
        if (!rigid)
            return int(QDialog::Rejected);
        QTest::mousePress(rigid->m_form.m_restore, Qt::LeftButton);
        return dialog.result();
    });
    QTest::keyClick(m_window.get(), Qt::Key_K, Qt::ControlModifier);
    nyDialogRunner::install(nullptr);
    ASSERT_EQ(m_dialogs->m_shown.size(), 1);
    EXPECT_EQ(m_dialogs->m_shown.at(0).title, "Rigid Motion");
    EXPECT_EQ(m_dialogs->m_shown.at(0).text, nyRigidMotion::noRestoreText());
}
