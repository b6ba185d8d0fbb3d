// A stage that names no gravity load file for a net computes that net with the project's own
// gravity matrices, as the opening read them. Checked through a real opening and Calculate
// against a closed-form solve of each stacked pair under the forces the test wrote.

#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

#include "nyGravityFiles.h"
#include "nyLogCapture.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kNets = 2;
constexpr int kColumns = 3;
constexpr int kRows = 2;
constexpr double kStiffness[2] = {1000.0, 2500.0};

// The force along the node normal at grid position `position` of part p on net i for load s
// (0: the project's own matrices). The top part is pushed down onto the lower one, hard enough
// to close some gaps and not others; the lower part is pushed up or down from node to node.
float gravityValue(int s, int net, int part, int position)
{
    if (part == 0)
        return -float(12 + 17 * position + 9 * net + 31 * s);
    return float(10 * position - 25 + 6 * net - 13 * s);
}

QByteArray gravityMatrix(int s, int net, int part)
{
    QVector<nyGravityBlock> blocks;
    for (int position = 0; position < kColumns * kRows; ++position) {
        const int id = 10000 * part + 1000 * net + position + 1;
        blocks.append({1, id + 1, {gravityValue(s, net, part, position)}});
    }
    return nyGravityMatrixBytes(blocks);
}

class ProjectGravitySolveTest : public ::testing::Test
{
protected:
    ProjectGravitySolveTest() { m_services.m_dataPath = m_dir.path(); }

    static nyTestProjectLayout layout()
    {
        nyTestProjectLayout l;
        l.netCount = kNets;
        l.columns = kColumns;
        l.rows = kRows;
        l.stiffness = {kStiffness[0], kStiffness[1]};
        l.initialGap = 0.03;
        l.gapSlope = 0.02;
        l.gapRowSlope = 0.011;
        l.gapNetStep = 0.005;
        return l;
    }

    bool writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    // The project with its own gravity matrices listed with each net; its project file.
    QString writeProject()
    {
        const nyTestProject project = writeTestProject(m_dir.file("p"), layout());
        if (project.projectFile.isEmpty())
            return QString();
        m_folder = project.folder;
        const bool listed = addTestProjectGravityMatrices(
            project, kNets, [](int net, int part) { return gravityMatrix(0, net, part); });
        return listed ? project.projectFile : QString();
    }

    // A load file in its own folder inside the project's, with the matrices of load s for the
    // nets listed; missing names a net whose Frame matrix is not written.
    QString writeLoad(int s, const QVector<int>& nets, int missing = -1)
    {
        const QString folder = m_folder + QString("/loads%1").arg(s);
        EXPECT_TRUE(QDir().mkpath(folder));
        QByteArray text = "Value = 9.81\r\nDirection = 0 0 -1\r\n";
        for (const int net : nets)
            for (int part = 0; part < 2; ++part) {
                const QString name =
                    QString("GravMatr%1_%2.bnr").arg(testProjectPartName(part)).arg(net);
                text += "GravityMatrix =" + name.toLatin1() + "\r\n";
                if (!(net == missing && part == 1))
                    EXPECT_TRUE(writeFile(folder + "/" + name, gravityMatrix(s, net, part)));
            }
        EXPECT_TRUE(writeFile(folder + "/gravity.dat", text));
        return folder + "/gravity.dat";
    }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    nyLogCapture m_log;
    QString m_folder;
};

// The displacement along the normal of the top and the lower node of one stacked pair under
// the forces ft and fb, by hand: each plate k I, the pair apart unless the free displacements
// would close the initial gap g (xt - xb >= -g), then in contact.
std::pair<double, double> pairDisplacements(double g, double ft, double fb)
{
    const double kt = kStiffness[0];
    const double kb = kStiffness[1];
    const double xt = ft / kt;
    const double xb = fb / kb;
    if (xt - xb >= -g)
        return {xt, xb};
    const double lower = (kt * g + ft + fb) / (kt + kb);
    return {lower - g, lower};
}

} // namespace

// Each net computes with the load its stage gives it: the stage's load file for the nets the
// file lists, the project's matrices for the others, for a stage without a file and for one
// whose file cannot be read. Every node's displacement equals the closed-form solve under the
// forces of the matrices the test wrote.
TEST_F(ProjectGravitySolveTest, ANetWithoutALoadFileComputesWithTheProjectsMatrices)
{
    const QString projectFile = writeProject();
    ASSERT_FALSE(projectFile.isEmpty());
    const QString baseOnly = writeLoad(1, {0});
    const QString broken = writeLoad(2, {0, 1}, 1);
    struct Case
    {
        const char* what;
        QString file;
        // Load of each net: 0 the project's matrices, else the load file's.
        int load[kNets];
    };
    const Case cases[] = {
        {"a stage without a load file", QString(), {0, 0}},
        {"a load file for the base net only", baseOnly, {1, 0}},
        {"a load file that cannot be read whole", broken, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_dialogs.m_shown.clear();
        nyNetScene scene(nullptr);
        ASSERT_EQ(scene.openProject(projectFile), 0);
        nyOperationStage* stage = scene.m_stages.value(scene.m_currentStage, nullptr);
        ASSERT_NE(stage, nullptr);
        stage->setGravityLoadFile(c.file);
        stage->setGravityOn(true);
        scene.m_computeAllNets = true;
        scene.setNeedsComputation(true, false);
        ASSERT_TRUE(scene.m_multinet->solveAllNets());

        int checked = 0, closed = 0;
        for (int i = 0; i < kNets; ++i) {
            const nyCalcNet* net = scene.m_multinet->net(i);
            ASSERT_NE(net, nullptr);
            const double x0 = i * (kColumns + 1) * layout().spacing;
            for (const qint32 n : net->nodes()) {
                const nyNetNode& node = scene.m_netNodes.at(n);
                const int position = node.m_id % 1000 - 1;
                const int column = int(std::lround((node.m_position.x - x0) / layout().spacing));
                const int row = int(std::lround(node.m_position.y / layout().spacing));
                ASSERT_EQ(position, row * kColumns + column) << node.m_id;
                const double g = testProjectGap(layout(), i, 0, column, row);
                const auto [top, lower] =
                    pairDisplacements(g, gravityValue(c.load[i], i, 0, position),
                                      gravityValue(c.load[i], i, 1, position));
                const double expected = node.m_part == 0 ? top : lower;
                if (node.m_part == 0 && top - lower < -g + 1e-9)
                    ++closed;
                EXPECT_NEAR(node.m_displacement.z, expected, 1e-5)
                    << "net " << i << " node " << node.m_id;
                EXPECT_EQ(node.m_displacement.x, 0.0f) << "net " << i << " node " << node.m_id;
                ++checked;
            }
        }
        EXPECT_EQ(checked, kNets * 2 * kColumns * kRows);
        // The forces close some pairs and leave others apart.
        EXPECT_GT(closed, 0);
        EXPECT_LT(closed, kNets * kColumns * kRows);
    }
}
