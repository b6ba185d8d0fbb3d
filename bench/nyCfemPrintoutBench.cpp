// Reading the coupling's solver printout: a generated printout of N grids (a displacement table
// with a page heading every 50 rows, then a second table of the same rows, which the reader must
// not take) is read for all N grid ids, asked for in a scattered order. Times cfemReadPrintout at
// N and at 4N, best of three, and prints one Markdown table row per size with the ratio of the
// two (about 4 when the read grows linearly, about 16 when it grows with the square).
// Then reads the same rows written as one line (a printout without line ends, about 48 MB at
// 4N) and prints how far the process's peak memory grew over the read: it stays near the size of
// the printout when the reader splits only the fields it takes.
//
// Usage: bench_cfem_printout [N]   (N defaults to 25000, so 4N is 100,000 grids)

#include "fem/nyCfem.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QVector>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <sys/resource.h>

namespace {

QByteArray printedReal(double value)
{
    return QByteArray::number(value, 'E', 6).rightJustified(15, ' ');
}

// One table of rows for grids 1 to n, headed like the solver's printout.
void appendTable(QByteArray& text, const char* title, int n, double scale)
{
    for (int id = 1; id <= n; ++id) {
        if ((id - 1) % 50 == 0) {
            text += "1    GENERATED PRINTOUT                                                 PAGE";
            text += QByteArray::number(id / 50 + 1).rightJustified(6, ' ') + "\r\n \r\n";
            text +=
                QByteArray("                                             ") + title + "\r\n \r\n";
            text += "      POINT ID.   TYPE          T1             T2             T3             "
                    "R1             R2             R3\r\n";
        }
        text += QByteArray::number(id).rightJustified(14, ' ') + "      G    ";
        for (int k = 0; k < 6; ++k)
            text += printedReal(scale * (id % 97 + k) * (k < 3 ? 1e-3 : 1e-5));
        text += "\r\n";
    }
}

QByteArray makePrintout(int n)
{
    QByteArray text;
    text.reserve(qsizetype(n) * 260);
    appendTable(text, "D I S P L A C E M E N T   V E C T O R", n, 1.0);
    appendTable(text, "F O R C E S   O F   S I N G L E - P O I N T   C O N S T R A I N T", n, 7.0);
    return text;
}

// Every id once, scattered (a fixed stride prime to n).
QVector<qint32> askedIds(int n)
{
    QVector<qint32> ids;
    ids.reserve(n);
    const qint64 stride = 7919;
    for (qint64 k = 0; k < n; ++k)
        ids.append(qint32((k * stride) % n + 1));
    return ids;
}

// The best of three reads in seconds, and the size of the printout in MB.
double bestRead(int n, double& megabytes)
{
    const QByteArray printout = makePrintout(n);
    megabytes = printout.size() / 1e6;
    const QVector<qint32> ids = askedIds(n);
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        QVector<nyV3d> translations, rotations;
        QElapsedTimer timer;
        timer.start();
        cfemReadPrintout(printout, ids, translations, rotations);
        best = std::min(best, timer.nsecsElapsed() * 1e-9);
        // The last id asked for is grid (n - 1) * 7919 % n + 1; its T1 is a thousandth of
        // its id modulo 97: a read that took a wrong row would show here.
        const qint32 last = ids.back();
        if (translations.size() != n ||
            std::abs(translations.back().x - float((last % 97) * 1e-3)) > 1e-6f) {
            std::printf("wrong values read\n");
            return -1.0;
        }
    }
    return best;
}

// The process's peak resident memory so far, in MB.
double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

// The printout of n grids as one line; the peak memory growth of reading it, in MB, and the
// printout's size.
double oneLinePeakGrowth(int n, double& megabytes)
{
    QByteArray printout = makePrintout(n);
    printout.replace("\r\n", "  ");
    megabytes = printout.size() / 1e6;
    const QVector<qint32> ids = askedIds(n);
    const double before = peakMegabytes();
    QVector<nyV3d> translations, rotations;
    cfemReadPrintout(printout, ids, translations, rotations);
    return peakMegabytes() - before;
}

} // namespace

int main(int argc, char** argv)
{
    const int n = argc > 1 ? std::max(1, std::atoi(argv[1])) : 25000;
    std::printf("| grids | printout, MB | best of 3, s |\n");
    std::printf("|---|---|---|\n");
    double megabytes = 0.0;
    const double once = bestRead(n, megabytes);
    if (once < 0.0)
        return 1;
    std::printf("| %d | %.1f | %.3f |\n", n, megabytes, once);
    const double four = bestRead(4 * n, megabytes);
    if (four < 0.0)
        return 1;
    std::printf("| %d | %.1f | %.3f |\n", 4 * n, megabytes, four);
    std::printf("\nratio 4N / N: %.1f\n", four / once);
    const double growth = oneLinePeakGrowth(4 * n, megabytes);
    std::printf("\none-line printout of %.1f MB: peak memory grew by %.1f MB\n", megabytes, growth);
    return 0;
}
