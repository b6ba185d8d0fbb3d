#include "core/nyAppLog.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "scene/nyNetScene.h"
#include "solvers/nyQuadraticProblem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// Generated projects opened with openProject and calculated with every formulation and method
// the solve loop accepts: each must give the gaps, displacements and contact forces of the
// primal form.

namespace {

// What one Calculate leaves in the model.
struct Snapshot
{
    std::vector<nyV3d> displacements; // per net node
    std::vector<nyV3d> forces;        // per net node
    std::vector<float> gaps;          // per pair of every complex node
};

struct Combination
{
    nyProblemType type;
    bool relative;
    nySolverMethod method;
    bool refineLast;
};

QString describe(const Combination& c)
{
    return QString("type %1 relative %2 method %3 refine %4")
        .arg(c.type)
        .arg(c.relative)
        .arg(c.method)
        .arg(c.refineLast);
}

class ProblemFormsTest : public ::testing::Test
{
protected:
    ProblemFormsTest() : m_previousLog(nyAppLog::fileName())
    {
        m_services.m_dataPath = m_dir.path();
        nyAppLog::setFileName(m_dir.file("app.log"));
    }
    ~ProblemFormsTest() override { nyAppLog::setFileName(m_previousLog); }

    // Two stacked parts (or three) with k I stiffness; the initial gaps run from interference
    // (-0.05) through touching to open (0.05) along each row, and a fastener pulls an open
    // pair shut, so that the results hold pushed-open pairs, closed pairs and open ones.
    static nyTestProjectLayout layout(bool threeD, int parts, int nets)
    {
        nyTestProjectLayout l;
        l.partCount = parts;
        l.netCount = nets;
        l.threeD = threeD;
        l.stiffness = {1000.0, 3000.0, 2000.0};
        l.initialGap = -0.05;
        l.gapSlope = 0.05;
        l.gapRowSlope = 0.01;
        l.holes = {QPoint(1, 1), QPoint(2, 2)};
        l.fastenedHoles = {1};
        return l;
    }

    void open(const nyTestProjectLayout& l, const QString& name)
    {
        const nyTestProject project = writeTestProject(m_dir.file(name), l);
        ASSERT_FALSE(project.projectFile.isEmpty());
        m_scene = std::make_unique<nyNetScene>(nullptr);
        ASSERT_EQ(m_scene->openProject(project.projectFile), 0);
        m_scene->m_threeD = l.threeD;
        m_scene->m_computeAllNets = true;
    }

    // Calculate with the combination; false when the loop refused or failed.
    bool calculate(const Combination& c, Snapshot& out)
    {
        m_scene->m_problemType = c.type;
        m_scene->m_relative = c.relative;
        m_scene->m_solverMethod = c.method;
        m_scene->m_refineLast = c.refineLast;
        m_scene->m_needsComputation = true;
        if (!m_scene->m_multinet->solveAllNets())
            return false;
        out = Snapshot();
        for (const nyNetNode& node : m_scene->m_netNodes) {
            out.displacements.push_back(node.m_displacement);
            out.forces.push_back(node.m_force);
        }
        for (const nyComplexNode& stack : m_scene->m_complexNodes)
            for (const nyNodePairGap& pair : stack.m_pairs)
                out.gaps.push_back(pair.gap);
        return true;
    }

    // The primal active-set results, checked to hold contact forces, closed and open pairs.
    Snapshot reference()
    {
        Snapshot ref;
        EXPECT_TRUE(calculate({nyPRIMAL, false, nyASM, false}, ref));
        float largestForce = 0.0f;
        for (const nyV3d& f : ref.forces)
            largestForce = std::max(largestForce, std::fabs(f.z));
        EXPECT_GT(largestForce, 10.0f);
        int closed = 0, open = 0;
        for (float g : ref.gaps)
            (g == 0.0f ? closed : open) += 1;
        EXPECT_GT(closed, 0);
        EXPECT_GT(open, 0);
        return ref;
    }

    static void expectSame(const Snapshot& ref, const Snapshot& got, double tolerance)
    {
        ASSERT_EQ(got.displacements.size(), ref.displacements.size());
        ASSERT_EQ(got.gaps.size(), ref.gaps.size());
        for (size_t i = 0; i < ref.gaps.size(); ++i)
            EXPECT_NEAR(got.gaps[i], ref.gaps[i], tolerance) << "pair " << i;
        for (size_t i = 0; i < ref.displacements.size(); ++i) {
            const nyV3d& d = got.displacements[i];
            const nyV3d& dr = ref.displacements[i];
            const nyV3d& f = got.forces[i];
            const nyV3d& fr = ref.forces[i];
            const double gotValues[6] = {d.x, d.y, d.z, f.x, f.y, f.z};
            const double refValues[6] = {dr.x, dr.y, dr.z, fr.x, fr.y, fr.z};
            for (int k = 0; k < 6; ++k) {
                // Forces are about a thousand times the displacements (k of 1000 to 3000).
                const double limit = k < 3 ? tolerance : 1000 * tolerance;
                EXPECT_NEAR(gotValues[k], refValues[k], limit)
                    << (k < 3 ? "displacement" : "force") << " of node " << i << ", " << k % 3;
            }
        }
    }

    // Every combination against the primal active-set results; the relative build is agreed.
    void expectAllAgree(const std::vector<Combination>& combinations)
    {
        const Snapshot ref = reference();
        for (const Combination& c : combinations) {
            SCOPED_TRACE(describe(c).toStdString());
            // The relative rigidity of each net is built once, after the user agreed.
            if (c.relative)
                for (int net = 0; net <= m_scene->m_multinet->m_nets.size(); ++net)
                    m_dialogs.answer(QMessageBox::Yes);
            // Twice: the second solution must not see the working state of the first.
            for (int round = 0; round < 2; ++round) {
                Snapshot got;
                ASSERT_TRUE(calculate(c, got)) << round;
                const double tolerance = c.method == nyIPM && !c.refineLast ? 1e-4 : 1e-5;
                expectSame(ref, got, tolerance);
            }
            m_dialogs.m_answers.clear();
        }
        for (const nyScriptedDialogs::Shown& shown : m_dialogs.m_shown)
            EXPECT_EQ(shown.kind, "question") << shown.text.toStdString();
    }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    QString m_previousLog;
    std::unique_ptr<nyNetScene> m_scene;
};

} // namespace

TEST_F(ProblemFormsTest, EveryAcceptedCombinationIn2dMatchesThePrimalForm)
{
    struct Variant
    {
        int parts;
        int nets;
        bool flexibilityFiles;
    };
    for (const Variant& v : {Variant{2, 2, false}, Variant{2, 1, true}, Variant{3, 1, false}}) {
        SCOPED_TRACE(QString("parts %1 nets %2 flexibility files %3")
                         .arg(v.parts)
                         .arg(v.nets)
                         .arg(v.flexibilityFiles)
                         .toStdString());
        nyTestProjectLayout l = layout(false, v.parts, v.nets);
        l.flexibilityFiles = v.flexibilityFiles;
        open(l, QString("p%1n%2f%3").arg(v.parts).arg(v.nets).arg(v.flexibilityFiles));
        // A further net's copies of the base net's stacks have no unknowns there: only the
        // net's own stacks are constrained.
        for (int net = 0; net < v.nets; ++net) {
            const nyQuadraticProblem* primal = m_scene->m_problemSet->find(net, 0, false, 0);
            ASSERT_TRUE(primal);
            EXPECT_EQ(primal->m_constraintCount, l.columns * l.rows * (v.parts - 1)) << net;
        }
        expectAllAgree({
            // A refined start solves the primal form by the active set whatever the form
            // selected, from the state the primal active-set reference left.
            {nyDUAL, false, nyLM, true},
            {nyPRIMAL, true, nyIPM, true},
            {nyPRIMAL, false, nyGPM, false},
            // ... and after a gradient-projection solution, which leaves no factor of its own.
            {nyPRIMAL, false, nyASM, true},
            {nyPRIMAL, true, nyASM, false},
            {nyPRIMAL, true, nyIPM, false},
            {nyPRIMAL, true, nyGPM, false},
            {nyDUAL, false, nyASM, false},
            {nyDUAL, false, nyIPM, false},
            {nyDUAL, false, nyGPM, false},
            {nyDUAL, false, nyLM, false},
        });
        m_dialogs.m_shown.clear();
    }
}

TEST_F(ProblemFormsTest, EveryAcceptedCombinationIn3dMatchesThePrimalForm)
{
    open(layout(true, 2, 1), "threeD");
    // The dual form is solved by gradient projection whatever the method selected.
    expectAllAgree({
        {nyPRIMAL, false, nyGPM, false},
        {nyPRIMAL, true, nyASM, false},
        {nyPRIMAL, true, nyGPM, false},
        {nyDUAL, false, nyASM, false},
        {nyDUAL, false, nyGPM, false},
        {nyDUAL, false, nyLM, false},
    });
}

TEST_F(ProblemFormsTest, DecliningTheRelativeBuildRefusesWithoutTouchingTheNet)
{
    open(layout(false, 2, 1), "declined");
    Snapshot got;
    ASSERT_TRUE(calculate({nyPRIMAL, false, nyASM, false}, got));
    const float gapBefore = m_scene->m_complexNodes.at(0).m_pairs.at(0).gap;

    m_dialogs.answer(QMessageBox::No);
    EXPECT_FALSE(calculate({nyPRIMAL, true, nyASM, false}, got));
    ASSERT_EQ(m_dialogs.m_shown.size(), 2);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, "question");
    EXPECT_EQ(m_dialogs.m_shown[0].title, "Warning");
    EXPECT_EQ(m_dialogs.m_shown[0].text,
              "Creation of the relative problem requires some time (once per model). Do you "
              "want to proceed?");
    // The Calculate that does not happen says so.
    EXPECT_EQ(m_dialogs.m_shown[1].kind, "warning");
    EXPECT_EQ(m_dialogs.m_shown[1].text,
              "The relative form of net 0 is not available: its matrices could not be loaded "
              "or built. The computations were not done.");
    EXPECT_EQ(m_scene->m_complexNodes.at(0).m_pairs.at(0).gap, gapBefore);
    EXPECT_TRUE(m_scene->m_needsComputation);

    // Asked again at the next Calculate; agreed, the relative form is built and solved.
    m_dialogs.answer(QMessageBox::Yes);
    EXPECT_TRUE(calculate({nyPRIMAL, true, nyASM, false}, got));
    EXPECT_EQ(m_dialogs.m_shown.size(), 3);
}

TEST_F(ProblemFormsTest, ANetWithoutDualProblemRefusesTheDualForm)
{
    open(layout(false, 2, 1), "nodual");
    // As after a failed inversion: the net has its primal problem only.
    nyQuadraticProblemSet& set = *m_scene->m_problemSet;
    for (int i = set.m_problems.size() - 1; i >= 0; --i) {
        nyQuadraticProblem* p = set.m_problems[i];
        if (p->m_dual || p->m_relative) {
            delete p;
            set.m_problems.remove(i);
        }
    }
    Snapshot got;
    EXPECT_FALSE(calculate({nyDUAL, false, nyASM, false}, got));
    EXPECT_FALSE(calculate({nyPRIMAL, true, nyASM, false}, got));
    ASSERT_EQ(m_dialogs.m_shown.size(), 2);
    EXPECT_EQ(m_dialogs.m_shown[1].text,
              "The contact problem of net 0 was not built when the project was opened (see the "
              "log). The computations were not done.");
    EXPECT_TRUE(calculate({nyPRIMAL, false, nyASM, false}, got));
}

