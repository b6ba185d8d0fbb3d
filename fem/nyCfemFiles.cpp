#include "fem/nyCfem.h"

#include "core/nyNumberText.h"
#include "core/nyTextFile.h"
#include "fem/export/nyBdfMerge.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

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

namespace {

// The name an INCLUDE line names when it is not joined over lines: between its quotes (to the
// line's end without a closing one), else the text after the word.
QString includeLineName(const QByteArray& line)
{
    const int quote = line.indexOf('\'');
    if (quote < 0)
        return QString::fromLatin1(line.mid(7).trimmed());
    const int end = line.indexOf('\'', quote + 1);
    return QString::fromLatin1(line.mid(quote + 1, end < 0 ? -1 : end - quote - 1));
}

} // namespace

QByteArray cfemContactRunDeck(const QByteArray& runDeck,
                              const std::function<bool(const QString&)>& renamed)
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
            if (ended && renamed && !renamed(QString::fromLatin1(name.mid(1, name.size() - 2)))) {
                for (; k < last; ++k)
                    out += lines[k] + "\r\n";
                out += lines[last] + "\r\n";
                continue;
            }
            if (ended && last > k &&
                includeLines(line.left(line.indexOf('\'')), contactNames(name), out)) {
                k = last;
                continue;
            }
        }
        if (renamed && isIncludeLine(line) && !renamed(includeLineName(line))) {
            out += line + "\r\n";
            continue;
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
                      QVector<nyV3d>& translations, QVector<nyV3d>& rotations, QString* why,
                      QVector<qint32>* unprinted)
{
    if (unprinted)
        unprinted->clear();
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
        } else if (unprinted && !unprinted->contains(gridIds[j])) {
            unprinted->append(gridIds[j]);
        }
    }
    return true;
}

namespace {

const char* const kEndOfJob = "* * * END OF JOB * * *";

// Whether a printout line is the end-of-job line, also behind a carriage control in column 1.
bool isEndOfJobLine(const QByteArray& line)
{
    // Most lines of a long printout are rows: no copy of them to tell.
    if (!line.contains("END OF JOB"))
        return false;
    if (line.simplified() == kEndOfJob)
        return true;
    return !line.isEmpty() && QByteArray("01+-").contains(line.at(0)) &&
           line.mid(1).simplified() == kEndOfJob;
}

// Whether a printout line is a row of a result table: a point's row (its id, then its type
// "G" or "S") or a line of at least six numbers. Page ejects ("1" in column 1, with the page
// heading after it), the job title, the date and the run's times are none.
bool isResultRow(const QByteArray& line)
{
    if (line.startsWith('1') && (line.size() == 1 || line.at(1) == ' ' || line.at(1) == '\t'))
        return false;
    const QVector<QByteArray> fields = firstFieldsOf(line.constData(), line.size(), 64);
    bool idFirst = false;
    fields.value(0).toInt(&idFirst);
    if (idFirst && fields.size() > 2 && (fields[1] == "G" || fields[1] == "S"))
        return true;
    int numbers = 0;
    for (const QByteArray& field : fields) {
        float value = 0.0f;
        if (readNumber(field, value) != nyNumberRead::NoNumber && ++numbers >= 6)
            return true;
    }
    return false;
}

} // namespace

QString cfemUnfinishedPrintout(const QByteArray& printout)
{
    const QVector<QPair<int, int>> lines = textLineRanges(printout);
    // The printout's last end-of-job line, and whether result rows follow it.
    int end = -1;
    bool resultsAfterEnd = false;
    for (int k = 0; k < lines.size(); ++k) {
        const QByteArray line = QByteArray::fromRawData(printout.constData() + lines[k].first,
                                                        lines[k].second - lines[k].first);
        // A fatal message ends the job without a solution, whatever the printout holds after it.
        if (line.contains("FATAL MESSAGE") || line.contains("FATAL ERROR"))
            return QStringLiteral("The solver reports: ") +
                   QString::fromLatin1(line.simplified().left(200));
        if (isEndOfJobLine(line)) {
            end = k;
            resultsAfterEnd = false;
        } else if (end >= 0 && !resultsAfterEnd) {
            resultsAfterEnd = isResultRow(line);
        }
    }
    // Page ejects and trailer lines (the job's title, the date, its times) may follow the end.
    if (end < 0)
        return QStringLiteral("The printout does not end as a finished run ends (\"* * * END OF "
                              "JOB * * *\"): the solver stopped before it, or the printout is "
                              "incomplete");
    if (resultsAfterEnd)
        return QStringLiteral("The printout goes on with result tables after \"* * * END OF JOB "
                              "* * *\": that line does not end it, so it is no printout of one "
                              "finished run");
    return QString();
}

namespace {

// Reads files of a deck into a nyCfemSolverDeck, card by card, as a solver reads them.
class SolverReading
{
public:
    SolverReading(const std::function<bool(const QString&, QByteArray&, QString&)>& text,
                  nyCfemSolverDeck& read)
        : m_text(text), m_read(read)
    {
    }

    // Reads one file; false, with m_error, on a file that cannot be read.
    bool readFile(const QString& path, bool deck, int depth)
    {
        QByteArray text;
        QString why;
        if (depth > 32)
            return fail(path + QStringLiteral(" is included within itself"));
        if (!m_text(path, text, why))
            return fail(why);
        const QVector<QByteArray> lines = linesOf(text);
        int k = 0;
        if (deck) {
            int begin = 0;
            while (begin < lines.size() &&
                   !lines[begin].simplified().toUpper().startsWith("BEGIN BULK"))
                ++begin;
            if (begin < lines.size()) {
                for (; k < begin; ++k)
                    readCaseControl(lines[k]);
                k = begin + 1;
            }
        }
        const QString folder = QFileInfo(path).absolutePath();
        for (; k < lines.size() && !m_ended; ++k) {
            const QByteArray& line = lines[k];
            if (line.trimmed().isEmpty() || line.trimmed().startsWith('$'))
                continue;
            if (isIncludeLine(line)) {
                QByteArray joined;
                int last = k;
                QString name;
                if (joinedIncludeName(lines, k, joined, &last)) {
                    name = QString::fromLatin1(joined.mid(1, joined.size() - 2));
                    k = last;
                } else {
                    name = includeLineName(line);
                }
                const QString included = QDir::cleanPath(
                    QDir::isRelativePath(name) ? folder + QLatin1Char('/') + name : name);
                if (!readFile(included, false, depth + 1))
                    return false;
                continue;
            }
            readCardLine(line, path);
        }
        return true;
    }

    QString error() const { return m_error; }

private:
    bool fail(const QString& why)
    {
        m_error = why;
        return false;
    }

    void readCaseControl(const QByteArray& line)
    {
        static const QRegularExpression selection(
            QStringLiteral("^\\s*(MPC|SPC|LOAD)\\s*=\\s*(\\d+)\\s*$"),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = selection.match(QString::fromLatin1(line));
        if (m.hasMatch())
            m_read.selections.append({m.captured(1).toUpper().toLatin1(), m.captured(2).toInt()});
    }

    void readCardLine(const QByteArray& line, const QString& file)
    {
        const int comma = line.indexOf(',');
        const bool freeField = comma >= 0 && comma < 9;
        const QByteArray nameField = (freeField ? line.left(comma) : line.left(8)).trimmed();
        const bool continuation =
            nameField.isEmpty() || nameField.startsWith('+') || nameField.startsWith('*');
        if (!continuation) {
            nyCfemCard card;
            card.name = nameField.toUpper();
            m_large = card.name.endsWith('*');
            if (m_large)
                card.name.chop(1);
            card.file = file;
            if (card.name == "ENDDATA") {
                m_ended = true;
                return;
            }
            m_read.cards.append(card);
        } else if (m_read.cards.isEmpty()) {
            return;
        }
        QVector<QByteArray>& fields = m_read.cards.last().fields;
        const int perLine = m_large ? 4 : 8;
        if (freeField) {
            const QList<QByteArray> parts = line.split(',');
            for (int i = 1; i < parts.size(); ++i)
                fields.append(parts[i].trimmed());
        } else {
            const QByteArray data = line.mid(8, 64);
            const int width = 64 / perLine;
            for (int i = 0; i < perLine; ++i)
                fields.append(data.mid(i * width, width).trimmed());
        }
        while (fields.size() % perLine != 0)
            fields.append(QByteArray());
    }

    const std::function<bool(const QString&, QByteArray&, QString&)>& m_text;
    nyCfemSolverDeck& m_read;
    QString m_error;
    bool m_ended = false;
    bool m_large = false;
};

bool cardInt(const QVector<QByteArray>& fields, int k, int& value)
{
    if (k >= fields.size() || fields[k].isEmpty())
        return false;
    bool ok = false;
    value = fields[k].toInt(&ok);
    return ok;
}

} // namespace

QString cfemReadAsSolver(const QString& deck,
                         const std::function<bool(const QString&, QByteArray&, QString&)>& text,
                         nyCfemSolverDeck& read)
{
    read = nyCfemSolverDeck();
    SolverReading reading(text, read);
    return reading.readFile(deck, true, 0) ? QString() : reading.error();
}

QString cfemSolverDeckProblem(const nyCfemSolverDeck& read)
{
    // The set kinds a case control selects, each with the cards that define its sets and the
    // card that combines them (with the fields that name the combined sets).
    static const QHash<QByteArray, QByteArray> kindOf = {
        {"MPC", "MPC"},      {"SPC", "SPC"},      {"SPC1", "SPC"},    {"FORCE", "LOAD"},
        {"FORCE1", "LOAD"},  {"FORCE2", "LOAD"},  {"MOMENT", "LOAD"}, {"MOMENT1", "LOAD"},
        {"MOMENT2", "LOAD"}, {"PLOAD", "LOAD"},   {"PLOAD1", "LOAD"}, {"PLOAD2", "LOAD"},
        {"PLOAD4", "LOAD"},  {"PLOADX1", "LOAD"}, {"GRAV", "LOAD"},   {"RFORCE", "LOAD"},
        {"SPCD", "LOAD"},    {"SLOAD", "LOAD"},   {"ACCEL", "LOAD"},  {"ACCEL1", "LOAD"},
    };
    static const QHash<QByteArray, QByteArray> combinationOf = {
        {"MPCADD", "MPC"}, {"SPCADD", "SPC"}, {"LOAD", "LOAD"}};
    QHash<QByteArray, QSet<int>> defined;
    QHash<QByteArray, QHash<int, const nyCfemCard*>> combinations;
    QSet<int> points;
    QVector<QPair<int, int>> pointRanges;
    for (const nyCfemCard& card : read.cards) {
        int id = 0;
        if (!cardInt(card.fields, 0, id))
            continue;
        if (card.name == "GRID") {
            points.insert(id);
        } else if (card.name == "SPOINT" || card.name == "EPOINT") {
            for (int k = 0; k < card.fields.size(); ++k) {
                int from = 0, to = 0;
                if (card.fields[k].toUpper() == "THRU" && cardInt(card.fields, k - 1, from) &&
                    cardInt(card.fields, k + 1, to))
                    pointRanges.append({from, to});
                else if (cardInt(card.fields, k, from))
                    points.insert(from);
            }
        } else if (kindOf.contains(card.name)) {
            defined[kindOf.value(card.name)].insert(id);
        } else if (combinationOf.contains(card.name)) {
            combinations[combinationOf.value(card.name)].insert(id, &card);
        }
    }
    auto isPoint = [&](int id) {
        if (points.contains(id))
            return true;
        for (const QPair<int, int>& range : pointRanges)
            if (id >= range.first && id <= range.second)
                return true;
        return false;
    };

    for (const QPair<QByteArray, int>& selection : read.selections) {
        const QByteArray& kind = selection.first;
        const nyCfemCard* combination = combinations.value(kind).value(selection.second);
        if (!combination) {
            if (!defined.value(kind).contains(selection.second))
                return QStringLiteral("its case control selects %1 set %2, which its bulk data "
                                      "does not define")
                    .arg(QString::fromLatin1(kind))
                    .arg(selection.second);
            continue;
        }
        // LOAD: scale, then (scale, set) pairs; MPCADD and SPCADD: sets.
        const bool load = kind == "LOAD";
        for (int k = load ? 3 : 1; k < combination->fields.size(); k += load ? 2 : 1) {
            int set = 0;
            if (cardInt(combination->fields, k, set) && !defined.value(kind).contains(set))
                return QStringLiteral("%1 %2 in %3 combines %4 set %5, which the bulk data does "
                                      "not define")
                    .arg(QString::fromLatin1(combination->name))
                    .arg(selection.second)
                    .arg(combination->file)
                    .arg(QString::fromLatin1(kind))
                    .arg(set);
        }
    }

    // An MPC's terms: grid, component and coefficient in fields 2 to 4 and 5 to 7 of each line.
    for (const nyCfemCard& card : read.cards) {
        if (card.name != "MPC")
            continue;
        for (int k = 1; k < card.fields.size(); ++k) {
            int grid = 0;
            if ((k % 8 == 1 || k % 8 == 4) && cardInt(card.fields, k, grid) && !isPoint(grid))
                return QStringLiteral("an MPC of set %1 in %2 names grid %3, which the bulk data "
                                      "does not define")
                    .arg(QString::fromLatin1(card.fields.value(0)))
                    .arg(card.file)
                    .arg(grid);
        }
    }
    return QString();
}
