// What the dialogs change of a solve's inputs marks the results stale, and what they put back
// is the model's own: the order of the nets on the Multinets page, and the rigid-motion
// Restore on a project of several nets.

#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "ui/nyCustomizeMultinet.h"
#include "ui/nyRigidMotion.h"
#include "ui/nyWinWork.h"

#include "nyUiProjectFixture.h"

#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

class ResultsStaleTest : public nyUiProjectFixture
{
protected:
    // Four nets of two parts, all further nets active, calculated.
    void openNets()
    {
        nyTestProjectLayout layout;
        layout.netCount = 4;
        layout.gapNetStep = -0.05;
        ASSERT_TRUE(open(layout));
        for (nyCalcNet* net : m_scene->m_multinet->m_nets)
            net->m_active = true;
        m_scene->setNeedsComputation(true, false);
        ASSERT_TRUE(m_scene->m_multinet->solveAllNets());
        ASSERT_FALSE(m_scene->m_needsComputation);
    }

    // Every node's displacement and contact force, bit for bit.
    QByteArray nodeValues() const
    {
        QByteArray out;
        for (int n = 0; n < m_scene->m_netNodes.size(); ++n) {
            const nyNetNode& node = m_scene->m_netNodes.at(n);
            out += QByteArray(reinterpret_cast<const char*>(&node.m_displacement),
                              sizeof(node.m_displacement));
            out += QByteArray(reinterpret_cast<const char*>(&node.m_force), sizeof(node.m_force));
        }
        return out;
    }
};

// Any move of a net in the computing order leaves results of the old order: they are stale,
// also when the current net (the first active one) stays the same.
TEST_F(ResultsStaleTest, EveryMoveOfTheNetOrderMarksTheResultsStale)
{
    struct Case
    {
        const char* what;
        int row;
        bool up;
        QVector<int> order;
    };
    const Case cases[] = {
        {"up below the current net", 2, true, {0, 2, 1}},
        {"down below the current net", 1, false, {0, 2, 1}},
        {"up to the head: a new current net", 1, true, {1, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        openNets();
        const nyCalcNet* current = m_scene->m_multinet->currentNet();
        nyCustomizeMultinet page(m_scene.get());
        page.onTableClicked(c.row, 0);
        QTest::mouseClick(c.up ? page.m_buttonUp : page.m_buttonDown, Qt::LeftButton);
        EXPECT_EQ(m_scene->m_multinet->m_order, c.order);
        EXPECT_EQ(m_scene->m_multinet->currentNet() == current, c.order.first() == 0);
        EXPECT_TRUE(m_scene->m_needsComputation);
        EXPECT_EQ(m_services.m_lastCalcState, 1);
    }
}

// Restore gives back the current net's own values, or says that there is nothing to restore:
// values saved on another net of the same size are not this net's.
TEST_F(ResultsStaleTest, RestoreWithNothingOfTheCurrentNetSaysSo)
{
    openNets();
    nyWinWork::overrideScene(m_scene.get());
    nyQuadraticProblemSet& problems = *m_scene->m_problemSet;
    problems.m_rigidMotionParts.clear();
    problems.m_rigidMotionParts.append(nyButtstrapPart{"Frame", -1, {}});
    const int frame = m_scene->groupIndex("Frame");
    const int current = m_scene->m_multinet->currentNet()->m_index;
    ASSERT_EQ(current, 1);
    // A removal on the last net, of the same size as the current one.
    problems.removeRigidMotion(frame, 3);
    const QByteArray before = nodeValues();

    {
        nyRigidMotion dialog(nullptr);
        QTest::mousePress(dialog.m_form.m_restore, Qt::LeftButton);
    }
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown.at(0).kind, "information");
    EXPECT_EQ(m_dialogs.m_shown.at(0).title, "Rigid Motion");
    EXPECT_EQ(m_dialogs.m_shown.at(0).text, nyRigidMotion::noRestoreText());
    EXPECT_EQ(nodeValues(), before);

    // After a removal on the current net, Restore puts its values back without a word.
    problems.removeRigidMotion(frame, current);
    {
        nyRigidMotion dialog(nullptr);
        QTest::mousePress(dialog.m_form.m_restore, Qt::LeftButton);
    }
    EXPECT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(nodeValues(), before);
    nyWinWork::overrideScene(nullptr);
}

} // namespace
