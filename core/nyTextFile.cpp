/*
 * Implements the program's shared file access: opening only regular files, reading whole files or
 * streaming them line by line, splitting text into lines, and appending or replacing text. Every
 * text write goes through writeTextFile, which chooses between an atomic replace, an append held
 * back by the current nyRunFiles run, and a direct append. nyRunOutput wraps those writes so that
 * the first failure sticks, and readTextFileBytes adds the zero-byte check on top of
 * openRegularFile.
 */
#include "core/nyTextFile.h"

#include "core/nyAppLog.h"
#include "core/nyAtomicFile.h"
#include "core/nyErrorTexts.h"
#include "core/nyRunFiles.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <limits>

bool openRegularFile(QFile& file)
{
    const QString name = file.fileName();
    // A resource path names no file on disk that ::open could reach, so it takes QFile's own open.
    if (name.startsWith(QLatin1Char(':')))
        return file.open(QIODevice::ReadOnly);
    // Non-blocking, so that a FIFO without a writer cannot hold the open.
    const int fd = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    // Blocking mode is restored before QFile takes the descriptor, so later reads wait for data
    // instead of coming back empty. Until QFile's open succeeds, it does not own the descriptor
    // under AutoCloseHandle, so every failure closes the descriptor here.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool appendFileBytes(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const bool written = file.write(bytes) == bytes.size();
    // The buffered bytes reach the file here; close() alone would not tell that it failed.
    const bool flushed = file.flush();
    file.close();
    return written && flushed && file.error() == QFileDevice::NoError;
}

bool writeTextFile(const QString& text, const QString& fileName, bool replace)
{
    // toLatin1 turns a character beyond Latin-1 into '?', so the bytes written can differ from the
    // text.
    const QByteArray bytes = text.toLatin1();
    if (replace)
        return writeFileAtomically(fileName, bytes);
    // Inside a tool run the reports are held back with the run's other files.
    if (nyRunFiles* run = nyRunFiles::current())
        return run->append(fileName, bytes);
    return appendFileBytes(fileName, bytes);
}

bool nyRunOutput::append(const QString& text, const QString& fileName)
{
    // ok() is tested before writing, so once any write or solve has failed, no later file is
    // touched.
    return ok() && check(writeTextFile(text, fileName, false), fileName);
}

bool nyRunOutput::replace(const QString& text, const QString& fileName)
{
    return ok() && check(writeTextFile(text, fileName, true), fileName);
}

bool nyRunOutput::check(bool written, const QString& fileName)
{
    // Only the first failure is recorded; a failed write after an earlier failure, or after
    // notSolved, keeps the stored name.
    if (!written && ok())
        m_failed = fileName;
    return written && ok();
}

void nyRunOutput::notSolved(const QString& member)
{
    // Only the first unsolved member is kept, and none is kept after a write has failed.
    if (ok())
        m_notSolved = member;
}

QString percentageText(float part, float whole)
{
    // The quotient is computed only for a non-zero whole; 0/0 and x/0 are spelt out.
    float percent;
    // Example: part 3 and whole 12 give 25.00. Part -2 and whole 0 give -inf. A nan part with a
    // non-zero whole gives nan through the division.
    if (whole != 0.0f)
        percent = part * 100.0f / whole;
    else if (part == 0.0f || std::isnan(part))
        percent = std::numeric_limits<float>::quiet_NaN();
    else
        percent = std::copysign(std::numeric_limits<float>::infinity(), part);
    if (std::isnan(percent))
        return QStringLiteral("nan");
    if (std::isinf(percent))
        return percent > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return QString::asprintf("%.2f", double(percent));
}

QString histogramText(const QVector<int>& counts, const QString& label, const QString& gMaxText)
{
    qint64 total = 0; // wide, so that huge counts cannot overflow
    for (int c : counts)
        total += c;

    // leftJustified pads but never truncates, so a label longer than 16 characters widens the line
    // and shifts the later columns.
    QString text = " " + label.leftJustified(16);
    text += (" N = " + QString::number(total)).leftJustified(12);
    // Example: a gMaxText of "1.5" (3 characters) is left out, while "12.50" is shown.
    if (gMaxText.length() > 3)
        text += " \t gMax=" + gMaxText;
    text += "\r\n" + QString(10, ' ');

    float s = 0.0f;
    // The running sum makes each column cumulative. Counts {2, 3, 5} give a total of 10 and the
    // columns 20.00, 50.00 and 100.00.
    for (int c : counts) {
        s += float(c);
        text += "    " + percentageText(s, float(total));
    }
    text += "\r\n";
    return text;
}

bool appendHistogramText(const QVector<int>& counts, const QString& label, const QString& fileName,
                         const QString& gMaxText)
{
    return writeTextFile(histogramText(counts, label, gMaxText), fileName, false);
}

bool readRegularFileBytes(const QString& fileName, QByteArray& bytes)
{
    QFile file(fileName);
    if (!openRegularFile(file))
        return false;
    // The size is taken before reading, so a file that changes length while it is read is refused
    // rather than returned in part.
    const qint64 size = file.size();
    QByteArray data = file.readAll();
    if (data.size() != size || file.error() != QFileDevice::NoError)
        return false;
    bytes = std::move(data);
    return true;
}

nyTextRead readTextFileBytes(const QString& fileName, QByteArray& bytes)
{
    QByteArray data;
    if (!readRegularFileBytes(fileName, data))
        return nyTextRead::CannotOpen;
    const bool zeroByte = data.contains('\0');
    bytes = std::move(data);
    if (zeroByte) {
        nyAppLog::appendLine(QStringLiteral("Format error: zero byte in text file ") + fileName);
        setLastFailedFileName(fileName);
        return nyTextRead::ZeroByte;
    }
    return nyTextRead::Done;
}

nyTextRead readTextFileLines(const QString& fileName, QStringList& lines)
{
    QByteArray bytes;
    const nyTextRead result = readTextFileBytes(fileName, bytes);
    if (result == nyTextRead::Done)
        lines = splitTextLines(QString::fromLatin1(bytes.constData(), bytes.size()));
    return result;
}

bool nyTextLineReader::fill()
{
    // Bytes already returned are dropped before more are read, so the buffer holds only the
    // unfinished line and the new chunk. m_begin goes back to 0 because every position shifts by
    // the amount removed.
    m_buffer.remove(0, m_begin);
    m_begin = 0;
    // A line longer than 64 KiB spans several fills and grows the buffer until its line end
    // arrives.
    const QByteArray chunk = m_device.read(1 << 16);
    if (chunk.isEmpty())
        return false;
    m_buffer.append(chunk);
    return true;
}

bool nyTextLineReader::next(QByteArray& line)
{
    line.clear();
    int scanned = m_begin;
    for (;;) {
        if (scanned >= m_buffer.size()) {
            // fill() removes the bytes before m_begin, so the scan position is kept as an offset
            // from the line's start and rebuilt after the fill.
            const int offset = scanned - m_begin;
            if (!fill()) {
                // The text ends: a last line without a line end is still a line.
                if (m_begin >= m_buffer.size())
                    return false;
                line = m_buffer.mid(m_begin);
                m_begin = m_buffer.size();
                m_lineEnded = false;
                break;
            }
            scanned = m_begin + offset;
            continue;
        }
        const char c = m_buffer.at(scanned);
        // A LF at the very start of a line is the second half of the previous line's CR LF, even
        // across a fill boundary. "a\r" followed by "\nb" gives "a" and "b", not an empty line
        // between them.
        if (m_skipLf && scanned == m_begin) {
            m_skipLf = false;
            if (c == '\n') {
                ++m_begin;
                ++scanned;
                continue;
            }
        }
        if (c == '\r' || c == '\n') {
            line = m_buffer.mid(m_begin, scanned - m_begin);
            m_skipLf = c == '\r';
            m_begin = scanned + 1;
            m_lineEnded = true;
            break;
        }
        ++scanned;
    }
    // m_zeroByte is never cleared, so sawZeroByte reports any earlier line as well.
    if (line.contains('\0'))
        m_zeroByte = true;
    return true;
}

QStringList splitTextLines(const QString& text)
{
    QStringList lines;
    int begin = 0;
    // The loop runs one step past the end so that a last piece without a line end is still taken.
    // "a\r\n\r\nb" gives "a" and "b", and the empty pieces between the line ends are dropped.
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != QLatin1Char('\r') && text.at(i) != QLatin1Char('\n'))
            continue;
        if (i > begin)
            lines.append(text.mid(begin, i - begin));
        begin = i + 1;
    }
    return lines;
}

QVector<QPair<int, int>> textLineRanges(const QByteArray& text)
{
    QVector<QPair<int, int>> ranges;
    int begin = 0;
    // Example: "ab\r\ncd" gives (0,2) and (4,6).
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text.at(i) != '\r' && text.at(i) != '\n')
            continue;
        if (i > begin)
            ranges.append(qMakePair(begin, i));
        begin = i + 1;
    }
    return ranges;
}
