#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// Reading text files. Every text reader of the program takes its bytes and lines from here, so
// that all of them treat line ends and damaged files alike: CR, LF and CR LF all end a line,
// and a zero byte (which no text file of the program holds, and which Qt's Latin-1 conversion
// would silently take as the end of the text) makes the file a damaged one.

// Opens the file (its fileName()) for reading only when it is a regular file. A FIFO would
// block the open until some writer came, and a device such as /dev/zero never ends, so neither
// is opened, and the check is made on the opened descriptor, not on the name. Qt resource
// paths (":/...") open as usual. The file is opened on its descriptor: once open, fileName()
// is empty, so callers keep the path themselves.
bool openRegularFile(QFile& file);

// How reading a whole text file ended.
enum class nyTextRead {
    Done,       // the bytes were read
    CannotOpen, // the file cannot be opened or read whole, or is no regular file
    ZeroByte,   // the file holds a zero byte: a format error, logged with the file's name
};

// Reads a regular file whole (openRegularFile) into bytes, zero bytes and all, for readers that
// take any bytes. False when the file cannot be opened or read whole; bytes are then untouched.
bool readRegularFileBytes(const QString& fileName, QByteArray& bytes);

// Reads a text file whole into bytes. On ZeroByte bytes hold the file as read, the application
// log gets "Format error: zero byte in text file " and the file name, and the name becomes the
// last failed file (setLastFailedFileName), so that the reader's format error names it.
nyTextRead readTextFileBytes(const QString& fileName, QByteArray& bytes);
// readTextFileBytes, then the non-empty lines of the bytes taken as Latin-1 (splitTextLines).
nyTextRead readTextFileLines(const QString& fileName, QStringList& lines);

// The lines of a text: the pieces between CR and LF characters (CR, LF and CR LF alike, as any
// platform writes them), empty pieces dropped.
QStringList splitTextLines(const QString& text);
// The same lines of a byte text, as [begin, end) byte ranges.
QVector<QPair<int, int>> textLineRanges(const QByteArray& text);

// Reads a device line by line as it goes, for text files too large to hold whole (stiffness
// blocks, STL meshes): CR, LF and CR LF all end a line, as in splitTextLines, but empty lines are
// kept so that a reader sees the text's own structure.
class nyTextLineReader
{
public:
    explicit nyTextLineReader(QIODevice& device) : m_device(device) {}

    // The next line without its line end; false at the end of the text (line is then empty).
    bool next(QByteArray& line);
    // True when the line last returned had a line end (false for a last line cut short).
    bool lineEnded() const { return m_lineEnded; }
    // True once a line holding a zero byte was returned: the file is a damaged one.
    bool sawZeroByte() const { return m_zeroByte; }
    // Position in the device of the first byte not yet returned.
    qint64 pos() const { return m_device.pos() - (m_buffer.size() - m_begin); }

private:
    // Appends the next chunk of the device to the buffer; false when nothing more comes.
    bool fill();

    QIODevice& m_device;
    QByteArray m_buffer;
    int m_begin = 0;
    bool m_skipLf = false; // the last line ended in CR: a LF right after it belongs to it
    bool m_zeroByte = false;
    bool m_lineEnded = false;
};

// Appends bytes to a file, creating a missing one. True only when the file opened and the
// write, the flush and the close all succeeded: a full disk fails here, even when the bytes
// only reached the buffer. Every append of the program goes through it.
bool appendFileBytes(const QString& fileName, const QByteArray& bytes);
// Writes text to a file in Latin-1, line ends as the text holds them (callers put CR LF in
// themselves). replace true empties or creates the file (the old file stays whole until the new
// one is complete); false appends, creating a missing file. false when the file cannot be
// opened or written; callers of dumps and reports may ignore it. Inside a tool run (nyRunFiles)
// either way the text reaches the file only when the run keeps its files.
bool writeTextFile(const QString& text, const QString& fileName, bool replace);

// The outputs of one tool run, written through the checked writers, and how the run failed:
// the first write that fails is remembered and every later one is skipped, so that the run can
// end with "Can't write " and that file instead of reporting a result over missing or cut
// files; a gap-cloud member whose contact problem could not be solved is remembered likewise
// (nyDialogs::reportRunFailure shows either).
class nyRunOutput
{
public:
    // writeTextFile(text, fileName, false); false once the run failed.
    bool append(const QString& text, const QString& fileName);
    // writeTextFile(text, fileName, true); false once the run failed.
    bool replace(const QString& text, const QString& fileName);
    // Records the result of another writer of fileName; gives written && ok().
    bool check(bool written, const QString& fileName);
    // Records that the contact problem of the gap file member could not be solved.
    void notSolved(const QString& member);
    // Whether every write and solve so far succeeded.
    bool ok() const { return m_failed.isEmpty() && m_notSolved.isEmpty(); }
    // The file whose write failed first; empty when none did.
    QString failedFile() const { return m_failed; }
    // The member whose solve failed; empty when none did.
    QString notSolvedMember() const { return m_notSolved; }

private:
    QString m_failed;
    QString m_notSolved;
};

// Appends one block of a cumulative histogram to a text file: a line with the label in a
// column of 17, " N = " and the total count together in a column of 12, and " \t gMax=" with
// gMaxText when that has more than 3 characters; then a line of the running percentages of the
// counts, each after four blanks with two decimals ("nan" throughout when all counts are 0).
// False when the append failed.
bool appendHistogramText(const QVector<int>& counts, const QString& label, const QString& fileName,
                         const QString& gMaxText);

// part * 100 / whole in single precision, with two decimals in the C locale: the percentage
// columns of the histogram and verification tables. A zero whole gives "nan" for a zero part
// and "inf" or "-inf" otherwise, as the division would.
QString percentageText(float part, float whole);

// The histogram block that appendHistogramText appends.
QString histogramText(const QVector<int>& counts, const QString& label, const QString& gMaxText);
