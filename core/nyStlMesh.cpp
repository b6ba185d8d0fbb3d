#include "core/nyStlMesh.h"

#include "core/nyAppLog.h"
#include "core/nyNumberText.h"
#include "core/nyTextFile.h"

#include <QByteArray>
#include <QFile>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

enum StlResult {
    STL_OK = 0,
    STL_CANNOT_OPEN = 1,
    STL_NO_MEMORY = 2,
    STL_SHORT_READ = 3,
    STL_FORMAT_ERROR = 4,
};

// Reads the whole file; STL_OK and the bytes, or the reader's result code.
int readWholeFile(const QString& fileName, QByteArray& contents)
{
    QFile file(fileName);
    if (!openRegularFile(file))
        return STL_CANNOT_OPEN;
    const qint64 size = file.size();
    // A QByteArray holds at most INT_MAX bytes; a larger file cannot be held in memory.
    if (size < 0 || size >= qint64(std::numeric_limits<int>::max()))
        return STL_NO_MEMORY;
    try {
        contents.resize(int(size));
    } catch (const std::bad_alloc&) {
        return STL_NO_MEMORY;
    }
    qint64 got = 0;
    while (got < size) {
        const qint64 n = file.read(contents.data() + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    return got < size ? STL_SHORT_READ : STL_OK;
}

quint32 uint32At(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
}

float float32At(const char* p)
{
    const quint32 bits = uint32At(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

nyV3d v3dAt(const char* p)
{
    nyV3d v;
    v.x = float32At(p);
    v.y = float32At(p + 4);
    v.z = float32At(p + 8);
    return v;
}

// Tokenizer over the text of an ASCII STL file. Every step checks the end of the text, so a
// file cut short is a format error and never a read past the buffer.
class AsciiCursor
{
public:
    // A cursor over one line without its line end; hasLine false stands for the end of the text.
    AsciiCursor(const char* begin, const char* end, bool hasLine = true)
        : m_pos(begin), m_end(end), m_hasLine(hasLine)
    {
    }

    bool atEnd() const { return m_pos >= m_end; }

    // True when the current line begins with the given text.
    bool startsWith(const char* text, qint64 offset = 0) const
    {
        const qint64 n = qint64(std::strlen(text));
        if (m_end - m_pos < offset + n)
            return false;
        return std::memcmp(m_pos + offset, text, size_t(n)) == 0;
    }

    // Moves past n characters; false when fewer remain.
    bool skip(qint64 n)
    {
        if (m_end - m_pos < n)
            return false;
        m_pos += n;
        return true;
    }

    // Passes over the rest of the line; false when the text had ended before it.
    bool skipLine()
    {
        m_pos = m_end;
        return m_hasLine;
    }

    // Leading spaces, then one word ending at a space; the cursor stops after that space.
    bool skipWord()
    {
        skipSpaces();
        while (m_pos < m_end && *m_pos != ' ') {
            if (*m_pos == '\r' || *m_pos == '\n')
                return false;
            ++m_pos;
        }
        return skip(1);
    }

    // Three numbers separated by spaces, the third ending at a space or the line end, then the
    // rest of the line. A number that is no finite float fails it, and notFinite() tells.
    bool parseStlTriple(nyV3d& v)
    {
        float* out[3] = {&v.x, &v.y, &v.z};
        for (int i = 0; i < 3; ++i) {
            skipSpaces();
            const char* start = m_pos;
            while (m_pos < m_end && *m_pos != ' ' && *m_pos != '\r' && *m_pos != '\n')
                ++m_pos;
            if (i < 2 && (m_pos >= m_end || *m_pos != ' '))
                return false;
            if (!toFloat(start, m_pos, *out[i])) {
                m_notFinite = true;
                return false;
            }
        }
        return skipLine();
    }

    // Whether parsing stopped at a number that is nan, inf or beyond the float range.
    bool notFinite() const { return m_notFinite; }

private:
    void skipSpaces()
    {
        while (m_pos < m_end && *m_pos == ' ')
            ++m_pos;
    }

    // C-locale conversion of the leading number of the text, as atof does; 0 for no number.
    // False for a number that is no finite float (nan, inf, beyond the float range), which a
    // mesh never holds: it would not read as 0 or inf unnoticed.
    static bool toFloat(const char* begin, const char* end, float& out)
    {
        out = 0.0f;
        if (begin < end && *begin == '+')
            ++begin;
        double value = 0.0;
        const std::from_chars_result read = std::from_chars(begin, end, value);
        if (read.ec == std::errc::invalid_argument)
            return true;
        if (read.ec == std::errc::result_out_of_range) {
            // Beyond the double range, or an underflow, which reads as the tiny number or 0.
            float tiny = 0.0f;
            const QByteArray number(begin, int(read.ptr - begin));
            if (readNumber(number, tiny) != nyNumberRead::Read)
                return false;
            out = tiny;
            return true;
        }
        out = float(value);
        return std::isfinite(out);
    }

    const char* m_pos;
    const char* m_end;
    bool m_hasLine;
    bool m_notFinite = false;
};

} // namespace

nyStlMesh::nyStlMesh()
{
    std::memset(header, 0, sizeof header);
}

bool nyStlMesh::allocateFacets(qint64 count)
{
    release();
    if (count <= 0)
        return true;
    facets.reset(new (std::nothrow) nyStlFacet[size_t(count)]);
    return facets != nullptr;
}

void nyStlMesh::release()
{
    if (!facets)
        return;
    facets.reset();
    facetCount = 0;
}

void nyStlMesh::computeBoundingBox()
{
    for (qint32 i = 0; i < facetCount; ++i)
        for (const nyV3d& v : facets[i].vertices)
            box.extend(v);
}

void nyStlMesh::setVertexNormals()
{
    for (qint32 i = 0; i < facetCount; ++i)
        for (nyV3d& n : facets[i].vertexNormals)
            n = facets[i].normal;
}

int nyStlMesh::readBinary(const QString& fileName)
{
    QByteArray contents;
    const int read = readWholeFile(fileName, contents);
    if (read != STL_OK)
        return read;

    const char* data = contents.constData();
    const qint64 size = contents.size();
    if (size < qint64(sizeof header))
        return STL_FORMAT_ERROR;
    std::memcpy(header, data, sizeof header);
    if (std::memcmp(header, "STLE", 4) != 0 && std::memcmp(header, "STL ", 4) != 0)
        return STL_FORMAT_ERROR;

    // The count is checked against the bytes that follow before anything is replaced, so a
    // negative or overstated count leaves the earlier facets in place.
    const qint64 recordSize = 50;
    if (size < 84)
        return STL_FORMAT_ERROR;
    const qint32 count = qint32(uint32At(data + 80));
    if (count < 0 || qint64(count) * recordSize > size - 84)
        return STL_FORMAT_ERROR;

    // A corner that is nan or inf is a damaged file: it is refused before anything is replaced.
    for (qint32 i = 0; i < count; ++i) {
        const char* record = data + 84 + recordSize * i;
        for (int k = 0; k < 3; ++k) {
            const nyV3d v = v3dAt(record + 12 + 12 * k);
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
                nyAppLog::appendLine("Format error: corner not finite in " + fileName +
                                     ", facet " + QString::number(i + 1));
                return STL_FORMAT_ERROR;
            }
        }
    }

    if (!allocateFacets(count))
        return STL_NO_MEMORY;
    for (qint32 i = 0; i < count; ++i) {
        const char* record = data + 84 + recordSize * i;
        nyStlFacet& f = facets[i];
        f.normal = v3dAt(record);
        for (int k = 0; k < 3; ++k)
            f.vertices[k] = v3dAt(record + 12 + 12 * k);
        const auto* word = reinterpret_cast<const unsigned char*>(record + 48);
        f.attribute = quint16(word[0] | word[1] << 8);
    }
    facetCount = count;

    computeBoundingBox();
    setVertexNormals();
    return STL_OK;
}

int nyStlMesh::readAscii(const QString& fileName)
{
    QFile file(fileName);
    if (!openRegularFile(file))
        return STL_CANNOT_OPEN;

    // The text is parsed line by line as it is read, and the facets grow with what was parsed:
    // memory follows the facets the file holds, never an estimate from its size. A line holding
    // a zero byte reads as an empty line, which no step accepts.
    nyTextLineReader lines(file);
    QByteArray line;
    auto nextLine = [&lines, &line]() {
        // A last line cut short is no whole line: only "endsolid" may stand there.
        bool hasLine = lines.next(line) && lines.lineEnded();
        if (line.contains('\0')) {
            line.clear();
            hasLine = false;
        }
        return AsciiCursor(line.constData(), line.constData() + line.size(), hasLine);
    };

    std::vector<nyStlFacet> parsed;
    bool formatError = !nextLine().skipLine();
    bool notFinite = false;
    bool noMemory = false;
    while (!formatError && parsed.size() < size_t(std::numeric_limits<qint32>::max())) {
        AsciiCursor text = nextLine();
        if (text.startsWith("endsolid"))
            break;
        // Two characters of any kind, then "facet normal".
        if (!text.startsWith("facet normal", 2)) {
            formatError = true;
            break;
        }
        nyStlFacet f;
        formatError = !(text.skip(14) && text.parseStlTriple(f.normal) && nextLine().skipLine());
        notFinite = text.notFinite();
        for (int k = 0; k < 3 && !formatError; ++k) {
            AsciiCursor vertex = nextLine();
            formatError = !(vertex.skipWord() && vertex.parseStlTriple(f.vertices[k]));
            notFinite = vertex.notFinite();
        }
        if (notFinite) {
            // The line is still the one that held the number.
            nyAppLog::appendLine("Format error: number out of range in " + fileName +
                                 ", line \"" + QString::fromLatin1(line).trimmed() + "\"");
            break;
        }
        formatError = formatError || !(nextLine().skipLine() && nextLine().skipLine());
        if (formatError)
            break;
        f.attribute = 0;
        try {
            parsed.push_back(f);
        } catch (const std::bad_alloc&) {
            noMemory = true;
            break;
        }
    }
    if (noMemory)
        return STL_NO_MEMORY;

    // The facets read before a format error stay, as the reader always kept them.
    const qint64 count = qint64(parsed.size());
    if (!allocateFacets(count))
        return STL_NO_MEMORY;
    std::copy(parsed.begin(), parsed.end(), facets.get());
    facetCount = qint32(count);
    if (formatError)
        return STL_FORMAT_ERROR;

    computeBoundingBox();
    setVertexNormals();
    return STL_OK;
}
