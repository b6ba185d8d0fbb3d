/*
 * Turns a (G, Alpha) parameter list text into parameter sets, and builds the folder name that the
 * verification looks for with one set. tokens splits each line at separators, and readKeywordList
 * and readParam keep its numeric tokens. parseGapParamList then uses each line's keyword to either
 * replace a whole list or append one pair, and the last line decides between product and pairs
 * mode. The requested count is checked against maxGapParamSets before any set is built.
 */
#include "core/nyNumberText.h"
#include "arrange/nyGapParamList.h"

#include <QList>

namespace {

// A finite number, in the C format first; white space around it is allowed. value is left as
// it was when the token is none.
bool readParam(const QByteArray& token, float& value)
{
    float v = 0.0f;
    // Reading into a local keeps value untouched for any outcome other than Read.
    if (::readNumber(token, v) != nyNumberRead::Read)
        return false;
    value = v;
    return true;
}

QList<QByteArray> tokens(const QByteArray& line)
{
    QList<QByteArray> out;
    QByteArray current;
    for (const char ch : line) {
        // A run of separators gives no empty token, so "G = 0.5; 1" gives "G", "0.5" and "1".
        if (ch == '=' || ch == ' ' || ch == ';' || ch == ',' || ch == '\t') {
            if (!current.isEmpty())
                out.append(current);
            current.clear();
        } else {
            current.append(ch);
        }
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

// Replaces the numeric tokens after the first into list.
void readKeywordList(const QList<QByteArray>& words, QVector<float>& list)
{
    list.clear();
    // Index 0 holds the keyword and is skipped, and tokens that are not numbers are dropped, so
    // "alpha = x 0.1" gives {0.1}.
    for (int i = 1; i < words.size(); ++i) {
        float v = 0.0f;
        if (readParam(words.at(i), v))
            list.append(v);
    }
}

} // namespace

nyGapParamList parseGapParamList(const QByteArray& raw, bool verification)
{
    // Anything after the first zero byte is ignored.
    const int zero = raw.indexOf('\0');
    QByteArray text = zero >= 0 ? raw.left(zero) : raw;
    if (verification)
        text.replace('\r', '\n');

    nyGapParamList result;
    QVector<float> gs;
    QVector<float> alphas;
    bool product = false;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> words = tokens(line);
        // The checks run in this order, so a line that holds both "alpha" and "G" counts as an
        // Alpha line; "G" is matched case-sensitively anywhere in the line. Outside the
        // verification, a "numTest" line leaves the mode unchanged.
        if (line.contains("numTest")) {
            if (verification && words.size() >= 2) {
                bool ok = false;
                const int n = words.at(1).trimmed().toInt(&ok);
                if (ok)
                    result.numTests = n;
            }
        } else if (line.contains("alpha")) {
            readKeywordList(words, alphas);
            product = true;
        } else if (line.contains("G")) {
            readKeywordList(words, gs);
            product = true;
        } else {
            if (words.size() >= 2) {
                float v = 0.0f;
                if (readParam(words.at(0), v))
                    gs.append(v);
                if (readParam(words.at(1), v))
                    alphas.append(v);
            }
            // Every other line switches to pairs mode, even an empty one such as the empty last
            // line that split gives after a final line feed.
            product = false;
        }
    }

    result.product = product;
    // For example, 3 Gs and 4 Alphas ask for 12 sets in product mode and 3 in pairs mode; the
    // product is taken in qint64 so that it cannot overflow.
    result.requested = product ? qint64(gs.size()) * qint64(alphas.size())
                               : qint64(qMin(gs.size(), alphas.size()));
    // requested stays filled in while sets stays empty, so the caller can still report how many
    // sets were asked for.
    if (result.requested > maxGapParamSets)
        return result;
    if (product) {
        for (const float g : gs)
            for (const float a : alphas)
                result.sets.append({g, a});
    } else {
        // Lists of unequal length pair up to the shorter one.
        const int n = qMin(gs.size(), alphas.size());
        for (int i = 0; i < n; ++i)
            result.sets.append({gs.at(i), alphas.at(i)});
    }
    return result;
}

// Traced example: alpha 0.0025, g 0.5 and 200 tests give "randGap_al=0.00250_g=0.50_n=2", then
// "0,00250" and "0,50" after the comma swap, and "0,0025" and "0,5" once "0_" loses its zero. Each
// replace is a single pass, so at most two trailing zeros go: alpha 0.1 ends as "0,100", while g 1
// becomes "1_" through ",0_".
QString paramListVerificationFolderName(float alpha, float g, int numTests)
{
    const float hundreds = float(numTests) / 100.0f;
    QString name = QStringLiteral("randGap_al=") + QString::asprintf("%.5f", double(alpha)) +
                   "_g=" + QString::asprintf("%.2f", double(g)) +
                   "_n=" + QString::asprintf("%g", double(hundreds));
    name.replace(QLatin1String("00_"), QLatin1String("0_"));
    name.replace(QLatin1Char('.'), QLatin1Char(','));
    name.replace(QLatin1String(",0_"), QLatin1String("_"));
    name.replace(QLatin1String("0_"), QLatin1String("_"));
    return name;
}
