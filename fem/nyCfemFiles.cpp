#include "fem/nyCfem.h"

#include "core/nyTextFile.h"
#include "fem/export/nyBdfMerge.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <cstring>

const char* const cfemSolverSettingKey = "CFEM solver";

namespace {

// The fields of a line, split at blanks and tabs, empty ones dropped.
QList<QByteArray> fieldsOf(const QByteArray& line)
{
    QList<QByteArray> fields;
    int start = -1;
    for (int i = 0; i <= line.size(); ++i) {
        const bool separator = i == line.size() || line.at(i) == ' ' || line.at(i) == '\t';
        if (!separator && start < 0)
            start = i;
        else if (separator && start >= 0) {
            fields.append(line.mid(start, i - start));
            start = -1;
        }
    }
    return fields;
}

// A printed number; 0 when the field is no finite number.
float printedValue(const QByteArray& field)
{
    const float value = field.toFloat();
    return std::isfinite(value) ? value : 0.0f;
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

QByteArray cfemContactRunDeck(const QByteArray& runDeck)
{
    static const QRegularExpression includeSuffix(QStringLiteral("\\.bdf(?=['\"\\s]|$)"),
                                                  QRegularExpression::CaseInsensitiveOption);
    QByteArray out;
    for (const QPair<int, int>& range : textLineRanges(runDeck)) {
        QByteArray line = runDeck.mid(range.first, range.second - range.first);
        // Only a ".bdf" that ends a file name is changed, as cfemContactName does, so that the
        // line names the files the coupling writes even inside folders called "x.bdf.d".
        if (line.contains("INCLUDE"))
            line = QString::fromLatin1(line)
                       .replace(includeSuffix, QStringLiteral("_contact.bdf"))
                       .toLatin1();
        out += line + "\r\n";
    }
    return out;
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

void cfemReadPrintout(const QByteArray& printout, const QVector<qint32>& gridIds,
                      QVector<nyV3d>& translations, QVector<nyV3d>& rotations)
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
                const QList<QByteArray> f = fieldsOf(QByteArray::fromRawData(line, length));
                longEnough = f.size() >= 8;
                if (longEnough)
                    values = {nyV3d{printedValue(f[2]), printedValue(f[3]), printedValue(f[4])},
                              nyV3d{printedValue(f[5]), printedValue(f[6]), printedValue(f[7])}};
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
}
