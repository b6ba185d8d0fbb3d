#include "nets/nyQuadraticProblemSet.h"
#include "nyTestDir.h"
#include "scene/nyHoleTerm.h"
#include "solvers/nyQuadraticProblem.h"
#include "tests/nets/nyNetTestModel.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

using V = nyNetTestModel;

constexpr float k = 1000.0f; // stiffness k I of the buttstrap's block

nyV3d turn(const nyV3d& omega, const nyV3d& r)
{
    return cross(omega, r);
}

void expectNear(const nyV3d& actual, const nyV3d& expected, float tolerance, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The three numbers of every line of a report in the current folder.
QVector<nyV3d> report(const QString& name)
{
    QVector<nyV3d> out;
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    const QByteArray text = f.readAll();
    for (const QByteArray& line : text.split('\n')) {
        if (line.isEmpty())
            continue;
        EXPECT_TRUE(line.endsWith('\r')) << line.constData();
        const QList<QByteArray> fields = line.trimmed().split(' ');
        QVector<float> values;
        for (const QByteArray& field : fields)
            if (!field.isEmpty())
                values << field.toFloat();
        EXPECT_EQ(line.trimmed().count("  "), 2) << line.constData();
        EXPECT_EQ(values.size(), 3) << line.constData();
        out << nyV3d{values.value(0), values.value(1), values.value(2)};
    }
    return out;
}

// A buttstrap (part 0) of four 3-D nodes over a skin (part 1); three of the buttstrap's nodes
// sit at holes "HOLE01" .. "HOLE03" at (0, 0), (10, 0) and (0, 10), the fourth at (20, 20)
// has no hole. Normals z, tangents x. The buttstrap's block of the 3-D primal problem is k I.
class RigidMotionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        model.m_partNames = QStringList{"left buttstrap", "Skin"};
        model.m_solve3d = true;
        net = model.net(0);
        const nyV3d positions[4] = {V::v(0, 0, 0), V::v(10, 0, 0), V::v(0, 10, 0), V::v(20, 20, 0)};
        for (int i = 0; i < 4; ++i) {
            strap[i] = model.addNode(net, 0, 10 + i, positions[i], 0, true);
            skin[i] = model.addNode(net, 1, 20 + i, positions[i], 0, true);
            for (const int n : {strap[i], skin[i]}) {
                nyNetNode record = model.m_netNodes.at(n);
                record.m_tangent = V::v(1, 0, 0);
                model.setNetNode(n, record);
            }
            const int stack = model.addStack(net, {strap[i], skin[i]}, {0.0f}, {0.0f});
            if (i == 3)
                continue;
            auto hole = std::make_unique<nyHoleTerm>();
            hole->name = QString("HOLE0%1").arg(i + 1);
            hole->partIndices = {0, 1};
            hole->netComplexNodes = {stack};
            model.m_holes << hole.get();
            holes.push_back(std::move(hole));
        }
        nyQuadraticProblem* p = set.addBaseProblem(0, true);
        auto* block = new nyDenseMatrix(12, 12);
        for (int i = 0; i < 12; ++i)
            block->at(i, i) = k;
        p->m_blocks = {block};
        ASSERT_EQ(set.m_rigidMotionParts.size(), 1);
        ASSERT_EQ(set.findRigidMotionPart("left buttstrap"), 0);
    }

    // Gives every buttstrap node the displacement of a rigid motion, a shift plus a turn
    // omega about centre, and a contact force; the skin nodes keep theirs.
    void move(const nyV3d& shift, const nyV3d& omega, const nyV3d& centre = V::v(0, 0, 0))
    {
        for (int i = 0; i < 4; ++i)
            model.setResults(strap[i], shift + turn(omega, position(i) - centre), force0(i));
    }
    nyV3d position(int i) const { return model.m_netNodes.at(strap[i]).m_position; }
    static nyV3d force0(int i) { return V::v(0.5f * float(i), 1, -5); }
    const nyNetNode& node(int i) const { return model.m_netNodes.at(strap[i]); }

    nyTestDir dir;
    nyNetTestModel model;
    nyQuadraticProblemSet set{&model};
    nyCalcNet* net = nullptr;
    std::vector<std::unique_ptr<nyHoleTerm>> holes;
    int strap[4] = {-1, -1, -1, -1};
    int skin[4] = {-1, -1, -1, -1};
};

} // namespace

TEST_F(RigidMotionTest, HoleModeRemovesShiftAndTurnAndCorrectsTheForces)
{
    // The rotation centre is the node at HOLE01, the origin. The mean of the three hole nodes
    // goes, the rotation is estimated relative to the centre node, and the centre node's
    // displacement after the shift removal is put back on every node.
    set.m_autoRotationCenter = false;
    set.m_excludeShift = true;
    set.m_excludeRotation = true;
    set.m_rigidMotionParts[0].rotationCenterHole = 1;
    const nyV3d shift = V::v(0.1f, 0.2f, 0);
    const nyV3d omega = V::v(0, 0, 0.01f);
    move(shift, omega);
    const nyV3d meanPosition = (position(0) + position(1) + position(2)) * (1.0f / 3.0f);

    set.removeRigidMotion(0, 0);

    const nyV3d left = turn(omega, position(0) - meanPosition);
    for (int i = 0; i < 3; ++i) {
        expectNear(node(i).m_displacement, left, 1e-5f, "hole node displacement");
        // The removed motion is the whole difference; its tangential part times k goes
        // into the force.
        const nyV3d removed = shift + turn(omega, position(i)) - left;
        expectNear(node(i).m_force, force0(i) + V::v(k * removed.x, k * removed.y, 0), 2e-3f,
                   "hole node force");
    }
    expectNear(node(3).m_displacement, shift + turn(omega, position(3)), 0, "other node");
    expectNear(node(3).m_force, force0(3), 0, "other node force");
    for (int i = 0; i < 4; ++i)
        expectNear(model.m_netNodes.at(skin[i]).m_displacement, V::v(0, 0, 0), 0, "skin");

    // One estimate per node besides the centre node, one rotation per removal.
    const QVector<nyV3d> perNode = report("rotAxis.txt");
    ASSERT_EQ(perNode.size(), 2);
    for (const nyV3d& w : perNode)
        expectNear(w, omega, 1e-6f, "rotAxis");
    const QVector<nyV3d> final = report("finRotAxis.txt");
    ASSERT_EQ(final.size(), 1);
    expectNear(final[0], omega, 1e-6f, "finRotAxis");

    // The reports grow with every removal.
    set.removeRigidMotion(0, 0);
    EXPECT_EQ(report("rotAxis.txt").size(), 4);
    EXPECT_EQ(report("finRotAxis.txt").size(), 2);
}

TEST_F(RigidMotionTest, ZAxisOnlyZeroesTheFinalXAndY)
{
    set.m_autoRotationCenter = false;
    set.m_excludeShift = true;
    set.m_rigidMotionParts[0].rotationCenterHole = 1;
    for (const bool zOnly : {false, true}) {
        SCOPED_TRACE(zOnly ? "z only" : "all axes");
        QFile::remove("rotAxis.txt");
        QFile::remove("finRotAxis.txt");
        set.m_zAxisOnly = zOnly;
        // Turning about (0.001, 0, 0.01): the node at (0, 10) sees all of it, the node at
        // (10, 0) only its part across its arm, (0, 0, 0.01).
        move(V::v(0, 0, 0), V::v(0.001f, 0, 0.01f));
        set.removeRigidMotion(0, 0);
        const QVector<nyV3d> perNode = report("rotAxis.txt");
        ASSERT_EQ(perNode.size(), 2);
        expectNear(perNode[0], V::v(0, 0, 0.01f), 1e-6f, "node at (10, 0)");
        expectNear(perNode[1], V::v(0.001f, 0, 0.01f), 1e-6f, "node at (0, 10)");
        const QVector<nyV3d> final = report("finRotAxis.txt");
        ASSERT_EQ(final.size(), 1);
        expectNear(final[0], V::v(zOnly ? 0 : 0.0005f, 0, 0.01f), 1e-6f, "finRotAxis");
    }
}

TEST_F(RigidMotionTest, WithBothExclusionsOffOnlyTheForcesFollowTheMean)
{
    set.m_autoRotationCenter = false;
    set.m_rigidMotionParts[0].rotationCenterHole = 1;
    const nyV3d shift = V::v(0.1f, 0.2f, 0.3f);
    move(shift, V::v(0, 0, 0.01f));
    nyV3d mean{0, 0, 0};
    for (int i = 0; i < 3; ++i)
        mean = mean + node(i).m_displacement * (1.0f / 3.0f);
    QVector<nyV3d> before;
    for (int i = 0; i < 4; ++i)
        before << node(i).m_displacement;

    set.removeRigidMotion(0, 0);

    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(node(i).m_displacement, before[i]) << i;
    // Only the tangential components of the mean reach the force.
    for (int i = 0; i < 3; ++i)
        expectNear(node(i).m_force, force0(i) + V::v(k * mean.x, k * mean.y, 0), 1e-3f, "force");
    EXPECT_EQ(report("rotAxis.txt").size(), 2);
    EXPECT_EQ(report("finRotAxis.txt").size(), 1);
}

TEST_F(RigidMotionTest, AutomaticModeFindsTheCentreOfAPureTurn)
{
    set.m_autoRotationCenter = true;
    set.m_excludeRotation = true;
    const nyV3d centre = V::v(2, 3, 0);
    const nyV3d omega = V::v(0, 0, 0.01f);
    move(V::v(0, 0, 0), omega, centre);

    set.removeRigidMotion(0, 0);

    for (int i = 0; i < 3; ++i)
        expectNear(node(i).m_displacement, V::v(0, 0, 0), 1e-6f, "turned back");
    const QVector<nyV3d> final = report("finRotAxis.txt");
    ASSERT_EQ(final.size(), 1);
    expectNear(final[0], omega, 1e-6f, "finRotAxis");
}

TEST_F(RigidMotionTest, UndefinedCentreSkipsTheRotation)
{
    // A pure shift: every node slides alike, so the least and the most sliding node are the
    // same and the lines through them never cross. The shift still goes.
    set.m_autoRotationCenter = true;
    set.m_excludeShift = true;
    set.m_excludeRotation = true;
    move(V::v(0.1f, 0.2f, 0), V::v(0, 0, 0));
    EXPECT_EQ(set.leastSlidingNode({strap[0], strap[1], strap[2]}), strap[0]);
    EXPECT_EQ(set.mostSlidingNode({strap[0], strap[1], strap[2]}), strap[0]);

    set.removeRigidMotion(0, 0);

    for (int i = 0; i < 3; ++i)
        expectNear(node(i).m_displacement, V::v(0, 0, 0), 1e-6f, "shift removed");
    EXPECT_FALSE(QFile::exists("rotAxis.txt"));
    EXPECT_FALSE(QFile::exists("finRotAxis.txt"));
}

TEST_F(RigidMotionTest, WithoutHoleNodesNothingIsTouched)
{
    set.m_excludeShift = true;
    set.m_excludeRotation = true;
    move(V::v(0.1f, 0.2f, 0), V::v(0, 0, 0.01f));
    struct Case
    {
        const char* what;
        int part;
        int net;
    };
    // The skin has no record; net 1 does not exist; without holes nothing is selected.
    for (const Case& c : {Case{"no record", 1, 0}, Case{"no net", 0, 1}}) {
        set.removeRigidMotion(c.part, c.net);
        for (int i = 0; i < 4; ++i) {
            expectNear(node(i).m_displacement,
                       V::v(0.1f, 0.2f, 0) + turn(V::v(0, 0, 0.01f), position(i)), 0, c.what);
            expectNear(node(i).m_force, force0(i), 0, c.what);
        }
    }
    model.m_holes.clear();
    set.removeRigidMotion(0, 0);
    for (int i = 0; i < 4; ++i)
        expectNear(node(i).m_force, force0(i), 0, "no holes");
    EXPECT_FALSE(QFile::exists("rotAxis.txt"));
    EXPECT_FALSE(QFile::exists("finRotAxis.txt"));
}

TEST_F(RigidMotionTest, RestoreGivesBackTheSavedValuesExactly)
{
    set.m_autoRotationCenter = false;
    set.m_excludeShift = true;
    set.m_excludeRotation = true;
    set.m_rigidMotionParts[0].rotationCenterHole = 2;
    move(V::v(0.1f, 0.2f, 0.05f), V::v(0.001f, 0, 0.01f));

    // Before any removal there is nothing to restore.
    EXPECT_FALSE(set.restoreRigidMotion(0, 0));
    for (int i = 0; i < 4; ++i)
        expectNear(node(i).m_force, force0(i), 0, "nothing saved");

    QVector<nyNetNode> saved;
    for (int i = 0; i < 4; ++i)
        saved << node(i);
    set.removeRigidMotion(0, 0);
    set.removeRigidMotion(0, 0);
    EXPECT_NE(node(1).m_displacement, saved[1].m_displacement);

    EXPECT_TRUE(set.restoreRigidMotion(0, 0));

    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(node(i).m_displacement, saved[i].m_displacement) << i;
        EXPECT_EQ(node(i).m_force, saved[i].m_force) << i;
    }
}
