#include "nets/nyClusterExport.h"
#include "core/nyAppLog.h"
#include "nets/nyCalcNet.h"
#include "nets/nyExcludedPart.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "nyLogCapture.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "solvers/nyQuadraticProblem.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// The cluster-version files of a small generated project (3 x 3 nodes per part, k I
// stiffness), each parsed back by the little-endian reader below and compared with the model's
// problems, holes and complex nodes.

namespace {

// Reads little-endian values from the front of a file's bytes.
class LeReader
{
public:
    explicit LeReader(const QByteArray& bytes) : m_bytes(bytes) {}
    qint32 i32() { return take<qint32>(); }
    float f32() { return take<float>(); }
    double f64() { return take<double>(); }
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_pos == m_bytes.size(); }

private:
    template <typename T> T take()
    {
        if (m_pos + int(sizeof(T)) > m_bytes.size()) {
            m_ok = false;
            return T();
        }
        const T value = qFromLittleEndian<T>(m_bytes.constData() + m_pos);
        m_pos += int(sizeof(T));
        return value;
    }
    QByteArray m_bytes;
    int m_pos = 0;
    bool m_ok = true;
};

// One dense matrix file: rows, cols (-1 packed) and every value.
struct MatrixFile
{
    qint32 rows = -2;
    qint32 cols = -2;
    std::vector<double> values;
};

MatrixFile readMatrix(const QByteArray& bytes)
{
    MatrixFile m;
    LeReader r(bytes);
    m.rows = r.i32();
    m.cols = r.i32();
    while (r.ok() && !r.atEnd())
        m.values.push_back(r.f64());
    return m;
}

// One hole record of "holeForce.bin".
struct HoleRecord
{
    qint32 index = -1;
    float x = 0, y = 0, z = 0, force = 0;
    QVector<int> nodes;
    QVector<double> weights;
    QVector<int> positions;
};

// The boxes shown, as "kind|title|text".
QStringList boxes(const nyScriptedDialogs& dialogs)
{
    QStringList list;
    for (const nyScriptedDialogs::Shown& s : dialogs.m_shown)
        list << s.kind + "|" + s.title + "|" + s.text;
    return list;
}

const QString loadQuestion =
    "question|Export|Do you want to export loads from installed fasteners?\r\nOtherwise, the "
    "loads will be exported from the fastening library.";
const QString relativeWarning =
    "warning|Warning with export bin model|Relative problem does not exist and will not be "
    "exported. To create relative problem check it in Customise-Solvers and repeat export";

class ClusterExportTest : public ::testing::Test
{
protected:
    ClusterExportTest() { m_services.m_dataPath = m_dir.path(); }

    // Three stacked plates (Skin, Frame, Doubler); hole 0 holds a library fastener of force
    // 150, holes 1 and 2 are empty.
    static nyTestProjectLayout layout(int parts = 3)
    {
        nyTestProjectLayout l;
        l.partCount = parts;
        l.stiffness = {1000.0, 3000.0, 2000.0};
        l.initialGap = 0.05;
        l.gapSlope = 0.01;
        l.gapRowSlope = 0.003;
        l.gapPartStep = 0.02;
        l.holes = {QPoint(1, 1), QPoint(2, 2), QPoint(0, 2)};
        l.fastenedHoles = {0};
        l.fastenerForce = 150.0;
        return l;
    }

    void open(const nyTestProjectLayout& l)
    {
        const nyTestProject project = writeTestProject(m_dir.file("p"), l);
        ASSERT_FALSE(project.projectFile.isEmpty());
        m_scene = std::make_unique<nyNetScene>(nullptr);
        ASSERT_EQ(m_scene->openProject(project.projectFile), 0);
        // The window loads the fixture library after the project.
        ASSERT_TRUE(m_scene->m_fixtureLibrary.load(project.folder + "/fixlib.dat"));
        ASSERT_NE(primal(), nullptr);
        ASSERT_NE(dual(), nullptr);
        ASSERT_NE(relative(), nullptr);
        QDir().mkpath(out());
    }

    nyQuadraticProblemSet& set() { return *m_scene->m_problemSet; }
    nyQuadraticProblem* primal() { return set().find(0, 0, false, 0); }
    nyQuadraticProblem* dual() { return set().find(0, 1, false, 0); }
    nyQuadraticProblem* relative() { return set().find(0, 0, false, 1); }
    QString out() const { return m_dir.file("cluster"); }
    QByteArray read(const QString& name) const
    {
        QFile f(out() + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    bool exists(const QString& name) const { return QFile::exists(out() + "/" + name); }

    // Builds the relative rigidity (the user agrees to the long build).
    void buildRelative()
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(int(QMessageBox::Yes));
        ASSERT_TRUE(set().buildRelativeMatrices(0, false));
    }

    nyClusterExport::Result exportModel(nyScriptedDialogs& dialogs, bool installedLoads,
                                        int excludedPart = -1)
    {
        // The warning about a missing relative rigidity comes before the question.
        if (!QFile::exists(relative()->m_matrixPath))
            dialogs.answer(int(QMessageBox::Ok));
        dialogs.answer(int(installedLoads ? QMessageBox::Yes : QMessageBox::No));
        nyClusterExport exporter(*m_scene, nullptr);
        return exporter.exportModel(out(), excludedPart);
    }

    std::vector<HoleRecord> holeRecords()
    {
        std::vector<HoleRecord> records;
        LeReader r(read("holeForce.bin"));
        const int count = r.i32();
        for (int i = 0; i < count && r.ok(); ++i) {
            HoleRecord h;
            h.index = r.i32();
            h.x = r.f32();
            h.y = r.f32();
            h.z = r.f32();
            h.force = r.f32();
            const int n = r.i32();
            for (int j = 0; j < n && r.ok(); ++j) {
                h.nodes << r.i32();
                h.weights << r.f64();
            }
            // One complex-node position per first-part node (every node here is stacked).
            for (int j = 0; j < n / 2 && r.ok(); ++j)
                h.positions << r.i32();
            records.push_back(h);
        }
        EXPECT_TRUE(r.ok());
        EXPECT_TRUE(r.atEnd());
        return records;
    }

    // Checks "constrIdxVecForce.bin" and "gapVecForce.bin" against the 2-D primal problem:
    // its c pairs and gaps first, then per fastener row the reverse of one of its contact
    // pairs with that pair's initial gap less 0.2. Returns the number of fastener rows (-1
    // when the files do not hold the primal problem's rows).
    int fastenerRowContacts()
    {
        const nyQuadraticProblem* P = primal();
        const int c = P->m_constraintCount;
        LeReader force(read("constrIdxVecForce.bin"));
        LeReader forceGaps(read("gapVecForce.bin"));
        const int rows = force.i32() / 2 - c;
        EXPECT_EQ(forceGaps.i32(), 1);
        EXPECT_EQ(forceGaps.i32(), c + rows);
        for (int i = 0; i < c; ++i) {
            EXPECT_EQ(force.i32(), P->m_pairs[size_t(i)].first);
            EXPECT_EQ(force.i32(), P->m_pairs[size_t(i)].second);
            EXPECT_DOUBLE_EQ(forceGaps.f64(), P->m_rhs[size_t(i)]);
        }
        for (int j = 0; j < rows; ++j) {
            const int d = force.i32();
            const int e = force.i32();
            int contact = -1;
            for (int i = 0; i < c; ++i)
                if (P->m_pairs[size_t(i)].first == e && P->m_pairs[size_t(i)].second == d)
                    contact = i;
            EXPECT_GE(contact, 0) << "fastener row " << j << ": " << d << ", " << e;
            if (contact < 0)
                return -1;
            EXPECT_NEAR(forceGaps.f64(), -P->m_rhs[size_t(contact)] - 0.2, 1e-6);
        }
        EXPECT_TRUE(force.ok() && force.atEnd());
        EXPECT_TRUE(forceGaps.ok() && forceGaps.atEnd());
        return rows;
    }

    // "nodeConstraints.bin" as {position, constraint indices}.
    std::vector<QPair<int, QVector<int>>> nodeConstraints()
    {
        std::vector<QPair<int, QVector<int>>> records;
        LeReader r(read("nodeConstraints.bin"));
        const int count = r.i32();
        for (int i = 0; i < count && r.ok(); ++i) {
            const int position = r.i32();
            const int m = r.i32();
            QVector<int> list;
            for (int j = 0; j < m && r.ok(); ++j)
                list << r.i32();
            records.push_back({position, list});
        }
        EXPECT_TRUE(r.ok());
        EXPECT_TRUE(r.atEnd());
        return records;
    }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyLogCapture m_log;
    std::unique_ptr<nyNetScene> m_scene;
};

// Constraint pairs, gap vectors and every matrix file against the problems they come from.
TEST_F(ClusterExportTest, ConstraintGapAndMatrixFilesMatchTheProblems)
{
    open(layout());
    buildRelative();
    nyScriptedDialogs dialogs;
    ASSERT_EQ(exportModel(dialogs, true), nyClusterExport::Complete);
    EXPECT_EQ(boxes(dialogs), QStringList{loadQuestion});

    const nyQuadraticProblem* P = primal();
    const int c = P->m_constraintCount;
    ASSERT_EQ(c, 2 * 9); // two pairs per stack of three plates

    // Index files: twice the constraint count, then the pairs of each form.
    struct IndexCase
    {
        const char* file;
        const nyQuadraticProblem* problem;
    };
    for (const IndexCase& f :
         {IndexCase{"constrIdxVec.bin", P}, IndexCase{"constrIdxVecD.bin", dual()},
          IndexCase{"constrIdxVecR.bin", relative()}}) {
        SCOPED_TRACE(f.file);
        LeReader r(read(f.file));
        ASSERT_EQ(r.i32(), 2 * c);
        for (int i = 0; i < c; ++i) {
            EXPECT_EQ(r.i32(), f.problem->m_pairs[size_t(i)].first);
            EXPECT_EQ(r.i32(), f.problem->m_pairs[size_t(i)].second);
        }
        EXPECT_TRUE(r.atEnd());
    }
    // The dual and relative pairs name their own variables.
    LeReader dualPairs(read("constrIdxVecD.bin"));
    LeReader relativePairs(read("constrIdxVecR.bin"));
    dualPairs.i32();
    relativePairs.i32();
    for (int i = 0; i < c; ++i) {
        EXPECT_EQ(dualPairs.i32(), -1);
        EXPECT_EQ(dualPairs.i32(), i);
        EXPECT_EQ(relativePairs.i32(), i);
        EXPECT_EQ(relativePairs.i32(), -1);
    }

    // The gap vector: the negated initial gaps of the constraints' pairs.
    LeReader gaps(read("gapVec.bin"));
    ASSERT_EQ(gaps.i32(), c);
    std::vector<double> gapVector;
    for (int i = 0; i < c; ++i)
        gapVector.push_back(gaps.f64());
    EXPECT_TRUE(gaps.atEnd());
    for (int i = 0; i < c; ++i)
        EXPECT_DOUBLE_EQ(gapVector[size_t(i)], P->m_rhs[size_t(i)]);
    EXPECT_LT(*std::max_element(gapVector.begin(), gapVector.end()), -0.04);

    // The fastened hole ties both of its part pairs: c + 2 constraints with forces.
    EXPECT_EQ(fastenerRowContacts(), 2);

    // Primal stiffness blocks and factors.
    ASSERT_EQ(P->m_blocks.size(), 3u);
    for (size_t i = 0; i < P->m_blocks.size(); ++i) {
        const MatrixFile m = readMatrix(read(QString("rigMatr_%1.bin").arg(i)));
        EXPECT_EQ(m.rows, P->m_blocks[i]->rows);
        EXPECT_EQ(m.cols, P->m_blocks[i]->cols);
        EXPECT_EQ(m.values, P->m_blocks[i]->data);
    }
    EXPECT_FALSE(exists("rigMatr_3.bin"));
    const int n = P->m_size;
    const MatrixFile chol = readMatrix(read("cholMatr.bin"));
    EXPECT_EQ(chol.rows, n);
    EXPECT_EQ(chol.cols, -1);
    ASSERT_EQ(chol.values.size(), size_t(n * (n + 3) / 2));
    // k I blocks: the factor's diagonal is sqrt(k).
    EXPECT_DOUBLE_EQ(chol.values[0], std::sqrt(1000.0));
    const MatrixFile ichol = readMatrix(read("icholMatr.bin"));
    EXPECT_EQ(ichol.rows, n);
    EXPECT_EQ(ichol.cols, n);
    ASSERT_EQ(ichol.values.size(), size_t(n) * size_t(n));
    EXPECT_DOUBLE_EQ(ichol.values[0], 1.0 / std::sqrt(1000.0));

    // The dual Hessian, flexibility blocks and factors; what the export loaded is released.
    EXPECT_TRUE(dual()->m_blocks.empty());
    ASSERT_TRUE(dual()->loadMatrices());
    const MatrixFile q = readMatrix(read("rigMatrD_0.bin"));
    EXPECT_EQ(q.rows, c);
    EXPECT_EQ(q.cols, c);
    EXPECT_EQ(q.values, dual()->m_blocks[0]->data);
    EXPECT_EQ(readMatrix(read("cholMatrD.bin")).values, dual()->m_chol->data);
    EXPECT_EQ(readMatrix(read("icholMatrD.bin")).values, dual()->m_ichol->data);
    ASSERT_EQ(dual()->m_flexibility.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const MatrixFile f = readMatrix(read(QString("flexD_%1.bin").arg(i)));
        EXPECT_EQ(f.values, dual()->m_flexibility[i]->data);
        EXPECT_EQ(f.rows, dual()->m_flexibility[i]->rows);
    }
    dual()->releaseMatrices();

    // The relative rigidity's two matrices and the factors of the first (built and held).
    ASSERT_EQ(relative()->m_blocks.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(readMatrix(read(QString("rigMatrR_%1.bin").arg(i))).values,
                  relative()->m_blocks[i]->data);
    EXPECT_EQ(readMatrix(read("cholMatrR.bin")).values, relative()->m_chol->data);
    EXPECT_EQ(readMatrix(read("icholMatrR.bin")).values, relative()->m_ichol->data);
}

// Whichever part of the stack is held in the jig, and in 3-D mode too, the fastener rows
// name the unknowns of the 2-D primal problem that every other file describes: each is the
// reverse of one of its contact pairs.
TEST_F(ClusterExportTest, FastenerRowsNameTheUnknownsOfTheOtherFilesWhicheverPartIsHeld)
{
    for (const int held : {-1, 0, 1, 2}) {
        for (const bool threeD : {false, true}) {
            SCOPED_TRACE(
                QString("held %1, %2").arg(held).arg(threeD ? "3-D" : "2-D").toStdString());
            nyTestProjectLayout l = layout();
            l.fixedPart = held;
            l.threeD = threeD;
            QDir(m_dir.file("p")).removeRecursively();
            QDir(out()).removeRecursively();
            open(l);
            m_scene->m_threeD = threeD;
            // The held part's pair has one unknown only, but every pair of the hole is tied.
            nyScriptedDialogs dialogs;
            ASSERT_EQ(exportModel(dialogs, true), nyClusterExport::Complete);
            EXPECT_EQ(boxes(dialogs).last(), loadQuestion);
            EXPECT_EQ(fastenerRowContacts(), 2);
            // The hole's load record: its first part's node and the last part's counterpart.
            const std::vector<HoleRecord> records = holeRecords();
            ASSERT_EQ(records.size(), 3u);
            EXPECT_EQ(records[0].force, 1500.0f);
            EXPECT_EQ(records[0].nodes.size(), 2);
        }
    }
}

// The dual form in use keeps its matrices; the export writes its initial factors, not the
// working state an active-set solution leaves in them.
TEST_F(ClusterExportTest, HeldDualMatricesStayAndItsInitialFactorsAreWritten)
{
    open(layout());
    ASSERT_TRUE(dual()->loadMatrices());
    const std::vector<double> initial = dual()->m_chol->data;
    std::fill(dual()->m_chol->data.begin(), dual()->m_chol->data.end(), 7.0);
    nyScriptedDialogs dialogs;
    ASSERT_EQ(exportModel(dialogs, true), nyClusterExport::Complete);
    EXPECT_EQ(readMatrix(read("cholMatrD.bin")).values, initial);
    EXPECT_EQ(dual()->m_blocks.size(), 1u);
    dual()->releaseMatrices();
}

// The hole records: the fastener's force times ten as float32, the node under the hole on the
// first part and its counterpart on the last part with the opposite weight, and the stack's
// position; the hole lists.
TEST_F(ClusterExportTest, HoleForcesFromInstalledFastenersOrFromTheLibrary)
{
    open(layout());
    m_scene->m_holes[2]->selected = true;
    struct Case
    {
        bool installed;
        float forces[3];
    };
    for (const Case& t :
         {Case{true, {1500.0f, 0.0f, 0.0f}}, Case{false, {1500.0f, 1500.0f, 1500.0f}}}) {
        SCOPED_TRACE(t.installed ? "installed" : "library");
        nyScriptedDialogs dialogs;
        ASSERT_EQ(exportModel(dialogs, t.installed), nyClusterExport::Complete);
        EXPECT_EQ(boxes(dialogs), (QStringList{relativeWarning, loadQuestion}));

        const std::vector<HoleRecord> records = holeRecords();
        ASSERT_EQ(records.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            const HoleRecord& h = records[size_t(i)];
            const nyHoleTerm* hole = m_scene->m_holes[i];
            EXPECT_EQ(h.index, i);
            EXPECT_EQ(h.force, t.forces[i]);
            EXPECT_EQ(nyV3d({h.x, h.y, h.z}), hole->posStart[0]);
            // The hole stands on a node: that node of the first part takes it whole.
            ASSERT_EQ(h.nodes.size(), 2);
            const nyNetNode& first = m_scene->m_netNodes.at(h.nodes[0]);
            const nyNetNode& last = m_scene->m_netNodes.at(h.nodes[1]);
            EXPECT_EQ(first.m_part, hole->partIndices.first());
            EXPECT_EQ(last.m_part, hole->partIndices.last());
            EXPECT_EQ(first.m_position, hole->posStart[0]);
            EXPECT_EQ(last.m_position, hole->posStart[0]);
            EXPECT_EQ(h.weights, (QVector<double>{1.0, -1.0}));
            ASSERT_EQ(h.positions.size(), 1);
            const nyCalcNet* net = m_scene->m_multinet->net(0);
            const nyComplexNode& stack =
                m_scene->m_complexNodes.at(net->complexNodeIndex(h.positions[0]));
            EXPECT_TRUE(stack.m_nodes.contains(h.nodes[0]));
            EXPECT_TRUE(stack.m_nodes.contains(h.nodes[1]));
        }
        EXPECT_EQ(read("fastHoles.slv"), QByteArray("0 "));
        EXPECT_EQ(read("drillHoles.slv"), QByteArray(""));
        EXPECT_EQ(read("selectedHoles.slv"), QByteArray("2 "));
        LeReader drills(read("drillData.bin"));
        EXPECT_EQ(drills.i32(), 0);
        EXPECT_TRUE(drills.atEnd());
    }
}

// A default fastener missing from the library ends the export before the hole files; the
// files of the problem stay and "holeForce.bin" stays empty.
TEST_F(ClusterExportTest, LibraryLoadOfAnUnknownFastenerEndsTheExport)
{
    open(layout());
    m_scene->m_holes[1]->defaultFastenerName = "not in the library";
    nyScriptedDialogs dialogs;
    EXPECT_EQ(exportModel(dialogs, false), nyClusterExport::LibraryForceMissing);
    EXPECT_EQ(boxes(dialogs),
              (QStringList{relativeWarning, loadQuestion,
                           "critical|Error exporting bin model|Error: forces in some fasteners "
                           "cannot be written. Check names in library and fasteners. Do not use "
                           "this export"}));
    EXPECT_TRUE(exists("gapVec.bin"));
    EXPECT_TRUE(exists("icholMatrD.bin"));
    EXPECT_TRUE(exists("holeForce.bin"));
    EXPECT_TRUE(read("holeForce.bin").isEmpty());
    EXPECT_FALSE(exists("fastHoles.slv"));
    EXPECT_FALSE(exists("nodeConstraints.bin"));

    // Loads from the installed fasteners need no library name.
    nyScriptedDialogs again;
    EXPECT_EQ(exportModel(again, true), nyClusterExport::Complete);
}

// Drills: one record per part with a force (ten times it, as a magnitude), none for zero
// forces; two loaded parts give one message.
TEST_F(ClusterExportTest, DrillRecordsPerLoadedPart)
{
    open(layout());
    nyDrillTerm prototype;
    ASSERT_TRUE(m_scene->installFixture(&prototype, 1));
    ASSERT_TRUE(m_scene->installFixture(&prototype, 2));
    auto* loaded = dynamic_cast<nyDrillTerm*>(m_scene->m_holes[1]->installedFixture);
    auto* idle = dynamic_cast<nyDrillTerm*>(m_scene->m_holes[2]->installedFixture);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(idle, nullptr);
    loaded->partForces = {12.5f, 0.0f, -4.0f};
    idle->partForces = {0.0f, 0.0f, 0.0f};

    nyScriptedDialogs dialogs;
    ASSERT_EQ(exportModel(dialogs, true), nyClusterExport::Complete);
    EXPECT_EQ(
        boxes(dialogs).count("critical|Error with export bin model|Drill is applied to two or "
                             "more parts"),
        1);
    EXPECT_EQ(read("drillHoles.slv"), QByteArray("1 2 "));

    LeReader r(read("drillData.bin"));
    ASSERT_EQ(r.i32(), 2);
    EXPECT_EQ(r.i32(), 1);
    const nyHoleTerm* hole = m_scene->m_holes[1];
    for (const int p : {0, 2}) {
        EXPECT_FLOAT_EQ(r.f32(), p == 0 ? 125.0f : 40.0f);
        ASSERT_EQ(r.i32(), 1);
        const int node = r.i32();
        EXPECT_EQ(m_scene->m_netNodes.at(node).m_part, hole->partIndices[p]);
        EXPECT_EQ(m_scene->m_netNodes.at(node).m_position, hole->posStart[p]);
        EXPECT_EQ(r.f64(), 1.0);
    }
    EXPECT_EQ(r.i32(), 2); // the idle drill: its hole index only
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());
}

// Every contact constraint belongs to exactly one record; leaving a part out drops the stacks
// that hold it.
TEST_F(ClusterExportTest, NodeConstraintsWithAndWithoutAnExcludedPart)
{
    open(layout());
    const nyCalcNet* net = m_scene->m_multinet->net(0);
    const int c = primal()->m_constraintCount;

    nyScriptedDialogs all;
    ASSERT_EQ(exportModel(all, true, -1), nyClusterExport::Complete);
    auto records = nodeConstraints();
    ASSERT_EQ(int(records.size()), net->complexNodeCount());
    QVector<int> seen;
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].first, int(i));
        EXPECT_EQ(records[i].second.size(), 2);
        seen += records[i].second;
    }
    std::sort(seen.begin(), seen.end());
    QVector<int> everyConstraint;
    for (int i = 0; i < c; ++i)
        everyConstraint << i;
    EXPECT_EQ(seen, everyConstraint);

    // A stack of the first two parts only keeps its one constraint when part 2 is left out
    // (a stack without a hole).
    const int shortened = net->complexNodeIndex(1);
    nyComplexNode stack = m_scene->complexNode(shortened);
    ASSERT_EQ(m_scene->holeOfComplexNode(shortened), nullptr);
    const int keptConstraint = records[1].second[0];
    stack.m_nodes.resize(2);
    stack.m_parts.resize(2);
    stack.m_pairs.resize(1);
    m_scene->setComplexNode(shortened, stack);

    nyScriptedDialogs excluded;
    ASSERT_EQ(exportModel(excluded, true, 2), nyClusterExport::Complete);
    records = nodeConstraints();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].first, 1);
    EXPECT_EQ(records[0].second, QVector<int>{keptConstraint});

    nyScriptedDialogs frame;
    ASSERT_EQ(exportModel(frame, true, 1), nyClusterExport::Complete);
    EXPECT_TRUE(nodeConstraints().empty());
}

// A further net's copies of the base net's stacks have no constraints in its problem: their
// records are written empty, with no error box for each of them.
TEST_F(ClusterExportTest, FurtherNetCopiesOfBaseStacksAreNoError)
{
    nyTestProjectLayout l = layout();
    l.netCount = 2;
    open(l);
    nyCalcNet* further = m_scene->m_multinet->net(1);
    ASSERT_TRUE(further);
    further->m_active = true;
    ASSERT_EQ(m_scene->m_multinet->currentNet(), further);
    const int copies = m_scene->m_multinet->m_baseNet->complexNodeCount();
    ASSERT_EQ(further->complexNodeCount(), 2 * copies);
    const nyQuadraticProblem* P = set().find(1, 0, false, 0);
    ASSERT_TRUE(P);

    nyScriptedDialogs dialogs;
    ASSERT_EQ(exportModel(dialogs, true), nyClusterExport::Complete);
    EXPECT_EQ(boxes(dialogs), QStringList({relativeWarning, loadQuestion}));
    // Every record as before: the copies empty, the net's own stacks with their two pairs'
    // constraints, all of them once.
    auto records = nodeConstraints();
    ASSERT_EQ(int(records.size()), further->complexNodeCount());
    QVector<int> seen;
    for (int i = 0; i < int(records.size()); ++i) {
        EXPECT_EQ(records[size_t(i)].first, i);
        EXPECT_EQ(records[size_t(i)].second.size(), i < copies ? 0 : 2) << i;
        seen += records[size_t(i)].second;
    }
    std::sort(seen.begin(), seen.end());
    QVector<int> everyConstraint;
    for (int i = 0; i < P->m_constraintCount; ++i)
        everyConstraint << i;
    EXPECT_EQ(seen, everyConstraint);

    // The holes all lie on the base net: none of them loads this net, as none does in the
    // net's own load vector.
    for (const HoleRecord& record : holeRecords()) {
        EXPECT_EQ(record.force, 0.0f) << record.index;
        EXPECT_TRUE(record.nodes.isEmpty()) << record.index;
    }
    ASSERT_TRUE(further->mapStageFixtures());
    set().assembleLoadVector(1);
    for (const double load : P->m_linear)
        EXPECT_EQ(load, 0.0);

    // A stack of the net's own without constraints is still an error.
    const int own = further->complexNodeIndex(copies);
    nyComplexNode stack = m_scene->complexNode(own);
    stack.m_nodes = m_scene->complexNode(further->complexNodeIndex(0)).m_nodes;
    m_scene->setComplexNode(own, stack);
    nyScriptedDialogs again;
    ASSERT_EQ(exportModel(again, true), nyClusterExport::Complete);
    EXPECT_EQ(boxes(again),
              QStringList({relativeWarning, loadQuestion,
                           "critical|Error with export bin model|Complex node has no QP "
                           "constraints"}));
}

// With two parts there is nothing to ask; with three the question and the part list decide.
TEST_F(ClusterExportTest, ChoosingTheExcludedPart)
{
    EXPECT_EQ(chooseExcludedPart(nullptr, nullptr), -1);
    open(layout(2));
    {
        nyScriptedDialogs dialogs;
        EXPECT_EQ(chooseExcludedPart(m_scene.get(), nullptr), -1);
        EXPECT_TRUE(dialogs.m_shown.isEmpty());
    }
    m_scene = nullptr;
    open(layout(3));
    const QString question = "question|Parameters|Do you want to EXCLUDE some part from analysis?";
    const QString list = "item|Exclude one part from analysis|Choose part:";
    struct Case
    {
        QList<QVariant> answers;
        int expected;
        QStringList shown;
    };
    const Case cases[] = {
        {{int(QMessageBox::No)}, -1, {question}},
        {{int(QMessageBox::Yes), QString("Frame")}, 1, {question, list}},
        {{int(QMessageBox::Yes), QString("Doubler")}, 2, {question, list}},
        {{int(QMessageBox::Yes)}, -1, {question, list}}, // the list cancelled
        {{int(QMessageBox::Yes), QString("")}, -1, {question, list}},
    };
    for (const Case& t : cases) {
        nyScriptedDialogs dialogs;
        dialogs.m_answers = t.answers;
        EXPECT_EQ(chooseExcludedPart(m_scene.get(), nullptr), t.expected);
        EXPECT_EQ(boxes(dialogs), t.shown);
        ASSERT_EQ(dialogs.m_shown.size(), t.shown.size());
        EXPECT_EQ(dialogs.m_shown.first().buttons, QMessageBox::Yes | QMessageBox::No);
    }
    // Parts of one name: the last one is meant.
    m_scene->m_project.partNames[0] = "Doubler";
    nyScriptedDialogs dialogs;
    dialogs.m_answers = {int(QMessageBox::Yes), QString("Doubler")};
    EXPECT_EQ(chooseExcludedPart(m_scene.get(), nullptr), 2);
}

// Missing problems or dual matrices end the export before any file is written; the relative
// problem without matrices only loses its own files.
TEST_F(ClusterExportTest, MissingProblemsEndTheExportBeforeAnyFile)
{
    open(layout());
    const QString dualError = "critical|Error with export bin model|Matrices of the dual problem "
                              "cannot be loaded. The model is not exported";
    ASSERT_TRUE(QFile::remove(dual()->m_matrixPath));
    {
        nyScriptedDialogs dialogs;
        EXPECT_EQ(nyClusterExport(*m_scene, nullptr).exportModel(out(), -1),
                  nyClusterExport::ProblemsMissing);
        EXPECT_EQ(boxes(dialogs), QStringList{dualError});
        EXPECT_TRUE(QDir(out()).entryList(QDir::Files).isEmpty());
    }

    // Without a relative problem at all.
    nyQuadraticProblem* R = relative();
    set().m_problems.removeAll(R);
    delete R;
    {
        nyScriptedDialogs dialogs;
        EXPECT_EQ(nyClusterExport(*m_scene, nullptr).exportModel(out(), -1),
                  nyClusterExport::ProblemsMissing);
        EXPECT_EQ(boxes(dialogs),
                  QStringList{"critical|Error with export bin model|The current net has no "
                              "primal, dual or relative problem. The model is not exported"});
        EXPECT_TRUE(QDir(out()).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(ClusterExportTest, RelativeProblemWithoutMatricesIsLeftOut)
{
    open(layout());
    nyScriptedDialogs dialogs;
    ASSERT_EQ(exportModel(dialogs, true), nyClusterExport::Complete);
    EXPECT_EQ(boxes(dialogs), (QStringList{relativeWarning, loadQuestion}));
    EXPECT_TRUE(exists("icholMatrD.bin"));
    EXPECT_FALSE(exists("rigMatrR_0.bin"));
    EXPECT_FALSE(exists("cholMatrR.bin"));
    EXPECT_FALSE(exists("icholMatrR.bin"));
    EXPECT_TRUE(exists("nodeConstraints.bin"));
}

// A new export replaces the older one whole: the files of the export's own names that it does
// not write (blocks beyond its counts, the relative problem's when it has none) go; files of
// other names stay.
TEST_F(ClusterExportTest, TheFolderHoldsOneExport)
{
    open(layout());
    buildRelative();
    {
        nyScriptedDialogs dialogs;
        ASSERT_EQ(exportModel(dialogs, true), nyClusterExport::Complete);
    }
    ASSERT_TRUE(exists("rigMatrR_0.bin"));
    const QStringList stale = {"rigMatr_7.bin", "rigMatrD_40.bin", "flexD_40.bin",
                               "rigMatrR_3.bin"};
    const QStringList others = {"rigMatr_7.bin.keep", "rigMatr_x.bin", "RigMatr_7.bin",
                                "notes.txt",          "gaps_5.bin",    "holeForce.bin.old"};
    for (const QString& name : stale + others)
        ASSERT_TRUE(m_dir.write("cluster/" + name, "older"));
    ASSERT_TRUE(QDir(out()).mkpath("translate/rigMatr_7.bin"));

    // This time the relative problem has no matrices: none of its files is written.
    relative()->releaseMatrices();
    ASSERT_TRUE(QFile::remove(relative()->m_matrixPath));
    {
        nyScriptedDialogs dialogs;
        ASSERT_EQ(exportModel(dialogs, true), nyClusterExport::Complete);
        EXPECT_EQ(boxes(dialogs), (QStringList{relativeWarning, loadQuestion}));
    }
    for (const QString& name :
         stale + QStringList{"rigMatrR_0.bin", "cholMatrR.bin", "icholMatrR.bin"})
        EXPECT_FALSE(exists(name)) << name.toStdString();
    for (const QString& name : others)
        EXPECT_EQ(read(name), QByteArray("older")) << name.toStdString();
    EXPECT_TRUE(QDir(out() + "/translate/rigMatr_7.bin").exists());
    EXPECT_TRUE(exists("rigMatr_0.bin"));
    EXPECT_TRUE(exists("nodeConstraints.bin"));
}

// A folder that cannot be written ends the export at its first file, and says which.
TEST_F(ClusterExportTest, UnwritableFolderEndsWithAMessage)
{
    open(layout());
    nyScriptedDialogs dialogs;
    const QString folder = m_dir.file("no/such/folder");
    EXPECT_EQ(nyClusterExport(*m_scene, nullptr).exportModel(folder, -1),
              nyClusterExport::FileNotWritten);
    EXPECT_EQ(boxes(dialogs),
              QStringList{"critical|Error with export bin model|Error: file " + folder +
                          "/constrIdxVec.bin cannot be written. The model is exported only in "
                          "part. Do not use this export"});
    EXPECT_EQ(dual()->m_blocks.size(), 0u); // what the export loaded is released
}

// A hole that the mapping cannot place keeps an empty record, with its messages and log line.
TEST_F(ClusterExportTest, HoleOffTheNetKeepsAnEmptyRecord)
{
    open(layout());
    nyHoleTerm* hole = m_scene->m_holes[1];
    hole->partIndices = {7}; // a part without nodes
    nyScriptedDialogs dialogs;
    ASSERT_EQ(exportModel(dialogs, true), nyClusterExport::Complete);
    const QStringList shown = boxes(dialogs);
    EXPECT_TRUE(
        shown.contains("critical|Error exporting bin model|Hole is not decomposed at nodes"));
    EXPECT_TRUE(
        shown.contains("critical|Error with export bin model|Hole is not decomposed at nodes"));
    EXPECT_TRUE(m_log.lines().contains("The hole #1 is not exported to bin model"));
    LeReader r(read("holeForce.bin"));
    ASSERT_EQ(r.i32(), 3);
    // Skip hole 0: index, point, force, two nodes, one position.
    r.i32();
    r.f32(), r.f32(), r.f32(), r.f32();
    ASSERT_EQ(r.i32(), 2);
    r.i32(), r.f64(), r.i32(), r.f64(), r.i32();
    EXPECT_EQ(r.i32(), 1);
    r.f32(), r.f32(), r.f32();
    EXPECT_EQ(r.f32(), 0.0f);
    EXPECT_EQ(r.i32(), 0);
    EXPECT_EQ(r.i32(), 2); // the next record follows at once
}

// A loaded node whose stack has no node of the hole's last part cannot be prolonged.
TEST_F(ClusterExportTest, HoleThatCannotBeProlongedEndsTheExport)
{
    open(layout());
    nyHoleTerm* hole = m_scene->m_holes[0];
    hole->partIndices.last() = 5; // no stack holds part 5
    nyScriptedDialogs dialogs;
    EXPECT_EQ(exportModel(dialogs, true), nyClusterExport::NotProlonged);
    EXPECT_EQ(boxes(dialogs).last(),
              "critical|Error with export bin model|Hole couldn't be prolonged for the last part");
    EXPECT_TRUE(read("holeForce.bin").isEmpty());
}

// Gap translation.

class TranslateGapsTest : public ClusterExportTest
{
protected:
    QString gapFolder() const { return m_dir.file("gaps"); }
};

TEST_F(TranslateGapsTest, FolderWithoutGapFiles)
{
    open(layout());
    QDir().mkpath(gapFolder());
    QFile other(gapFolder() + "/notes.txt");
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    nyScriptedDialogs dialogs;
    EXPECT_EQ(nyClusterExport(*m_scene, nullptr).translateGaps(gapFolder()),
              nyClusterExport::NoGapFiles);
    EXPECT_EQ(boxes(dialogs), QStringList{"critical|Error|Can't read gaps from this folder"});
    EXPECT_TRUE(QDir(gapFolder() + "/translate").exists());
    EXPECT_TRUE(QDir(gapFolder() + "/translate").entryList(QDir::Files).isEmpty());
}

// Five gap files give "gaps_5.bin": the header 5 and c, then per file (in name order, letter
// case ignored) the right-hand sides for its gaps; the model keeps the last file's gaps.
TEST_F(TranslateGapsTest, FiveGapFilesInNameOrder)
{
    open(layout());
    QDir().mkpath(gapFolder());
    const nyQuadraticProblem* P = primal();
    const int c = P->m_constraintCount;
    nyGapField original;
    m_scene->initialGapField(original);
    // File names out of order and of mixed case; file j's gaps are the original plus j / 100.
    const QStringList names = {"b.bin", "A.bin", "d.bin", "C.bin", "e.bin"};
    const QStringList sorted = {"A.bin", "b.bin", "C.bin", "d.bin", "e.bin"};
    for (int j = 0; j < 5; ++j) {
        nyGapField field = original;
        for (QVector<float>& entry : field)
            for (float& v : entry)
                v += 0.01f * float(sorted.indexOf(names[j]) + 1);
        m_scene->setInitialGapField(field);
        ASSERT_TRUE(m_scene->saveRandomGapToBinFile(gapFolder() + "/" + names[j], true));
    }
    m_scene->setInitialGapField(original);
    set().setInitialGaps(0);
    const std::vector<double> originalRhs = P->m_rhs;
    m_scene->m_needsComputation = false;

    nyScriptedDialogs dialogs;
    ASSERT_EQ(nyClusterExport(*m_scene, nullptr).translateGaps(gapFolder()),
              nyClusterExport::Complete);
    EXPECT_TRUE(dialogs.m_shown.isEmpty());

    QFile file(gapFolder() + "/translate/gaps_5.bin");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.size(), 8 + 5 * c * 8);
    LeReader r(bytes);
    EXPECT_EQ(r.i32(), 5);
    EXPECT_EQ(r.i32(), c);
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < c; ++i)
            EXPECT_NEAR(r.f64(), originalRhs[size_t(i)] - 0.01 * (j + 1), 1e-6)
                << "file " << j << " constraint " << i;
    EXPECT_TRUE(r.atEnd());

    // The model keeps the last file's gaps and needs computing.
    nyGapField now;
    m_scene->initialGapField(now);
    for (int i = 0; i < now.size(); ++i)
        for (int k = 0; k < now[i].size(); ++k)
            EXPECT_NEAR(now[i][k], original[i][k] + 0.05f, 1e-6);
    EXPECT_TRUE(m_scene->m_needsComputation);
}

// A gap file that cannot be read (one that does not fit, or one holding a NaN or an infinity)
// stops the translation with its box and writes no file: a header announcing three blocks over
// fewer would be taken for a complete set. An older translation of the folder stays as it was.
TEST_F(TranslateGapsTest, UnreadableGapFileWritesNoFile)
{
    open(layout());
    QDir().mkpath(gapFolder() + "/translate");
    ASSERT_TRUE(m_scene->saveRandomGapToBinFile(gapFolder() + "/a.bin", true));
    ASSERT_TRUE(m_scene->saveRandomGapToBinFile(gapFolder() + "/c.bin", true));
    const QByteArray good = m_dir.read("gaps/a.bin");
    QByteArray nan = good;
    nan.replace(8, 4, QByteArray::fromHex("0000c07f"));
    QByteArray infinite = good;
    infinite.replace(good.size() - 4, 4, QByteArray::fromHex("0000807f"));
    m_dir.write("gaps/translate/gaps_3.bin", "older translation");

    for (const QByteArray& bytes : {QByteArray("not a gap file"), nan, infinite}) {
        m_dir.write("gaps/b.bin", bytes);
        nyScriptedDialogs dialogs;
        EXPECT_EQ(nyClusterExport(*m_scene, nullptr).translateGaps(gapFolder()),
                  nyClusterExport::GapFileUnreadable);
        EXPECT_EQ(boxes(dialogs), QStringList{"critical|Error|Cannot read gap from file:\r\n" +
                                              gapFolder() + "/b.bin"});
        EXPECT_EQ(QDir(gapFolder() + "/translate").entryList(QDir::Files),
                  QStringList{"gaps_3.bin"});
        EXPECT_EQ(m_dir.read("gaps/translate/gaps_3.bin"), QByteArray("older translation"));
    }
}

// Members are the names ending in ".bin" in that case, as every gap cloud tool takes them:
// "b.Bin" and "X.BIN" are neither counted in the header nor read.
TEST_F(TranslateGapsTest, OnlyNamesEndingInLowerCaseBinAreTranslated)
{
    open(layout());
    QDir().mkpath(gapFolder());
    for (const char* name : {"a.bin", "b.Bin", "X.BIN"})
        ASSERT_TRUE(m_scene->saveRandomGapToBinFile(gapFolder() + "/" + name, true));
    const int c = primal()->m_constraintCount;

    nyScriptedDialogs dialogs;
    EXPECT_EQ(nyClusterExport(*m_scene, nullptr).translateGaps(gapFolder()),
              nyClusterExport::Complete);
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
    EXPECT_EQ(QDir(gapFolder() + "/translate").entryList(QDir::Files), QStringList{"gaps_1.bin"});
    LeReader r(m_dir.read("gaps/translate/gaps_1.bin"));
    EXPECT_EQ(r.i32(), 1);
    EXPECT_EQ(r.i32(), c);
    for (int i = 0; i < c; ++i)
        r.f64();
    EXPECT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());

    // A folder whose only gap files have other endings has no member.
    QFile::remove(gapFolder() + "/a.bin");
    QFile::remove(gapFolder() + "/translate/gaps_1.bin");
    EXPECT_EQ(nyClusterExport(*m_scene, nullptr).translateGaps(gapFolder()),
              nyClusterExport::NoGapFiles);
    EXPECT_TRUE(QDir(gapFolder() + "/translate").entryList(QDir::Files).isEmpty());
}

// A translated file that cannot be written is named in a box.
TEST_F(TranslateGapsTest, UnwritableTranslationIsNamed)
{
    open(layout());
    QDir().mkpath(gapFolder());
    ASSERT_TRUE(m_scene->saveRandomGapToBinFile(gapFolder() + "/a.bin", true));
    // A file where the sub-folder should be: the folder cannot be made, the file not written.
    m_dir.write("gaps/translate", "in the way");
    nyScriptedDialogs dialogs;
    EXPECT_EQ(nyClusterExport(*m_scene, nullptr).translateGaps(gapFolder()),
              nyClusterExport::FileNotWritten);
    EXPECT_EQ(boxes(dialogs), QStringList{"critical|Error|Error: file " + gapFolder() +
                                          "/translate/gaps_1.bin cannot be written. Gaps are "
                                          "not translated"});
}

} // namespace
