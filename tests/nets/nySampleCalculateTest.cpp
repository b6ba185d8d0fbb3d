#include "core/nyAppLog.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nyPlateStiffness.h"
#include "nyRecordingServices.h"
#include "nySampleFixtures.h"
#include "nySampleProject.h"
#include "nySampleWriter.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

// The sample lap joint, at a reduced size, opened without a window and calculated with every
// solution method: the results must make physical sense and agree.

namespace {

nySampleLayout reducedLayout()
{
    nySampleLayout layout;
    layout.columns = 30;
    layout.rows = 6;
    layout.endMargin = 3;
    layout.holePitch = 5;
    return layout;
}

// What one Calculate leaves in the model, per net node of each part in file order (row by
// row of the grid) and per contact point. The skin (part 0) lies over the frame, both normals
// point up (+z), and the gap is the initial gap + u_skin - u_frame. The model keeps loads and
// contact forces as each part exerts them, the negated forces on the part: a fastener's load
// is +F on the skin's node (it pulls the skin down), and a contact force -lambda on the skin.
struct Result
{
    std::vector<double> displacement[2]; // along the node normal, mm
    std::vector<double> applied[2];      // applied load along the normal, daN
    std::vector<double> contact[2];      // contact force along the normal, N
    std::vector<double> gap;             // current gap per grid position, mm
};

struct Method
{
    const char* name;
    nyProblemType type;
    nySolverMethod method;
    bool relative = false;
};

// Every form with every method it accepts, straight after the project load.
const Method methods[] = {
    {"primal active set", nyPRIMAL, nyASM},
    {"primal gradient projection", nyPRIMAL, nyGPM},
    {"dual active set", nyDUAL, nyASM},
    {"dual interior point", nyDUAL, nyIPM},
    {"dual gradient projection", nyDUAL, nyGPM},
    {"dual pivoting", nyDUAL, nyLM},
    {"relative active set", nyPRIMAL, nyASM, true},
    {"relative interior point", nyPRIMAL, nyIPM, true},
    {"relative gradient projection", nyPRIMAL, nyGPM, true},
};

class SampleCalculateTest : public ::testing::Test
{
protected:
    SampleCalculateTest()
    {
        m_services.m_mainWindow = &m_window;
        m_services.m_dataPath = m_dir.file("sample");
        m_services.m_projectFileName = "lapjoint.nyr";
        nyAppLog::setFileName(m_dir.file("app.log"));
        m_path = writeSampleProject(m_dir.file("sample"), m_layout);
    }
    ~SampleCalculateTest() override { nyAppLog::setFileName(QString()); }

    int open()
    {
        m_scene = std::make_unique<nyNetScene>(nullptr);
        return m_scene->openProject(m_path);
    }

    // Grid position of a node of the sample: ids are 10000 part + position + 1 on net 0.
    int position(const nyNetNode& node) const { return node.m_id - 10000 * node.m_part - 1; }

    // Runs Calculate with a method and collects the results.
    bool calculate(const Method& m, Result& r)
    {
        m_scene->m_problemType = m.type;
        m_scene->m_relative = m.relative;
        m_scene->m_solverMethod = m.method;
        m_scene->m_needsComputation = true;
        if (!m_scene->m_multinet->solveAllNets())
            return false;
        const size_t n = size_t(m_layout.columns * m_layout.rows);
        for (int p = 0; p < 2; ++p) {
            r.displacement[p].assign(n, 0.0);
            r.applied[p].assign(n, 0.0);
            r.contact[p].assign(n, 0.0);
        }
        r.gap.assign(n, -1.0);
        for (const nyNetNode& node : m_scene->m_netNodes) {
            const int j = position(node);
            if (node.m_part < 0 || node.m_part > 1 || j < 0 || size_t(j) >= n)
                return false;
            const size_t k = size_t(j);
            r.displacement[node.m_part][k] = dot(node.m_displacement, node.m_normal);
            r.applied[node.m_part][k] = dot(node.m_appliedLoad, node.m_normal);
            r.contact[node.m_part][k] = dot(node.m_force, node.m_normal);
        }
        for (const nyComplexNode& c : m_scene->m_complexNodes) {
            if (c.m_pairs.size() != 1 || c.m_nodes.size() != 2)
                return false;
            r.gap[size_t(position(m_scene->m_netNodes.at(c.m_nodes[0])))] = c.m_pairs[0].gap;
        }
        return true;
    }

    // The message boxes shown so far, one per line.
    QString shownBoxes() const
    {
        QStringList out;
        for (const nyScriptedDialogs::Shown& b : m_dialogs.m_shown)
            out << b.kind + ": " + b.title + ": " + b.text;
        return out.join("\n");
    }

    // Grid positions of the holes that hold a fastener in the current stage.
    std::vector<size_t> fastenedPositions() const
    {
        std::vector<size_t> out;
        const nyOperationStage* stage = m_scene->m_stages.at(m_scene->m_currentStage);
        for (int i = 0; i < stage->fixtureCount(); ++i) {
            const auto* f = dynamic_cast<const nyFixtureTerm*>(stage->fixture(i));
            if (!f || f->holeIndex < 0)
                continue;
            const QPoint at = sampleHoles(m_layout).value(f->holeIndex);
            out.push_back(size_t(at.y() * m_layout.columns + at.x()));
        }
        return out;
    }

    nySampleLayout m_layout = reducedLayout();
    nyTestDir m_dir;
    QWidget m_window;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    QString m_path;
    std::unique_ptr<nyNetScene> m_scene;
};

} // namespace

TEST_F(SampleCalculateTest, OpensWithTheGeneratedModel)
{
    ASSERT_FALSE(m_path.isEmpty());
    ASSERT_EQ(open(), 0);
    const nyNetScene& s = *m_scene;
    const int n = m_layout.columns * m_layout.rows;
    EXPECT_EQ(s.m_netNodes.size(), 2 * n);
    EXPECT_EQ(s.m_complexNodes.size(), n);
    // The holes of the fastening map, all on the net; the two stages, the last current.
    const QVector<QPoint> holes = sampleHoles(m_layout);
    ASSERT_EQ(s.m_holes.size(), holes.size());
    for (int h = 0; h < holes.size(); ++h) {
        EXPECT_EQ(s.m_holes[h]->partIndices, QVector<qint32>({0, 1})) << h;
        EXPECT_FLOAT_EQ(s.m_holes[h]->posStart[0].x, float(holes[h].x() * m_layout.spacing));
    }
    ASSERT_EQ(s.m_stages.size(), 2);
    EXPECT_EQ(s.m_stages[0]->name(), "Tacking");
    EXPECT_EQ(s.m_currentStage, 1);
    const QVector<int> fastened = sampleFastenedHoles(m_layout, 1);
    EXPECT_EQ(s.m_stages[1]->fixtureCount(), fastened.size() + 1); // and the probe
    for (int h : fastened)
        EXPECT_EQ(s.m_holes[h]->installedFixture != nullptr, true) << h;
    // The initial gaps of the generated field.
    for (const nyComplexNode& c : s.m_complexNodes) {
        const int j = s.m_netNodes.at(c.m_nodes[0]).m_id - 1;
        EXPECT_NEAR(c.m_pairs[0].initialGap,
                    sampleInitialGap(m_layout, j % m_layout.columns, j / m_layout.columns), 1e-6);
    }
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
}

TEST_F(SampleCalculateTest, EveryMethodGivesAPhysicalSolutionAndTheyAgree)
{
    ASSERT_EQ(open(), 0);
    const int n = m_layout.columns * m_layout.rows;
    const std::vector<double> K[2] = {samplePartStiffness(m_layout, 0),
                                      samplePartStiffness(m_layout, 1)};
    const std::vector<size_t> fastened = fastenedPositions();
    ASSERT_FALSE(fastened.empty());

    Result reference;
    bool haveReference = false;
    for (const Method& m : methods) {
        SCOPED_TRACE(m.name);
        Result r;
        m_dialogs.m_shown.clear();
        m_dialogs.m_answers.clear();
        if (m.relative)
            m_dialogs.answer(QMessageBox::Yes); // the relative rigidity is built once
        if (!calculate(m, r)) {
            ADD_FAILURE() << shownBoxes().toStdString();
            continue;
        }
        for (const nyScriptedDialogs::Shown& b : m_dialogs.m_shown)
            EXPECT_EQ(b.kind, "question") << shownBoxes().toStdString();
        const double tol = m.method == nyIPM ? 1e-3 : 1e-5;

        // Gaps: never negative, closed at every installed fastener, open somewhere.
        double largest = 0.0;
        for (int j = 0; j < n; ++j) {
            EXPECT_GE(r.gap[size_t(j)], -tol) << j;
            largest = std::max(largest, r.gap[size_t(j)]);
        }
        for (size_t j : fastened)
            EXPECT_NEAR(r.gap[j], 0.0, tol) << j;
        EXPECT_GT(largest, 0.05) << "the fasteners do not close the whole joint";

        // Fastener loads: the skin pulled down, the frame up, by the library force, at the
        // fastened holes only.
        double pulled = 0.0;
        for (int j = 0; j < n; ++j) {
            EXPECT_NEAR(r.applied[0][size_t(j)], -r.applied[1][size_t(j)], 1e-3) << j;
            pulled += r.applied[0][size_t(j)];
        }
        EXPECT_NEAR(pulled, 140.0 * fastened.size(), 1e-2);
        for (size_t j : fastened)
            EXPECT_NEAR(r.applied[0][j], 140.0, 1e-3) << j;

        // Contact forces press the parts apart (lambda >= 0), act only where the gap is
        // closed and are equal and opposite on the two parts.
        const double forceTol = 1e-3 * 10.0 * 140.0;
        double pressed = 0.0;
        for (int j = 0; j < n; ++j) {
            const size_t k = size_t(j);
            const double lambda = -r.contact[0][k];
            EXPECT_GE(lambda, -forceTol) << j;
            EXPECT_NEAR(r.contact[0][k], -r.contact[1][k], forceTol) << j;
            if (r.gap[k] > 10 * tol) {
                EXPECT_NEAR(lambda, 0.0, forceTol) << j;
            }
            pressed += lambda;
        }
        EXPECT_GT(pressed, 0.0) << "the fasteners press the sheets together somewhere";
        // Equilibrium of each part at every node, the jig's reactions taken by the
        // condensed stiffness: K u + 10 a + c = 0 (loads in N).
        for (int p = 0; p < 2; ++p) {
            double worst = 0.0, scale = 0.0;
            for (int a = 0; a < n; ++a) {
                double ku = 0.0;
                for (int b = 0; b < n; ++b)
                    ku += K[p][size_t(a) * n + b] * r.displacement[p][size_t(b)];
                const double residual =
                    ku + 10.0 * r.applied[p][size_t(a)] + r.contact[p][size_t(a)];
                worst = std::max(worst, std::fabs(residual));
                scale = std::max(scale, std::fabs(ku));
            }
            EXPECT_LT(worst, 1e-3 * scale + forceTol) << "part " << p;
        }

        // Every method finds the same gaps, displacements and contact forces.
        if (!haveReference) {
            reference = r;
            haveReference = true;
            continue;
        }
        for (int j = 0; j < n; ++j) {
            const size_t k = size_t(j);
            EXPECT_NEAR(r.gap[k], reference.gap[k], 2 * tol + 1e-4) << j;
            EXPECT_NEAR(r.displacement[0][k], reference.displacement[0][k], 2 * tol + 1e-4) << j;
            EXPECT_NEAR(r.displacement[1][k], reference.displacement[1][k], 2 * tol + 1e-4) << j;
            EXPECT_NEAR(r.contact[0][k], reference.contact[0][k], forceTol) << j;
            EXPECT_NEAR(r.contact[1][k], reference.contact[1][k], forceTol) << j;
        }
    }
}

TEST_F(SampleCalculateTest, MoreFastenersLeaveSmallerGaps)
{
    // The tacking stage holds a subset of the fasteners of the fastening stage.
    ASSERT_EQ(open(), 0);
    Result fastening, tacking;
    ASSERT_TRUE(calculate(methods[0], fastening));
    m_scene->setCurrentStage(0);
    m_scene->attachStageFixturesToHoles();
    ASSERT_EQ(m_scene->m_currentStage, 0);
    ASSERT_TRUE(calculate(methods[0], tacking));
    double sumFastening = 0.0, sumTacking = 0.0;
    for (size_t k = 0; k < fastening.gap.size(); ++k) {
        sumFastening += fastening.gap[k];
        sumTacking += tacking.gap[k];
    }
    EXPECT_LT(sumFastening, sumTacking);
    // The probe's hole is open at both stages, less so once its neighbours are fastened.
    const QPoint probe = sampleProbe(m_layout);
    const size_t at = size_t(probe.y() * m_layout.columns + probe.x());
    EXPECT_GT(tacking.gap[at], 0.0);
    EXPECT_LE(fastening.gap[at], tacking.gap[at]);
}
