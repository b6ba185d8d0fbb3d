/*
 * Checks the active-set solve of contact quadratic problems against the brute-force optimum from
 * nyQpReference. The cases cover the primal, dual and relative forms, warm starts from a saved
 * state, and refusal of state files that do not fit the problem. They also cover failure statuses,
 * the extended driver with extra constraints and its hand-over to gradient projection, and
 * agreement with the interior-point method on plate nets. makeNet builds every net the same way:
 * one fixture matrix and one SPD inverse for each diagonal block of K, then the primal with its
 * factors, its dual, and the relative form if asked. Most tests also match the lines the solve
 * writes to the fixture's log.
 */
#include "nyQpReference.h"
#include "nyQuadraticProblemFixture.h"
#include "solvers/nyBlockCholesky.h"
#include "solvers/nySolverDriver.h"
#include "solvers/nySolverMethod.h"

#include <QFile>
#include <QMessageBox>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// The primal, dual and (optionally) relative problems of one net built from a reference
// problem, with their factors and linear terms as the solve loop prepares them.
struct nyAsmNet
{
    // The primal, its dual and its relative form. D and R are created from P and are owned by the
    // net.
    std::unique_ptr<nyQuadraticProblem> P, D, R;
    bool dualLoaded = false; // false when Q = B C B^T is singular (dependent pairs)
};

// Copies each side as it stands, so a -1 for a rigid base reaches the solver unchanged.
std::vector<nyNodePair> nodePairs(const std::vector<nyQpReference::Pair>& pairs)
{
    std::vector<nyNodePair> out;
    for (const auto& p : pairs)
        out.push_back({p.first, p.second});
    return out;
}

// Pads the reference multipliers with zeros, or cuts them, to count entries so they line up with
// the solver's vector.
std::vector<double> multipliersOf(const nyQpReference::Solution& s, size_t count)
{
    std::vector<double> l(s.lambda);
    l.resize(count, 0.0);
    return l;
}

// Compares only the first expected.size() entries, with a bound of tolerance times (1 +
// |expected|). For example, 1e-9 with an expected 3 allows 4e-9.
void expectNear(const std::vector<double>& actual, const std::vector<double>& expected,
                double tolerance, const char* what)
{
    ASSERT_GE(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance * (1.0 + std::fabs(expected[i])))
            << what << " " << i;
}

} // namespace

class QuadraticProblemAsm : public nyQuadraticProblemFixture
{
protected:
    nyAsmNet makeNet(const nyQpReference::Problem& ref, bool withRelative)
    {
        nyAsmNet net;
        std::vector<nyDenseMatrix*> blocks, flexibility;
        for (int b = 0; b < int(ref.blockSizes.size()); ++b) {
            const int s = ref.blockSizes[b];
            blocks.push_back(matrix(s, ref.block(b)));
            auto* c = new nyDenseMatrix(s, s);
            // A return of 0 means the inversion worked. Each inverse is the flexibility block
            // passed to createDualProblem.
            EXPECT_EQ(invertSpdMatrix(s, *blocks.back(), *c), 0);
            flexibility.push_back(c);
        }
        net.P = primal(blocks, nodePairs(ref.pairs));
        net.P->m_linear = ref.f;
        net.P->m_rhs = ref.c;
        // The factors go into P's own Cholesky paths, and the warm-start test later reloads them
        // with loadFactors.
        EXPECT_EQ(net.P->buildFactors(net.P->m_cholPath, net.P->m_icholPath), 0);
        net.D.reset(net.P->createDualProblem(flexibility));
        // The dual's linear term is derived from the primal's f and c. The reference form of it is
        // c + B C f.
        net.D->updateLinearTerm(net.P->m_linear, net.P->m_rhs);
        // A false result is kept rather than asserted, so each test decides whether it needs the
        // dual.
        net.dualLoaded = net.D->loadMatrices();
        if (withRelative) {
            net.R.reset(net.P->createRelativeProblem(net.D.get()));
            // Sets the fixture's answer to Yes before buildRelativeRigidity, which may put up a
            // question box.
            m_dialogs.answer(QMessageBox::Yes);
            EXPECT_TRUE(net.P->buildRelativeRigidity(net.R.get(), net.D.get()));
            EXPECT_TRUE(net.R->loadMatrices());
            net.R->updateLinearTerm(net.P->m_linear, net.P->m_rhs);
        }
        return net;
    }

    // What the problem set does before every solve.
    static void reset(nyQuadraticProblem& p)
    {
        // Zeroing the solution and status lets a later solve be judged on its own, with no stale
        // OK or displacement left over.
        std::fill(p.m_solution.begin(), p.m_solution.end(), 0.0);
        p.m_status = 0;
    }
};

TEST_F(QuadraticProblemAsm, PrimalSolveAgreesWithEnumerationAndLogsItsSummary)
{
    // This gives n = 6 + 5 = 11 unknowns and 5 pairs, which are the size and cnum in the expected
    // log line.
    const nyQpReference::Problem ref = nyQpReference::randomContactProblem(4, 6, 5, 5);
    const nyQpReference::Solution expected = nyQpReference::solveByEnumeration(ref);
    ASSERT_TRUE(expected.found);
    ASSERT_FALSE(expected.active.empty());
    nyAsmNet net = makeNet(ref, false);
    // Two threads, which the log reports as --PARALLEL--2 just before the summary.
    omp_set_num_threads(2);

    // The last argument is false for a cold solve. The warm-start test passes true after loading a
    // saved state.
    net.P->solveAsm(net.P.get(), net.D.get(), false);
    EXPECT_EQ(net.P->m_status, nySTATUS_OK);
    expectNear(net.P->m_solution, expected.x, 1e-9, "x");
    expectNear(net.P->m_multipliers, expected.lambda, 1e-9, "lambda");
    EXPECT_EQ(net.P->m_activeIndices.size(), expected.active.size());
    EXPECT_LE(net.P->solutionError(net.P->m_pairs, net.P->m_rhs, net.P->m_solution, nullptr, 0),
              1e-9);

    const QString expectedLine =
        QString::asprintf("\n ASM type:P | size: %5i | cnum: %5i | nact: %5i | time: ", 11, 5,
                          int(expected.active.size()));
    // The log must end with the thread line (time as hh:mm:ss, CRLF), then the summary with six
    // decimals of seconds. The $ ties both to the very end of the log.
    const QRegularExpression pattern("\\n--PARALLEL--2  \\d\\d:\\d\\d:\\d\\d\\r\\n" +
                                     QRegularExpression::escape(expectedLine) +
                                     "\\d+\\.\\d{6} s\\r\\n$");
    EXPECT_TRUE(pattern.match(log()).hasMatch()) << log().toStdString();
    EXPECT_EQ(logCount("Did not converge"), 0);
}

TEST_F(QuadraticProblemAsm, DualAndRelativeFormsGiveThePrimalDisplacement)
{
    // This gives 9 unknowns and 4 pairs, so the dual and relative problems both have size 4 in
    // their log lines.
    const nyQpReference::Problem ref = nyQpReference::randomContactProblem(12, 5, 4, 4);
    const nyQpReference::Solution expected = nyQpReference::solveByEnumeration(ref);
    ASSERT_TRUE(expected.found);
    ASSERT_FALSE(expected.active.empty());
    nyAsmNet net = makeNet(ref, true);
    ASSERT_TRUE(net.dualLoaded);

    // Dual: the multipliers are the contact forces, the solution their negation.
    reset(*net.P);
    net.D->solveAsm(net.P.get(), net.D.get(), false);
    EXPECT_EQ(net.D->m_status, nySTATUS_OK);
    expectNear(net.D->m_multipliers, expected.lambda, 1e-8, "dual lambda");
    for (size_t i = 0; i < expected.lambda.size(); ++i) {
        // Exact equality: the dual solution is the negated multiplier vector, bit for bit.
        EXPECT_EQ(net.D->m_solution[i], -net.D->m_multipliers[i]);
        EXPECT_GE(net.D->m_multipliers[i], -1e-12);
    }
    expectNear(net.P->m_solution, expected.x, 1e-8, "x from the dual");

    // Relative: its multipliers are the primal ones.
    reset(*net.P);
    net.R->solveAsm(net.P.get(), net.D.get(), false);
    EXPECT_EQ(net.R->m_status, nySTATUS_OK);
    expectNear(net.R->m_multipliers, expected.lambda, 1e-7, "relative lambda");
    expectNear(net.P->m_solution, expected.x, 1e-7, "x from the relative form");

    EXPECT_EQ(logCount("\n ASM type:D | size:     4 | cnum:     4 | nact: "), 1);
    EXPECT_EQ(logCount("\n ASM type:R | size:     4 | cnum:     4 | nact: "), 1);
    const QRegularExpression threadsThenSummary(
        "\\n--PARALLEL--\\d+  \\d\\d:\\d\\d:\\d\\d\\r\\n\\n ASM type:");
    // One thread line directly before each of the two summaries, one per solve.
    EXPECT_EQ(log().count(threadsThenSummary), 2);
}

TEST_F(QuadraticProblemAsm, WarmStartAfterChangingOneLoadGivesTheColdResult)
{
    nyQpReference::Problem ref = nyQpReference::randomContactProblem(21, 8, 7, 7);
    nyAsmNet net = makeNet(ref, false);
    nyQuadraticProblem& P = *net.P;
    // The problem set names the warm-start files at project load.
    ASSERT_TRUE(P.saveCurrentState(nyQuadraticProblem::cacheFilePath("_curr_chol_", 0, false),
                                   nyQuadraticProblem::cacheFilePath("_curr_ichol_", 0, false),
                                   nyQuadraticProblem::cacheFilePath("_curr_act_", 0, false),
                                   nyQuadraticProblem::cacheFilePath("_curr_resid_", 0, false)));

    P.solveAsm(&P, net.D.get(), false);
    ASSERT_EQ(P.m_status, nySTATUS_OK);
    ASSERT_FALSE(P.m_activeIndices.empty());
    ASSERT_TRUE(P.saveCurrentState("", "", "", ""));

    // One load changes; the next solve starts from the saved working state.
    ref.f[3] -= 0.6;
    P.m_linear = ref.f;
    reset(P);
    ASSERT_TRUE(P.loadCurrentState("", "", "", ""));
    // The warm solve starts from the state loaded just above.
    P.solveAsm(&P, net.D.get(), true);
    EXPECT_EQ(P.m_status, nySTATUS_OK);
    const std::vector<double> warmX = P.m_solution, warmLambda = P.m_multipliers;

    // The same problem solved cold from the initial factors.
    ASSERT_TRUE(P.loadFactors());
    reset(P);
    P.solveAsm(&P, net.D.get(), false);
    EXPECT_EQ(P.m_status, nySTATUS_OK);
    expectNear(warmX, P.m_solution, 1e-9, "x");
    expectNear(warmLambda, P.m_multipliers, 1e-9, "lambda");

    const nyQpReference::Solution expected = nyQpReference::solveByEnumeration(ref);
    ASSERT_TRUE(expected.found);
    // Both the warm result and the cold one must also match the brute-force optimum of the changed
    // problem.
    expectNear(warmX, expected.x, 1e-8, "x against enumeration");
}

namespace {

// The bytes of a file; empty when it cannot be read.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when the file opens and every byte is written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

TEST_F(QuadraticProblemAsm, AWarmStartStateThatDoesNotFitTheProblemIsRefused)
{
    const nyQpReference::Problem ref = nyQpReference::randomContactProblem(21, 8, 7, 7);
    nyAsmNet net = makeNet(ref, false);
    nyQuadraticProblem& P = *net.P;
    // Indices 0 to 3 (Cholesky factor, inverse factor, active set, residual) are the file numbers
    // used by the cases below.
    const QStringList paths = {nyQuadraticProblem::cacheFilePath("_curr_chol_", 0, false),
                               nyQuadraticProblem::cacheFilePath("_curr_ichol_", 0, false),
                               nyQuadraticProblem::cacheFilePath("_curr_act_", 0, false),
                               nyQuadraticProblem::cacheFilePath("_curr_resid_", 0, false)};
    P.solveAsm(&P, net.D.get(), false);
    ASSERT_EQ(P.m_status, nySTATUS_OK);
    // At least two active constraints, so swapping two entries of the active-set file changes
    // their order.
    ASSERT_GE(P.m_activeIndices.size(), 2u);
    ASSERT_TRUE(P.saveCurrentState(paths[0], paths[1], paths[2], paths[3]));
    std::vector<QByteArray> saved;
    for (const QString& path : paths)
        saved.push_back(fileBytes(path));

    // The same net solved warm under another load leaves a state that is accepted too.
    nyQpReference::Problem moved = ref;
    moved.f[2] -= 0.4;
    P.m_linear = moved.f;
    ASSERT_TRUE(P.loadCurrentState("", "", "", ""));
    P.solveAsm(&P, net.D.get(), true);
    ASSERT_EQ(P.m_status, nySTATUS_OK);
    ASSERT_TRUE(P.saveCurrentState("", "", "", ""));
    // A state left by a warm solve under another load is accepted too, so the check is not tied to
    // the loads.
    EXPECT_TRUE(P.loadCurrentState("", "", "", ""));

    // The factors of another Hessian of the same sizes.
    nyQpReference::Problem stiffer = ref;
    // Scaling keeps K SPD and the same size but changes its factors.
    for (double& k : stiffer.K)
        k *= 1.5;
    nyAsmNet other = makeNet(stiffer, false);
    other.P->solveAsm(other.P.get(), other.D.get(), false);
    // These files sit in the fixture's directory, apart from the cache paths the cases overwrite.
    const QString otherChol = m_dir.file("other_chol"), otherIchol = m_dir.file("other_ichol");
    ASSERT_TRUE(other.P->saveCurrentState(otherChol, otherIchol, m_dir.file("other_act"),
                                          m_dir.file("other_resid")));

    // Reads the double at a byte offset by copying 8 bytes, with no alignment needed.
    const auto valueAt = [](const QByteArray& bytes, qint64 offset) {
        double v;
        std::memcpy(&v, bytes.constData() + offset, 8);
        return v;
    };
    const auto withValue = [](QByteArray bytes, qint64 offset, double v) {
        std::memcpy(bytes.data() + offset, &v, 8);
        return bytes;
    };
    // An 8-byte header comes before the packed entries, and entry (1, 0) sits 8 bytes per packed
    // index after it.
    const qint64 header = 8;
    const qint64 triangleRow1 = header + 8 * nyDenseMatrix::packedIndex(1, 0);
    QByteArray swapped = saved[2];
    // Exchanges the 4-byte ranges at offsets 4 and 8 of the active-set file.
    std::swap_ranges(swapped.begin() + 4, swapped.begin() + 8, swapped.begin() + 8);
    QByteArray zeroed = saved[1];
    // Zeroes 16 doubles starting at packed entry 20 of the inverse factor.
    zeroed.replace(int(header + 8 * 20), 8 * 16, QByteArray(8 * 16, '\0'));
    struct Case
    {
        const char* what;
        int file;
        QByteArray bytes;
    };
    // A file index of -1 replaces both factor files with those of the stiffer net.
    const std::vector<Case> cases = {
        {"a run of zeros in the inverse factor", 1, zeroed},
        {"one entry of the active triangle changed", 0,
         withValue(saved[0], triangleRow1, valueAt(saved[0], triangleRow1) + 1.0)},
        {"the active constraints in another order", 2, swapped},
        {"a multiplier that is not a number", 3,
         withValue(saved[3], 0, std::numeric_limits<double>::quiet_NaN())},
        {"the inverse factor of another Hessian", 1, fileBytes(otherIchol)},
        {"the factors of another Hessian", -1, QByteArray()},
    };
    for (const Case& c : cases) {
        // All four files are rewritten from the good copies first, so each case differs in its own
        // file only.
        for (int f = 0; f < 4; ++f)
            ASSERT_TRUE(writeBytes(paths[f], saved[size_t(f)]));
        if (c.file >= 0) {
            ASSERT_TRUE(writeBytes(paths[c.file], c.bytes)) << c.what;
        } else {
            ASSERT_TRUE(writeBytes(paths[0], fileBytes(otherChol)));
            ASSERT_TRUE(writeBytes(paths[1], fileBytes(otherIchol)));
        }
        ASSERT_TRUE(P.loadFactors());
        // Marker values, so the checks below can show that a refused load leaves the active set
        // and inverse factor as they were.
        P.m_activeIndices = {0};
        P.m_activeValues = {1.0};
        const nyDenseMatrix ichol = *P.m_ichol;
        EXPECT_FALSE(P.loadCurrentState("", "", "", "")) << c.what;
        EXPECT_EQ(P.m_activeIndices, std::vector<int>{0}) << c.what;
        EXPECT_EQ(P.m_ichol->data, ichol.data) << c.what;
    }

    // The files as saved are still accepted.
    for (int f = 0; f < 4; ++f)
        ASSERT_TRUE(writeBytes(paths[f], saved[size_t(f)]));
    // The original bytes are still accepted, so the earlier refusals came from the changed files
    // alone.
    EXPECT_TRUE(P.loadCurrentState("", "", "", ""));
}

TEST_F(QuadraticProblemAsm, FailuresGetTheirOwnStatusAndAreLogged)
{
    // x = 5 free; constraint 1 (x <= 0) is added, then constraint 0 (x >= 1) cannot be.
    nyQpReference::Problem ref;
    ref.n = 1;
    ref.blockSizes = {1};
    ref.K = {1.0};
    ref.f = {-5.0};
    ref.pairs = {{0, -1}, {-1, 0}};
    ref.c = {1.0, 0.0};
    nyAsmNet net = makeNet(ref, false);

    net.P->solveAsm(net.P.get(), net.D.get(), false);
    // With K = 1 and f = -5 the free optimum is x = 5. Constraint 0 asks x >= 1 and constraint 1
    // asks -x >= 0, and no x meets both.
    EXPECT_EQ(net.P->m_status, nySTATUS_ASM_INFEASIBLE);
    EXPECT_TRUE(solveStatusFailed(net.P->m_status));
    // The failure goes to the log as a blank line then the message, at the very end.
    EXPECT_TRUE(log().endsWith("\r\n\nDid not converge\r\n")) << log().toStdString();

    // Without its factors the method cannot run at all.
    delete net.P->m_chol;
    net.P->m_chol = nullptr;
    reset(*net.P);
    net.P->solveAsm(net.P.get(), net.D.get(), false);
    // With no Cholesky factor the solve stops before touching anything: the solution stays at the
    // zero from reset and the active set stays empty. It still logs a failure, which makes two in
    // all.
    EXPECT_EQ(net.P->m_status, nySTATUS_ASM_NOT_READY);
    EXPECT_EQ(net.P->m_solution, std::vector<double>({0.0}));
    EXPECT_TRUE(net.P->m_activeIndices.empty());
    EXPECT_EQ(logCount("Did not converge"), 2);
}

TEST_F(QuadraticProblemAsm, ExtendedDriverWithTangentialConstraints)
{
    // Two parts of six variables; variables 0..2 of each part are the normal displacements of
    // three contact points, 3..5 tangential ones. The normal contacts are the problem's own
    // constraints; the extra ones bound the tangential slip: |x_j - x_(6+j)| <= 0.05.
    nyQpReference::Problem ref = nyQpReference::randomContactProblem(8, 6, 6, 3);
    for (int j = 3; j < 6; ++j)
        ref.f[j] += j % 2 ? 1.5 : -1.5;
    std::vector<nyQpReference::Pair> extra;
    for (int j = 3; j < 6; ++j) {
        // The two opposite pairs with c = -0.05 make x_j - x_(6+j) >= -0.05 and the reverse, which
        // together give |x_j - x_(6+j)| <= 0.05.
        extra.push_back({j, 6 + j});
        extra.push_back({6 + j, j});
    }
    nyQpReference::Problem full = ref;
    for (const auto& e : extra) {
        full.pairs.push_back(e);
        full.c.push_back(-0.05);
    }
    const nyQpReference::Solution expected = nyQpReference::solveByEnumeration(full);
    ASSERT_TRUE(expected.found);
    int tangentialActive = 0;
    // The problem's own constraints are indices 0 to 2, so any active index of 3 or more is a
    // tangential bound.
    for (int i : expected.active)
        tangentialActive += i >= 3;
    ASSERT_GT(tangentialActive, 0) << "the bounds must matter";

    nyAsmNet net = makeNet(ref, false);
    nyQuadraticProblem& P = *net.P;
    const int e = int(extra.size());
    const std::vector<nyNodePair> pairs = nodePairs(full.pairs);
    P.m_extraCount = e;
    // e = 6 extra constraints come after the 3 contacts. With the tag set to true, the summary
    // reads "P 3D".
    P.solveAsmExtended(&P, net.D.get(), e, pairs, pairs, full.c, full.c, nyASM, true);
    EXPECT_EQ(P.m_status, nySTATUS_OK);
    expectNear(P.m_solution, expected.x, 1e-9, "x");
    expectNear(P.m_multipliers, multipliersOf(expected, pairs.size()), 1e-9, "lambda");
    ASSERT_EQ(P.m_multipliers.size(), pairs.size());

    const QRegularExpression line(
        QRegularExpression::escape(
            QString::asprintf("\n ASM type: P 3D | size: %5i | cnum: %5i | nact: %5i | time: ", 12,
                              3, int(expected.active.size()))) +
        "\\d+\\.\\d{6} s, delta: (\\S+)\\r\\n$");
    const QRegularExpressionMatch m = line.match(log());
    ASSERT_TRUE(m.hasMatch()) << log().toStdString();
    EXPECT_LE(m.captured(1).toDouble(), 1e-9);

    // Without the tag the line says only the form; another method sizes the multipliers only.
    reset(P);
    P.solveAsmExtended(&P, net.D.get(), e, pairs, pairs, full.c, full.c, nyASM, false);
    EXPECT_EQ(logCount("\n ASM type: P | size: "), 1);
    reset(P);
    P.m_multipliers.clear();
    const QString before = log();
    P.solveAsmExtended(&P, net.D.get(), e, pairs, pairs, full.c, full.c, nyLM, true);
    // Under nyLM the driver only sizes the multipliers to 9 entries: it writes nothing to the log
    // and leaves the solution at zero.
    EXPECT_EQ(P.m_multipliers.size(), pairs.size());
    EXPECT_EQ(log(), before);
    EXPECT_EQ(P.m_solution, std::vector<double>(12, 0.0));
}

TEST_F(QuadraticProblemAsm, ExtendedDriverHandsGradientProjectionOver)
{
    // The dual problem of a 3-D net goes to the gradient projection method.
    const nyQpReference::Problem ref = nyQpReference::randomContactProblem(6, 4, 4, 4);
    const nyQpReference::Solution expected = nyQpReference::solveByEnumeration(ref);
    ASSERT_TRUE(expected.found);
    nyAsmNet net = makeNet(ref, false);
    ASSERT_TRUE(net.dualLoaded);
    nyQuadraticProblem& D = *net.D;
    // The dual is solved in place of the primal with no extra constraints. Its pairs and
    // right-hand side go with the primal's.
    D.solveAsmExtended(net.P.get(), &D, 0, D.m_pairs, net.P->m_pairs, D.m_rhs, net.P->m_rhs, nyGPM,
                       true);
    EXPECT_EQ(D.m_status, nySTATUS_OK);
    // The gradient projection method writes its own summary, and no active-set line at all.
    EXPECT_EQ(logCount("\n GPM type: D"), 1);
    EXPECT_EQ(logCount("ASM type"), 0);
    expectNear(net.P->m_solution, expected.x, 1e-6, "x");
}

TEST_F(QuadraticProblemAsm, MediumNetsAgreeWithTheInteriorPointMethod)
{
    for (quint32 seed : {2u, 9u}) {
        // Two plates of 8 x 6 nodes pressed together by three fasteners.
        const nyQpReference::Problem ref = nyQpReference::stackedPlatesProblem(seed, 8, 6, 3);
        nyAsmNet net = makeNet(ref, false);
        ASSERT_TRUE(net.dualLoaded);
        nyQuadraticProblem& P = *net.P;

        P.solveAsm(&P, net.D.get(), false);
        ASSERT_EQ(P.m_status, nySTATUS_OK) << seed;
        // More than three contacts must close, so the comparison uses a real active set.
        ASSERT_GT(P.m_activeIndices.size(), 3u) << seed;
        double scale = 1.0;
        for (double v : P.m_solution)
            scale = std::max(scale, std::fabs(v));
        for (double v : ref.K)
            scale = std::max(scale, std::fabs(v));
        // The bound grows with the largest entry of the solution or of K, or 1 if both are
        // smaller. The plate clamps alone put 1000 on the diagonal.
        EXPECT_LE(P.solutionError(P.m_pairs, P.m_rhs, P.m_solution, &P.m_multipliers, 0),
                  1e-8 * scale)
            << seed;
        const std::vector<double> x = P.m_solution, lambda = P.m_multipliers;

        reset(P);
        // The interior-point method runs on the dual: its multipliers are in D, and the
        // displacement goes back into P.
        net.D->solveIpm(&P, net.D.get());
        ASSERT_EQ(net.D->m_status, nySTATUS_OK) << seed;
        expectNear(P.m_solution, x, 1e-6, "x against the interior-point method");
        expectNear(net.D->m_multipliers, lambda, 1e-5, "lambda against the interior-point method");
    }
}
