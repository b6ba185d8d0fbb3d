// The results the project model holds after Calculate, after a gap load and after opening: they
// belong to the model as it stands.

#include "core/nyAppLog.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMonitorPointBase.h"
#include "nets/nyMultinet.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "scene/nyNetScene.h"

#include <QDir>
#include <QFile>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {

class NetSceneResultsTest : public ::testing::Test
{
protected:
    NetSceneResultsTest()
    {
        m_services.m_mainWindow = &m_window;
        m_services.m_dataPath = m_dir.file("project");
        nyAppLog::setFileName(m_dir.file("app.log"));
    }
    ~NetSceneResultsTest() override { nyAppLog::setFileName(QString()); }

    // Two nets of two parts, a monitor point per net, three fastened holes on the base net.
    static nyTestProjectLayout twoNets()
    {
        nyTestProjectLayout layout;
        layout.netCount = 2;
        layout.columns = 4;
        layout.rows = 3;
        layout.monitorPoints = true;
        layout.stiffness = {200.0, 400.0};
        layout.gapSlope = 0.02;
        layout.holes = {QPoint(0, 0), QPoint(1, 1), QPoint(3, 2)};
        layout.fastenedHoles = {0, 2};
        return layout;
    }

    void open(const nyTestProjectLayout& layout)
    {
        m_project = writeTestProject(m_dir.file("project"), layout);
        ASSERT_FALSE(m_project.projectFile.isEmpty());
        m_scene = std::make_unique<nyNetScene>(nullptr);
        ASSERT_EQ(m_scene->openProject(m_project.projectFile), 0);
    }

    // The monitor sum of a node point whose first weight is 1 at every node of part 0 of net i:
    // the sum of -10 (applied load . n) - (contact force . n) over those nodes.
    float monitorSum(int net) const
    {
        float sum = 0.0f;
        for (const nyNetNode& node : m_scene->m_netNodes)
            if (node.m_part == 0 && (node.m_id % 10000) / 1000 == net)
                sum += -10.0f * dot(node.m_appliedLoad, node.m_normal) -
                       dot(node.m_force, node.m_normal);
        return sum;
    }

    nyTestDir m_dir;
    QWidget m_window;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    nyTestProject m_project;
    std::unique_ptr<nyNetScene> m_scene;
};

} // namespace

// Calculate gives the monitor points the weighted sums of the current net, and a change of net
// brings that net's points.
TEST_F(NetSceneResultsTest, CalculateComputesTheMonitorValuesOfTheCurrentNet)
{
    open(twoNets());
    nyMultinet* nets = m_scene->m_multinet;
    ASSERT_TRUE(nets);
    ASSERT_EQ(m_scene->m_monitorPoints.size(), 1);
    m_scene->m_needsComputation = true;
    ASSERT_TRUE(nets->solveAllNets());

    const nyMonitorPointBase* point = m_scene->m_monitorPoints.at(0);
    EXPECT_EQ(point->m_name, QStringLiteral("MonitorNet0"));
    const float expected = monitorSum(0);
    // The fasteners load the base net: the sum is not the placeholder 0.
    EXPECT_GT(std::abs(expected), 1.0f);
    EXPECT_FLOAT_EQ(point->m_values[0], expected);
    // The other components have no weight.
    for (int k = 1; k < point->m_valueCount; ++k)
        EXPECT_EQ(point->m_values[k], 0.0f) << k;

    // Net 1 made current: its own point, computed from its nodes.
    nets->m_nets[0]->m_active = true;
    m_scene->m_needsComputation = true;
    ASSERT_TRUE(nets->solveAllNets());
    ASSERT_EQ(m_scene->m_monitorPoints.size(), 1);
    point = m_scene->m_monitorPoints.at(0);
    EXPECT_EQ(point->m_name, QStringLiteral("MonitorNet1"));
    EXPECT_FLOAT_EQ(point->m_values[0], monitorSum(1));
    for (int k = 1; k < point->m_valueCount; ++k)
        EXPECT_EQ(point->m_values[k], 0.0f) << k;
}

// A gap load from a folder of text files reaches the copies of the base net's pairs at the head
// of every further net, as an opening of those files does.
TEST_F(NetSceneResultsTest, TextGapLoadReachesTheBaseNetCopies)
{
    open(twoNets());
    nyTestProjectLayout other = twoNets();
    other.initialGap = 0.4;
    other.gapRowSlope = 0.03;
    const nyTestProject source = writeTestProject(m_dir.file("other"), other);
    ASSERT_EQ(source.initialGapFiles.size(), 2);
    QDir().mkpath(m_dir.file("load"));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(QFile::copy(source.initialGapFiles.at(i),
                                m_dir.file(QString("load/g_initgap%1.txt").arg(i))));
    ASSERT_EQ(m_scene->loadInitialGapFromTxt(m_dir.file("load")), 0);

    const nyMultinet* nets = m_scene->m_multinet;
    const QVector<qint32> base = nets->m_baseNet->complexNodes();
    const QVector<qint32> further = nets->m_nets.at(0)->complexNodes();
    ASSERT_GT(further.size(), base.size());
    for (int k = 0; k < base.size(); ++k) {
        const nyComplexNode& original = m_scene->m_complexNodes.at(base.at(k));
        const nyComplexNode& copy = m_scene->m_complexNodes.at(further.at(k));
        ASSERT_EQ(copy.m_pairs.size(), original.m_pairs.size());
        for (int j = 0; j < copy.m_pairs.size(); ++j) {
            const nyNetNode& a = m_scene->m_netNodes.at(original.m_pairs[j].nodeA);
            const int position = a.m_id % 1000 - 1;
            const double loaded =
                testProjectGap(other, 0, a.m_part, position % other.columns,
                               position / other.columns);
            EXPECT_FLOAT_EQ(original.m_pairs[j].initialGap, float(loaded)) << k;
            EXPECT_FLOAT_EQ(copy.m_pairs[j].initialGap, float(loaded)) << k;
        }
    }
    // The further net's own pairs take its own file.
    const nyComplexNode& own = m_scene->m_complexNodes.at(further.at(base.size()));
    const nyNetNode& a = m_scene->m_netNodes.at(own.m_pairs[0].nodeA);
    const int position = a.m_id % 1000 - 1;
    EXPECT_FLOAT_EQ(own.m_pairs[0].initialGap,
                    float(testProjectGap(other, 1, a.m_part, position % other.columns,
                                         position / other.columns)));
}

// Calculate in the free-parts mode writes its results into the net: the free part, marked
// "Free" over the part marked "Rigid", comes down onto it and every pair has a computed gap.
TEST_F(NetSceneResultsTest, FreePartsCalculateWritesItsResultsIntoTheNet)
{
    nyTestProjectLayout layout;
    layout.columns = 4;
    layout.rows = 3;
    layout.rigidPart = 0;
    layout.freePart = 1;
    layout.initialGap = 0.1;
    open(layout);
    ASSERT_NE(m_scene->m_freePart, -1);
    m_scene->m_needsComputation = true;
    ASSERT_TRUE(m_scene->m_multinet->solveAllNets());
    EXPECT_FALSE(m_scene->m_needsComputation);

    int pairs = 0;
    for (const nyComplexNode& c : m_scene->m_complexNodes)
        for (const nyNodePairGap& pair : c.m_pairs) {
            ++pairs;
            // The flat free plate rests on the rigid one: every gap closes.
            EXPECT_NEAR(pair.gap, 0.0f, 1e-5f);
        }
    EXPECT_EQ(pairs, 12);
    // The free part moved by the gap it closed; the rigid part stayed.
    for (const nyNetNode& node : m_scene->m_netNodes)
        EXPECT_NEAR(std::abs(dot(node.m_displacement, node.m_normal)),
                    node.m_part == 1 ? 0.1f : 0.0f, 1e-5f)
            << node.m_id;
    // Nothing written to the process's current folder.
    EXPECT_FALSE(QFile::exists(m_dir.file("moveAsRigidBody.txt")));
}

// The free-parts mode over every order of a rigid, a free and an ordinary part in a stack of
// three: Calculate either leaves every contact pair of the stack without interpenetration, its
// gaps those of the displacements, or refuses with a warning and is not called current.
TEST_F(NetSceneResultsTest, FreePartsInEveryOrderKeepTheContactConditionsOrRefuse)
{
    struct Order
    {
        int rigid, free;
    };
    const Order orders[] = {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}};
    int solved = 0;
    for (const Order& o : orders) {
        SCOPED_TRACE(QString("rigid %1, free %2").arg(o.rigid).arg(o.free).toStdString());
        nyTestProjectLayout layout;
        layout.partCount = 3;
        layout.columns = 4;
        layout.rows = 3;
        layout.rigidPart = o.rigid;
        layout.freePart = o.free;
        layout.stiffness = {1000.0, 400.0, 700.0};
        // A Skin-Frame gap that is no plane, so that the rigid move tilts the free part and
        // lowers it at some nodes onto the part below it.
        layout.gapField = [](int, int part, int column, int row) {
            return part == 0 ? 0.02 + 0.05 * (column - row) * (column - row) : 0.01;
        };
        QDir(m_dir.file("project")).removeRecursively();
        open(layout);
        m_dialogs.m_shown.clear();
        m_scene->m_needsComputation = true;
        const bool done = m_scene->m_multinet->solveAllNets();
        if (!done) {
            // Refused: said so, and nothing shown as current.
            ASSERT_FALSE(m_dialogs.m_shown.isEmpty());
            EXPECT_EQ(m_dialogs.m_shown.last().kind, QStringLiteral("warning"));
            EXPECT_TRUE(m_scene->m_needsComputation);
            continue;
        }
        ++solved;
        EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
        int pairs = 0;
        for (const nyComplexNode& c : m_scene->m_complexNodes)
            for (const nyNodePairGap& pair : c.m_pairs) {
                ++pairs;
                const nyNetNode& a = m_scene->m_netNodes.at(pair.nodeA);
                const nyNetNode& b = m_scene->m_netNodes.at(pair.nodeB);
                // The gap the displacements give: the upper part moving down closes it.
                const float fromDisplacements = pair.initialGap +
                                                dot(a.m_displacement, a.m_normal) -
                                                dot(b.m_displacement, b.m_normal);
                EXPECT_GE(pair.gap, -1e-5f) << a.m_id << " " << b.m_id;
                EXPECT_GE(fromDisplacements, -1e-5f) << a.m_id << " " << b.m_id;
                EXPECT_NEAR(pair.gap, fromDisplacements, 1e-5f) << a.m_id << " " << b.m_id;
            }
        EXPECT_EQ(pairs, 24);
    }
    // The orders the mode takes (the free part right below the rigid one) are solved.
    EXPECT_EQ(solved, 2);
}

// A project saved after a change and before Calculate holds the gaps of the model before the
// change in its files; opening it calculates instead of showing them as current.
TEST_F(NetSceneResultsTest, OpeningCalculatesRatherThanShowingSavedGaps)
{
    open(twoNets());
    m_scene->m_needsComputation = true;
    ASSERT_TRUE(m_scene->m_multinet->solveAllNets());
    // A change of every initial gap, then Save without Calculate.
    nyGapField field;
    m_scene->initialGapField(field);
    for (QVector<float>& gaps : field)
        for (float& g : gaps)
            g += 0.05f;
    m_scene->setInitialGapField(field);
    m_scene->setNeedsComputation(true, false);
    ASSERT_EQ(m_scene->saveProject(m_project.projectFile, 0), 0);
    ASSERT_TRUE(m_scene->m_multinet->solveAllNets());
    // The base net's pairs (the further net is not active, so not computed).
    const auto baseGaps = [this] {
        QVector<float> gaps;
        for (const qint32 c : m_scene->m_multinet->m_baseNet->complexNodes())
            for (const nyNodePairGap& pair : m_scene->m_complexNodes.at(c).m_pairs)
                gaps << pair.gap;
        return gaps;
    };
    const QVector<float> expected = baseGaps();

    m_scene = std::make_unique<nyNetScene>(nullptr);
    ASSERT_EQ(m_scene->openProject(m_project.projectFile), 0);
    EXPECT_TRUE(m_scene->m_needsComputation);
    ASSERT_TRUE(m_scene->m_multinet->solveAllNets());
    const QVector<float> reopened = baseGaps();
    ASSERT_EQ(reopened.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(reopened[i], expected[i], 1e-6f) << i;
}
