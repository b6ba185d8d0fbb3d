// Every solution method and form of ours on generated lap-joint contact problems, beside two
// public dense QP solvers run on the same problems: quadprog (R, Goldfarb-Idnani active set)
// and CVXOPT (Python, interior point). Prints one Markdown table row per solve: time,
// iterations, active constraints, KKT error and agreement with the reference solution.
//
// Usage: bench_solvers [--threads N] [--no-external] [--external-primal-max CP]
//                      [--methods "ASM P,GPM D,..."] [--repeat N] [CP ...]
// (default sizes 64 256 512 1024 2048 contact points; the external solvers get the primal
// form up to --external-primal-max contact points, default 1024, and the dual form always;
// --methods restricts our rows, and the relative problem is only built when an R row is
// asked for; --repeat N runs every solve, ours and the external ones, N times and keeps the
// fastest, for a machine shared with other work). The external solvers run with the same
// thread count (OMP_NUM_THREADS and OPENBLAS_NUM_THREADS of their processes). After each size the
// ratios of the default method (the active set on the primal form) and of our fastest solve to the
// fastest external solve of each kind are printed: above 1 ours is slower.

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyRandom.h"
#include "solvers/nyBlockCholesky.h"
#include "solvers/nyGradientProjectionSolver.h"
#include "solvers/nyInteriorPointSolver.h"
#include "solvers/nyLapack.h"
#include "solvers/nyLemkeSolver.h"
#include "solvers/nyQuadraticProblem.h"
#include "solvers/nySolverDriver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The benchmark's data folder for the solver cache.
class BenchServices : public nyAppServices
{
public:
    QString dataPath() const override { return m_path; }
    QString m_path;
};

// Agrees to every question (the relative rigidity is built without asking).
class YesDialogs : public nyDialogProvider
{
public:
    QMessageBox::StandardButton message(QMessageBox::Icon, QWidget*, const QString&, const QString&,
                                        QMessageBox::StandardButtons,
                                        QMessageBox::StandardButton) override
    {
        return QMessageBox::Yes;
    }
};

double uniform(nyRandomGenerator& rng, double lo, double hi)
{
    return lo + (hi - lo) * double(rng.draw()) / double(nyRandomGenerator::maxDraw + 1);
}

// A lap joint: a skin over a frame, overlapping on a grid of gx x gy contact points 20 mm apart,
// one vertical displacement (mm) per node and part. The compliance of each part is a smooth
// kernel: C_ij = a s_i s_j phi(r_ij) + e delta_ij, with phi the Matern-3/2 correlation of
// length l, s growing linearly away from the edge where the jig clamps the part (x = 0 for
// the skin, the far edge for the frame), a = 0.02 mm/daN and the local contact compliance
// e = 0.002 mm/daN. The stiffness is its inverse. Fasteners in two rows along the joint pull
// the parts together (the skin down, the frame up) with 5 daN each; the initial gap is a
// smooth field of 0.02 to 0.10 mm.
struct LapJoint
{
    int gx = 0, gy = 0, cp = 0;                       // grid and number of contact points
    std::vector<nyDenseMatrix> compliance, stiffness; // one per part
    std::vector<double> f, c;
    std::vector<nyNodePair> pairs;
};

LapJoint lapJoint(int gx, int gy, quint32 seed)
{
    nyRandomGenerator rng(seed);
    LapJoint j;
    j.gx = gx;
    j.gy = gy;
    j.cp = gx * gy;
    const int cp = j.cp;
    const double h = 20.0, lx = h * (gx - 1), ly = h * (gy - 1);
    const double a = 0.02, e = 0.002, len = 0.25 * std::max(lx, ly) + h;
    for (int part = 0; part < 2; ++part) {
        nyDenseMatrix C(cp, cp);
        std::vector<double> s(static_cast<size_t>(cp));
        for (int i = 0; i < cp; ++i) {
            const double x = h * (i % gx);
            s[i] = 0.2 + (part == 0 ? x : lx - x) / std::max(lx, h);
        }
        for (int i = 0; i < cp; ++i)
            for (int k = 0; k <= i; ++k) {
                const double dx = h * (i % gx - k % gx), dy = h * (i / gx - k / gx);
                const double r = std::sqrt(3.0) * std::sqrt(dx * dx + dy * dy) / len;
                const double v = a * s[i] * s[k] * (1.0 + r) * std::exp(-r) + (i == k ? e : 0.0);
                C.at(i, k) = v;
                C.at(k, i) = v;
            }
        nyDenseMatrix K(cp, cp);
        if (invertSpdMatrix(cp, C, K) != 0)
            std::fprintf(stderr, "compliance not positive definite\n");
        j.compliance.push_back(std::move(C));
        j.stiffness.push_back(std::move(K));
    }
    j.f.assign(size_t(2 * cp), 0.0);
    const int rows[2] = {gy / 4, (3 * gy) / 4};
    for (int row : rows)
        for (int ix = 1; ix < gx; ix += 3) {
            const int i = row * gx + ix;
            j.f[i] += 5.0;      // skin pulled down
            j.f[cp + i] -= 5.0; // frame pulled up
        }
    const double ax = uniform(rng, 0.5, 1.5), ay = uniform(rng, 0.5, 1.5);
    const double px = uniform(rng, 0.0, 6.3), py = uniform(rng, 0.0, 6.3);
    for (int i = 0; i < cp; ++i) {
        const double x = double(i % gx) / gx, y = double(i / gx) / gy;
        const double gap = 0.06 + 0.04 * std::sin(6.3 * ax * x + px) * std::cos(6.3 * ay * y + py);
        j.pairs.push_back({i, cp + i});
        j.c.push_back(-gap);
    }
    return j;
}

// The net's three problems, as the problem set builds them.
struct Net
{
    std::unique_ptr<nyQuadraticProblem> P, D, R;
    double dualBuild = 0.0, relativeBuild = 0.0; // seconds, once per model
};

Net makeNet(const LapJoint& j, int netIndex, bool withRelative)
{
    Net net;
    net.P = std::make_unique<nyQuadraticProblem>();
    nyQuadraticProblem& P = *net.P;
    P.m_netIndex = netIndex;
    for (const nyDenseMatrix& K : j.stiffness) {
        P.m_blocks.push_back(new nyDenseMatrix(K));
        P.m_blockSizes.push_back(K.rows);
        P.m_size += K.rows;
    }
    P.m_blockCount = int(P.m_blocks.size());
    P.m_pairs = j.pairs;
    P.m_constraintCount = int(j.pairs.size());
    P.m_linear = j.f;
    P.m_rhs = j.c;
    P.m_solution.assign(size_t(P.m_size), 0.0);
    P.m_matrixPath = nyQuadraticProblem::matrixPathPrefix(false);
    P.m_cholPath = nyQuadraticProblem::cacheFilePath("_init_chol_", netIndex, false);
    P.m_icholPath = nyQuadraticProblem::cacheFilePath("_init_ichol_", netIndex, false);
    P.buildFactors(P.m_cholPath, P.m_icholPath);

    QElapsedTimer timer;
    timer.start();
    std::vector<nyDenseMatrix*> flexibility;
    for (const nyDenseMatrix& C : j.compliance)
        flexibility.push_back(new nyDenseMatrix(C));
    net.D.reset(P.createDualProblem(flexibility));
    net.D->m_netIndex = netIndex;
    net.D->loadMatrices();
    net.dualBuild = timer.elapsed() / 1000.0;
    if (!withRelative)
        return net;
    timer.restart();
    net.R.reset(P.createRelativeProblem(net.D.get()));
    net.R->m_netIndex = netIndex;
    P.buildRelativeRigidity(net.R.get(), net.D.get());
    net.R->loadMatrices();
    net.relativeBuild = timer.elapsed() / 1000.0;
    return net;
}

// What the solve loop does before a solve.
void reset(Net& net)
{
    for (nyQuadraticProblem* q : {net.P.get(), net.D.get(), net.R.get()}) {
        if (!q)
            continue;
        q->m_solution.assign(size_t(q->m_size), 0.0);
        q->m_status = 0;
    }
    net.D->updateLinearTerm(net.P->m_linear, net.P->m_rhs);
    if (net.R)
        net.R->updateLinearTerm(net.P->m_linear, net.P->m_rhs);
    net.P->loadFactors();
    if (net.R)
        net.R->loadFactors();
    net.D->loadFactors();
}

double relativeDifference(const std::vector<double>& a, const std::vector<double>& b)
{
    double diff = 0.0, scale = 1e-12;
    for (size_t i = 0; i < b.size() && i < a.size(); ++i) {
        diff = std::max(diff, std::fabs(a[i] - b[i]));
        scale = std::max(scale, std::fabs(b[i]));
    }
    return a.size() < b.size() ? HUGE_VAL : diff / scale;
}

int activeCount(const std::vector<double>& lambda)
{
    int n = 0;
    for (double l : lambda)
        n += l > double(0.001f);
    return n;
}

struct Row
{
    std::string method;
    double time = 0.0;
    std::string iterations = "-";
    int active = 0;
    double kkt = 0.0, dx = 0.0, dl = 0.0;
    std::string note;
};

void printRow(int cp, const Row& r)
{
    std::printf("| %d | %s | %.4f | %s | %d | %.1e | %.1e | %.1e | %s |\n", cp, r.method.c_str(),
                r.time, r.iterations.c_str(), r.active, r.kkt, r.dx, r.dl, r.note.c_str());
    std::fflush(stdout);
}

bool writeDoubles(const QString& path, const double* v, size_t count)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // x86-64 is little-endian, the byte order the readers expect
    return file.write(reinterpret_cast<const char*>(v), qint64(count * sizeof(double))) ==
           qint64(count * sizeof(double));
}

std::vector<double> readDoubles(const QString& path, size_t count)
{
    QFile file(path);
    std::vector<double> v;
    if (!file.open(QIODevice::ReadOnly) || file.size() != qint64(count * sizeof(double)))
        return v;
    v.resize(count);
    file.read(reinterpret_cast<char*>(v.data()), qint64(count * sizeof(double)));
    return v;
}

// The problem files of the external solvers: meta.txt (n m), K (block-diagonal, n x n), f,
// B (m x n incidence), c, and the dual data Q (m x m) and d = c + B C f.
void writeProblemFiles(const QString& folder, const Net& net, bool primal)
{
    QDir().mkpath(folder);
    const nyQuadraticProblem &P = *net.P, &D = *net.D;
    const int n = P.m_size, m = P.m_constraintCount;
    QFile meta(folder + "/meta.txt");
    if (meta.open(QIODevice::WriteOnly))
        meta.write(QByteArray::number(n) + " " + QByteArray::number(m) + "\n");
    if (primal) {
        std::vector<double> K(size_t(n) * n, 0.0), B(size_t(m) * n, 0.0);
        int offset = 0;
        for (size_t b = 0; b < P.m_blockSizes.size(); ++b) {
            const int s = P.m_blockSizes[b];
            for (int i = 0; i < s; ++i)
                for (int k = 0; k < s; ++k)
                    K[size_t(offset + i) * n + offset + k] = P.m_blocks[b]->at(i, k);
            offset += s;
        }
        for (int i = 0; i < m; ++i) {
            if (P.m_pairs[i].first >= 0)
                B[size_t(i) * n + P.m_pairs[i].first] = 1.0;
            if (P.m_pairs[i].second >= 0)
                B[size_t(i) * n + P.m_pairs[i].second] = -1.0;
        }
        writeDoubles(folder + "/K.f64", K.data(), K.size());
        writeDoubles(folder + "/B.f64", B.data(), B.size());
        writeDoubles(folder + "/f.f64", P.m_linear.data(), size_t(n));
        writeDoubles(folder + "/c.f64", P.m_rhs.data(), size_t(m));
    }
    writeDoubles(folder + "/Q.f64", D.m_blocks[0]->data.data(), size_t(m) * m);
    writeDoubles(folder + "/d.f64", D.m_linear.data(), size_t(m));
}

// Runs one external solver; fills the row from its output and its force file.
bool runExternal(const QString& program, const QStringList& args, const QString& forcesPath, int m,
                 int threads, Row& row, std::vector<double>& lambda)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("OMP_NUM_THREADS", QString::number(threads));
    environment.insert("OPENBLAS_NUM_THREADS", QString::number(threads));
    process.setProcessEnvironment(environment);
    process.start(program, args);
    if (!process.waitForFinished(1800 * 1000) || process.exitCode() != 0) {
        row.note = "failed: " + QString::fromLocal8Bit(process.readAllStandardError())
                                    .simplified()
                                    .left(80)
                                    .toStdString();
        process.kill();
        return false;
    }
    const QStringList out = QString::fromLatin1(process.readAllStandardOutput()).split(' ');
    if (out.size() < 3)
        return false;
    row.time = out[0].toDouble();
    row.iterations = out[1].toStdString();
    if (out.size() > 3 && out[3].trimmed() != "optimal")
        row.note = out[3].trimmed().toStdString();
    lambda = readDoubles(forcesPath, size_t(m));
    return lambda.size() == size_t(m);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int threads = 1;
    bool external = true;
    int externalPrimalMax = 1024;
    int repeat = 1;
    std::vector<int> sizes;
    QStringList methods;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--threads" && i + 1 < argc)
            threads = std::atoi(argv[++i]);
        else if (a == "--no-external")
            external = false;
        else if (a == "--external-primal-max" && i + 1 < argc)
            externalPrimalMax = std::atoi(argv[++i]);
        else if (a == "--repeat" && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (a == "--methods" && i + 1 < argc)
            methods = QString::fromLocal8Bit(argv[++i]).split(',', Qt::SkipEmptyParts);
        else
            sizes.push_back(std::atoi(argv[i]));
    }
    if (sizes.empty())
        sizes = {64, 256, 512, 1024, 2048};

    QTemporaryDir data;
    BenchServices services;
    services.m_path = data.path();
    nyAppServices::install(&services);
    YesDialogs dialogs;
    nyDialogs::install(&dialogs);
    nyAppLog::setFileName(data.filePath("bench.log"));
    nyQuadraticProblem::cacheFolder(true);
    omp_set_num_threads(threads);
    const QString scripts = QStringLiteral(NYRO_BENCH_DIR);

    for (QString& name : methods)
        name = name.trimmed();
    auto wanted = [&](const std::string& name) {
        return methods.isEmpty() || methods.contains(QString::fromStdString(name));
    };
    bool relativeWanted = false;
    for (const char* name : {"ASM R", "IPM R", "GPM R"})
        relativeWanted = relativeWanted || wanted(name);

    std::printf("OpenMP threads: %d; OpenBLAS: %s, kernel %s\n\n", threads, openblas_get_config(),
                openblas_get_corename());
    std::printf("| contact points | method | time (s) | iterations | active | KKT error | "
                "x agreement | force agreement | note |\n|---|---|---|---|---|---|---|---|---|\n");
    int netIndex = 0;
    for (int cp : sizes) {
        // grids of aspect 1 or 2 along the joint
        int gy = int(std::lround(std::sqrt(cp / 2.0)));
        int gx = cp / std::max(gy, 1);
        if (gx * gy != cp) {
            gy = int(std::lround(std::sqrt(double(cp))));
            gx = cp / gy;
        }
        const LapJoint joint = lapJoint(gx, gy, 1000u + quint32(cp));
        Net net = makeNet(joint, netIndex++, relativeWanted);
        std::fprintf(stderr, "%d contact points: dual Hessian %.2f s, relative rigidity %.2f s\n",
                     joint.gx * joint.gy, net.dualBuild, net.relativeBuild);
        nyQuadraticProblem *P = net.P.get(), *D = net.D.get(), *R = net.R.get();
        const int m = P->m_constraintCount;

        struct Ours
        {
            std::string name;
            nyQuadraticProblem* T;
            std::function<void()> run;
        };
        std::vector<Ours> ours = {
            {"ASM P", P, [=] { P->solveAsm(P, D, false); }},
            {"ASM D", D, [=] { D->solveAsm(P, D, false); }},
            {"ASM R", R, [=] { R->solveAsm(P, D, false); }},
            {"IPM D", D, [=] { D->solveIpm(P, D); }},
            {"IPM R", R, [=] { R->solveIpm(P, D); }},
            {"GPM P", P,
             [=] { solveWithGpm(P, P, D, P->m_pairs, P->m_pairs, P->m_rhs, P->m_rhs, 0); }},
            {"GPM D", D,
             [=] { solveWithGpm(D, P, D, D->m_pairs, P->m_pairs, D->m_rhs, P->m_rhs, 0); }},
            {"GPM R", R,
             [=] { solveWithGpm(R, P, D, R->m_pairs, P->m_pairs, R->m_rhs, P->m_rhs, 0); }},
            {"LM D", D, [=] { D->solveLm(P, D); }},
        };

        // The reference: the active-set method on the primal form.
        reset(net);
        P->solveAsm(P, D, false);
        const std::vector<double> refX = P->m_solution, refLambda = P->m_multipliers;

        // The fastest solve of each kind, for the ratios.
        double defaultTime = 0.0, oursBest = HUGE_VAL;
        std::string oursBestName;
        std::vector<std::pair<std::string, double>> externalBest;
        for (const Ours& o : ours) {
            if (!wanted(o.name) || (o.T == nullptr))
                continue;
            // The best of a few runs on small problems, where a run is short.
            Row row;
            row.time = HUGE_VAL;
            for (int rep = 0; rep < std::max(repeat, cp <= 512 ? 3 : 1); ++rep) {
                reset(net);
                QElapsedTimer timer;
                timer.start();
                o.run();
                row.time = std::min(row.time, timer.nsecsElapsed() * 1e-9);
            }
            row.method = o.name;
            row.active = activeCount(o.T->m_multipliers);
            row.kkt = P->solutionError(P->m_pairs, P->m_rhs, P->m_solution, &o.T->m_multipliers, 0);
            row.dx = relativeDifference(P->m_solution, refX);
            row.dl = relativeDifference(o.T->m_multipliers, refLambda);
            if (o.T->m_status != 0)
                row.note = "status " + std::to_string(o.T->m_status);
            // Iteration counts of the drivers that do not log them.
            if (o.name == "LM D") {
                nyLemkeSolver lemke(m, m, D->m_blocks, D->m_blockSizes, D->m_linear);
                std::vector<double> l;
                lemke.solve(l, nyLemkeSolver::pivotCap(m, m));
                row.iterations = std::to_string(lemke.m_steps) + " pivots";
            } else if (o.name == "IPM D") {
                nyInteriorPointSolver ipm(m, m, D->m_pairs.data(), D->m_rhs.data(),
                                          D->m_linear.data(), D->m_blocks, D->m_blockSizes,
                                          D->m_cholPath, true);
                ipm.setStartKind(ALL_GAPS);
                std::vector<double> x(size_t(m), 0.0), l(size_t(m), 0.0);
                ipm.solve(x.data(), l.data(), 1e-10);
                row.iterations = std::to_string(ipm.steps());
            } else if (o.name == "IPM R") {
                nyInteriorPointSolver ipm(m, m, R->m_pairs.data(), R->m_rhs.data(),
                                          R->m_linear.data(), R->m_blocks, R->m_blockSizes,
                                          R->m_cholPath, false);
                std::vector<double> x(size_t(m), 0.0), l(size_t(m), 0.0);
                ipm.solve(x.data(), l.data(), 1e-7);
                row.iterations = std::to_string(ipm.steps());
            }
            printRow(cp, row);
            if (o.name == "ASM P")
                defaultTime = row.time;
            if (row.time < oursBest) {
                oursBest = row.time;
                oursBestName = o.name;
            }
        }

        auto printRatios = [&] {
            for (const auto& e : externalBest) {
                if (defaultTime > 0.0)
                    std::printf("%d contact points: ASM P / fastest %s = %.2f\n", cp,
                                e.first.c_str(), defaultTime / e.second);
                if (oursBest < HUGE_VAL)
                    std::printf("%d contact points: our fastest (%s) / fastest %s = %.3f\n", cp,
                                oursBestName.c_str(), e.first.c_str(), oursBest / e.second);
            }
            std::fflush(stdout);
        };
        if (!external)
            continue;
        const QString folder = data.filePath(QString("cp%1").arg(cp));
        const bool primal = cp <= externalPrimalMax;
        reset(net);
        writeProblemFiles(folder, net, primal);
        struct External
        {
            const char* name;
            QString program;
            QString script;
            const char* tag;
        };
        const External externals[] = {
            {"quadprog", "Rscript", scripts + "/qpQuadprog.R", "quadprog"},
            {"CVXOPT", "/usr/bin/python3", scripts + "/qpCvxopt.py", "cvxopt"},
        };
        for (const External& e : externals)
            for (const char* form : {"primal", "dual"}) {
                if (std::string(form) == "primal" && !primal)
                    continue;
                Row row;
                row.method = std::string(e.name) + (std::string(form) == "primal" ? " P" : " D");
                std::vector<double> lambda;
                const QString forces = folder + QString("/lambda_%1_%2.f64").arg(e.tag, form);
                bool solved = false;
                for (int rep = 0; rep < repeat; ++rep) {
                    Row run = row;
                    std::vector<double> runLambda;
                    if (!runExternal(e.program, {e.script, folder, form}, forces, m, threads, run,
                                     runLambda)) {
                        if (!solved)
                            row.note = run.note;
                        continue;
                    }
                    if (!solved || run.time < row.time) {
                        row = run;
                        lambda.swap(runLambda);
                    }
                    solved = true;
                }
                if (solved) {
                    // The displacement of the forces, as our drivers derive it.
                    std::vector<double> x;
                    D->primalFromMultipliers(P->m_pairs, lambda, P->m_linear, 0, x);
                    row.active = activeCount(lambda);
                    row.kkt = P->solutionError(P->m_pairs, P->m_rhs, x, &lambda, 0);
                    row.dx = relativeDifference(x, refX);
                    row.dl = relativeDifference(lambda, refLambda);
                    bool found = false;
                    for (auto& best : externalBest)
                        if (best.first == e.name) {
                            best.second = std::min(best.second, row.time);
                            found = true;
                        }
                    if (!found)
                        externalBest.push_back({e.name, row.time});
                }
                printRow(cp, row);
            }
        printRatios();
        QDir(folder).removeRecursively();
    }
    nyDialogs::install(nullptr);
    nyAppServices::install(nullptr);
    return 0;
}
