#include "core/nyAppLog.h"
#include "core/nyErrorTexts.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestBytes.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "solvers/nySolverDriver.h"

#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

// Generated projects of diagonal stiffness (k I per part), calculated end to end where a
// result must not be lost, a stale cache must not be used and a combination that cannot be
// solved must be refused with nothing written. Part 0 (the skin) lies over part 1 (the
// frame); a fastener pulls the pair at its hole shut, so that there the skin moves by
// -g k1 / (k0 + k1) along its normal and the frame by g k0 / (k0 + k1).

namespace {

using nyTestBytes::putDouble;

class NetCalculateGuardsTest : public ::testing::Test
{
protected:
    NetCalculateGuardsTest() : m_previousLog(nyAppLog::fileName())
    {
        m_services.m_dataPath = m_dir.path();
        nyAppLog::setFileName(m_dir.file("app.log"));
    }
    ~NetCalculateGuardsTest() override { nyAppLog::setFileName(m_previousLog); }

    // Two parts of k = 1000 over a 3 x 3 grid per net, initial gap 0.1 everywhere.
    static nyTestProjectLayout layout(int nets)
    {
        nyTestProjectLayout l;
        l.netCount = nets;
        l.stiffness = {1000.0, 1000.0};
        return l;
    }

    nyTestProject write(const nyTestProjectLayout& l, const QString& name)
    {
        const nyTestProject project = writeTestProject(m_dir.file(name), l);
        EXPECT_FALSE(project.projectFile.isEmpty());
        return project;
    }

    // Opens the project into a fresh scene; the open result.
    int open(const nyTestProject& project, bool threeD = false)
    {
        m_scene = std::make_unique<nyNetScene>(nullptr);
        const int result = m_scene->openProject(project.projectFile);
        m_scene->m_threeD = threeD;
        m_scene->m_computeAllNets = true;
        return result;
    }

    bool calculate()
    {
        m_scene->m_needsComputation = true;
        return m_scene->m_multinet->solveAllNets();
    }

    // The scene node of part p at grid column f, row e of net i; null when none.
    const nyNetNode* node(int net, int part, int column, int row) const
    {
        const int id = 10000 * part + 1000 * net + row * 3 + column + 1;
        for (const nyNetNode& n : m_scene->m_netNodes)
            if (n.m_part == part && n.m_id == id)
                return &n;
        return nullptr;
    }

    // Displacement along the normal (+z) of that node.
    double displacement(int net, int part, int column, int row) const
    {
        const nyNetNode* n = node(net, part, column, row);
        EXPECT_TRUE(n) << net << " " << part << " " << column << " " << row;
        return n ? double(n->m_displacement.z) : std::numeric_limits<double>::quiet_NaN();
    }

    QString log() const { return QString::fromLatin1(m_dir.read("app.log")); }

    // The files a Calculate wrote under "calc_gap" of the data folder.
    QStringList gapFiles() const
    {
        return QDir(m_services.m_dataPath + "/calc_gap").entryList(QDir::Files);
    }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    QString m_previousLog;
    std::unique_ptr<nyNetScene> m_scene;
};

// Replaces every k * I diagonal value `from` of a binary stiffness file by `to`, in place
// (same size, same file).
bool rescaleBinaryStiffness(const QString& path, double from, double to)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    QByteArray a, b;
    putDouble(a, from);
    putDouble(b, to);
    bytes.replace(a, b);
    return file.seek(0) && file.write(bytes) == bytes.size();
}

// Overwrites the bytes of the file after its first 64 in place and gives it back its
// modification time, so that only its content differs from what was read before.
bool spoilKeepingStamp(const QString& path)
{
    struct stat before;
    const QByteArray name = QFile::encodeName(path);
    if (::stat(name.constData(), &before) != 0)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = file.readAll();
    if (bytes.size() <= 64)
        return false;
    for (int i = 64; i < bytes.size(); ++i)
        bytes[i] = char(0x40);
    if (!file.seek(0) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    return ::utimensat(AT_FDCWD, name.constData(), times, 0) == 0;
}

} // namespace

TEST_F(NetCalculateGuardsTest, FirstCalculateUsesTheFactorsOpeningRead)
{
    nyTestProjectLayout l = layout(1);
    l.holes = {QPoint(1, 1)};
    l.fastenedHoles = {0};
    const nyTestProject project = write(l, "project");
    ASSERT_EQ(open(project), 0);
    // The second opening reads the factors from the cache files.
    ASSERT_EQ(open(project), 0);
    // Their content changes behind the files' stamps: a first Calculate that read them again
    // would solve with these bytes.
    ASSERT_TRUE(spoilKeepingStamp(m_dir.file("calc_tmp/_init_chol_0_")));
    ASSERT_TRUE(spoilKeepingStamp(m_dir.file("calc_tmp/_init_ichol_0_")));
    ASSERT_TRUE(calculate());
    EXPECT_NEAR(displacement(0, 0, 1, 1), -0.05, 1e-6);
    EXPECT_NEAR(displacement(0, 1, 1, 1), 0.05, 1e-6);
}

TEST_F(NetCalculateGuardsTest, BaseNetResultsSurviveAFurtherNetCalculate)
{
    nyTestProjectLayout l = layout(2);
    l.holes = {QPoint(1, 1)};
    l.fastenedHoles = {0};
    ASSERT_EQ(open(write(l, "project")), 0);
    ASSERT_EQ(m_scene->m_multinet->m_nets.size(), 1);

    ASSERT_TRUE(calculate());
    // The base net was solved first, net 1 after it: the pulled-shut stack keeps its
    // displacements, -0.05 and +0.05 with equal stiffness, and its closed gap.
    EXPECT_NEAR(displacement(0, 0, 1, 1), -0.05, 1e-6);
    EXPECT_NEAR(displacement(0, 1, 1, 1), 0.05, 1e-6);
    EXPECT_NEAR(displacement(0, 0, 0, 0), 0.0, 1e-9);
    const nyCalcNet* base = m_scene->m_multinet->m_baseNet;
    float smallest = 1.0f;
    for (const qint32 c : base->complexNodes())
        smallest = std::min(smallest, m_scene->complexNode(c).m_pairs.value(0).gap);
    EXPECT_EQ(smallest, 0.0f);
}

TEST_F(NetCalculateGuardsTest, FastenerOffAFurtherNetLeavesItUntouched)
{
    // The hole at x = 0 on the base net; the nearest node of net 1 is 40 mm away, four times
    // the quadrangle tolerance.
    nyTestProjectLayout l = layout(2);
    l.holes = {QPoint(0, 1)};
    l.fastenedHoles = {0};
    ASSERT_EQ(open(write(l, "project")), 0);
    const nyHoleTerm* hole = m_scene->m_holes.value(0);
    ASSERT_TRUE(hole);
    EXPECT_GE(hole->netComplexNodes.value(0, -1), 0);
    EXPECT_EQ(hole->netComplexNodes.value(1, -1), -1);

    ASSERT_TRUE(calculate());
    EXPECT_NEAR(displacement(0, 0, 0, 1), -0.05, 1e-6);
    // Net 1 carries no load: nothing moves, no contact force, every gap stays open.
    const nyCalcNet* further = m_scene->m_multinet->m_nets.at(0);
    for (const qint32 n : further->nodes()) {
        const nyNetNode& record = m_scene->m_netNodes.at(n);
        EXPECT_EQ(record.m_appliedLoad, (nyV3d{0.0f, 0.0f, 0.0f})) << record.m_id;
        EXPECT_NEAR(record.m_displacement.z, 0.0, 1e-9) << record.m_id;
        EXPECT_NEAR(record.m_force.z, 0.0, 1e-9) << record.m_id;
    }
}

TEST_F(NetCalculateGuardsTest, ChangedStiffnessFileRebuildsTheCaches)
{
    nyTestProjectLayout l = layout(1);
    l.holes = {QPoint(1, 1)};
    l.fastenedHoles = {0};
    const nyTestProject project = write(l, "project");
    ASSERT_EQ(open(project), 0);
    ASSERT_TRUE(calculate());
    EXPECT_NEAR(displacement(0, 0, 1, 1), -0.05, 1e-6);
    ASSERT_TRUE(QFile::exists(m_dir.file("calc_tmp/_init_chol_0_")));

    // The skin's stiffness file is changed in place to k = 3000 (same size): the skin now
    // moves by -0.1 * 1000 / 4000.
    ASSERT_TRUE(rescaleBinaryStiffness(project.stiffnessFiles[0], 1000.0, 3000.0));
    ASSERT_EQ(open(project), 0);
    ASSERT_TRUE(calculate());
    EXPECT_NEAR(displacement(0, 0, 1, 1), -0.025, 1e-6);
    EXPECT_NEAR(displacement(0, 1, 1, 1), 0.075, 1e-6);
    for (const nyComplexNode& stack : m_scene->m_complexNodes)
        EXPECT_GE(stack.m_pairs.value(0).gap, 0.0f);

    // Unchanged files reuse the rebuilt caches: no factorisation on the next open.
    m_dir.write("app.log", QByteArray());
    ASSERT_EQ(open(project), 0);
    EXPECT_FALSE(log().contains("chol | size:"));
    ASSERT_TRUE(calculate());
    EXPECT_NEAR(displacement(0, 0, 1, 1), -0.025, 1e-6);
}

TEST_F(NetCalculateGuardsTest, DamagedStiffnessIsReportedAndNothingIsCalculated)
{
    struct Case
    {
        const char* name;
        std::function<bool(const QString&)> damage;
    };
    const Case cases[] = {
        {"not positive definite",
         [](const QString& path) { return rescaleBinaryStiffness(path, 1000.0, -1000.0); }},
        {"nan",
         [](const QString& path) {
             return rescaleBinaryStiffness(path, 1000.0, std::numeric_limits<double>::quiet_NaN());
         }},
        {"truncated",
         [](const QString& path) {
             QFile file(path);
             return file.resize(file.size() / 2);
         }},
        {"missing", [](const QString& path) { return QFile::remove(path); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case with its own data folder, so that no case finds another's caches.
        m_services.m_dataPath = m_dir.file(QString("data_") + c.name);
        QDir().mkpath(m_services.m_dataPath);
        m_dir.write("app.log", QByteArray());
        m_dialogs.m_shown.clear();
        nyTestProjectLayout l = layout(1);
        l.holes = {QPoint(1, 1)};
        l.fastenedHoles = {0};
        const nyTestProject project = write(l, QString("project_") + c.name);
        const QString damaged = project.stiffnessFiles[0];
        ASSERT_TRUE(c.damage(damaged));

        // The project opens; the log says which file failed and that the matrices are not
        // uploaded.
        ASSERT_EQ(open(project), 0);
        EXPECT_EQ(currentFileName, damaged);
        EXPECT_TRUE(log().contains("The contact problem of net 0 is not built"))
            << log().toStdString();
        EXPECT_TRUE(log().contains(damaged));
        EXPECT_TRUE(log().contains("Rigidity matrices are not uploaded"));
        EXPECT_FALSE(log().contains("Rigidity matrices are uploaded"));

        // Calculate refuses with a message and writes nothing.
        EXPECT_FALSE(calculate());
        ASSERT_EQ(m_dialogs.m_shown.size(), 1);
        EXPECT_EQ(m_dialogs.m_shown[0].kind, "warning");
        EXPECT_EQ(m_dialogs.m_shown[0].title, "Warning");
        EXPECT_EQ(m_dialogs.m_shown[0].text,
                  "The contact problem of net 0 was not built when the project was opened (see "
                  "the log). The computations were not done.");
        EXPECT_TRUE(gapFiles().isEmpty());
        EXPECT_TRUE(m_scene->m_needsComputation);
        for (const nyNetNode& n : m_scene->m_netNodes) {
            EXPECT_EQ(n.m_displacement, (nyV3d{0.0f, 0.0f, 0.0f}));
            EXPECT_EQ(n.m_force, (nyV3d{0.0f, 0.0f, 0.0f}));
        }
    }
}

TEST_F(NetCalculateGuardsTest, ThreeDimensionalFormsTheDriverCannotSolveAreRefused)
{
    nyTestProjectLayout l = layout(1);
    l.threeD = true;
    l.holes = {QPoint(1, 1)};
    l.fastenedHoles = {0};
    const nyTestProject project = write(l, "project");
    ASSERT_EQ(open(project, true), 0);

    struct Case
    {
        bool relative;
        nySolverMethod method;
    };
    for (const Case& c :
         {Case{false, nyIPM}, Case{false, nyLM}, Case{true, nyIPM}, Case{true, nyLM}}) {
        SCOPED_TRACE(QString("relative %1 method %2").arg(c.relative).arg(c.method).toStdString());
        m_dialogs.m_shown.clear();
        m_scene->m_problemType = nyPRIMAL;
        m_scene->m_relative = c.relative;
        m_scene->m_solverMethod = c.method;
        EXPECT_FALSE(calculate());
        ASSERT_EQ(m_dialogs.m_shown.size(), 1);
        EXPECT_EQ(m_dialogs.m_shown[0].title, "Warning");
        EXPECT_EQ(m_dialogs.m_shown[0].text, solveStatusWarningText());
        EXPECT_TRUE(gapFiles().isEmpty());
    }

    // The active-set method solves the same project.
    m_scene->m_relative = false;
    m_scene->m_solverMethod = nyASM;
    ASSERT_TRUE(calculate());
    EXPECT_NEAR(displacement(0, 0, 1, 1), -0.05, 1e-6);
}

TEST_F(NetCalculateGuardsTest, FastenerForcesOfARefusedCombinationChangeNothing)
{
    nyTestProjectLayout l = layout(1);
    l.gapSlope = 0.05;
    l.holes = {QPoint(2, 1)};
    l.fastenedHoles = {0};
    ASSERT_EQ(open(write(l, "project")), 0);
    nyQuadraticProblemSet& set = *m_scene->m_problemSet;
    const nyCalcNet* base = m_scene->m_multinet->m_baseNet;

    // The primal active-set method gives the force that pulls the 0.2 gap shut: 0.2 / (1/1000
    // + 1/1000) = 100 in the problem's units, 10 daN.
    const QVector<QPair<float, float>> forces = set.computeFastenerForces(0, 0.0f);
    ASSERT_EQ(forces.size(), 1);
    EXPECT_EQ(forces[0].second, 10.0f);
    ASSERT_EQ(base->m_holeForces.size(), 1);
    EXPECT_EQ(base->m_holeForces[0], 10.0f);
    EXPECT_EQ(base->m_holeForceCounts.value(0), 1);
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());

    // The relative form by the interior-point method is not solved by the extended driver:
    // no forces, the per-hole lists as they were, and the user is told.
    m_scene->m_relative = true;
    m_scene->m_solverMethod = nyIPM;
    EXPECT_TRUE(set.computeFastenerForces(0, 0.0f).isEmpty());
    EXPECT_EQ(base->m_holeForces.value(0), 10.0f);
    EXPECT_EQ(base->m_holeMeanForces.value(0), 10.0f);
    EXPECT_EQ(base->m_holeForceCounts.value(0), 1);
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].text, solveStatusWarningText());

    // Node forces and pressures of the same combination are refused alike; the pressures of
    // an earlier computation are not left on show as the current ones.
    m_scene->m_relative = false;
    m_scene->m_solverMethod = nyASM;
    ASSERT_TRUE(set.computePressure(0));
    const QVector<qint32> computed = base->computedNodeIndices(false);
    bool anyPressure = false;
    for (const qint32 n : computed)
        anyPressure = anyPressure || m_scene->m_netNodes.at(n).m_pressure != 0.0f;
    ASSERT_TRUE(anyPressure);
    m_scene->m_relative = true;
    m_scene->m_solverMethod = nyIPM;
    EXPECT_TRUE(set.computeNodeForces(0, 0.0f).isEmpty());
    EXPECT_FALSE(set.computePressure(0));
    for (const qint32 n : computed)
        EXPECT_EQ(m_scene->m_netNodes.at(n).m_pressure, 0.0f) << n;
}

TEST_F(NetCalculateGuardsTest, FixturesKeepTheirHolesWhenHolesAreDeletedAtLoad)
{
    // Hole 1 lies far off the net and is deleted at load; the fixture files name the holes
    // as the fastening map lists them.
    nyTestProjectLayout l = layout(1);
    l.holes = {QPoint(1, 1), QPoint(20, 1), QPoint(2, 1)};
    l.fastenedHoles = {1, 2};
    l.stagesFile = "stages.bin";
    const nyTestProject project = write(l, "project");

    // With a wide tolerance every hole stays; the stages are saved in that numbering.
    const QString text = QString::fromLatin1(m_dir.read("project/test.nyr"));
    ASSERT_TRUE(text.contains("QuadTolerance = 10 10 1"));
    QString wide = text;
    wide.replace("QuadTolerance = 10 10 1", "QuadTolerance = 1000 1000 1");
    ASSERT_TRUE(m_dir.write("project/test.nyr", wide.toLatin1()));
    ASSERT_EQ(open(project), 0);
    ASSERT_EQ(m_scene->m_holes.size(), 3);
    ASSERT_EQ(m_scene->stageFixtureCount(), 2);
    ASSERT_TRUE(m_scene->saveStages(project.folder + "/stages.bin"));
    ASSERT_TRUE(m_dir.write("project/test.nyr", text.toLatin1()));

    // The installed-fixtures file and the stages file, each read after the deletion: the
    // fastener of the deleted hole is removed with a log line, the other one stays in the
    // hole it was installed in (now index 1, at x = 20), never in a neighbour.
    for (const bool stages : {false, true}) {
        SCOPED_TRACE(stages ? "stages file" : "installed fixtures");
        if (!stages)
            QFile::rename(project.folder + "/stages.bin", project.folder + "/stages.keep");
        else
            QFile::rename(project.folder + "/stages.keep", project.folder + "/stages.bin");
        m_dir.write("app.log", QByteArray());
        ASSERT_EQ(open(project), 0);
        ASSERT_EQ(m_scene->m_holes.size(), 2);
        EXPECT_EQ(m_scene->m_holes[1]->pivotPosition.x, 20.0f);
        ASSERT_EQ(m_scene->stageFixtureCount(), 1);
        const auto* fastener = dynamic_cast<const nyFixtureTerm*>(m_scene->stageFixture(0));
        ASSERT_TRUE(fastener);
        EXPECT_EQ(fastener->holeIndex, 1);
        EXPECT_EQ(m_scene->m_holes[1]->installedFixture, fastener);
        EXPECT_FALSE(m_scene->m_holes[0]->installedFixture);
        EXPECT_TRUE(log().contains("hole #1")) << log().toStdString();
        // Saved again, the fixtures name the present numbering.
        EXPECT_TRUE(m_scene->m_loadedHoleIndices.isEmpty());
    }
}
