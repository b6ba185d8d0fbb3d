#include "fem/nyCfem.h"

#include "core/nyNumberText.h"
#include "core/nyTextFile.h"
#include "fem/export/nyBdfMerge.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstring>

const char* const cfemSolverSettingKey = "CFEM solver";

namespace {

// The first count fields of a line (split at blanks and tabs, empty ones dropped), as views
// into it; fewer when the line has fewer. Only those are split off: a printout written as one
// long line costs no list of all its fields.
QVector<QByteArray> firstFieldsOf(const char* line, int length, int count)
{
    QVector<QByteArray> fields;
    int start = -1;
    for (int i = 0; i <= length && fields.size() < count; ++i) {
        const bool separator = i == length || line[i] == ' ' || line[i] == '\t';
        if (!separator && start < 0)
            start = i;
        else if (separator && start >= 0) {
            fields.append(QByteArray::fromRawData(line + start, i - start));
            start = -1;
        }
    }
    return fields;
}

// A printed number as a float: the whole field a decimal number ("-1.234567E-03", an optional
// plus sign) within the float range, the float maximum's own text included. False for "nan",
// "inf", "1.0E+39" or a text that is no number: a diverged or garbled solution is never read as
// a displacement.
bool printedValue(const QByteArray& field, float& value)
{
    float number = 0.0f;
    if (readNumber(field, number) != nyNumberRead::Read)
        return false;
    value = number;
    return true;
}

} // namespace

QVector<QPair<QByteArray, QByteArray>> cfemPairs(const QByteArray& text)
{
    QList<QByteArray> tokens;
    QByteArray token;
    for (int i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text.at(i) : '\n';
        if (c == '=' || c == ',' || c == '\r' || c == '\n') {
            if (!token.isEmpty())
                tokens.append(token);
            token.clear();
        } else {
            token += c;
        }
    }
    QVector<QPair<QByteArray, QByteArray>> pairs;
    if (tokens.size() <= 2)
        return pairs;
    for (int i = 0; i + 1 < tokens.size(); i += 2)
        pairs.append(qMakePair(tokens[i], tokens[i + 1]));
    return pairs;
}

QString cfemContactName(const QString& deck)
{
    return bdfMergeFileName(deck, nyBdfMergeKind::ContactConstraints);
}

namespace {

// The lines of a text, CR and LF alike, empty ones dropped.
QVector<QByteArray> linesOf(const QByteArray& text)
{
    QVector<QByteArray> lines;
    for (const QPair<int, int>& range : textLineRanges(text))
        lines.append(text.mid(range.first, range.second - range.first));
    return lines;
}

bool isIncludeLine(const QByteArray& line)
{
    return line.left(7).toUpper() == "INCLUDE";
}

// The quoted name of the INCLUDE statement that starts at line k, as the bulk-data reader joins
// a name running over several lines: from the opening quote, each further line trimmed and
// appended until the name ends in a quote. *last is the statement's last line. False when the
// line holds no opening quote or the name never ends.
bool joinedIncludeName(const QVector<QByteArray>& lines, int k, QByteArray& name, int* last)
{
    const int quote = lines[k].indexOf('\'');
    if (quote < 0)
        return false;
    name = lines[k].mid(quote).trimmed();
    int j = k;
    while (!(name.size() > 1 && name.endsWith('\'')) && j + 1 < lines.size())
        name += lines[++j].trimmed();
    *last = j;
    return name.size() > 1 && name.endsWith('\'');
}

// Lines of at most 72 columns holding prefix and then text, to be joined as the reader joins
// an INCLUDE name: never cut beside a blank, which the reader's trimming would lose. False
// when text cannot be cut so.
bool includeLines(const QByteArray& prefix, const QByteArray& text, QByteArray& out)
{
    QByteArray lines;
    QByteArray line = prefix;
    int at = 0;
    while (text.size() - at > 72 - line.size()) {
        int cut = at + 72 - line.size();
        while (cut > at && (text.at(cut - 1) == ' ' || text.at(cut) == ' '))
            --cut;
        if (cut == at)
            return false;
        lines += line + text.mid(at, cut - at) + "\r\n";
        line.clear();
        at = cut;
    }
    out += lines + line + text.mid(at) + "\r\n";
    return true;
}

} // namespace

QByteArray cfemContactRunDeck(const QByteArray& runDeck)
{
    static const QRegularExpression includeSuffix(QStringLiteral("\\.bdf(?=['\"\\s]|$)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    auto contactNames = [](const QByteArray& text) {
        return QString::fromLatin1(text)
            .replace(includeSuffix, QStringLiteral("_contact.bdf"))
            .toLatin1();
    };
    const QVector<QByteArray> lines = linesOf(runDeck);
    QByteArray out;
    // Once a name runs to the deck's end, so does every later one: no line is joined twice.
    bool unended = false;
    for (int k = 0; k < lines.size(); ++k) {
        const QByteArray& line = lines[k];
        if (!line.toUpper().contains("INCLUDE")) {
            out += line + "\r\n";
            continue;
        }
        // A quoted name that runs over further lines is rewritten whole: line by line its
        // ".bdf" would not be seen, and the run would take the file without the contact cards.
        QByteArray name;
        int last = k;
        if (!unended && isIncludeLine(line)) {
            const bool ended = joinedIncludeName(lines, k, name, &last);
            unended = !ended && last > k;
            if (ended && last > k &&
                includeLines(line.left(line.indexOf('\'')), contactNames(name), out)) {
                k = last;
                continue;
            }
        }
        // Only a ".bdf" that ends a file name is changed, as cfemContactName does, so that the
        // line names the files the coupling writes even inside folders called "x.bdf.d".
        out += contactNames(line) + "\r\n";
    }
    return out;
}

QStringList cfemIncludeNames(const QByteArray& deck)
{
    const QVector<QByteArray> lines = linesOf(deck);
    QStringList names;
    for (int k = 0; k < lines.size(); ++k) {
        QByteArray name;
        int last = k;
        if (!isIncludeLine(lines[k]))
            continue;
        if (!joinedIncludeName(lines, k, name, &last)) {
            if (last > k)
                break; // the name runs to the deck's end
            continue;
        }
        names.append(QString::fromLatin1(name.mid(1, name.size() - 2)));
        k = last;
    }
    return names;
}

QStringList cfemSolverArguments(const QString& deck)
{
    return {deck,
            QStringLiteral("out=") + QFileInfo(deck).absolutePath() + QLatin1Char('/'),
            QStringLiteral("notify = no"),
            QStringLiteral("scratch=yes"),
            QStringLiteral("old =no"),
            QStringLiteral("news=no"),
            QStringLiteral("delete=f04")};
}

QString cfemPrintoutName(const QString& deck)
{
    const int slash = deck.lastIndexOf(QLatin1Char('/'));
    const int dot = deck.lastIndexOf(QLatin1Char('.'));
    return (dot > slash ? deck.left(dot) : deck) + QStringLiteral(".f06");
}

namespace {

// The grid id of a displacement row ending at the "      G" (six blanks and "G") that starts at
// position at of the line: the text between the blank before it and those blanks, when it is an
// id exactly as QByteArray::number prints it (optional minus, no leading zeros).
bool rowIdBefore(const char* line, int at, qint32* id)
{
    int begin = at;
    while (begin > 0 && line[begin - 1] != ' ')
        --begin;
    if (begin == 0 || begin == at)
        return false;
    bool ok = false;
    const QByteArray text = QByteArray::fromRawData(line + begin, at - begin);
    *id = text.toInt(&ok);
    return ok && QByteArray::number(*id) == text;
}

} // namespace

bool cfemReadPrintout(const QByteArray& printout, const QVector<qint32>& gridIds,
                      QVector<nyV3d>& translations, QVector<nyV3d>& rotations, QString* why)
{
    translations = QVector<nyV3d>(gridIds.size(), nyV3d{0.0f, 0.0f, 0.0f});
    rotations = translations;
    // One pass over the printout: each row names the ids it matches, and an id still waiting
    // takes the first row of at least eight fields that matches it.
    QHash<qint32, int> waiting; // id -> its slot in found
    for (qint32 id : gridIds)
        waiting.insert(id, -1);
    QVector<QPair<nyV3d, nyV3d>> found;
    int open = waiting.size();
    const char* text = printout.constData();
    for (const QPair<int, int>& range : textLineRanges(printout)) {
        if (open == 0)
            break;
        const char* line = text + range.first;
        const int length = range.second - range.first;
        bool parsed = false;
        bool longEnough = false;
        QPair<nyV3d, nyV3d> values;
        for (int g = 8; g < length; ++g) {
            if (line[g] != 'G' || std::memcmp(line + g - 6, "      ", 6) != 0)
                continue;
            qint32 id = 0;
            if (!rowIdBefore(line, g - 6, &id))
                continue;
            const auto slot = waiting.find(id);
            if (slot == waiting.end() || slot.value() >= 0)
                continue;
            if (!parsed) {
                parsed = true;
                const QVector<QByteArray> f = firstFieldsOf(line, length, 8);
                longEnough = f.size() >= 8;
                float v[6] = {};
                for (int k = 0; longEnough && k < 6; ++k) {
                    if (!printedValue(f[k + 2], v[k])) {
                        if (why)
                            *why = QStringLiteral("The row of grid %1 holds \"%2\", which is no "
                                                  "number within the float range")
                                       .arg(id)
                                       .arg(QString::fromLatin1(f[k + 2].left(40)));
                        translations = QVector<nyV3d>(gridIds.size(), nyV3d{0.0f, 0.0f, 0.0f});
                        rotations = translations;
                        return false;
                    }
                }
                values = {nyV3d{v[0], v[1], v[2]}, nyV3d{v[3], v[4], v[5]}};
            }
            if (!longEnough)
                break;
            slot.value() = found.size();
            found.append(values);
            --open;
        }
    }
    for (int j = 0; j < gridIds.size(); ++j) {
        const int slot = waiting.value(gridIds[j]);
        if (slot >= 0) {
            translations[j] = found[slot].first;
            rotations[j] = found[slot].second;
        }
    }
    return true;
}
