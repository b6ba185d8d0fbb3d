// The bulk-data reader on a generated deck of about one million lines: a square shell mesh of
// GRID and CQUAD4 cards (every fourth GRID in large fields over two lines, every CQUAD4 with a
// continuation line of thicknesses), one PSHELL, one MAT1 and an SPC1 range. Times reading and
// bucketing with renumbering, then the full model load from a file, single-threaded, as the best of three runs, and prints one
// Markdown table row per step with the process's peak resident memory after it.
//
// Usage: bench_bdf_reader [--small]

#include "fem/bdf/nyBdfReader.h"
#include "fem/model/nyBdfModel.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

double peakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

QByteArray field8(const QByteArray& text)
{
    return text.leftJustified(8, ' ');
}

QByteArray real(double value)
{
    return QByteArray::number(value, 'f', 3);
}

// The deck and its number of lines.
QByteArray makeDeck(int n, long& lines)
{
    QByteArray deck;
    deck.reserve(n * n * 180);
    lines = 0;
    auto line = [&deck, &lines](const QByteArray& text) {
        deck += text;
        deck += "\r\n";
        ++lines;
    };
    line("$ generated shell mesh");
    line(field8("MAT1") + field8("1") + field8("7.0+4") + field8("") + field8("0.33") +
         field8("2.7-9"));
    line(field8("PSHELL") + field8("1") + field8("1") + field8("1.5") + field8("1"));
    const double step = 10.0;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const int id = j * n + i + 1;
            const QByteArray x = real(i * step), y = real(j * step), z = real(0.01 * (i % 7));
            if (id % 4 == 0) {
                line(QByteArray("GRID*").leftJustified(8, ' ') +
                     QByteArray::number(id).leftJustified(16, ' ') + QByteArray(16, ' ') +
                     x.leftJustified(16, ' ') + y.leftJustified(16, ' '));
                line(QByteArray("*").leftJustified(8, ' ') + z.leftJustified(16, ' '));
            } else {
                line(field8("GRID") + field8(QByteArray::number(id)) + field8("") + field8(x) +
                     field8(y) + field8(z));
            }
        }
    }
    int element = 1;
    for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            const int g1 = j * n + i + 1;
            line(field8("CQUAD4") + field8(QByteArray::number(element++)) + field8("1") +
                 field8(QByteArray::number(g1)) + field8(QByteArray::number(g1 + 1)) +
                 field8(QByteArray::number(g1 + n + 1)) + field8(QByteArray::number(g1 + n)) +
                 field8("0.0") + field8(""));
            line(field8("") + field8("") + field8("") + field8("1.5") + field8("1.5") +
                 field8("1.5") + field8("1.5"));
        }
    }
    line(field8("SPC1") + field8("1") + field8("123456") + field8("1") + field8("THRU") +
         field8(QByteArray::number(n)));
    line("ENDDATA");
    return deck;
}

} // namespace

int main(int argc, char** argv)
{
    const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
    const int n = small ? 100 : 562;
    long lines = 0;
    QElapsedTimer timer;
    timer.start();
    const QByteArray deck = makeDeck(n, lines);
    const double makeSeconds = timer.nsecsElapsed() * 1e-9;

    std::printf("| step | lines | best of 3, s | lines per second | peak memory, MiB |\n");
    std::printf("|---|---|---|---|---|\n");
    std::printf("| generate the deck (%.1f MB) | %ld | %.3f | | %.0f |\n", deck.size() / 1e6, lines,
                makeSeconds, peakMiB());

    double bestRead = 1e30, bestRenumber = 1e30;
    size_t records = 0;
    for (int run = 0; run < 3; ++run) {
        auto reader = std::make_unique<nyBdfReader>();
        timer.restart();
        if (!reader->readFile(deck)) {
            std::printf("read failed: %s\n", qPrintable(reader->errorText()));
            return 1;
        }
        bestRead = std::min(bestRead, timer.nsecsElapsed() * 1e-9);
        timer.restart();
        reader->renumber();
        bestRenumber = std::min(bestRenumber, timer.nsecsElapsed() * 1e-9);
        records = reader->allRecords().size();
    }
    std::printf("| read (%zu records) | %ld | %.3f | %.0f | %.0f |\n", records, lines, bestRead,
                lines / bestRead, peakMiB());
    std::printf("| distribute and renumber | | %.3f | | %.0f |\n", bestRenumber, peakMiB());
    std::printf("| read, distribute and renumber | %ld | %.3f | %.0f | |\n", lines,
                bestRead + bestRenumber, lines / (bestRead + bestRenumber));

    // The full model load from a file: reading, renumbering, the logs and the six stages. It
    // runs in a temporary folder, where the load writes its recognised-records log.
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    const QString deckName = folder.filePath(QStringLiteral("deck.bdf"));
    {
        QFile file(deckName);
        if (!file.open(QIODevice::WriteOnly) || file.write(deck) != deck.size()) {
            std::printf("cannot write the deck\n");
            return 1;
        }
    }
    double bestLoad = 1e30;
    for (int run = 0; run < 3; ++run) {
        nyBdfModel model;
        timer.restart();
        if (!model.load(deckName)) {
            std::printf("load failed: %s\n", qPrintable(model.errorText()));
            return 1;
        }
        bestLoad = std::min(bestLoad, timer.nsecsElapsed() * 1e-9);
    }
    QDir::setCurrent(previous);
    std::printf("| full model load | %ld | %.3f | %.0f | %.0f |\n", lines, bestLoad,
                lines / bestLoad, peakMiB());
    return 0;
}
