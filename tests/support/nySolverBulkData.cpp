/*
 * Reads a deck the way a solver would. readBulkDataAsSolver creates one Reading and calls
 * readLines on the first file. readLines calls itself for each INCLUDE and shares that Reading, so
 * the cards of every file land in a single list in reading order. Each new card name starts a
 * card, and continuation lines append their fixed-width fields to the last card. The query methods
 * then filter that flat list by card name.
 */
#include "nySolverBulkData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Holds the state shared across recursive INCLUDE reads: the result built so far and the current
// nesting depth.
struct Reading
{
    nySolverBulkData data;
    int depth = 0;
};

// Turns CRLF and lone CR endings into LF before splitting, so every line-ending style gives the
// same lines.
QList<QByteArray> linesOf(const QByteArray& text)
{
    QByteArray unified = text;
    unified.replace("\r\n", "\n");
    unified.replace('\r', '\n');
    return unified.split('\n');
}

// Reads one file's lines from a line on; true when an ENDDATA ended the bulk data.
bool readLines(Reading& r, const QString& fileName, bool first)
{
    QFile file(fileName);
    // Nesting deeper than 20 (for example, a file that includes itself) or a file that cannot be
    // opened records the error and returns true. Returning true stops every enclosing read too.
    // The depth is decremented first so the count stays balanced.
    if (++r.depth > 20 || !file.open(QIODevice::ReadOnly)) {
        r.data.error = QStringLiteral("cannot read ") + fileName;
        --r.depth;
        return true;
    }
    r.data.files << fileName;
    QList<QByteArray> lines = linesOf(file.readAll());
    // Only the top file skips a header, up to a line reading "BEGIN BULK" with any spacing and in
    // any case. If no such line exists, reading starts at the file's first line.
    if (first) {
        for (int i = 0; i < lines.size(); ++i) {
            const QByteArray t = lines[i].trimmed().toUpper();
            if (t.startsWith("BEGIN") && t.mid(5).trimmed().startsWith("BULK")) {
                lines = lines.mid(i + 1);
                break;
            }
        }
    }
    bool ended = false;
    bool large = false;
    for (const QByteArray& raw : lines) {
        // Everything past column 72 is cut off. Blank lines and lines starting with $ are skipped.
        const QByteArray line = raw.left(72);
        if (line.trimmed().isEmpty() || line.startsWith('$'))
            continue;
        if (line.toUpper().startsWith("INCLUDE")) {
            const int open = line.indexOf('\'');
            const int close = line.indexOf('\'', open + 1);
            if (open < 0 || close < 0) {
                r.data.error =
                    QStringLiteral("INCLUDE without a quoted name: ") + QString::fromLatin1(line);
                ended = true;
                break;
            }
            QString name = QString::fromLatin1(line.mid(open + 1, close - open - 1));
            if (QDir::isRelativePath(name))
                name = QFileInfo(fileName).absolutePath() + QLatin1Char('/') + name;
            if (readLines(r, name, false)) {
                ended = true;
                break;
            }
            continue;
        }
        const QByteArray nameField = line.left(8).trimmed();
        const bool continuation =
            nameField.isEmpty() || nameField.startsWith('+') || nameField.startsWith('*');
        if (!continuation) {
            QByteArray name = nameField.toUpper();
            // The large-field flag is set when a card starts and kept for its continuation lines,
            // so every line of a "*" card is split into 16-wide fields.
            large = name.endsWith('*');
            if (large)
                name.chop(1);
            if (name == "ENDDATA") {
                r.data.ended = true;
                ended = true;
                break;
            }
            nySolverCard card;
            card.name = name;
            card.file = fileName;
            r.data.cards.append(card);
        }
        // Continuation lines that come before any card have nothing to attach to and are dropped.
        if (r.data.cards.isEmpty())
            continue;
        const int width = large ? 16 : 8;
        // Columns 9 to 72 are padded to 64 characters and then cut into 8 fields of 8 or 4 fields
        // of 16. For example, a two-line large card gives 4 + 4 = 8 fields. Missing fields become
        // empty strings.
        const QByteArray data = line.mid(8).leftJustified(64, ' ');
        for (int at = 0; at < 64; at += width)
            r.data.cards.last().fields.append(data.mid(at, width).trimmed());
    }
    --r.depth;
    return ended;
}

bool toInt(const QByteArray& text, int& value)
{
    bool ok = false;
    value = text.toInt(&ok);
    return ok;
}

} // namespace

// The returned pointers point into cards and stay valid only while cards is not modified.
QVector<const nySolverCard*> nySolverBulkData::named(const QByteArray& name) const
{
    QVector<const nySolverCard*> found;
    for (const nySolverCard& card : cards) {
        if (card.name == name)
            found.append(&card);
    }
    return found;
}

QVector<int> nySolverBulkData::ids(const QByteArray& name) const
{
    QVector<int> found;
    for (const nySolverCard* card : named(name))
        found.append(card->fields.value(0).toInt());
    return found;
}

QVector<nySolverBulkData::Equation> nySolverBulkData::equations() const
{
    QVector<Equation> found;
    for (const nySolverCard* card : named("MPC")) {
        Equation e;
        e.set = card->fields.value(0).toInt();
        // Two terms (grid, component, coefficient) per line of 8 fields, in fields 2 to 4 and
        // 5 to 7 of it.
        for (int row = 0; row * 8 < card->fields.size(); ++row) {
            // Term k of row r starts at field 8r+1 or 8r+4. For example, a first line [set, g1,
            // c1, a1, g2, c2, a2, blank] gives the terms (g1, c1) and (g2, c2). Coefficients are
            // not read, and a term is kept only when both grid and component parse as integers.
            for (const int at : {row * 8 + 1, row * 8 + 4}) {
                int grid = 0, component = 0;
                if (toInt(card->fields.value(at), grid) &&
                    toInt(card->fields.value(at + 1), component))
                    e.terms.append({grid, component});
            }
        }
        found.append(e);
    }
    return found;
}

QVector<int> nySolverBulkData::mpcAddSets(int id) const
{
    QVector<int> sets;
    for (const nySolverCard* card : named("MPCADD")) {
        if (card->fields.value(0).toInt() != id)
            continue;
        // Every field after the id that parses as an integer counts as a set, continuation lines
        // included. Several MPCADD cards with the same id have their sets concatenated.
        for (int k = 1; k < card->fields.size(); ++k) {
            int set = 0;
            if (toInt(card->fields[k], set))
                sets.append(set);
        }
    }
    return sets;
}

nySolverBulkData readBulkDataAsSolver(const QString& fileName)
{
    Reading r;
    // The return value is not needed here, because data.ended and data.error already record how
    // reading stopped.
    readLines(r, fileName, true);
    return r.data;
}
