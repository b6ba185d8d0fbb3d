#include "fem/bdf/nyBdfElementAbstract.h"

#include <algorithm>

int32_t bdfIdMapLookup(int32_t id, const nyBdfIdPair* map, int count)
{
    if (!map || count <= 0)
        return 0;
    // A plain binary search over [lower, upper): it ends when the bounds meet, so an id above
    // every entry never reads past the last one.
    int lower = 0;
    int upper = count;
    while (lower < upper) {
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
        for (size_t pad = text.size(); pad < 9; ++pad)
            m_recordText += QLatin1Char(' ');
    }
}

bool nyBdfElementAbstract::parse(const nyBdfFieldTexts& texts)
{
    const size_t n = texts.size();
    buildRecordText(texts, std::min<size_t>(n, 9));
    const size_t m = std::min(n > 0 ? n - 1 : 0, m_fields.size());
    for (size_t k = 1; k <= m; ++k) {
        if (!m_fields[k - 1]->fill(texts[k]))
            return false;
    }
    return true;
}

void nyBdfElementAbstract::setId(int32_t id)
{
    if (nyBdfField* f = field(0))
        f->setInt(id);
}

void nyBdfElementAbstract::renumberField(nyBdfField* field, const nyBdfIdPair* map, int count,
                                         bool lookUpBlank)
{
    if (!field)
        return;
    int32_t value;
    if (field->kind() == BDF_FIELD_INT)
        value = static_cast<nyBdfFieldInt*>(field)->value();
    else if (field->kind() == BDF_FIELD_UNION)
        value = static_cast<nyBdfFieldUnion*>(field)->intValue();
    else
        return;
    if (value == BDF_BLANK_INT && !lookUpBlank)
        return;
    const int32_t number = bdfIdMapLookup(value, map, count);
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

void nyBdfElementAbstract::renumberNodes(const nyBdfIdPair*, int) {}

void nyBdfElementAbstract::renumberConstraintGrids(const nyBdfIdPair*, int, const nyBdfIdPair*, int)
{
}

void nyBdfElementAbstract::renumberDefinitionGrids(const nyBdfIdPair* map, int count)
{
    for (int position : {2, 3, 4, 6, 7, 8})
        renumberField(field(position - 1), map, count);
}

void nyBdfElementAbstract::renumberNodeRange(const nyBdfIdPair* map, int count, int nodeCount)
{
    for (int position = 3; position <= 2 + nodeCount; ++position)
        renumberField(field(position - 1), map, count);
}

bool nyBdfElementAbstract::equalsIgnoringId(const nyBdfElementAbstract& other) const
{
    if (m_cardName != other.m_cardName)
        return false;
    const size_t count = m_fields.size();
    if (other.m_fields.size() < count)
        return false;
    for (size_t i = 1; i < count; ++i) {
        if (!m_fields[i]->equals(*other.m_fields[i]))
            return false;
    }
    return true;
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

QString nyBdfElementAbstract::textField(int index) const
{
    const nyBdfField* f = field(index);
    return f ? f->text() : QString();
}

int compareBdfElementsById(const nyBdfElementAbstract* const* a,
                           const nyBdfElementAbstract* const* b)
{
    const int32_t idA = (*a)->intField(0);
    const int32_t idB = (*b)->intField(0);
    return idA < idB ? -1 : (idA > idB ? 1 : 0);
}

namespace {

// A real's text shortened to fit width characters: no leading zero, the exponent without its
// letter and without the zeros after its sign. A text still too long loses mantissa digits, not
// its exponent.
QString shortenedRealText(QString text, int width)
{
    const int signLength = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() > signLength + 1 && text[signLength] == QLatin1Char('0'))
        text.remove(signLength, 1);
    const int e = text.indexOf(QLatin1Char('e'));
    QString exponent;
    if (e >= 0) {
        QString digits = text.mid(e + 2);
        while (digits.size() > 1 && digits.startsWith(QLatin1Char('0')))
            digits.remove(0, 1);
        exponent = text.mid(e + 1, 1) + digits;
        text.truncate(e);
    }
    if (text.size() + exponent.size() > width)
        text.truncate(qMax(0, width - exponent.size()));
    return text + exponent;
}

bool holdsReal(const nyBdfField& field)
{
    return field.kind() == BDF_FIELD_REAL ||
           (field.kind() == BDF_FIELD_UNION &&
            static_cast<const nyBdfFieldUnion&>(field).valueKind() == BDF_UNION_REAL);
}

} // namespace

QString nyBdfElementAbstract::toText() const
{
    const int width = m_fieldWidth == 16 ? 16 : 8;
    const int perLine = 64 / width;
    QString out = m_cardName;
    if (width == 16)
        out += QLatin1Char('*');
    out = out.leftJustified(8);
    int last = 0;
    for (int i = fieldCount() - 1; i > 0; --i) {
        if (!m_fields[size_t(i)]->text().isEmpty()) {
            last = i;
            break;
        }
    }
    for (int i = 0; i <= last && i < fieldCount(); ++i) {
        if (i != 0 && i % perLine == 0)
            out += width == 16 ? QStringLiteral("\r\n*       ") : QStringLiteral("\r\n        ");
        const nyBdfField& field = *m_fields[size_t(i)];
        QString text = field.text();
        if (text.size() > width && holdsReal(field))
            text = shortenedRealText(text, width);
        text.truncate(width);
        out += text.leftJustified(width);
    }
    return out.trimmed();
}
