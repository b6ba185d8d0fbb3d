#include "core/nyAppLog.h"
#include "fem/bdf/nyBdfReader.h"
#include "fem/export/nyBdfMerge.h"
#include "fem/model/nyBdfModel.h"
#include "fem/nyPointProjector.h"
#include "nets/nyCalcNet.h"
#include "nets/nyComplexNode.h"
#include "nets/nyMonitorPointBase.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "nyBdfResultants.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "solvers/nyQuadraticProblem.h"

#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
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

// One stack solved on its own as the program states its primal problem: minimise
// sum 1/2 k_p x_p^2 + f_p x_p over the parts that are not held (x_held = 0) subject to
// g_p + x_p - x_{p+1} >= 0 for every pair p (x_a - x_b >= -g). Every choice of active pairs is
// tried; the problem is strictly convex, so the one that meets the optimality conditions (active
// multipliers >= 0, inactive gaps >= 0) is the solution. Within a group of parts joined by
// active pairs x_p = y + G_p; a group holding the held part has y = -G_held, another y takes
// the least energy. Stationarity k_p x_p + f_p = lambda_p - lambda_{p-1} at every free part
// gives the multipliers from the group's top down and from its bottom up to the held part.
struct StackSolution
{
    std::vector<double> x;
    std::vector<double> lambda;
};

StackSolution solveStack(const std::vector<double>& k, const std::vector<double>& g,
                         const std::vector<double>& f, int held)
{
    const int P = int(k.size());
    StackSolution best;
    double bestViolation = std::numeric_limits<double>::max();
    for (unsigned active = 0; active < (1u << (P - 1)); ++active) {
        StackSolution s{std::vector<double>(size_t(P), 0.0),
                        std::vector<double>(size_t(P - 1), 0.0)};
        for (int first = 0; first < P;) {
            int last = first;
            while (last + 1 < P && ((active >> last) & 1u))
                ++last;
            std::vector<double> G(size_t(P), 0.0);
            for (int p = first + 1; p <= last; ++p)
                G[size_t(p)] = G[size_t(p - 1)] + g[size_t(p - 1)];
            const bool holds = held >= first && held <= last;
            double y = 0.0;
            if (holds) {
                y = -G[size_t(held)];
            } else {
                double a = 0.0, b = 0.0;
                for (int p = first; p <= last; ++p) {
                    a += k[size_t(p)] * G[size_t(p)] + f[size_t(p)];
                    b += k[size_t(p)];
                }
                y = -a / b;
            }
            for (int p = first; p <= last; ++p)
                s.x[size_t(p)] = y + G[size_t(p)];
            auto residual = [&](int p) { return k[size_t(p)] * s.x[size_t(p)] + f[size_t(p)]; };
            double carry = 0.0;
            for (int p = first; p < (holds ? held : last); ++p) {
                carry += residual(p);
                s.lambda[size_t(p)] = carry;
            }
            carry = 0.0;
            if (holds) {
                for (int p = last; p > held; --p) {
                    carry -= residual(p);
                    s.lambda[size_t(p - 1)] = carry;
                }
            }
            first = last + 1;
        }
        double violation = 0.0;
        for (int p = 0; p + 1 < P; ++p) {
            if ((active >> p) & 1u)
                violation = std::max(violation, -s.lambda[size_t(p)]);
            else
                violation =
                    std::max(violation, -(g[size_t(p)] + s.x[size_t(p)] - s.x[size_t(p + 1)]));
        }
        if (violation < bestViolation) {
            bestViolation = violation;
            best = s;
        }
    }
    EXPECT_LT(bestViolation, 1e-9) << "no choice of active pairs solves the stack";
    return best;
}

// The normal contact force the write-back owes the node at stack position p: -lambda_p as the
// upper node of pair p, +lambda_{p-1} as the lower node of pair p - 1; none on a held part,
// which has no unknown (its pairs' forces are carried by their free side alone).
double stackNodeForce(const StackSolution& s, int p, int held)
{
    if (p == held)
        return 0.0;
    double force = 0.0;
    if (p < int(s.lambda.size()))
        force -= s.lambda[size_t(p)];
    if (p > 0)
        force += s.lambda[size_t(p - 1)];
    return force;
}

// Component c (0 x, 1 y, 2 z) of a vector.
double component(const nyV3d& v, int c)
{
    return double(c == 0 ? v.x : c == 1 ? v.y : v.z);
}

// The first of a list of compared values that differs by more than the tolerance, named.
class FirstDifference
{
public:
    explicit FirstDifference(double absolute) : m_absolute(absolute) {}
    void compare(const QString& what, double shown, double expected)
    {
        const double tolerance = m_absolute + 1e-5 * std::fabs(expected);
        if (!(std::fabs(shown - expected) <= tolerance) && m_first.isEmpty())
            m_first = QString("%1: shown %2, the solve gives %3")
                          .arg(what)
                          .arg(shown, 0, 'g', 8)
                          .arg(expected, 0, 'g', 8);
    }
    // Empty when every value agreed.
    std::string first() const { return m_first.toStdString(); }

private:
    double m_absolute;
    QString m_first;
};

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
        l.monitorPoints = true;
        l.monitorPointPerPart = true;
        const nyTestProject project = writeTestProject(m_dir.file(l.baseName), l);
        ASSERT_FALSE(project.projectFile.isEmpty());
        m_scene = std::make_unique<nyNetScene>(nullptr);
        ASSERT_EQ(m_scene->openProject(project.projectFile), 0);
        m_scene->m_threeD = threeD;
        ASSERT_NO_FATAL_FAILURE(loadGridDeck(l));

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
                    checkShownForces(l, held);
                }
        EXPECT_GE(calculated, 2);
    }

    // A coupling model with a grid under every net node (the node's id plus one) and a shell
    // per grid cell of every part, as the point projector of the scene: the contact-force cards
    // are written for it.
    void loadGridDeck(const nyTestProjectLayout& l)
    {
        auto field = [](const QByteArray& text) { return text.leftJustified(8, ' ', true); };
        auto number = [](double v) { return QByteArray::number(v, 'f', 1); };
        QByteArray text;
        QMap<std::array<int, 3>, int> gridAt; // (part, column, row) -> grid id
        for (const qint32 n : baseNet()->nodes()) {
            const nyNetNode& node = m_scene->m_netNodes.at(n);
            const int grid = node.m_id + 1;
            const QPoint at = gridPoint(node);
            gridAt.insert({{node.m_part, at.x(), at.y()}}, grid);
            text += field("GRID") + field(QByteArray::number(grid)) + field("") +
                    field(number(node.m_position.x)) + field(number(node.m_position.y)) +
                    field(number(node.m_position.z)) + "\r\n";
        }
        text += field("MAT1") + field("1") + field("70000.") + field("") + field("0.3") + "\r\n";
        text += field("PSHELL") + field("5") + field("1") + field("1.0") + field("1") + "\r\n";
        int element = 0;
        for (int p = 0; p < l.partCount; ++p)
            for (int c = 0; c + 1 < l.columns; ++c)
                for (int r = 0; r + 1 < l.rows; ++r) {
                    text += field("CQUAD4") + field(QByteArray::number(++element)) + field("5");
                    for (const QPoint& at :
                         {QPoint(c, r), QPoint(c + 1, r), QPoint(c + 1, r + 1), QPoint(c, r + 1)})
                        text += field(QByteArray::number(gridAt.value({{p, at.x(), at.y()}})));
                    text += "\r\n";
                }
        text += "ENDDATA\r\n";
        m_deck = m_dir.file(l.baseName + "_grids.bdf");
        QFile file(m_deck);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        file.close();
        auto* model = new nyBdfModel;
        ASSERT_TRUE(model->load(m_deck)) << qPrintable(model->errorText());
        delete m_scene->m_pointProjector;
        m_scene->m_pointProjector = new nyPointProjector(model);
    }

    static QPoint gridPoint(const nyNetNode& node)
    {
        return QPoint(int(std::lround(node.m_position.x / 10.0f)),
                      int(std::lround(node.m_position.y / 10.0f)));
    }

    // After Calculate: every contact force the program holds, sums, monitors and exports is the
    // one of an independent solve of each stack under the loads its fixtures put on its nodes:
    // each node's force, each part's sum, the monitor points of each part, the force columns
    // of "Export net" and the contact-force cards of "Add contact forces to bdf file".
    void checkShownForces(const nyTestProjectLayout& l, int held)
    {
        const nyNetNodeTable& nodes = m_scene->m_netNodes;
        const QVector<qint32>& netNodes = baseNet()->nodes();
        QMap<int, double> expected; // scene index -> normal force
        for (const qint32 c : baseNet()->complexNodes()) {
            const nyComplexNode& stack = m_scene->m_complexNodes.at(c);
            const QPoint at = gridPoint(nodes.at(stack.m_nodes.first()));
            std::vector<double> k, g, f;
            for (int p = 0; p < stack.m_nodes.size(); ++p) {
                const nyNetNode& node = nodes.at(stack.m_nodes.at(p));
                k.push_back(stiffness(node.m_part));
                f.push_back(10.0 * double(dot(node.m_normal, node.m_appliedLoad)));
                if (p + 1 < stack.m_nodes.size())
                    g.push_back(gap(node.m_part, at.x(), at.y()));
            }
            const int h = stack.m_parts.indexOf(held);
            const StackSolution solution = solveStack(k, g, f, h);
            for (int p = 0; p < stack.m_nodes.size(); ++p)
                expected.insert(stack.m_nodes.at(p), stackNodeForce(solution, p, h));
        }
        ASSERT_EQ(expected.size(), netNodes.size());
        auto name = [&](int n) {
            const nyNetNode& node = nodes.at(n);
            const QPoint at = gridPoint(node);
            return QString("%1 node at (%2, %3)")
                .arg(testProjectPartName(node.m_part))
                .arg(at.x())
                .arg(at.y());
        };
        auto expectedForce = [&](int n) { return nodes.at(n).m_normal * float(expected.value(n)); };
        const double tolerance = 0.05; // N, of forces up to some 10^4 N

        // Node forces and part sums.
        FirstDifference nodeForces(tolerance), partSums(tolerance);
        QMap<int, double> shownSum, expectedSum;
        for (const qint32 n : netNodes) {
            const nyNetNode& node = nodes.at(n);
            const nyV3d want = expectedForce(n);
            for (int c = 0; c < 3; ++c)
                nodeForces.compare(name(n) + " force " + "xyz"[c], component(node.m_force, c),
                                   component(want, c));
            shownSum[node.m_part] += dot(node.m_force, node.m_normal);
            expectedSum[node.m_part] += expected.value(n);
        }
        for (auto it = expectedSum.cbegin(); it != expectedSum.cend(); ++it)
            partSums.compare(testProjectPartName(it.key()) + " total", shownSum.value(it.key()),
                             it.value());
        EXPECT_EQ(nodeForces.first(), "");
        EXPECT_EQ(partSums.first(), "");

        // Monitor points: part p's sums -10 (load . n) - (force . n) over its nodes, the first
        // component with weight 1, the second with the node's position in the part plus 1.
        FirstDifference monitor(tolerance);
        int monitored = 0;
        for (const nyMonitorPointBase* point : m_scene->m_monitorPoints) {
            const QString prefix = QStringLiteral("MonitorNet0Part");
            if (!point->m_name.startsWith(prefix))
                continue;
            ++monitored;
            double sum = 0.0, weighted = 0.0;
            for (const qint32 n : netNodes) {
                const nyNetNode& node = nodes.at(n);
                if (node.m_part != point->m_part)
                    continue;
                const double s =
                    -10.0 * double(dot(node.m_appliedLoad, node.m_normal)) - expected.value(n);
                sum += s;
                weighted += double((node.m_id - 1) % 1000 + 1) * s;
            }
            monitor.compare(point->m_name + " component 1", point->m_values.at(0), sum);
            monitor.compare(point->m_name + " component 2", point->m_values.at(1), weighted);
        }
        EXPECT_EQ(monitored, l.partCount);
        EXPECT_EQ(monitor.first(), "");

        // "Export net": per part a file whose node rows end in the node's -force.
        FirstDifference exported(tolerance);
        ASSERT_TRUE(m_scene->exportNets(m_dir.file("shown.net")));
        for (int p = 0; p < l.partCount; ++p) {
            const QString file = m_dir.file("shown_" + testProjectPartName(p) + ".net");
            QMap<QPair<int, int>, QVector<double>> rows = exportedRows(file);
            for (const qint32 n : netNodes) {
                const nyNetNode& node = nodes.at(n);
                if (node.m_part != p)
                    continue;
                const QPoint at = gridPoint(node);
                const QVector<double> row = rows.value({at.x(), at.y()});
                ASSERT_EQ(row.size(), 12) << qPrintable(file) << " " << qPrintable(name(n));
                const nyV3d want = expectedForce(n);
                for (int c = 0; c < 3; ++c)
                    exported.compare(name(n) + " exported R" + "xyz"[c], row[9 + c],
                                     -component(want, c));
            }
        }
        EXPECT_EQ(exported.first(), "");

        // "Add contact forces to bdf file": read back as a solver reads it, every computed
        // node's grid carries -10 load - force.
        const QString merged = m_dir.file("shown_contForce.bdf");
        ASSERT_TRUE(writeContactForceMerge(*m_scene, m_deck, merged))
            << qPrintable(m_scene->contactDeckRefusal());
        nyBdfModel deck;
        ASSERT_TRUE(deck.load(merged)) << qPrintable(deck.errorText());
        const QMap<int, std::array<double, 3>> cards = forceResultants(deck.reader()->loadTable());
        FirstDifference carded(tolerance);
        for (const qint32 n : baseNet()->computedNodeIndices(false)) {
            const nyNetNode& node = nodes.at(n);
            const nyV3d want = nyV3d{0, 0, 0} - 10.0f * node.m_appliedLoad - expectedForce(n);
            const std::array<double, 3> read = cards.value(node.m_id + 1, {{0.0, 0.0, 0.0}});
            for (int c = 0; c < 3; ++c)
                carded.compare(name(n) + " FORCE card component " + QString::number(c + 1),
                               read[size_t(c)], component(want, c));
        }
        EXPECT_EQ(carded.first(), "");
    }

    // The node rows of an exported net file by grid position: x y z, Ux Uy Uz, Fx Fy Fz, Rx Ry
    // Rz.
    static QMap<QPair<int, int>, QVector<double>> exportedRows(const QString& fileName)
    {
        QMap<QPair<int, int>, QVector<double>> rows;
        QFile file(fileName);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(fileName);
        const QList<QByteArray> lines = file.readAll().split('\n');
        bool inNodes = false;
        for (const QByteArray& raw : lines) {
            const QByteArray line = raw.trimmed();
            if (line.startsWith("x y z")) {
                inNodes = true;
                continue;
            }
            if (!inNodes)
                continue;
            if (line.startsWith("NumPolys"))
                break;
            QVector<double> row;
            for (const QByteArray& piece : line.simplified().split(' '))
                row << piece.toDouble();
            if (row.size() == 12)
                rows.insert({int(std::lround(row[0] / 10.0)), int(std::lround(row[1] / 10.0))},
                            row);
        }
        return rows;
    }

    // The force on each grid of the deck's load case 54: the deck's LOAD card over its one
    // FORCE set.
    static nyBdfResultants forceResultants(const nyBdfLoadTable& table)
    {
        int sets = 0;
        for (const nyBdfLoadCombination& load : table.combinations)
            if (load.setId == 54)
                sets += int(load.terms.size());
        EXPECT_EQ(sets, 1);
        return bdfLoadResultants(table, 54);
    }

    QString m_deck;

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
