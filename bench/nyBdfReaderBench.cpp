// The bulk-data reader on a generated deck of about one million lines: a square shell mesh of
// GRID and CQUAD4 cards (every fourth GRID in large fields over two lines, every CQUAD4 with a
// continuation line of thicknesses), one PSHELL, one MAT1 and an SPC1 range. Times reading and
// bucketing with renumbering, then the full model load from a file, single-threaded, as the best of
// three runs, and prints one Markdown table row per step with the process's peak resident memory
// after it.
//
// Then the growth of a load with the count of INCLUDE files, of materials and of coordinate
// systems: each deck is loaded at N and at 4N, and the ratio of the two times shows the order
// (about 4 when the load grows linearly, about 16 when it grows with the square).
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

#include <algorithm>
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

// One small quadrilateral model: grids 1 to 4, MAT1 1, PSHELL 1, CQUAD4 1.
QByteArray baseModel()
{
    QByteArray text;
    for (int g = 0; g < 4; ++g)
        text += field8("GRID") + field8(QByteArray::number(g + 1)) + field8("") +
                field8(real(g % 2)) + field8(real(g / 2)) + field8("0.0") + "\r\n";
    text += field8("MAT1") + field8("1") + field8("7.0+4") + field8("") + field8("0.33") + "\r\n";
    text += field8("PSHELL") + field8("1") + field8("1") + field8("1.5") + field8("1") + "\r\n";
    text += field8("CQUAD4") + field8("1") + field8("1") + field8("1") + field8("2") + field8("4") +
            field8("3") + "\r\n";
    return text;
}

// The main deck of one growth case with n items (the files it includes are written into the
// folder).
using GrowthDeck = QByteArray (*)(const QString& folder, int n);

// n INCLUDE lines, each naming its own file of one GRID.
QByteArray includesDeck(const QString& folder, int n)
{
    QByteArray main = baseModel();
    for (int i = 0; i < n; ++i) {
        const QByteArray name = "inc" + QByteArray::number(i) + ".bdf";
        main += "INCLUDE '" + name + "'\r\n";
        QFile part(folder + "/" + QString::fromLatin1(name));
        if (!part.open(QIODevice::WriteOnly))
            return QByteArray();
        part.write(field8("GRID") + field8(QByteArray::number(100 + i)) + field8("") +
                   field8(real(i)) + field8("0.0") + field8("1.0") + "\r\n");
    }
    return main;
}

// n distinct MAT1 cards.
QByteArray materialsDeck(const QString&, int n)
{
    QByteArray main = baseModel();
    for (int i = 0; i < n; ++i)
        main += field8("MAT1") + field8(QByteArray::number(100 + i)) +
                field8(QByteArray::number(1000 + i) + ".") + field8("") + field8("0.33") + "\r\n";
    return main;
}

// n CORD2R systems, each with one GRID given in it.
QByteArray systemsDeck(const QString&, int n)
{
    QByteArray main = baseModel();
    for (int i = 0; i < n; ++i) {
        const QByteArray id = QByteArray::number(100 + i);
        main += field8("CORD2R") + field8(id) + field8("") + field8(real(i)) + field8("0.0") +
                field8("0.0") + field8(real(i)) + field8("0.0") + field8("1.0") + "\r\n";
        main += field8("") + field8(real(i + 1)) + field8("0.0") + field8("0.0") + "\r\n";
        main += field8("GRID") + field8(id) + field8(id) + field8("1.0") + field8("2.0") +
                field8("3.0") + "\r\n";
    }
    return main;
}

// The best of three full loads of the case's deck with n items, in seconds; negative on failure.
double growthLoad(GrowthDeck makeDeck, int n)
{
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    const QString deck = folder.filePath(QStringLiteral("main.bdf"));
    const QByteArray text = makeDeck(folder.path(), n);
    QFile file(deck);
    const bool written =
        !text.isEmpty() && file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    file.close();
    double best = -1.0;
    for (int run = 0; run < 3 && written; ++run) {
        nyBdfModel model;
        QElapsedTimer timer;
        timer.start();
        if (!model.load(deck)) {
            std::printf("load failed: %s\n", qPrintable(model.errorText()));
            best = -1.0;
            break;
        }
        const double seconds = timer.nsecsElapsed() * 1e-9;
        best = best < 0.0 ? seconds : std::min(best, seconds);
    }
    QDir::setCurrent(previous);
    return best;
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

    std::printf("\n| load with N ... | N | best of 3 at N, s | at 4N, s | ratio |\n");
    std::printf("|---|---|---|---|---|\n");
    const struct
    {
        const char* name;
        GrowthDeck deck;
        int n;
    } growth[] = {
        {"INCLUDE files", includesDeck, small ? 500 : 2500},
        {"distinct MAT1 cards", materialsDeck, small ? 2500 : 10000},
        {"CORD2R systems with a GRID each", systemsDeck, small ? 1000 : 5000},
    };
    for (const auto& g : growth) {
        const double once = growthLoad(g.deck, g.n);
        const double four = growthLoad(g.deck, 4 * g.n);
        if (once < 0.0 || four < 0.0)
            return 1;
        std::printf("| %s | %d | %.3f | %.3f | %.1f |\n", g.name, g.n, once, four, four / once);
    }
    return 0;
}
