/*
 * Tests nyQuadraticProblem on small hand-checked problems: default state and cache file names,
 * lookup of ordered constraint pairs, building, caching and reloading the Cholesky factor and its
 * inverse, saving and loading a solver's warm-start state, active-set expansion, the solution
 * error, and matrix loading. The helpers build the exact bytes the problem is expected to write,
 * as little-endian int32 and float64, so the file checks compare raw contents. Most tests call
 * buildFactors first, because factor caching and warm starts read or replace the factors it
 * creates.
 */
#include "nyQuadraticProblemFixture.h"

#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <cstring>

namespace {

// Emits v least significant byte first; the cast to quint32 shifts the two's-complement bits of
// negatives like -1 rather than sign-extending, so le32(3) + le32(-1) is the packed-factor header.
QByteArray le32(qint32 v)
{
    QByteArray out;
    for (int s = 0; s < 32; s += 8)
        out.append(char((quint32(v) >> s) & 0xff));
    return out;
}

// memcpy moves the double's bit pattern unchanged into the integer, which is then emitted low byte
// first, matching the float64 records of the value and factor files.
QByteArray le64(double v)
{
    quint64 u;
    std::memcpy(&u, &v, 8);
    QByteArray out;
    for (int s = 0; s < 64; s += 8)
        out.append(char((u >> s) & 0xff));
    return out;
}

// True only when the file opens and every byte is written; callers assert it so a failed setup
// stops the case.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unopenable or missing file reads as an empty array, so it compares equal to an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The two-block stiffness [[4, 2], [2, 5]], [[9]]: L has rows (2), (1, 2), (0, 0, 3).
std::vector<nyDenseMatrix*> twoBlocks()
{
    // The rows follow from Cholesky: 2 = sqrt 4, 1 = 2 / 2, 2 = sqrt(5 - 1 * 1), and 3 = sqrt 9
    // for the one-entry block.
    return {nyQuadraticProblemFixture::matrix(2, {4, 2, 2, 5}),
            nyQuadraticProblemFixture::matrix(1, {9})};
}

} // namespace

class QuadraticProblem : public nyQuadraticProblemFixture
{
};

// Cache names are the prefix, the net index and "_", with "3D_" appended when the flag is set, all
// under calc_tmp in the fixture's directory.
TEST_F(QuadraticProblem, ConstructionAndCacheNames)
{
    nyQuadraticProblem p;
    EXPECT_EQ(p.m_netIndex, -1);
    EXPECT_EQ(p.m_size, 0);
    EXPECT_EQ(p.m_constraintCount, 0);
    EXPECT_EQ(p.m_dual, 0);
    EXPECT_EQ(p.m_relative, 0);
    EXPECT_FALSE(p.m_threeD);
    EXPECT_EQ(p.m_status, 0);
    EXPECT_EQ(p.m_chol, nullptr);
    EXPECT_EQ(p.m_ichol, nullptr);
    EXPECT_TRUE(p.m_blocks.empty());
    EXPECT_TRUE(p.m_cholPath.isEmpty());

    const QString folder = m_dir.path() + "/calc_tmp";
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(nyQuadraticProblem::cacheFilePath("_init_chol_", 2, false),
              folder + "/_init_chol_2_");
    EXPECT_EQ(nyQuadraticProblem::cacheFilePath("_curr_act_", 0, true),
              folder + "/_curr_act_0_3D_");
    EXPECT_EQ(nyQuadraticProblem::matrixPathPrefix(false), folder + "/");
    EXPECT_EQ(nyQuadraticProblem::matrixPathPrefix(true), folder + "/3D_");
}

// Pairs are ordered, so (3, 5) and (5, 3) are different constraints, and only the first
// m_constraintCount entries are searched: (3, -1) sits at position 2 and is not found with a count
// of 2.
TEST_F(QuadraticProblem, ConstraintIndexMatchesOrderedPairs)
{
    nyQuadraticProblem p;
    p.m_pairs = {{3, 5}, {5, 3}, {3, -1}};
    EXPECT_EQ(p.constraintIndex(5, 3), -1) << "no constraint counted yet";
    p.m_constraintCount = 2;
    EXPECT_EQ(p.constraintIndex(3, 5), 0);
    EXPECT_EQ(p.constraintIndex(5, 3), 1);
    EXPECT_EQ(p.constraintIndex(3, -1), -1) << "behind m_constraintCount";
}

TEST_F(QuadraticProblem, BuildFactorsComputesSavesAndLogs)
{
    auto p = primal(twoBlocks(), {});
    ASSERT_EQ(p->buildFactors(p->m_cholPath, p->m_icholPath), 0);

    // Packed rows (2), (1, 2), (0, 0, 3) and n further zeros.
    const std::vector<double> packed = {2, 1, 2, 0, 0, 3, 0, 0, 0};
    // Nine doubles: the six entries of the packed 3 x 3 lower triangle followed by n = 3 zeros.
    ASSERT_EQ(p->m_chol->data.size(), 9);
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(p->m_chol->data[i], packed[i]) << i;
    // The inverse factor is stored full and row-major: the inverse of [[2, 0], [1, 2]] is [[0.5,
    // 0], [-1 / (2 * 2), 0.5]], and the second block gives 1 / 3.
    const std::vector<double> inverse = {0.5, 0, 0, -0.25, 0.5, 0, 0, 0, 1.0 / 3};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(p->m_ichol->data[i], inverse[i], 1e-15) << i;

    // The packed file carries -1 as its second int32; both are header + 9 float64.
    const QByteArray chol = readFile(p->m_cholPath);
    // Eight header bytes, two int32, then nine float64: 80 bytes.
    ASSERT_EQ(chol.size(), 8 + 8 * 9);
    EXPECT_EQ(chol.left(8), le32(3) + le32(-1));
    const QByteArray ichol = readFile(p->m_icholPath);
    ASSERT_EQ(ichol.size(), 8 + 8 * 9);
    // The inverse file's header holds its rows and columns, 3 and 3.
    EXPECT_EQ(ichol.left(8), le32(3) + le32(3));

    const QString text = log();
    EXPECT_TRUE(text.contains(QRegularExpression("--PARALLEL--\\d+  \\d\\d:\\d\\d:\\d\\d\r\n")));
    EXPECT_TRUE(text.contains("\nchol | size:     3 | block:  2 | time: "));
    EXPECT_TRUE(text.contains("\nichol | size:     3 | block:  2 | time: "));
}

TEST_F(QuadraticProblem, FailedFactorisationReachesCallerAndLeavesNoCache)
{
    // [[1, 2], [2, 1]] is not positive definite: the second pivot would be sqrt(1 - 2 * 2), a root
    // of -3.
    auto p = primal({matrix(2, {1, 2, 2, 1})}, {});
    // A stale cache of the right size from an earlier model must not survive.
    ASSERT_TRUE(writeFile(p->m_cholPath, le32(2) + le32(-1) + QByteArray(8 * 5, '\0')));
    ASSERT_TRUE(writeFile(p->m_icholPath, le32(2) + le32(2) + QByteArray(8 * 4, '\0')));

    // The failure code reaches the caller and both stale files are deleted; setFactorFiles then
    // fails too, since rebuilding from the same matrix fails again.
    EXPECT_EQ(p->buildFactors(p->m_cholPath, p->m_icholPath), 108);
    EXPECT_FALSE(exists(p->m_cholPath));
    EXPECT_FALSE(exists(p->m_icholPath));
    EXPECT_FALSE(p->setFactorFiles(p->m_cholPath, p->m_icholPath));
}

TEST_F(QuadraticProblem, ValidFactorCacheIsReusedWithoutRefactorising)
{
    auto first = primal(twoBlocks(), {});
    ASSERT_EQ(first->buildFactors(first->m_cholPath, first->m_icholPath), 0);
    ASSERT_EQ(logCount("\nchol |"), 1);

    // A second problem with identical blocks takes the first one's files; the unchanged count of
    // chol log lines shows that nothing was refactorised.
    auto second = primal(twoBlocks(), {});
    ASSERT_TRUE(second->setFactorFiles(first->m_cholPath, first->m_icholPath));
    EXPECT_EQ(logCount("\nchol |"), 1) << "loaded from the cache";
    EXPECT_EQ(second->m_chol->data, first->m_chol->data);
    EXPECT_EQ(second->m_ichol->data, first->m_ichol->data);
    // rows holds the order n, even for the packed factor.
    EXPECT_EQ(second->m_chol->rows, 3);

    // loadFactors restores the initial factors after a solver overwrote them.
    std::fill(second->m_chol->data.begin(), second->m_chol->data.end(), 7.0);
    std::fill(second->m_ichol->data.begin(), second->m_ichol->data.end(), 7.0);
    ASSERT_TRUE(second->loadFactors());
    EXPECT_EQ(second->m_chol->data, first->m_chol->data);
    EXPECT_EQ(second->m_ichol->data, first->m_ichol->data);
}

TEST_F(QuadraticProblem, MalformedFactorCacheIsRebuilt)
{
    // The reference writes its factors to separate files, so each case below can compare against
    // untouched good bytes.
    auto reference = primal(twoBlocks(), {}, 5);
    ASSERT_EQ(reference->buildFactors(m_dir.file("ref_chol"), m_dir.file("ref_ichol")), 0);
    const QByteArray goodChol = readFile(m_dir.file("ref_chol"));
    const QByteArray goodIchol = readFile(m_dir.file("ref_ichol"));

    struct Case
    {
        const char* name;
        QByteArray chol;
        QByteArray ichol;
    };
    // Each case breaks exactly one check: total length, the -1 marker, the order, the inverse's
    // shape, an extra byte, or an empty file.
    const std::vector<Case> cases = {
        {"truncated packed factor", goodChol.left(goodChol.size() - 8), goodIchol},
        {"packed factor without its -1", le32(3) + le32(3) + goodChol.mid(8), goodIchol},
        {"packed factor of another order", le32(2) + le32(-1) + QByteArray(8 * 5, '\0'), goodIchol},
        {"inverse factor of another shape", goodChol, le32(3) + le32(2) + goodIchol.mid(8)},
        {"inverse factor with a trailing byte", goodChol, goodIchol + QByteArray(1, '\0')},
        {"empty inverse factor", goodChol, QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto p = primal(twoBlocks(), {});
        ASSERT_TRUE(writeFile(p->m_cholPath, c.chol));
        ASSERT_TRUE(writeFile(p->m_icholPath, c.ichol));
        const int before = logCount("\nchol |");
        // A bad cache is not an error: setFactorFiles refactorises from the Hessian, logs one chol
        // line and rewrites both files with the correct bytes.
        ASSERT_TRUE(p->setFactorFiles(p->m_cholPath, p->m_icholPath));
        EXPECT_EQ(logCount("\nchol |"), before + 1) << "rebuilt";
        EXPECT_EQ(p->m_chol->data, reference->m_chol->data);
        EXPECT_EQ(p->m_ichol->data, reference->m_ichol->data);
        EXPECT_EQ(readFile(p->m_cholPath), goodChol);
        EXPECT_EQ(readFile(p->m_icholPath), goodIchol);
    }

    // Without a Hessian there is nothing to rebuild from.
    nyQuadraticProblem bare;
    bare.m_size = 3;
    EXPECT_FALSE(bare.setFactorFiles(m_dir.file("missing_chol"), m_dir.file("missing_ichol")));
    EXPECT_EQ(bare.m_chol, nullptr);
}

TEST_F(QuadraticProblem, WarmStartRoundTrip)
{
    auto p = primal(twoBlocks(), {{0, 2}, {1, 2}, {1, -1}});
    ASSERT_EQ(p->buildFactors(p->m_cholPath, p->m_icholPath), 0);
    // A solver's working state: the reader accepts only a state that fits the problem.
    p->m_rhs = {0.5, -4.0, 1.0};
    // Solving with this right-hand side leaves two constraints active, which gives the saved state
    // a non-trivial active set.
    p->solveAsm(p.get(), nullptr, false);
    ASSERT_EQ(p->m_status, 0);
    ASSERT_EQ(p->m_activeIndices.size(), 2u);
    const int first = p->m_activeIndices[0], second = p->m_activeIndices[1];
    const double firstValue = p->m_activeValues[0], secondValue = p->m_activeValues[1];
    const QString chol = nyQuadraticProblem::cacheFilePath("_curr_chol_", 0, false);
    const QString ichol = nyQuadraticProblem::cacheFilePath("_curr_ichol_", 0, false);
    const QString act = nyQuadraticProblem::cacheFilePath("_curr_act_", 0, false);
    const QString resid = nyQuadraticProblem::cacheFilePath("_curr_resid_", 0, false);
    // Saving records the four paths on the problem. The index file holds a count followed by int32
    // indices, the value file holds float64 values with no count, and the factors use the same
    // 80-byte layout as the initial cache.
    ASSERT_TRUE(p->saveCurrentState(chol, ichol, act, resid));
    EXPECT_EQ(p->m_currentCholPath, chol);
    EXPECT_EQ(p->m_currentIcholPath, ichol);
    EXPECT_EQ(p->m_activeIndexPath, act);
    EXPECT_EQ(p->m_activeValuePath, resid);
    EXPECT_EQ(readFile(act), le32(2) + le32(first) + le32(second));
    EXPECT_EQ(readFile(resid), le64(firstValue) + le64(secondValue));
    EXPECT_EQ(fileSize(chol), 8 + 8 * 9);
    EXPECT_EQ(fileSize(ichol), 8 + 8 * 9);

    // Empty names use the stored paths.
    auto q = primal(twoBlocks(), {{0, 2}, {1, 2}, {1, -1}});
    q->m_currentCholPath = chol;
    q->m_currentIcholPath = ichol;
    q->m_activeIndexPath = act;
    q->m_activeValuePath = resid;
    ASSERT_TRUE(q->loadCurrentState("", "", "", ""));
    EXPECT_EQ(q->m_activeIndices, std::vector<int>({first, second}));
    EXPECT_EQ(q->m_activeValues, std::vector<double>({firstValue, secondValue}));
    EXPECT_EQ(q->m_chol->data, p->m_chol->data);
    EXPECT_EQ(q->m_ichol->data, p->m_ichol->data);

    // No active constraint: a 4-byte index file and an empty value file.
    q->m_activeIndices.clear();
    q->m_activeValues.clear();
    ASSERT_TRUE(q->saveCurrentState("", "", "", ""));
    // Only the zero count is written, and the value file is still created, with zero length.
    EXPECT_EQ(readFile(act), le32(0));
    EXPECT_TRUE(exists(resid));
    EXPECT_EQ(fileSize(resid), 0);
    ASSERT_TRUE(q->loadCurrentState("", "", "", ""));
    EXPECT_TRUE(q->m_activeIndices.empty());

    // The relative problem has no stored paths: nothing is written.
    nyQuadraticProblem relative;
    relative.m_relative = 1;
    EXPECT_FALSE(relative.saveCurrentState("", "", "", ""));
}

// A loader that rejects any of these files must return false before changing anything: the
// sentinel active set and the factor survive every case.
TEST_F(QuadraticProblem, MalformedWarmStartFilesGiveAColdStart)
{
    auto p = primal(twoBlocks(), {{0, 2}, {1, 2}, {1, -1}});
    ASSERT_EQ(p->buildFactors(p->m_cholPath, p->m_icholPath), 0);
    const QString chol = m_dir.file("chol"), ichol = m_dir.file("ichol");
    const QString act = m_dir.file("act"), resid = m_dir.file("resid");
    p->m_activeIndices = {1};
    p->m_activeValues = {0.5};
    ASSERT_TRUE(p->saveCurrentState(chol, ichol, act, resid));
    const QByteArray goodChol = readFile(chol);

    struct Case
    {
        const char* name;
        QByteArray act;
        QByteArray resid;
        QByteArray chol;
    };
    // The problem has 3 variables, so index 3, a count of 4, a negative count or index, and a
    // repeat are all rejected. The number of values must match the count exactly.
    const std::vector<Case> cases = {
        {"truncated index file", le32(1), le64(0.5), goodChol},
        {"index file shorter than its count", QByteArray("\x01\x00", 2), QByteArray(), goodChol},
        {"negative count", le32(-1), QByteArray(), goodChol},
        {"more active constraints than variables", le32(4) + le32(0) + le32(1) + le32(2) + le32(0),
         QByteArray(32, '\0'), goodChol},
        {"index out of range", le32(1) + le32(3), le64(0.5), goodChol},
        {"negative index", le32(1) + le32(-1), le64(0.5), goodChol},
        {"repeated index", le32(2) + le32(1) + le32(1), le64(0.5) + le64(0.5), goodChol},
        {"value file short", le32(2) + le32(1) + le32(0), le64(0.5), goodChol},
        {"value file long", le32(1) + le32(1), le64(0.5) + le64(1), goodChol},
        {"packed factor truncated", le32(1) + le32(1), le64(0.5), goodChol.left(40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(act, c.act));
        ASSERT_TRUE(writeFile(resid, c.resid));
        ASSERT_TRUE(writeFile(chol, c.chol));
        auto q = primal(twoBlocks(), {{0, 2}, {1, 2}, {1, -1}});
        ASSERT_EQ(q->buildFactors(q->m_cholPath, q->m_icholPath), 0);
        // Sentinels that no valid file would produce, so any partial load shows.
        q->m_activeIndices = {7};
        q->m_activeValues = {9};
        const std::vector<double> factor = q->m_chol->data;
        EXPECT_FALSE(q->loadCurrentState(chol, ichol, act, resid));
        EXPECT_EQ(q->m_activeIndices, std::vector<int>({7}));
        EXPECT_EQ(q->m_activeValues, std::vector<double>({9}));
        EXPECT_EQ(q->m_chol->data, factor);
    }

    // A missing value file also means a cold start.
    auto q = primal(twoBlocks(), {{0, 2}, {1, 2}, {1, -1}});
    ASSERT_TRUE(writeFile(act, le32(1) + le32(1)));
    ASSERT_TRUE(writeFile(chol, goodChol));
    QFile::remove(resid);
    // The index file alone is valid here; only the missing value file forces the cold start.
    EXPECT_FALSE(q->loadCurrentState(chol, ichol, act, resid));
    EXPECT_TRUE(q->m_activeIndices.empty());
}

TEST_F(QuadraticProblem, ExpandActiveSet)
{
    nyQuadraticProblem p;
    p.m_constraintCount = 3;
    p.m_activeIndices = {4};
    p.m_activeValues = {0.5};
    std::vector<double> out(5, 9.0);
    // In both calls the result has 5 entries, m_constraintCount 3 plus the argument 2, whatever
    // out held before. All entries are zero except position 4, the active index, which takes 0.5.
    p.expandActiveSet(out, 2);
    EXPECT_EQ(out, std::vector<double>({0, 0, 0, 0, 0.5}));

    std::vector<double> grown;
    p.expandActiveSet(grown, 2);
    EXPECT_EQ(grown, std::vector<double>({0, 0, 0, 0, 0.5}));
}

TEST_F(QuadraticProblem, SolutionErrorOfHandSolvedProblems)
{
    // Two parts with K = 4 I, one pair (0, 1): minimise 2 x0^2 + 2 x1^2 + f'x, x0 - x1 >= c.
    const double k = 4;
    auto p = primal({scaledIdentity(1, k), scaledIdentity(1, k)}, {{0, 1}});
    p->m_linear = {1.0, -2.0};
    // Unconstrained minimum x = -f/k, d0 = x0 - x1 = -0.75.
    const std::vector<double> free = {-0.25, 0.5};
    std::vector<double> zero = {0.0};
    std::vector<double> loose = {-1.0};
    // With c = -1 the gap -0.75 exceeds c, so the constraint is slack; with a zero multiplier and
    // stationarity met, the error is zero.
    EXPECT_NEAR(p->solutionError(p->m_pairs, loose, free, &zero, 0), 0, 1e-15);

    // With c = 0.25 the constraint binds: lambda = k (c - d0) / 2 = 2.
    const std::vector<double> rhs = {0.25};
    const double lambda = k * (0.25 + 0.75) / 2;
    // x = (-f + lambda (1, -1)) / k gives (0.25, 0), so x0 - x1 = 0.25 = c exactly.
    const std::vector<double> x = {(lambda - 1.0) / k, (-lambda + 2.0) / k};
    std::vector<double> multipliers = {lambda};
    EXPECT_NEAR(p->solutionError(p->m_pairs, rhs, x, &multipliers, 0), 0, 1e-15);
    // The free minimum violates it by 1, and its stationarity error with lambda 2 is 2.
    EXPECT_NEAR(p->solutionError(p->m_pairs, rhs, free, &zero, 0), 1.0, 1e-15);
    EXPECT_NEAR(p->solutionError(p->m_pairs, rhs, free, &multipliers, 0), 2.0, 1e-15);

    // Without multipliers the active set supplies them.
    p->m_activeIndices = {0};
    p->m_activeValues = {lambda};
    EXPECT_NEAR(p->solutionError(p->m_pairs, rhs, x, nullptr, 0), 0, 1e-15);
}

TEST_F(QuadraticProblem, SolutionErrorCountsOneSidedViolation)
{
    // Reading the support -1 as zero in the x_first - x_second >= c convention above, pair (-1, 7)
    // asks -x7 >= 0. With x7 = 0.1 the stationarity is met but the constraint is violated by 0.1,
    // which is the whole error.
    auto p = primal({scaledIdentity(8, 1.0)}, {{-1, 7}});
    std::vector<double> x(8, 0.0);
    x[7] = 0.1;
    p->m_linear = std::vector<double>(8, 0.0);
    p->m_linear[7] = -0.1; // x is the unconstrained minimum
    const std::vector<double> rhs = {0.0};
    const std::vector<double> lambda = {0.0};
    EXPECT_NEAR(p->solutionError(p->m_pairs, rhs, x, &lambda, 0), 0.1, 1e-15);
}

TEST_F(QuadraticProblem, MatricesOnlyForDualAndRelativeForms)
{
    // A primal problem has no matrices to load: the call fails and the blocks it already holds are
    // kept.
    auto p = primal(twoBlocks(), {});
    EXPECT_FALSE(p->loadMatrices());
    EXPECT_EQ(p->m_blocks.size(), 2);

    nyQuadraticProblem dual;
    dual.m_dual = 1;
    dual.m_size = dual.m_constraintCount = 2;
    dual.m_blockSizes = {2};
    dual.m_matrixPath = m_dir.file("missing_matrix");
    // A dual problem whose matrix file is missing fails to load and gains no blocks.
    EXPECT_FALSE(dual.loadMatrices());
    EXPECT_TRUE(dual.m_blocks.empty());
}
