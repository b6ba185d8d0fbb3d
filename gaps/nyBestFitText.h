#pragma once

#include "gaps/nyBestFitQuad.h"
#include "gaps/nyStgPoint.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The text conventions of the best-fit readers: a file read whole and split into its non-empty
// lines (at every CR and LF), lines split into tokens at blanks and tabs, decimal integers and
// reals, and the line cursor with which the readers walk a file. The cursor c starts at -1;
// every step that takes a line beyond the last one fails and leaves c at that index.
class nyBestFitText
{
public:
    nyBestFitText() = default;
    // The non-empty lines of a text.
    explicit nyBestFitText(const QString& text) : m_lines(splitLines(text)) {}

    // Reads the file whole as Latin-1 text and splits it; false, nothing changed, when it
    // cannot be opened or holds a zero byte (no text file does).
    bool load(const QString& fileName);
    // The reader's result for a failed load: nyTextReadNotOpened, or for a zero byte the
    // failure at the line that holds it (textReadFailureAt).
    int loadFailure() const { return m_loadFailure; }

    // Number of non-empty lines.
    int lineCount() const { return m_lines.size(); }
    // Line i as read; empty when i is out of range.
    QString line(int i) const { return m_lines.value(i); }
    const QStringList& lines() const { return m_lines; }

    // The cursor c: the index of the line in work.
    int cursor() const { return m_cursor; }
    // Adds 1 to c without taking a line.
    void advance() { ++m_cursor; }

    // Takes the next section line: adds 1 to c and takes line c with white space removed at
    // both ends; when that is empty, adds 1 to c again and takes line c unchanged. False when
    // the line to take lies beyond the last.
    bool takeNextSectionLine(QString& line);
    // Takes line c + 1: adds 1 to c and takes line c unchanged. False beyond the last line.
    bool takeNextLine(QString& line);
    // Takes line c with white space removed at both ends; when that is empty, adds 1 to c and
    // takes line c unchanged. False beyond the last line.
    bool takeSectionLine(QString& line);
    // Takes count quadrangle rows (readQuadRow with pointCount) and appends them to quads;
    // false at the first line missing or malformed, with c at that line.
    bool takeQuadRows(int count, int pointCount, QVector<nyBestFitQuad>& quads);

    // Splits text into lines at every CR and LF, dropping empty pieces.
    static QStringList splitLines(const QString& text);
    // Splits a line into tokens at blanks and tabs, dropping empty tokens.
    static QStringList tokens(const QString& line);
    // A decimal integer; 0 and ok false when the token does not convert.
    static int toInt(const QString& token, bool& ok);
    // A decimal real as a float; 0 and ok false when the token does not convert or lies
    // outside the float range.
    static float toReal(const QString& token, bool& ok);
    // One blank and the token, for each token from first on: the name columns of a row.
    static QString joinedName(const QStringList& tokens, int first);
    // The printf "%g" text of a value (6 significant digits), a negative zero as "0": for
    // reports that people read.
    static QString gText(double value);
    // A real of a file the program reads back: "%g" with the fewest digits from 6 to 9 that
    // read back to the same float (six-digit text stays as it was), a negative zero as "0".
    static QString exactText(float value);

    // A count line "key = value": false unless the line contains key and has exactly 3 tokens;
    // value is the integer of token 2 (0 when it does not convert).
    static bool readCountLine(const QString& line, const QString& key, int& value);
    // A quadrangle row: false unless it has exactly four valid integers, each a corner number
    // within 1 .. pointCount.
    static bool readQuadRow(const QString& line, int pointCount, nyBestFitQuad& quad);
    // The x, y, z and gap columns (tokens 2 to 5, which must exist) of a point row into point;
    // false when one of them is not a valid real.
    static bool readPointColumns(const QStringList& tokens, nyStgPoint& point);
    // A real read and truncated toward zero, kept within the int range; 0 when it does not
    // convert.
    static int truncatedCount(const QString& token);

private:
    // Takes line c; false when c is beyond the last line.
    bool takeCurrent(QString& line) const;

    QStringList m_lines;
    int m_cursor = -1;
    int m_loadFailure = -1;
};

// The first string of list that contains text (case-sensitive); an empty string when none does.
QString findStringContaining(const QStringList& list, const QString& text);
