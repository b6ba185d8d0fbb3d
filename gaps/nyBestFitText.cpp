/*
 * Holds a text file as its non-empty lines and walks them with one cursor. The best-fit readers
 * call load, then step with takeNextLine and takeNextSectionLine, which both move the cursor
 * before taking a line. The static helpers split lines into tokens and convert them to integers,
 * reals, quadrangle rows and point columns. Every step that passes the last line fails and leaves
 * the cursor past the end.
 */
#include "gaps/nyBestFitText.h"

#include "core/nyNumberText.h"
#include "core/nyTextFile.h"
#include "gaps/nyGapTextResult.h"
#include "scene/nyTermTextRecord.h"

#include <QFile>
#include <cfloat>
#include <climits>
#include <cmath>

bool nyBestFitText::load(const QString& fileName)
{
    QByteArray bytes;
    const nyTextRead read = readTextFileBytes(fileName, bytes);
    // The failure is preset to not-opened; only a zero byte replaces it.
    m_loadFailure = nyTextReadNotOpened;
    if (read == nyTextRead::ZeroByte) {
        // The reading stops at the line that holds the zero byte.
        const int zero = bytes.indexOf('\0');
        // The appended 'x' gives the stretch after the last line break before the zero byte a
        // character, so it counts as the line holding the zero byte; one less than the count is
        // that line's index.
        m_loadFailure = textReadFailureAt(textLineRanges(bytes.left(zero) + 'x').size() - 1);
    }
    if (read != nyTextRead::Done)
        return false;
    // Latin-1 maps each byte to one character, so any byte sequence converts.
    m_lines = splitLines(QString::fromLatin1(bytes.constData(), bytes.size()));
    m_cursor = -1;
    return true;
}

bool nyBestFitText::takeCurrent(QString& line) const
{
    if (m_cursor < 0 || m_cursor >= m_lines.size())
        return false;
    line = m_lines.at(m_cursor);
    return true;
}

bool nyBestFitText::takeNextSectionLine(QString& line)
{
    ++m_cursor;
    return takeSectionLine(line);
}

bool nyBestFitText::takeNextLine(QString& line)
{
    ++m_cursor;
    return takeCurrent(line);
}

bool nyBestFitText::takeSectionLine(QString& line)
{
    if (!takeCurrent(line))
        return false;
    line = line.trimmed();
    if (!line.isEmpty())
        return true;
    // Empty lines are already dropped, so a line that trims to empty held only white space. The
    // next line is taken without trimming.
    ++m_cursor;
    return takeCurrent(line);
}

bool nyBestFitText::takeQuadRows(int count, int pointCount, QVector<nyBestFitQuad>& quads)
{
    QString line;
    for (int i = 0; i < count; ++i) {
        nyBestFitQuad quad;
        if (!takeNextLine(line) || !readQuadRow(line, pointCount, quad))
            return false;
        quads.append(quad);
    }
    return true;
}

QStringList nyBestFitText::splitLines(const QString& text)
{
    return splitTextLines(text);
}

QStringList nyBestFitText::tokens(const QString& line)
{
    QStringList result;
    int start = 0;
    // Running i up to size() closes the last token at the end of the line. For example, "1  2\t3"
    // gives "1", "2" and "3".
    for (int i = 0; i <= line.size(); ++i) {
        if (i < line.size() && line.at(i) != QLatin1Char(' ') && line.at(i) != QLatin1Char('\t'))
            continue;
        if (i > start)
            result.append(line.mid(start, i - start));
        start = i + 1;
    }
    return result;
}

int nyBestFitText::toInt(const QString& token, bool& ok)
{
    const int value = token.toInt(&ok, 10);
    return ok ? value : 0;
}

float nyBestFitText::toReal(const QString& token, bool& ok)
{
    float value = 0.0f;
    ok = readsAsNumber(token, value);
    return value;
}

bool nyBestFitText::readPointColumns(const QStringList& tokens, nyStgPoint& point)
{
    bool ok = true;
    bool valid = true;
    // The pointer table lets one loop fill the four fields. All four are written even after a
    // failure; valid records whether any failed.
    float* const columns[4] = {&point.x, &point.y, &point.z, &point.gap};
    for (int k = 0; k < 4; ++k) {
        *columns[k] = toReal(tokens.at(2 + k), ok);
        valid = valid && ok;
    }
    return valid;
}

QString nyBestFitText::joinedName(const QStringList& tokens, int first)
{
    QString name;
    for (int i = first; i < tokens.size(); ++i)
        name += QLatin1Char(' ') + tokens.at(i);
    return name;
}

QString nyBestFitText::gText(double value)
{
    // The test is also true for -0.0, and assigning 0.0 makes it positive, so "%g" prints "0" and
    // not "-0".
    if (value == 0.0)
        value = 0.0;
    return QString::asprintf("%g", value);
}

QString nyBestFitText::exactText(float value)
{
    return QString::fromLatin1(nyTermTextRecord::formatReal(value));
}

bool nyBestFitText::readCountLine(const QString& line, const QString& key, int& value)
{
    const QStringList t = tokens(line);
    if (!line.contains(key) || t.size() != 3)
        return false;
    bool ok = false;
    // The conversion result is not checked, so a line with a non-number still returns true, with
    // value 0.
    value = toInt(t.at(2), ok);
    return true;
}

bool nyBestFitText::readQuadRow(const QString& line, int pointCount, nyBestFitQuad& quad)
{
    const QStringList t = tokens(line);
    if (t.size() != 4)
        return false;
    for (int k = 0; k < 4; ++k) {
        bool ok = false;
        quad.corners[k] = toInt(t.at(k), ok);
        // Corners before a failing one have already been written into quad.
        if (!ok || quad.corners[k] < 1 || quad.corners[k] > pointCount)
            return false;
    }
    return true;
}

int nyBestFitText::truncatedCount(const QString& token)
{
    bool ok = false;
    // Truncation goes toward zero, so "-2.7" gives -2. The clamp comes before the conversion to
    // int, so "3e9" gives INT_MAX.
    const double value = std::trunc(double(toReal(token, ok)));
    return int(qBound(double(INT_MIN), value, double(INT_MAX)));
}

QString findStringContaining(const QStringList& list, const QString& text)
{
    // The first match in list order wins.
    for (const QString& s : list) {
        if (s.contains(text))
            return s;
    }
    return QString();
}
