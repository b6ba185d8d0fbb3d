#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// One field text of a bulk-data card: a view into the bytes of the logical record (ASCII), so
// the reader hands a card its fields without copying them.
using nyBdfText = std::string_view;
// The field texts of one logical record: entry 0 is the card name, entry k data position k.
using nyBdfFieldTexts = std::vector<nyBdfText>;

// The value an integer field keeps when its card leaves it empty (a real field: the same as a
// float).
constexpr int BDF_BLANK_INT = -999999;
constexpr float BDF_BLANK_REAL = -999999.0f;

// The kind code of a field, fixed at construction; the card parse converts a field text by it.
enum nyBdfFieldKind : int32_t {
    BDF_FIELD_INT = 1,
    BDF_FIELD_REAL = 2,
    BDF_FIELD_STRING = 3,
    BDF_FIELD_UNION = 4,
};

// The sub-kinds of a union field.
enum nyBdfUnionKind : int32_t {
    BDF_UNION_INT = 1,
    BDF_UNION_REAL = 2,
    BDF_UNION_KEYWORD = 3,
};

// The keyword indices of a union field.
enum nyBdfKeyword : int32_t {
    BDF_KEYWORD_EMPTY = 0,
    BDF_KEYWORD_NO = 1,
    BDF_KEYWORD_YES = 2,
    BDF_KEYWORD_YESA = 3,
    BDF_KEYWORD_THRU = 4,
};

// The five keywords a union field can hold, indexed 0 to 4: "", "NO", "YES", "YESA", "THRU".
const QString* bdfKeywordValues();
constexpr int BDF_KEYWORD_COUNT = 5;
// The keyword of an index from 0 to 4; "Bad PTR" for any other index.
QString bdfKeywordText(int index);

// Blank tests and conversions of field texts shared by the card parses.
// The text without leading and trailing white space.
nyBdfText bdfTrimmed(nyBdfText text);
// True when the text is empty after trimming.
bool bdfIsBlank(nyBdfText text);
// Converts an optional sign and decimal digits with surrounding blanks, within the int32 range;
// false (value unchanged) for anything else.
bool parseBdfInt(nyBdfText text, int& value);
// Converts a real field text by the Nastran real syntax: an implicit exponent ("1.5-3" is
// 1.5E-3) and no point needed; a "D" exponent, an inner blank, a second point or exponent, any
// other letter, a text that forms no number ("1.5E", "-", "E5") or a value beyond the float range
// sets error and gives 0. A value too small for a float gives the nearest float; an empty text
// gives 0 without error.
float parseBdfReal(nyBdfText text, bool& error);
// The text form of a real: 6 significant digits in the shorter of fixed and exponent notation,
// with a point appended when the text holds neither a point nor an "e" (5.0 gives "5.").
QString bdfRealText(float value);
// The longest text bdfGeneralChars writes.
constexpr int BDF_GENERAL_CHARS_MAX = 24;
// A number as QString::asprintf("%g") writes it (6 significant digits, a tie rounded away from
// zero, "0" for either zero), without building a string: written to buffer (room for
// BDF_GENERAL_CHARS_MAX characters); its length.
int bdfGeneralChars(double value, char* buffer);
// Appends text as QString::toLatin1 converts it (a character beyond Latin-1 becomes "?").
void bdfAppendLatin1(const QString& text, QByteArray& out);

// One typed data field of a card record. Fields are plain values held by their record; the
// record's field list points at them.
class nyBdfField
{
public:
    int32_t kind() const { return m_kind; }

    // Stores a text (character fields only).
    virtual void setText(nyBdfText text);
    // Stores a real (real fields; union fields store it in their value word).
    virtual void setReal(float value);
    // Stores an integer (integer fields; union fields store it in their value word).
    virtual void setInt(int32_t value);
    // The field's text form: empty for a blank integer or real.
    virtual QString text() const;
    // Appends text() in Latin-1 without building the string (the fixed-column writers).
    virtual void appendText(QByteArray& out) const;
    // Union fields: stores a keyword index in the value word.
    virtual void setKeyword(int32_t index);
    // Union fields: stores the sub-kind.
    virtual void setValueKind(int32_t kind);

    // Field equality: same kind and equal values (reals within 1e-12, unions of the same sub-kind).
    bool equals(const nyBdfField& other) const;
    // A hash that equal fields share (equals implies equal keys), for finding equal records
    // without comparing each with every other.
    size_t hashKey() const;

    // Fills the field from one field text by the rule of its kind; false when the kind rejects
    // the text (the field is then unchanged).
    bool fill(nyBdfText text);

protected:
    explicit nyBdfField(int32_t kind) : m_kind(kind) {}
    nyBdfField(const nyBdfField&) = default;
    nyBdfField& operator=(const nyBdfField&) = default;
    ~nyBdfField() = default;

private:
    int32_t m_kind;
};

class nyBdfFieldInt : public nyBdfField
{
public:
    nyBdfFieldInt() : nyBdfField(BDF_FIELD_INT) {}
    void setInt(int32_t value) override { m_value = value; }
    QString text() const override;
    void appendText(QByteArray& out) const override;

    int32_t value() const { return m_value; }
    bool isBlank() const { return m_value == BDF_BLANK_INT; }

private:
    int32_t m_value = BDF_BLANK_INT;
};

class nyBdfFieldFloat : public nyBdfField
{
public:
    nyBdfFieldFloat() : nyBdfField(BDF_FIELD_REAL) {}
    void setReal(float value) override
    {
        m_value = value;
        m_written = false;
    }
    // Stores a value read from a card: never blank, even when it equals the blank value.
    void setWrittenReal(float value)
    {
        m_value = value;
        m_written = true;
    }
    QString text() const override;
    void appendText(QByteArray& out) const override;

    float value() const { return m_value; }
    bool isBlank() const { return !m_written && m_value == BDF_BLANK_REAL; }

private:
    float m_value = BDF_BLANK_REAL;
    // A card wrote the value: a written -999999. is a value, not the blank mark.
    bool m_written = false;
};

class nyBdfFieldString : public nyBdfField
{
public:
    nyBdfFieldString() : nyBdfField(BDF_FIELD_STRING) {}
    explicit nyBdfFieldString(const QString& text) : nyBdfField(BDF_FIELD_STRING), m_text(text) {}
    void setText(nyBdfText text) override;
    QString text() const override { return m_text; }
    void appendText(QByteArray& out) const override { bdfAppendLatin1(m_text, out); }

    const QString& value() const { return m_text; }
    void setValue(const QString& text) { m_text = text; }

private:
    QString m_text;
};

// An integer, a real or one of the five keywords (sub-kinds 1, 2, 3) in one value word.
class nyBdfFieldUnion : public nyBdfField
{
public:
    nyBdfFieldUnion() : nyBdfField(BDF_FIELD_UNION) {}
    void setReal(float value) override { std::memcpy(&m_word, &value, sizeof m_word); }
    void setInt(int32_t value) override { m_word = value; }
    QString text() const override;
    void appendText(QByteArray& out) const override;
    void setKeyword(int32_t index) override { m_word = index; }
    void setValueKind(int32_t kind) override { m_valueKind = kind; }

    int32_t valueKind() const { return m_valueKind; }
    // The value word as an integer (sub-kinds 1 and 3) or a float (sub-kind 2).
    int32_t intValue() const { return m_word; }
    float realValue() const
    {
        float value;
        std::memcpy(&value, &m_word, sizeof value);
        return value;
    }

private:
    int32_t m_valueKind = BDF_UNION_KEYWORD;
    int32_t m_word = BDF_KEYWORD_EMPTY;
};
