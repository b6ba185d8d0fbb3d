#include "core/nyAppLog.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "solvers/nyQuadraticProblem.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

// Fastener forces, node forces and pressures on generated projects of two plates with
// stiffness k I each (k = 1000), part 0 over part 1. With zero loads, closing a pair of
// initial gap g down to the target gap x takes the multiplier lambda = (g - x) / (1/k + 1/k)
// = 500 (g - x) when g > x, else 0; a fastener's force is lambda / 10, rounded.

namespace {

constexpr double halfStiffness = 500.0; // 1 / (1/k0 + 1/k1)

// Initial gap of the pair at grid (column, row): the holes' nodes get their own values.
double gapAt(int column, int row)
{
    if (row == 0 && column == 0)
        return 0.248; // lambda 124 at target 0: force 12.4
    if (row == 0 && column == 2)
        return 0.632; // lambda 316 at target 0: force 31.6
    return 0.02 + 0.01 * (column + 3 * row);
}

class ContactForcesTest : public ::testing::Test
{
protected:
    ContactForcesTest()
    {
        m_services.m_dataPath = m_dir.path();
        m_previousLog = nyAppLog::fileName();
        nyAppLog::setFileName(m_dir.file("app.log"));
    }
    ~ContactForcesTest() override { nyAppLog::setFileName(m_previousLog); }

    // Two 3 x 3 plates, holes of diameter 4.8 at grid (0, 0) and (2, 0) holding fasteners
    // when fastened.
    nyTestProjectLayout layout(bool threeD, bool fastened) const
    {
        nyTestProjectLayout l;
        l.threeD = threeD;
        l.holes = {QPoint(0, 0), QPoint(2, 0)};
        l.holeDiameter = 4.8;
        if (fastened)
            l.fastenedHoles = {0, 1};
        l.gapField = [](int, int, int column, int row) { return gapAt(column, row); };
        return l;
    }

    void open(const nyTestProjectLayout& l, bool threeD)
    {
        const nyTestProject project = writeTestProject(m_dir.file("p"), l);
        ASSERT_FALSE(project.projectFile.isEmpty());
        m_scene = std::make_unique<nyNetScene>(nullptr);
        ASSERT_EQ(m_scene->openProject(project.projectFile), 0);
        m_scene->m_threeD = threeD;
        ASSERT_NE(m_scene->m_problemSet->find(0, 0, threeD, 0), nullptr);
    }

    nyQuadraticProblemSet& set() { return *m_scene->m_problemSet; }
    nyCalcNet* baseNet() { return m_scene->m_multinet->net(0); }

    // The multiplier closing the pair of node n's stack down to the target gap.
    double expectedLambda(int n, float target) const
    {
        const nyNetNode& node = m_scene->m_netNodes.at(n);
        const int column = int(std::lround(node.m_position.x / 10.0f));
        const int row = int(std::lround(node.m_position.y / 10.0f));
        return std::max(0.0, halfStiffness * (gapAt(column, row) - double(target)));
    }

    QStringList logLines() const
    {
        QFile f(m_dir.file("app.log"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromLatin1(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    QString m_previousLog;
    std::unique_ptr<nyNetScene> m_scene;
};

} // namespace

TEST(FastenerForceRounding, HalvesGoAwayFromZero)
{
    struct Case
    {
        double multiplier;
        float force;
    };
    for (const Case& c : {Case{124, 12}, Case{316, 32}, Case{25, 3}, Case{-25, -3}, Case{5, 1},
                          Case{-5, -1}, Case{24.9, 2}, Case{-24.9, -2}, Case{0, 0}})
        EXPECT_EQ(nyQuadraticProblemSet::fastenerForceFromMultiplier(c.multiplier), c.force)
            << c.multiplier;
}

TEST_F(ContactForcesTest, FastenersOfOneDiameterReportTheLargestForce)
{
    for (const bool threeD : {false, true}) {
        SCOPED_TRACE(threeD ? "3-D" : "2-D");
        open(layout(threeD, true), threeD);
        nyCalcNet* net = baseNet();
        const QVector<QPair<float, float>> forces = set().computeFastenerForces(0, 0.0f);
        ASSERT_EQ(forces.size(), 1);
        EXPECT_FLOAT_EQ(forces[0].first, 4.8f);
        EXPECT_EQ(forces[0].second, 32.0f);
        EXPECT_EQ(net->m_holeForces, (QVector<float>{12.0f, 32.0f}));
        EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
    }
}

TEST_F(ContactForcesTest, EveryFormulationGivesTheSameForces)
{
    nyTestProjectLayout l = layout(false, true);
    l.flexibilityFiles = true;
    open(l, false);
    // The dual and relative problems with their matrices, as the Customize page leaves them.
    nyQuadraticProblemSet& s = set();
    if (!s.find(0, 0, false, 1)) {
        ASSERT_TRUE(s.addRelativeProblem(0, false));
    }
    m_dialogs.answer(QMessageBox::Yes);
    ASSERT_TRUE(s.buildRelativeMatrices(0, false));
    ASSERT_TRUE(s.find(0, 1, false, 0)->loadMatrices());
    ASSERT_TRUE(s.find(0, 0, false, 1)->loadMatrices());
    m_dialogs.m_shown.clear();

    struct Case
    {
        const char* what;
        nyProblemType type;
        bool relative;
        nySolverMethod method;
    };
    for (const Case& c : {Case{"primal, active set", nyPRIMAL, false, nyASM},
                          Case{"primal, gradient projection", nyPRIMAL, false, nyGPM},
                          Case{"relative, active set", nyPRIMAL, true, nyASM},
                          Case{"relative, gradient projection", nyPRIMAL, true, nyGPM},
                          Case{"dual (always gradient projection)", nyDUAL, false, nyLM}}) {
        SCOPED_TRACE(c.what);
        m_scene->m_problemType = c.type;
        m_scene->m_relative = c.relative;
        m_scene->m_solverMethod = c.method;
        const QVector<QPair<float, float>> forces = s.computeFastenerForces(0, 0.0f);
        ASSERT_EQ(forces.size(), 1);
        EXPECT_EQ(forces[0].second, 32.0f);
        EXPECT_EQ(baseNet()->m_holeForces, (QVector<float>{12.0f, 32.0f}));
        const QVector<qint32> list = baseNet()->computedNodeIndices(false);
        const QVector<QPair<float, float>> nodeForces = s.computeNodeForces(0, 0.0f);
        ASSERT_EQ(nodeForces.size(), list.size());
        for (int k = 0; k < list.size(); ++k)
            EXPECT_NEAR(nodeForces[k].second, expectedLambda(list[k], 0.0f), 1e-2) << k;
    }
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
}

TEST_F(ContactForcesTest, TargetGapLowersTheForce)
{
    // lambda = 500 (0.632 - 0.1) = 266 and 500 (0.248 - 0.1) = 74.
    open(layout(false, true), false);
    const QVector<QPair<float, float>> forces = set().computeFastenerForces(0, 0.1f);
    ASSERT_EQ(forces.size(), 1);
    EXPECT_EQ(forces[0].second, 27.0f);
    EXPECT_EQ(baseNet()->m_holeForces, (QVector<float>{7.0f, 27.0f}));
}

TEST_F(ContactForcesTest, RepeatedComputationsAccumulateMeanMaximumAndCount)
{
    open(layout(false, true), false);
    nyCalcNet* net = baseNet();
    net->m_holeMeanForces.fill(0.0f, 2);
    net->m_holeMaxForces.fill(0.0f, 2);
    net->m_holeForceCounts.fill(0, 2);

    set().computeFastenerForces(0, 0.0f);
    set().computeFastenerForces(0, 0.1f);

    EXPECT_EQ(net->m_holeForces, (QVector<float>{7.0f, 27.0f}));
    EXPECT_EQ(net->m_holeMeanForces, (QVector<float>{19.0f, 59.0f}));
    EXPECT_EQ(net->m_holeMaxForces, (QVector<float>{12.0f, 32.0f}));
    EXPECT_EQ(net->m_holeForceCounts, (QVector<qint32>{2, 2}));
}

TEST_F(ContactForcesTest, WithoutFastenersNothingIsComputed)
{
    open(layout(false, false), false);
    nyCalcNet* net = baseNet();
    net->m_holeForces = {5.0f};
    net->m_holeMeanForces = {6.0f, 6.0f};
    net->m_holeForceCounts = {1, 1};

    EXPECT_TRUE(set().computeFastenerForces(0, 0.0f).isEmpty());

    EXPECT_EQ(net->m_holeForces, QVector<float>{5.0f});
    EXPECT_EQ(net->m_holeMeanForces, (QVector<float>{6.0f, 6.0f}));
    EXPECT_EQ(net->m_holeForceCounts, (QVector<qint32>{1, 1}));
}

TEST_F(ContactForcesTest, NodeForcesCloseEveryPairDownToTheTarget)
{
    for (const bool threeD : {false, true}) {
        for (const float target : {0.0f, 0.05f}) {
            SCOPED_TRACE(
                QString("%1 target %2").arg(threeD ? "3-D" : "2-D").arg(target).toStdString());
            open(layout(threeD, true), threeD);
            const QVector<qint32> list = baseNet()->computedNodeIndices(false);
            const QVector<QPair<float, float>> forces = set().computeNodeForces(0, target);
            ASSERT_EQ(forces.size(), list.size());
            ASSERT_EQ(list.size(), 18);
            for (int k = 0; k < list.size(); ++k) {
                const nyNetNode& node = m_scene->m_netNodes.at(list[k]);
                EXPECT_EQ(forces[k].first, float(node.m_part)) << k;
                EXPECT_NEAR(forces[k].second, expectedLambda(list[k], target), 1e-3) << k;
            }
        }
    }
}

TEST_F(ContactForcesTest, NodeForcesWithoutSolvingRepeatTheLastNodeForceComputation)
{
    open(layout(false, true), false);
    // Before any node-force computation there is nothing to repeat.
    const QVector<QPair<float, float>> before = set().computeNodeForces(0, -1.0f);
    ASSERT_EQ(before.size(), 18);
    for (const auto& f : before)
        EXPECT_EQ(f.second, 0.0f);

    const QVector<QPair<float, float>> computed = set().computeNodeForces(0, 0.0f);
    // An ordinary calculation in between leaves other multipliers in the problem.
    m_scene->m_needsComputation = true;
    ASSERT_TRUE(m_scene->m_multinet->solveAllNets());
    set().computeFastenerForces(0, 0.0f);

    EXPECT_EQ(set().computeNodeForces(0, -1.0f), computed);
}

TEST_F(ContactForcesTest, PressureIsTheNodeForceOverTheAreaWeight)
{
    open(layout(false, true), false);
    const QVector<qint32> list = baseNet()->computedNodeIndices(false);
    // A node without area in the net.
    const int bare = list.at(4);
    nyNetNode record = m_scene->m_netNodes.at(bare);
    record.m_areaWeights[0] = 0.0;
    m_scene->setNetNode(bare, record);

    set().computePressure(0);

    for (const qint32 n : list) {
        const nyNetNode& node = m_scene->m_netNodes.at(n);
        if (n == bare) {
            EXPECT_EQ(node.m_pressure, 0.0f);
            continue;
        }
        ASSERT_GT(node.m_areaWeights.value(0), 0.0) << n;
        EXPECT_NEAR(node.m_pressure, expectedLambda(n, 0.0f) / node.m_areaWeights[0], 1e-3) << n;
    }
    const QString id = QString::number(m_scene->m_netNodes.at(bare).m_id);
    EXPECT_TRUE(logLines().contains("Pressure: node " + id + " of part " +
                                    QString::number(record.m_part) +
                                    " has no area in net 0; its pressure is set to 0"));
}

// A part held in the jig: whichever part of the stack it is, every hole has its stack and the
// fastener forces are those of an independent solve of each fastened stack.
namespace {

// One stack of parts 0 .. P-1 (k_p I each, part held = fixed; -1 none) with every pair closed
// by its fastener (target gap 0) and no load: the lower part of pair p moves up against the
// upper one by g_p, so x_p = x_0 + G_p with G_p = g_0 + ... + g_{p-1}. A held part stays put;
// without one the stack takes the x_0 of least energy, -sum k_p G_p / sum k_p. Pair p carries
// the multiplier that balances the parts on one side of it that are not held:
// -sum_{q <= p} k_q x_q above, sum_{q > p} k_q x_q below the held part.
std::vector<double> heldStackDisplacements(const std::vector<double>& k,
                                           const std::vector<double>& g, int held)
{
    const size_t P = k.size();
    std::vector<double> G(P, 0.0), x(P, 0.0);
    for (size_t p = 1; p < P; ++p)
        G[p] = G[p - 1] + g[p - 1];
    double x0 = 0.0;
    if (held < 0) {
        double a = 0.0, b = 0.0;
        for (size_t p = 0; p < P; ++p) {
            a += k[p] * G[p];
            b += k[p];
        }
        x0 = -a / b;
    } else {
        x0 = -G[size_t(held)];
    }
    for (size_t p = 0; p < P; ++p)
        x[p] = x0 + G[p];
    return x;
}

std::vector<double> heldStackMultipliers(const std::vector<double>& k, const std::vector<double>& g,
                                         int held)
{
    const std::vector<double> x = heldStackDisplacements(k, g, held);
    std::vector<double> mu(k.size() - 1, 0.0);
    for (size_t p = 0; p + 1 < k.size(); ++p) {
        double sum = 0.0;
        if (held < 0 || int(p) < held) {
            for (size_t q = 0; q <= p; ++q)
                sum -= k[q] * x[q];
        } else {
            for (size_t q = p + 1; q < k.size(); ++q)
                sum += k[q] * x[q];
        }
        mu[p] = sum;
    }
    return mu;
}

class HeldPartForcesTest : public ContactForcesTest
{
protected:
    static double stiffness(int p)
    {
        return std::vector<double>{1000, 3000, 2000, 1500}.at(size_t(p));
    }
    static double gap(int part, int column, int row)
    {
        return 0.05 + 0.03 * part + 0.01 * column + 0.007 * row;
    }

    // Every held part of a stack of `parts` (none, first, middle, last), 2-D and 3-D, in every
    // solver form that computes fastener forces.
    void checkEveryHeldPart(int parts)
    {
        QVector<int> heldParts = {-1, 0, parts - 1};
        if (parts > 2)
            heldParts.insert(2, parts / 2);
        for (const int held : heldParts)
            for (const bool threeD : {false, true})
                checkHeldPart(parts, held, threeD);
    }

    void checkHeldPart(int parts, int held, bool threeD)
    {
        SCOPED_TRACE(QString("%1 parts, held %2, %3")
                         .arg(parts)
                         .arg(held)
                         .arg(threeD ? "3-D" : "2-D")
                         .toStdString());
        nyTestProjectLayout l;
        l.baseName = QString("held%1_%2_%3").arg(parts).arg(held + 1).arg(int(threeD));
        l.partCount = parts;
        l.threeD = threeD;
        l.fixedPart = held;
        l.flexibilityFiles = !threeD;
        for (int p = 0; p < parts; ++p)
            l.stiffness << stiffness(p);
        l.holes = {QPoint(1, 1), QPoint(2, 0), QPoint(0, 2)};
        l.holeDiameter = 4.8;
        l.fastenedHoles = {0, 1};
        l.fastenerForce = 300.0;
        l.gapField = [](int, int part, int column, int row) { return gap(part, column, row); };
        const nyTestProject project = writeTestProject(m_dir.file(l.baseName), l);
        ASSERT_FALSE(project.projectFile.isEmpty());
        m_scene = std::make_unique<nyNetScene>(nullptr);
        ASSERT_EQ(m_scene->openProject(project.projectFile), 0);
        m_scene->m_threeD = threeD;

        // Every hole has its stack of all the parts on the net.
        ASSERT_EQ(m_scene->m_holes.size(), 3);
        for (const nyHoleTerm* hole : m_scene->m_holes) {
            const int c = hole->netComplexNodes.value(0, -1);
            EXPECT_GE(c, 0) << hole->name.toStdString();
            if (c >= 0)
                EXPECT_EQ(m_scene->m_complexNodes.at(c).m_parts.size(), parts);
        }

        // The independent solve of each fastened stack.
        std::vector<double> k;
        for (int p = 0; p < parts; ++p)
            k.push_back(stiffness(p));
        QVector<float> expected;
        for (int h = 0; h < 3; ++h) {
            const QPoint at = l.holes[h];
            std::vector<double> g;
            for (int p = 0; p + 1 < parts; ++p)
                g.push_back(gap(p, at.x(), at.y()));
            const std::vector<double> mu = heldStackMultipliers(k, g, held);
            const double largest = *std::max_element(mu.begin(), mu.end());
            expected << (l.fastenedHoles.contains(h)
                             ? nyQuadraticProblemSet::fastenerForceFromMultiplier(largest)
                             : 0.0f);
        }
        ASSERT_GT(expected[0], 0.0f);

        // In 3-D every fastened pair is limited tangentially: each of its tangential
        // constraints names an unknown of the 3-D problem.
        if (threeD) {
            const nyQuadraticProblem* P3 = set().find(0, 0, true, 0);
            ASSERT_TRUE(P3);
            const int contacts = P3->m_constraintCount - P3->m_extraCount;
            ASSERT_EQ(P3->m_extraCount, 2 * 3 * (parts - 1));
            for (int j = 0; j < 2 * P3->m_extraCount; ++j) {
                const nyNodePair& pair = P3->m_pairs[size_t(contacts + j)];
                EXPECT_TRUE(pair.first >= 0 || pair.second >= 0) << "tangential constraint " << j;
            }
        }

        struct Form
        {
            const char* name;
            nyProblemType type;
            bool relative;
            nySolverMethod method;
        };
        std::vector<Form> forms = {{"primal, active set", nyPRIMAL, false, nyASM},
                                   {"primal, gradient projection", nyPRIMAL, false, nyGPM}};
        if (!threeD) {
            m_dialogs.answer(QMessageBox::Yes);
            ASSERT_TRUE(set().buildRelativeMatrices(0, false));
            ASSERT_TRUE(set().find(0, 1, false, 0)->loadMatrices());
            ASSERT_TRUE(set().find(0, 0, false, 1)->loadMatrices());
            m_dialogs.m_shown.clear();
            forms.push_back({"relative, active set", nyPRIMAL, true, nyASM});
            forms.push_back({"dual", nyDUAL, false, nyGPM});
        }
        for (const Form& f : forms) {
            SCOPED_TRACE(f.name);
            m_scene->m_problemType = f.type;
            m_scene->m_relative = f.relative;
            m_scene->m_solverMethod = f.method;
            const QVector<QPair<float, float>> forces = set().computeFastenerForces(0, 0.0f);
            if (forces.isEmpty() && f.method == nyGPM) {
                // Gradient projection takes no pair whose upper part is held when a further
                // part lies below: it refuses, and says so.
                ASSERT_EQ(m_dialogs.m_shown.size(), 1);
                EXPECT_EQ(m_dialogs.m_shown[0].kind, QStringLiteral("warning"));
                m_dialogs.m_shown.clear();
                continue;
            }
            ASSERT_EQ(forces.size(), 1);
            EXPECT_EQ(forces[0].second, std::max(expected[0], expected[1]));
            EXPECT_EQ(baseNet()->m_holeForces, expected);
        }
        EXPECT_TRUE(m_dialogs.m_shown.isEmpty());

        // Calculate in every form of the Solver page: the fasteners (of a force above what
        // closing takes) close their stacks as the independent solve does and leave every
        // other pair at its initial gap; or the Calculate is refused with a warning.
        int calculated = 0;
        for (const nyProblemType type : {nyPRIMAL, nyDUAL})
            for (const bool relative : {false, true})
                for (int method = nyASM; method <= nyLM; ++method) {
                    if (type == nyDUAL && relative)
                        continue;
                    SCOPED_TRACE(QString("Calculate, type %1, relative %2, method %3")
                                     .arg(int(type))
                                     .arg(relative)
                                     .arg(method)
                                     .toStdString());
                    m_scene->m_problemType = type;
                    m_scene->m_relative = relative;
                    m_scene->m_solverMethod = nySolverMethod(method);
                    m_scene->m_needsComputation = true;
                    m_dialogs.m_shown.clear();
                    m_dialogs.answer(QMessageBox::Yes); // to building the relative rigidity
                    if (!m_scene->m_multinet->solveAllNets()) {
                        ASSERT_FALSE(m_dialogs.m_shown.isEmpty());
                        EXPECT_EQ(m_dialogs.m_shown.last().kind, QStringLiteral("warning"));
                        continue;
                    }
                    ++calculated;
                    checkCalculatedStacks(l, k, held);
                }
        EXPECT_GE(calculated, 2);
    }

    // After Calculate: the stacks of fastened holes closed, each part at the independent
    // solve's displacement, every other pair at its initial gap.
    void checkCalculatedStacks(const nyTestProjectLayout& l, const std::vector<double>& k, int held)
    {
        for (const qint32 c : baseNet()->complexNodes()) {
            const nyComplexNode& stack = m_scene->m_complexNodes.at(c);
            const nyNetNode& top = m_scene->m_netNodes.at(stack.m_nodes.first());
            const int column = int(std::lround(top.m_position.x / 10.0f));
            const int row = int(std::lround(top.m_position.y / 10.0f));
            const int hole = l.holes.indexOf(QPoint(column, row));
            const bool fastened = l.fastenedHoles.contains(hole);
            std::vector<double> g;
            for (int p = 0; p + 1 < l.partCount; ++p)
                g.push_back(gap(p, column, row));
            for (int p = 0; p + 1 < l.partCount; ++p)
                EXPECT_NEAR(stack.m_pairs[p].gap, fastened ? 0.0 : g[size_t(p)], 1e-4)
                    << column << " " << row << " pair " << p;
            if (!fastened)
                continue;
            const std::vector<double> x = heldStackDisplacements(k, g, held);
            for (int p = 0; p < l.partCount; ++p) {
                const nyNetNode& n = m_scene->m_netNodes.at(stack.m_nodes.at(p));
                EXPECT_NEAR(dot(n.m_displacement, n.m_normal), x[size_t(p)], 1e-4)
                    << column << " " << row << " part " << p;
            }
        }
    }
};

} // namespace

TEST_F(HeldPartForcesTest, TwoPartStacks)
{
    checkEveryHeldPart(2);
}

TEST_F(HeldPartForcesTest, ThreePartStacks)
{
    checkEveryHeldPart(3);
}

TEST_F(HeldPartForcesTest, FourPartStacks)
{
    checkEveryHeldPart(4);
}
