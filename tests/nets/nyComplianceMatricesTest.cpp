#include "nets/nyComplianceMatrices.h"
#include "core/nyAppLog.h"
#include "core/nyErrorTexts.h"
#include "nets/nyNetProblemsLoad.h"
#include "nets/nyQuadraticProblemSet.h"
#include "nyNetTestModel.h"
#include "nyRecordingServices.h"
#include "nyTestBytes.h"
#include "nyTestDir.h"
#include "solvers/nyDenseMatrix.h"
#include "solvers/nyQuadraticProblem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

using nyTestBytes::putDouble;
using nyTestBytes::putInt32;

// A binary stiffness file: header N, D, an n x n matrix with diagonal base + i, zero elsewhere,
// and an optional part marker.
QByteArray binaryStiffness(int nodes, int dofs, int n, double base, int marker = -1)
{
    QByteArray b;
    putInt32(b, nodes);
    putInt32(b, dofs);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            putDouble(b, i == j ? base + i : 0.0);
    if (marker >= 0)
        putInt32(b, marker);
    return b;
}

// Raw float64 values.
QByteArray doubles(const std::vector<double>& values)
{
    QByteArray b;
    for (double v : values)
        putDouble(b, v);
    return b;
}

// A temporary data folder (with the solver cache in it) and application log.
struct ComplianceFixture : ::testing::Test
{
    ComplianceFixture() : m_previousLog(nyAppLog::fileName())
    {
        m_services.m_dataPath = m_dir.path();
        nyAppLog::setFileName(m_dir.file("app.log"));
    }
    ~ComplianceFixture() override { nyAppLog::setFileName(m_previousLog); }

    QString log() const { return QString::fromLatin1(m_dir.read("app.log")); }
    void clearLog() const { m_dir.write("app.log", QByteArray()); }

    // A 2-D net of three free nodes: two of part 0, one of part 1.
    nyCalcNet* threeNodeNet()
    {
        nyCalcNet* net = m_model.net(0);
        m_model.addNode(net, 0, 1);
        m_model.addNode(net, 0, 2);
        m_model.addNode(net, 1, 3);
        return net;
    }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyNetTestModel m_model;
    QString m_previousLog;
};

} // namespace

TEST(ComplianceMatricesTest, BlockSizeRules)
{
    struct Case
    {
        int nodes, dofs;
        bool threeD;
        qint64 size;
    };
    // 3 N of a header claiming 1.4 billion nodes is exact, not the 2 an int would wrap to.
    for (const Case& c :
         {Case{100, 3, true, 300}, Case{100, 250, true, 250}, Case{100, 3, false, 100},
          Case{100, 6, false, 100}, Case{1431655766, 3, true, Q_INT64_C(4294967298)}}) {
        EXPECT_EQ(stiffnessBlockSize(c.nodes, c.dofs, c.threeD), c.size)
            << c.nodes << " " << c.dofs << " " << c.threeD;
    }
    EXPECT_TRUE(stiffnessListIs3d({"a.bnr", "K_3D.bnr"}, 1));
    EXPECT_FALSE(stiffnessListIs3d({"a.bnr", "K_3D.bnr"}, 0));
    EXPECT_FALSE(stiffnessListIs3d({"K_3d.bnr"}, 0));
    EXPECT_FALSE(stiffnessListIs3d({}, 0));
}

using ComplianceMatricesFileTest = ComplianceFixture;

TEST_F(ComplianceMatricesFileTest, BinaryFilesInTwoAndThreeDimensions)
{
    // N = 2, D = 3: a 6 x 6 block for a 3-D problem, its first 2 x 2 values without the flag.
    m_dir.write("K_3D.bnr", binaryStiffness(2, 3, 6, 10.0, stiffnessMarkRigid));
    nyDenseMatrix* m = nullptr;
    int mark = -1;
    ASSERT_EQ(readStiffnessFile(m_dir.file("K_3D.bnr"), true, 100, m, mark), 0);
    std::unique_ptr<nyDenseMatrix> owned(m);
    EXPECT_EQ(m->rows, 6);
    EXPECT_EQ(m->at(5, 5), 15.0);
    EXPECT_EQ(mark, stiffnessMarkRigid);
    ASSERT_EQ(readStiffnessFile(m_dir.file("K_3D.bnr"), false, 100, m, mark), 0);
    owned.reset(m);
    EXPECT_EQ(m->rows, 2);
    // Row by row from the file's first values: 10, 0 / 0, 0.
    EXPECT_EQ(m->at(0, 0), 10.0);
    EXPECT_EQ(m->at(1, 1), 0.0);
    EXPECT_EQ(mark, stiffnessMarkNone); // the next value is no marker

    // Progress phases of the load: start, values, stop.
    EXPECT_FALSE(m_services.callsStartingWith("loadingProgress 0").isEmpty());
    EXPECT_FALSE(m_services.callsStartingWith("loadingProgress 1").isEmpty());

    // Refused before allocation: a block larger than the net, a header promising more values
    // than the file holds, a missing file.
    QByteArray lying;
    putInt32(lying, 60000);
    putInt32(lying, 1);
    m_dir.write("lying.bnr", lying + doubles({1, 2, 3}));
    EXPECT_EQ(readStiffnessFile(m_dir.file("K_3D.bnr"), true, 5, m, mark), stiffnessCannotRead);
    EXPECT_EQ(readStiffnessFile(m_dir.file("lying.bnr"), false, 1 << 30, m, mark),
              stiffnessCannotRead);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(readStiffnessFile(m_dir.file("none.bnr"), false, 10, m, mark), stiffnessCannotRead);
}

TEST_F(ComplianceMatricesFileTest, TextHeaders)
{
    struct Case
    {
        const char* what;
        QByteArray text;
        int result;
        int size;
        double last; // the last diagonal value
        int mark;
    };
    QByteArray seventeen = "NumNodes = 2\r\nnumDOF = 2\r\nMatrix\r\n";
    for (int i = 1; i <= 17; ++i)
        seventeen += QByteArray::number(i) + "\r\n";
    const QVector<Case> cases = {
        {"numDOF gives N x D; the 17th value is ignored", seventeen, 0, 4, 16.0, 0},
        {"a marker as second line loses nothing", "numNodes 2\nMatrix\n1\n2\n3\n4\n", 0, 2, 4.0, 0},
        {"free mark, blank lines", "NumNodes,2\n\nMatrix Free\n 5 \n1e-3\n\n0\n7.5\n", 0, 2, 7.5,
         stiffnessMarkFree},
        {"rigid mark", "NumNodes=1\nMatrix\nMatrix Rigid\n3\n", 0, 1, 3.0, stiffnessMarkRigid},
        {"a second line is no marker", "NumNodes=1\nMatrix Rigid\n3\n", 0, 1, 3.0, 0},
        {"first line without the keyword", "Nodes = 2\n1\n", stiffnessBadHeader, 0, 0, 0},
        {"first line of three pieces", "NumNodes = 2 2\n1\n", stiffnessBadHeader, 0, 0, 0},
        {"block larger than the net", "NumNodes = 9\nnumDOF 3\n", stiffnessCannotRead, 0, 0, 0},
        // A block must be whole and finite; the counts must fit what the file can hold.
        {"no values", "NumNodes = 2\nMatrix\n", stiffnessBadHeader, 0, 0, 0},
        {"too few values", "NumNodes = 2\nMatrix\n1\n2\n3\n", stiffnessBadHeader, 0, 0, 0},
        {"a value that is no number", "NumNodes = 1\nMatrix\nx\n", stiffnessBadHeader, 0, 0, 0},
        {"nan", "NumNodes = 1\nMatrix\nnan\n", stiffnessBadHeader, 0, 0, 0},
        {"inf", "NumNodes = 2\nMatrix\n1\n0\n0\n-inf\n", stiffnessBadHeader, 0, 0, 0},
        {"a count that is no number", "NumNodes = two\nMatrix\n1\n", stiffnessBadHeader, 0, 0, 0},
        {"a negative count", "NumNodes = -2\nMatrix\n1\n", stiffnessBadHeader, 0, 0, 0},
        {"a DOF count that is no number", "NumNodes = 1\nnumDOF = x\n1\n", stiffnessBadHeader, 0, 0,
         0},
        {"more values than the file holds", "NumNodes = 3\nMatrix\n1\n2\n3\n4\n",
         stiffnessBadHeader, 0, 0, 0},
        // Line ends of any platform read alike; a zero byte damages the file.
        {"CR line ends", "NumNodes = 2\rnumDOF = 1\rMatrix\r1\r2\r3\r4\r", 0, 2, 4.0, 0},
        {"CR LF without a last line end", "NumNodes = 1\r\nMatrix\r\n6.5", 0, 1, 6.5, 0},
        {"a zero byte", QByteArray("NumNodes = 1\nMatrix\n6\0\n", 23), stiffnessBadHeader, 0, 0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_dir.write("K.txt", c.text);
        nyDenseMatrix* m = nullptr;
        int mark = -1;
        ASSERT_EQ(readStiffnessFile(m_dir.file("K.txt"), false, 20, m, mark), c.result);
        if (c.result != 0) {
            EXPECT_EQ(m, nullptr);
            continue;
        }
        std::unique_ptr<nyDenseMatrix> owned(m);
        EXPECT_EQ(m->rows, c.size);
        EXPECT_EQ(m->at(c.size - 1, c.size - 1), c.last);
        EXPECT_EQ(mark, c.mark);
    }
}

TEST_F(ComplianceMatricesFileTest, DamagedFilesAreRefusedBeforeAnythingIsAllocated)
{
    // Committed reproducers, read with no limit from the net: a 3-D header whose 3 N
    // overflows an int (followed by the four values of the 2 x 2 block it would wrap to), and
    // an 18-byte text header claiming a 20000 x 20000 block (3.2 GB).
    const QString data = QStringLiteral(NYRO_TEST_DATA_DIR "/stiffness/");
    ASSERT_EQ(QFileInfo(data + "overflow_3D.bnr").size(), 40);
    ASSERT_EQ(QFileInfo(data + "header_only.txt").size(), 18);
    nyDenseMatrix* m = nullptr;
    int mark = -1;
    EXPECT_EQ(
        readStiffnessFile(data + "overflow_3D.bnr", true, std::numeric_limits<int>::max(), m, mark),
        stiffnessCannotRead);
    EXPECT_EQ(m, nullptr);
    EXPECT_EQ(readStiffnessFile(data + "header_only.txt", false, std::numeric_limits<int>::max(), m,
                                mark),
              stiffnessBadHeader);
    EXPECT_EQ(m, nullptr);

    // A binary block holding a NaN or an infinity.
    for (const double bad :
         {std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::infinity()}) {
        QByteArray b = binaryStiffness(2, 1, 2, 4.0);
        b.replace(8 + 3 * 8, 8, doubles({bad}));
        m_dir.write("K_bad.bnr", b);
        EXPECT_EQ(readStiffnessFile(m_dir.file("K_bad.bnr"), false, 10, m, mark),
                  stiffnessCannotRead);
        EXPECT_EQ(m, nullptr);
    }
}

TEST_F(ComplianceMatricesFileTest, CachesStayOffTheRootWithoutADataFolder)
{
    // The tests' folder is the current folder.
    m_services.m_dataPath.clear();
    EXPECT_EQ(nyQuadraticProblem::cacheFolder(false), QDir::currentPath() + "/calc_tmp");
    EXPECT_EQ(nyQuadraticProblem::cacheFilePath("_init_chol_", 1, true),
              QDir::currentPath() + "/calc_tmp/_init_chol_1_3D_");
    EXPECT_EQ(flexibilityCachePath(0, 1, false), QDir::currentPath() + "/calc_tmp/flex0_1");
}

TEST_F(ComplianceMatricesFileTest, BlocksThatCannotBeFactorisedFailTheNet)
{
    nyCalcNet* net = threeNodeNet();
    QByteArray negative = binaryStiffness(2, 1, 2, 4.0);
    negative.replace(8, 8, doubles({-4.0}));
    m_dir.write("K0.bnr", negative);
    m_dir.write("K1.bnr", binaryStiffness(1, 1, 1, 9.0));
    const QStringList files = {m_dir.file("K0.bnr"), m_dir.file("K1.bnr")};
    nyQuadraticProblem p;
    p.m_netIndex = 0;
    std::vector<int> marks;
    EXPECT_EQ(readNetRigidityMatrices(&p, *net, 0, 2, files, marks), stiffnessCannotRead);
    EXPECT_EQ(currentFileName, files[0]);
    EXPECT_TRUE(log().contains("not positive definite"));
    // No vectors: the solve loop refuses the net.
    EXPECT_TRUE(p.m_linear.empty());
    EXPECT_TRUE(p.m_solution.empty());
}

TEST_F(ComplianceMatricesFileTest, NetMatricesAreCheckedAgainstTheNetAndFactorsCached)
{
    nyCalcNet* net = threeNodeNet();
    m_dir.write("K0.bnr", binaryStiffness(2, 1, 2, 4.0));
    m_dir.write("K1.txt", "NumNodes = 1\nMatrix\n9\n");
    m_dir.write("K2.bnr", binaryStiffness(2, 1, 2, 4.0));
    const QStringList files = {m_dir.file("K0.bnr"), m_dir.file("K1.txt"), m_dir.file("K2.bnr")};

    nyQuadraticProblem p;
    p.m_netIndex = 0;
    std::vector<int> marks;
    ASSERT_EQ(readNetRigidityMatrices(&p, *net, 0, 2, files, marks), 0);
    EXPECT_EQ(p.m_blockCount, 2);
    EXPECT_EQ(p.m_blockSizes, (std::vector<int>{2, 1}));
    EXPECT_EQ(p.m_size, 3);
    EXPECT_EQ(marks, (std::vector<int>{0, 0}));
    EXPECT_EQ(p.m_solution, std::vector<double>(3, 0.0));
    EXPECT_EQ(p.m_linear, std::vector<double>(3, 0.0));
    EXPECT_EQ(p.m_matrixPath, m_dir.path() + "/calc_tmp/");
    for (const char* name : {"_init_chol_0_", "_init_ichol_0_", "_curr_chol_0_", "_curr_ichol_0_",
                             "_curr_act_0_", "_curr_resid_0_"})
        EXPECT_TRUE(QFile::exists(m_dir.file(QString("calc_tmp/") + name))) << name;
    EXPECT_TRUE(log().contains("chol | size:"));
    ASSERT_TRUE(p.m_chol);
    EXPECT_DOUBLE_EQ(p.m_chol->data[0], 2.0); // sqrt(4)

    // A second load reuses the factor cache: no factorisation.
    clearLog();
    nyQuadraticProblem again;
    again.m_netIndex = 0;
    ASSERT_EQ(readNetRigidityMatrices(&again, *net, 0, 2, files, marks), 0);
    EXPECT_FALSE(log().contains("chol | size:"));
    ASSERT_TRUE(again.m_chol);
    EXPECT_EQ(again.m_chol->data, p.m_chol->data);

    // One block too many for the net's three unknowns: refused at the file that overflows.
    nyQuadraticProblem tooMany;
    tooMany.m_netIndex = 0;
    EXPECT_EQ(readNetRigidityMatrices(&tooMany, *net, 0, 3, files, marks), stiffnessCannotRead);
    EXPECT_EQ(currentFileName, files[2]);
    // Too few unknowns, and list positions beyond the list.
    nyQuadraticProblem tooFew;
    tooFew.m_netIndex = 0;
    EXPECT_EQ(readNetRigidityMatrices(&tooFew, *net, 0, 1, files, marks), stiffnessCannotRead);
    EXPECT_EQ(readNetRigidityMatrices(&tooFew, *net, 2, 5, files, marks), stiffnessCannotRead);
}

// Two net nodes tied to one node of the finite-element model give their part a stiffness
// block with two equal rows. Its factorisation meets a round-off pivot (1.1e-13 here), which
// the absolute test took: the net was built and its solutions showed interpenetrating parts.
// Now the net is refused with the part and net named, and the file of that part is the one
// the opening reports; a factor cache written by the old rule for such a block is not used.
TEST_F(ComplianceMatricesFileTest, AStiffnessBlockWithTwoEqualRowsIsRefusedNamingPartAndNet)
{
    nyCalcNet* net = threeNodeNet();
    m_model.m_partNames = QStringList{"Skin", "Frame"};
    m_model.addStack(net, {0, 2}, {-1.0f}, {0.1f});
    const double a = 1001.85;
    QByteArray tied;
    putInt32(tied, 2);
    putInt32(tied, 1);
    for (int i = 0; i < 4; ++i)
        putDouble(tied, a);
    m_dir.write("K0.bnr", tied);
    m_dir.write("K1.bnr", binaryStiffness(1, 1, 1, 9.0));
    const QStringList files = {m_dir.file("K0.bnr"), m_dir.file("K1.bnr")};

    std::vector<int> marks;
    {
        nyQuadraticProblem p;
        p.m_netIndex = 0;
        setLastFailedFileName(QString());
        EXPECT_EQ(readNetRigidityMatrices(&p, *net, 0, 2, files, marks), stiffnessCannotRead);
        EXPECT_EQ(currentFileName, files[0]);
        EXPECT_TRUE(p.m_linear.empty());
        EXPECT_EQ(stiffnessRefusal(),
                  "the stiffness matrix of part \"Skin\" in net 0 is not positive definite");
        EXPECT_TRUE(log().contains("The stiffness matrix of part \"Skin\" in net 0 is not "
                                   "positive definite (" +
                                   files[0] + ")"))
            << log().toStdString();
        EXPECT_FALSE(QFile::exists(m_dir.file("calc_tmp/_init_chol_0_")));
    }

    // The factor the old rule wrote for it: rows (sqrt a), (a / sqrt a, sqrt(pivot)), (0, 0, 3).
    const double l00 = std::sqrt(a), l10 = a / l00, l11 = std::sqrt(a - l10 * l10);
    ASSERT_GT(l11 * l11, 1e-25);
    nyDenseMatrix chol = nyDenseMatrix::packed(3);
    chol.data = {l00, l10, l11, 0, 0, 3, 0, 0, 0};
    nyDenseMatrix ichol(3, 3);
    ichol.data = {1 / l00, 0, 0, -l10 / (l00 * l11), 1 / l11, 0, 0, 0, 1.0 / 3};
    ASSERT_TRUE(chol.savePacked(m_dir.file("calc_tmp/_init_chol_0_")));
    ASSERT_TRUE(ichol.save(m_dir.file("calc_tmp/_init_ichol_0_")));
    nyQuadraticProblem cached;
    cached.m_netIndex = 0;
    EXPECT_EQ(readNetRigidityMatrices(&cached, *net, 0, 2, files, marks), stiffnessCannotRead);
    EXPECT_TRUE(cached.m_linear.empty());
    EXPECT_FALSE(QFile::exists(m_dir.file("calc_tmp/_init_chol_0_")));

    // The whole load: no problems of the net beyond the refused primal one.
    nyNetProblemSettings settings;
    settings.netCount = 1;
    settings.netMatrixCounts = {2};
    settings.rigidityFiles = files;
    nyQuadraticProblemSet set(&m_model);
    EXPECT_EQ(createNetProblems(m_model, set, settings), netProblemsFailed);
    EXPECT_FALSE(set.find(0, 1, false, 0));
    EXPECT_FALSE(set.find(0, 0, false, 1));
}

TEST_F(ComplianceMatricesFileTest, FlexibilityFromFileCacheOrInversion)
{
    nyQuadraticProblem p;
    p.m_netIndex = 2;
    p.m_blockSizes = {2};
    p.m_blocks = {new nyDenseMatrix(2, 2)};
    p.m_blocks[0]->at(0, 0) = 2.0;
    p.m_blocks[0]->at(1, 1) = 4.0;
    nyQuadraticProblem::cacheFolder(true);
    EXPECT_EQ(flexibilityCachePath(0, 2, false), m_dir.path() + "/calc_tmp/flex0_2");
    EXPECT_EQ(flexibilityCachePath(1, 2, true), m_dir.path() + "/calc_tmp/flex1_2_3D");

    auto flexibility = [&](const QStringList& files, bool expectOk = true) {
        bool ok = false;
        std::vector<nyDenseMatrix*> m = netFlexibilityMatrices(p, 0, files, ok);
        EXPECT_EQ(ok, expectOk);
        std::vector<double> values;
        if (!m.empty())
            values = m[0]->data;
        for (nyDenseMatrix* x : m)
            delete x;
        return values;
    };

    auto expectInverse = [](const std::vector<double>& v) {
        ASSERT_EQ(v.size(), 4u);
        EXPECT_NEAR(v[0], 0.5, 1e-12);
        EXPECT_NEAR(v[1], 0.0, 1e-12);
        EXPECT_NEAR(v[2], 0.0, 1e-12);
        EXPECT_NEAR(v[3], 0.25, 1e-12);
    };

    // A listed file of n n + 1 values (and a few stray bytes) that inverts the stiffness is
    // used as it is.
    m_dir.write("F.bin", doubles({0.5, 0, 0, 0.25, 99}) + "xyz");
    EXPECT_EQ(flexibility({m_dir.file("F.bin")}), (std::vector<double>{0.5, 0, 0, 0.25}));
    EXPECT_FALSE(log().contains("not correct"));
    EXPECT_FALSE(QFile::exists(m_dir.file("calc_tmp/flex0_2")));

    // A file of n n values is rejected: inversion, logged with the file name, then cached.
    m_dir.write("short.bin", doubles({1, 2, 3, 4}));
    expectInverse(flexibility({m_dir.file("short.bin")}));
    EXPECT_TRUE(log().contains("File " + m_dir.file("short.bin") +
                               "\r\n contains not correct flexibility matrix, rigidity matrix is "
                               "inversed"));
    EXPECT_EQ(m_dir.read("calc_tmp/flex0_2").size(), 32);
    m_dir.write("short.bin", QByteArray()); // the cache holds the inverse now
    expectInverse(flexibility({m_dir.file("short.bin")}));

    // Without a listed file the cache supplies it, without a log line.
    clearLog();
    m_dir.write("calc_tmp/flex0_2", doubles({0.5, 0, 0, 0.25}));
    expectInverse(flexibility({}));
    EXPECT_TRUE(log().isEmpty());

    // A cache of the wrong length, or of the right length but not the inverse, is rebuilt.
    for (const QByteArray& cache : {doubles({7, 0, 0}), doubles({7, 0, 0, 7})}) {
        clearLog();
        m_dir.write("calc_tmp/flex0_2", cache);
        expectInverse(flexibility({}));
        EXPECT_TRUE(log().contains("File \r\n contains not correct"));
        expectInverse(flexibility({})); // the rebuilt cache holds the inverse
    }

    // A stiffness block that cannot be inverted: logged, no matrices at all.
    QFile::remove(m_dir.file("calc_tmp/flex0_2"));
    p.m_blocks[0]->at(1, 1) = -1.0;
    clearLog();
    EXPECT_TRUE(flexibility({}, false).empty());
    EXPECT_TRUE(log().contains("cannot be inversed"));
    EXPECT_FALSE(QFile::exists(m_dir.file("calc_tmp/flex0_2")));
}

// Listed flexibility files of the right length whose values are no flexibility of the block:
// each is named among the files not read and the flexibility is computed from the stiffness,
// as for a file that cannot be read. Before, any n n + 1 values were taken, and the dual and
// relative forms solved with them.
TEST_F(ComplianceMatricesFileTest, ListedFlexibilityThatIsNotTheInverseIsComputed)
{
    nyQuadraticProblem p;
    p.m_netIndex = 3;
    p.m_blockSizes = {3};
    p.m_blocks = {new nyDenseMatrix(3, 3)};
    // K = [[4, 1, 0], [1, 3, 1], [0, 1, 2]], inverse (1/18) [[5, -2, 1], [-2, 8, -4], [1, -4, 11]].
    const double k[9] = {4, 1, 0, 1, 3, 1, 0, 1, 2};
    std::copy(k, k + 9, p.m_blocks[0]->data.begin());
    const std::vector<double> inverse = {5 / 18.0,  -2 / 18.0, 1 / 18.0,  -2 / 18.0, 8 / 18.0,
                                         -4 / 18.0, 1 / 18.0,  -4 / 18.0, 11 / 18.0};
    nyQuadraticProblem::cacheFolder(true);

    auto with = [&](std::vector<double> values, int at, double value) {
        values[size_t(at)] = value;
        return values;
    };
    const auto times = [&](double factor) {
        std::vector<double> values = inverse;
        for (double& v : values)
            v *= factor;
        return values;
    };
    QByteArray garbage;
    for (int i = 0; i < 10 * 8; ++i)
        garbage += char((i * 73 + 41) % 256);
    struct Case
    {
        const char* name;
        QByteArray bytes; // 10 float64: the 9 values and one more
    };
    const Case cases[] = {
        {"garbage of the right size", garbage},
        {"a NaN", doubles(with(inverse, 4, std::nan(""))) + doubles({0})},
        {"an infinity", doubles(with(inverse, 0, HUGE_VAL)) + doubles({0})},
        {"twice the inverse", doubles(times(2.0)) + doubles({0})},
        // K F x = (1 + 2e-4) x: the probe misses by twice its tolerance of 1e-4.
        {"the inverse 2e-4 too large", doubles(times(1.0 + 2e-4)) + doubles({0})},
        {"one entry off", doubles(with(inverse, 5, 0.0)) + doubles({0})},
        {"the stiffness itself", doubles(std::vector<double>(k, k + 9)) + doubles({0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(flexibilityCachePath(0, 3, false));
        m_dir.write("F3.bin", c.bytes);
        ASSERT_EQ(m_dir.read("F3.bin").size(), 80);
        bool ok = false;
        QStringList unread;
        std::vector<nyDenseMatrix*> m =
            netFlexibilityMatrices(p, 0, {m_dir.file("F3.bin")}, ok, &unread);
        ASSERT_TRUE(ok);
        ASSERT_EQ(m.size(), 1u);
        for (int i = 0; i < 9; ++i)
            EXPECT_NEAR(m[0]->data[size_t(i)], inverse[size_t(i)], 1e-12) << i;
        EXPECT_EQ(unread, QStringList{m_dir.file("F3.bin")});
        for (nyDenseMatrix* x : m)
            delete x;
    }

    // The inverse itself, as a solver of the finite-element model writes it (to its last
    // digit or so), is taken and not named; so is one within half the probe's tolerance.
    std::vector<double> lastDigit = inverse;
    lastDigit[0] *= 1.0 + 1e-12;
    for (const std::vector<double>& written : {lastDigit, times(1.0 + 5e-5)}) {
        QFile::remove(flexibilityCachePath(0, 3, false));
        m_dir.write("F3.bin", doubles(written) + doubles({0}));
        bool ok = false;
        QStringList unread;
        std::vector<nyDenseMatrix*> m =
            netFlexibilityMatrices(p, 0, {m_dir.file("F3.bin")}, ok, &unread);
        ASSERT_EQ(m.size(), 1u);
        EXPECT_EQ(m[0]->data, written);
        EXPECT_TRUE(unread.isEmpty());
        for (nyDenseMatrix* x : m)
            delete x;
    }
}

TEST_F(ComplianceMatricesFileTest, NetProblemsOfAProject)
{
    nyCalcNet* net = threeNodeNet();
    // Node 0 of part 0 and node 2 of part 1 touch, initial gap 0.1.
    m_model.addStack(net, {0, 2}, {-1.0f}, {0.1f});
    m_dir.write("K0.bnr", binaryStiffness(2, 1, 2, 4.0));
    m_dir.write("K1.bnr", binaryStiffness(1, 1, 1, 9.0));
    nyNetProblemSettings settings;
    settings.netCount = 1;
    settings.netMatrixCounts = {2};
    settings.rigidityFiles = QStringList{m_dir.file("K0.bnr"), m_dir.file("K1.bnr")};

    {
        // Relative displacements: nothing is built.
        nyQuadraticProblemSet set(&m_model);
        nyNetProblemSettings relative = settings;
        relative.absoluteDisplacement = false;
        EXPECT_EQ(createNetProblems(m_model, set, relative), netProblemsFailed);
        EXPECT_TRUE(set.m_problems.isEmpty());
        // No nets: nothing to do.
        nyNetProblemSettings none = settings;
        none.netCount = 0;
        EXPECT_EQ(createNetProblems(m_model, set, none), 0);
        EXPECT_TRUE(set.m_problems.isEmpty());
    }
    {
        nyQuadraticProblemSet set(&m_model);
        ASSERT_EQ(createNetProblems(m_model, set, settings), 0);
        nyQuadraticProblem* primal = set.find(0, 0, false, 0);
        ASSERT_TRUE(primal);
        EXPECT_EQ(primal->m_size, 3);
        EXPECT_EQ(primal->m_constraintCount, 1);
        nyQuadraticProblem* dual = set.find(0, 1, false, 0);
        ASSERT_TRUE(dual);
        ASSERT_EQ(dual->m_flexibility.size(), 2u);
        EXPECT_NEAR(dual->m_flexibility[1]->at(0, 0), 1.0 / 9.0, 1e-12);
        EXPECT_TRUE(set.find(0, 0, false, 1));
        EXPECT_TRUE(log().contains("Start creating dual problem data"));
        EXPECT_TRUE(log().contains("Finish creating dual problem data"));
    }
    {
        // A stiffness block that is not positive definite fails the net, with a log line: its
        // primal problem keeps no vectors, and no dual or relative problem is made.
        m_dir.write("K1.bnr", binaryStiffness(1, 1, 1, -9.0));
        QDir(m_dir.file("calc_tmp")).removeRecursively();
        nyQuadraticProblemSet set(&m_model);
        EXPECT_EQ(createNetProblems(m_model, set, settings), netProblemsFailed);
        ASSERT_TRUE(set.find(0, 0, false, 0));
        EXPECT_TRUE(set.find(0, 0, false, 0)->m_linear.empty());
        EXPECT_TRUE(log().contains("The contact problem of net 0 is not built (error 1)"));
        EXPECT_FALSE(set.find(0, 1, false, 0));
        EXPECT_FALSE(set.find(0, 0, false, 1));
    }
    {
        // A missing stiffness file ends the load with 10.
        nyQuadraticProblemSet set(&m_model);
        nyNetProblemSettings missing = settings;
        missing.rigidityFiles[1] = m_dir.file("none.bnr");
        EXPECT_EQ(createNetProblems(m_model, set, missing), netProblemsFailed);
        EXPECT_FALSE(set.find(0, 1, false, 0));
    }
}
