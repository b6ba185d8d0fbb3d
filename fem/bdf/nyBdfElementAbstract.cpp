/*
 * Implements the shared base of the card records: a card name, an ordered list of pointers to
 * field objects whose first entry is treated as the record's id, and the raw record text. The
 * default parse fills the fields in order from one record's field texts. Renumbering rewrites the
 * id, property and grid fields through a sorted old-to-new map searched by halves. Equality and
 * hashing cover every field except the id. The writer turns a record back into fixed-column text 8
 * or 16 wide, shortening or rounding reals that do not fit.
 */
#include "fem/bdf/nyBdfElementAbstract.h"

#include <QHash>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

// The map must be sorted by oldId in ascending order. A hit returns newIndex + 1, so results are
// 1-based and 0 means not found or no map. Example: for the map {(5,0),(9,1),(12,2)} and id 9,
// middle 1 matches and the result is 2. For id 7, the bounds meet at 1 and the result is 0.
int32_t bdfIdMapLookup(int32_t id, const nyBdfIdPair* map, int count)
{
    if (!map || count <= 0)
        return 0;
    // A plain binary search over [lower, upper): it ends when the bounds meet, so an id above
    // every entry never reads past the last one.
    int lower = 0;
    int upper = count;
    while (lower < upper) {
        // This form of the midpoint cannot overflow, as lower + upper could.
        const int middle = lower + (upper - lower) / 2;
        const int32_t old = map[middle].oldId;
        if (id == old)
            return map[middle].newIndex + 1;
        if (id < old)
            upper = middle;
        else
            lower = middle + 1;
    }
    return 0;
}

nyBdfElementAbstract::nyBdfElementAbstract(const QString& cardName, int fieldCount)
    : m_cardName(cardName)
{
    m_fields.reserve(size_t(fieldCount));
}

nyBdfElementAbstract::~nyBdfElementAbstract() = default;

void nyBdfElementAbstract::appendFields(std::initializer_list<nyBdfField*> fields)
{
    // Only pointers are stored; the fields themselves are members of the derived record.
    m_fields.insert(m_fields.end(), fields.begin(), fields.end());
}

void nyBdfElementAbstract::buildRecordText(const nyBdfFieldTexts& texts, size_t count)
{
    count = std::min(count, texts.size());
    m_recordText.clear();
    m_recordText.reserve(int(count) * 9);
    for (size_t i = 0; i < count; ++i) {
        const nyBdfText text = texts[i];
        m_recordText += QLatin1String(text.data(), int(text.size()));
        // Each text is padded to at least 9 characters, and longer texts are kept whole; "RBE2"
        // gains five spaces.
        for (size_t pad = text.size(); pad < 9; ++pad)
            m_recordText += QLatin1Char(' ');
    }
}

bool nyBdfElementAbstract::parse(const nyBdfFieldTexts& texts)
{
    const size_t n = texts.size();
    buildRecordText(texts, std::min<size_t>(n, 9));
    // texts[0] is the card name, so field k - 1 comes from texts[k]. With 5 texts and 3 fields,
    // texts 1 to 3 fill fields 0 to 2 and text 4 is ignored. Fields that get no text stay
    // untouched.
    const size_t m = std::min(n > 0 ? n - 1 : 0, m_fields.size());
    for (size_t k = 1; k <= m; ++k) {
        // The first failing field stops the parse, and fields filled before it keep their values.
        if (!m_fields[k - 1]->fill(texts[k]))
            return false;
    }
    return true;
}

void nyBdfElementAbstract::setId(int32_t id)
{
    // Does nothing when field(0) yields null.
    if (nyBdfField* f = field(0))
        f->setInt(id);
}

void nyBdfElementAbstract::renumberField(nyBdfField* field, const nyBdfIdPair* map, int count,
                                         bool lookUpBlank)
{
    if (!field)
        return;
    // Only integer and union fields carry an id; other kinds are left alone.
    int32_t value;
    if (field->kind() == BDF_FIELD_INT)
        value = static_cast<nyBdfFieldInt*>(field)->value();
    else if (field->kind() == BDF_FIELD_UNION)
        value = static_cast<nyBdfFieldUnion*>(field)->intValue();
    else
        return;
    // Blank ids are skipped unless lookUpBlank is set; renumberId and renumberPropertyId set it.
    if (value == BDF_BLANK_INT && !lookUpBlank)
        return;
    const int32_t number = bdfIdMapLookup(value, map, count);
    // An id the map lacks looks up as 0 and is written as 0.
    if (number != value)
        field->setInt(number);
}

void nyBdfElementAbstract::renumberId(const nyBdfIdPair* map, int count)
{
    renumberField(field(0), map, count, true);
}

void nyBdfElementAbstract::renumberPropertyId(const nyBdfIdPair* map, int count)
{
    renumberField(field(1), map, count, true);
}

// The base does nothing; cards with node or constraint grids override these.
void nyBdfElementAbstract::renumberNodes(const nyBdfIdPair*, int) {}

void nyBdfElementAbstract::renumberConstraintGrids(const nyBdfIdPair*, int, const nyBdfIdPair*, int)
{
}

void nyBdfElementAbstract::renumberDefinitionGrids(const nyBdfIdPair* map, int count)
{
    // Positions are card positions after the name, so field index is position - 1; position 5 is
    // left alone.
    for (int position : {2, 3, 4, 6, 7, 8})
        renumberField(field(position - 1), map, count);
}

void nyBdfElementAbstract::renumberNodeRange(const nyBdfIdPair* map, int count, int nodeCount)
{
    // For example, nodeCount 4 renumbers positions 3 to 6, which are fields 2 to 5.
    for (int position = 3; position <= 2 + nodeCount; ++position)
        renumberField(field(position - 1), map, count);
}

bool nyBdfElementAbstract::equalsIgnoringId(const nyBdfElementAbstract& other) const
{
    if (m_cardName != other.m_cardName)
        return false;
    const size_t count = m_fields.size();
    // Field 0 is not compared, and any fields that other has beyond this record's count are not
    // compared either.
    if (other.m_fields.size() < count)
        return false;
    for (size_t i = 1; i < count; ++i) {
        if (!m_fields[i]->equals(*other.m_fields[i]))
            return false;
    }
    return true;
}

size_t nyBdfElementAbstract::hashIgnoringId() const
{
    size_t hash = size_t(qHash(m_cardName));
    for (size_t i = 1; i < m_fields.size(); ++i)
        hash = hash * 1000003u ^ m_fields[i]->hashKey();
    return hash;
}

int32_t nyBdfElementAbstract::intField(int index) const
{
    const nyBdfField* f = field(index);
    if (!f)
        return BDF_BLANK_INT;
    if (f->kind() == BDF_FIELD_INT)
        return static_cast<const nyBdfFieldInt*>(f)->value();
    if (f->kind() == BDF_FIELD_UNION)
        return static_cast<const nyBdfFieldUnion*>(f)->intValue();
    // A missing field, or one that holds no integer, reads as the blank integer.
    return BDF_BLANK_INT;
}

float nyBdfElementAbstract::realField(int index) const
{
    const nyBdfField* f = field(index);
    if (!f)
        return BDF_BLANK_REAL;
    if (f->kind() == BDF_FIELD_REAL)
        return static_cast<const nyBdfFieldFloat*>(f)->value();
    if (f->kind() == BDF_FIELD_UNION) {
        const auto* u = static_cast<const nyBdfFieldUnion*>(f);
        if (u->valueKind() == BDF_UNION_REAL)
            return u->realValue();
    }
    return BDF_BLANK_REAL;
}

// Separates a blank real from a given value, which the blank marker returned by realField cannot
// do.
bool nyBdfElementAbstract::realGiven(int index) const
{
    const nyBdfField* f = field(index);
    if (!f)
        return false;
    if (f->kind() == BDF_FIELD_REAL)
        return !static_cast<const nyBdfFieldFloat*>(f)->isBlank();
    if (f->kind() == BDF_FIELD_UNION)
        return static_cast<const nyBdfFieldUnion*>(f)->valueKind() == BDF_UNION_REAL;
    return false;
}

QString nyBdfElementAbstract::textField(int index) const
{
    const nyBdfField* f = field(index);
    return f ? f->text() : QString();
}

// It takes pointers to element pointers, as a qsort-style comparator does. Comparing instead of
// subtracting keeps extreme ids from overflowing.
int compareBdfElementsById(const nyBdfElementAbstract* const* a,
                           const nyBdfElementAbstract* const* b)
{
    const int32_t idA = (*a)->intField(0);
    const int32_t idB = (*b)->intField(0);
    return idA < idB ? -1 : (idA > idB ? 1 : 0);
}

namespace {

// A real's text shortened: no leading zero, the exponent without its letter and without the
// zeros after its sign. text holds length characters; the new length, which may still exceed
// width.
int shortenRealText(char* text, int length)
{
    const int signLength = length > 0 && text[0] == '-' ? 1 : 0;
    // A lone "0" keeps its digit. Example: "-0.5e-04" becomes "-.5e-04" here and "-.5-4" after the
    // exponent step.
    if (length > signLength + 1 && text[signLength] == '0') {
        std::memmove(text + signLength, text + signLength + 1, size_t(length - signLength - 1));
        --length;
    }
    const char* e = static_cast<const char*>(std::memchr(text, 'e', size_t(length)));
    char exponent[8];
    int exponentLength = 0;
    if (e) {
        const int at = int(e - text);
        if (at + 1 < length)
            exponent[exponentLength++] = text[at + 1];
        int digits = at + 2;
        // At least one exponent digit stays, so "e+00" becomes "+0".
        while (length - digits > 1 && text[digits] == '0')
            ++digits;
        // The copy is bounded by the 8-byte exponent buffer.
        for (int k = digits; k < length && exponentLength < int(sizeof exponent); ++k)
            exponent[exponentLength++] = text[k];
        length = at;
    }
    std::memcpy(text + length, exponent, size_t(exponentLength));
    return length + exponentLength;
}

// The value written in at most width characters, rounded to the most significant digits that
// fit (-1.235e-04 in 8 columns is -1.235-4, not the cut -.000123): fixed and exponent forms are
// both tried, the first that fits with the most digits is taken. text receives it; its length.
int roundRealText(float value, int width, char* text)
{
    // Fewer digits are tried until a form fits. For example, 0.000123 in 8 columns succeeds at six
    // digits in fixed form: "0.000123000" is trimmed to "0.000123" and shortened to ".000123".
    for (int digits = 6; digits >= 1; --digits) {
        for (const std::chars_format format :
             {std::chars_format::fixed, std::chars_format::scientific}) {
            char buffer[64];
            int length = 0;
            if (format == std::chars_format::scientific) {
                // Two bytes are held back for the point inserted below.
                const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer - 2,
                                                             double(value), format, digits - 1);
                length = int(r.ptr - buffer);
                // A real is written with its point: 1e-04 as 1.e-04.
                if (!std::memchr(buffer, '.', size_t(length))) {
                    char* e = static_cast<char*>(std::memchr(buffer, 'e', size_t(length)));
                    if (e) {
                        std::memmove(e + 1, e, size_t(buffer + length - e));
                        *e = '.';
                        ++length;
                    }
                }
            } else {
                // Fixed with the digits that are significant: as many decimals as needed.
                const double magnitude = std::fabs(double(value));
                // leading counts the integer digits, giving 4 for 1234.5, -1 for 0.05 and 1 for
                // zero.
                const int leading =
                    magnitude > 0.0 ? int(std::floor(std::log10(magnitude))) + 1 : 1;
                const int decimals = digits - leading;
                // If the value has more integer digits than the current digit count, the fixed
                // form is skipped and only the exponent form is tried.
                if (decimals < 0)
                    continue;
                const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer - 2,
                                                             double(value), format, decimals);
                if (r.ec != std::errc())
                    continue;
                length = int(r.ptr - buffer);
                if (!std::memchr(buffer, '.', size_t(length)))
                    buffer[length++] = '.';
            }
            // Zeros that end the digits after the point say nothing: 0.0100000 is .01.
            char* exponent = static_cast<char*>(std::memchr(buffer, 'e', size_t(length)));
            const int mantissaEnd = exponent ? int(exponent - buffer) : length;
            int kept = mantissaEnd;
            if (std::memchr(buffer, '.', size_t(mantissaEnd))) {
                while (kept > 0 && buffer[kept - 1] == '0')
                    --kept;
            }
            if (kept < mantissaEnd) {
                std::memmove(buffer + kept, buffer + mantissaEnd, size_t(length - mantissaEnd));
                length -= mantissaEnd - kept;
            }
            length = shortenRealText(buffer, length);
            // Rounding up may pass the float maximum: such a text would not read back.
            bool error = false;
            if (length <= width) {
                parseBdfReal(nyBdfText(buffer, size_t(length)), error);
                if (error)
                    continue;
            }
            if (length <= width) {
                std::memcpy(text, buffer, size_t(length));
                return length;
            }
        }
    }
    // 0 means nothing fitted, and the caller keeps its own text.
    return 0;
}

// Called only on fields for which holdsReal is true.
float realOf(const nyBdfField& field)
{
    return field.kind() == BDF_FIELD_REAL ? static_cast<const nyBdfFieldFloat&>(field).value()
                                          : static_cast<const nyBdfFieldUnion&>(field).realValue();
}

bool holdsReal(const nyBdfField& field)
{
    return field.kind() == BDF_FIELD_REAL ||
           (field.kind() == BDF_FIELD_UNION &&
            static_cast<const nyBdfFieldUnion&>(field).valueKind() == BDF_UNION_REAL);
}

// QChar::isSpace over Latin-1, as QString::trimmed tests it.
bool isLatin1Space(char c)
{
    const auto u = uchar(c);
    return u == ' ' || (u >= '\t' && u <= '\r') || u == 0x85 || u == 0xa0;
}

} // namespace

void nyBdfRecordTextWriter::append(const nyBdfElementAbstract& record, QByteArray& out)
{
    // Any width other than 16 is written 8 wide; the 16-wide form marks the name and each
    // continuation line with '*'.
    const int width = record.fieldWidth() == 16 ? 16 : 8;
    // This gives 8 fields per line at width 8 and 4 at width 16.
    const int perLine = 64 / width;
    const int start = out.size();
    bdfAppendLatin1(record.cardName(), out);
    if (width == 16)
        out.append('*');
    if (out.size() - start < 8)
        out.append(8 - (out.size() - start), ' ');

    // Every field's text, end to end; the last non-empty one (from position 2 on) ends the
    // record.
    const int count = record.fieldCount();
    m_texts.resize(0);
    m_ends.resize(size_t(count));
    int last = 0;
    for (int i = 0; i < count; ++i) {
        record.fields()[size_t(i)]->appendText(m_texts);
        m_ends[size_t(i)] = m_texts.size();
        // A field counts for last only if its text is non-empty; field 0 is always written.
        if (i > 0 && m_ends[size_t(i)] > m_ends[size_t(i - 1)])
            last = i;
    }

    char shortened[64];
    for (int i = 0; i <= last && i < count; ++i) {
        // At width 8, field 8 starts the second line, after 8 columns of indent.
        if (i != 0 && i % perLine == 0)
            out.append(width == 16 ? "\r\n*       " : "\r\n        ");
        const int begin = i == 0 ? 0 : m_ends[size_t(i - 1)];
        const char* text = m_texts.constData() + begin;
        int length = m_ends[size_t(i)] - begin;
        // Only real fields that are too wide are reworked, and only if their text fits the 64-byte
        // buffer.
        if (length > width && holdsReal(*record.fields()[size_t(i)]) &&
            length <= int(sizeof shortened)) {
            std::memcpy(shortened, text, size_t(length));
            length = shortenRealText(shortened, length);
            if (length > width) {
                const int rounded =
                    roundRealText(realOf(*record.fields()[size_t(i)]), width, shortened);
                if (rounded > 0)
                    length = rounded;
            }
            text = shortened;
        }
        // Whatever is still too long is cut to the width, and shorter text is padded with spaces.
        length = qMin(length, width);
        out.append(text, length);
        out.append(width - length, ' ');
    }

    // Trimmed as a whole, as the text of one record.
    int end = out.size();
    // Trimming is done on bytes with the same space test as QString::trimmed and covers only this
    // record's bytes.
    while (end > start && isLatin1Space(out[end - 1]))
        --end;
    out.truncate(end);
    int lead = start;
    while (lead < end && isLatin1Space(out[lead]))
        ++lead;
    if (lead > start)
        out.remove(start, lead - start);
}

QString nyBdfElementAbstract::toText() const
{
    QByteArray bytes;
    nyBdfRecordTextWriter().append(*this, bytes);
    // The writer's bytes are Latin-1, so they are decoded as Latin-1.
    return QString::fromLatin1(bytes);
}
