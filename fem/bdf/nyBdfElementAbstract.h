#pragma once

#include "fem/bdf/nyBdfField.h"
#include "fem/bdf/nyBdfIdMap.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <vector>

// One parsed bulk-data card: its name, the echo of its first line, and its data fields in card
// order. The fields are members of the derived record (or of its own lists), so the field list
// owns nothing; entry k - 1 is the field of data position k.
class nyBdfElementAbstract
{
public:
    virtual ~nyBdfElementAbstract();

    // Fills the fields from the field texts of one logical record (entry 0 the card name, entry
    // k position k); false at the first text a field's kind rejects. The fields before it keep
    // their new values, the rest their construction values.
    virtual bool parse(const nyBdfFieldTexts& texts);
    // Stores a new identifier in the field at position 1.
    virtual void setId(int32_t id);
    // Renumbering (map entries sorted by old id; a reference the map lacks becomes 0):
    // the record's own identifier, position 1 (a blank one is looked up too).
    virtual void renumberId(const nyBdfIdPair* map, int count);
    // The property or material reference, position 2 (a blank one is looked up too).
    virtual void renumberPropertyId(const nyBdfIdPair* map, int count);
    // The grid-point references of elements and rigid elements; nothing in the base.
    virtual void renumberNodes(const nyBdfIdPair* map, int count);
    // The grid or scalar-point references of constraint cards; nothing in the base.
    virtual void renumberConstraintGrids(const nyBdfIdPair* gridMap, int gridCount,
                                         const nyBdfIdPair* pointMap, int pointCount);
    // The grids that define a coordinate system: positions 2, 3, 4, 6, 7, 8 when not blank.
    virtual void renumberDefinitionGrids(const nyBdfIdPair* map, int count);

    // Renumbers the fields at positions 3 to 2 + nodeCount (blank ones are skipped).
    void renumberNodeRange(const nyBdfIdPair* map, int count, int nodeCount);

    void appendField(nyBdfField* field) { m_fields.push_back(field); }

    // True when the card names are equal and every field from position 2 on is equal.
    bool equalsIgnoringId(const nyBdfElementAbstract& other) const;
    // A hash of the card name and the fields from position 2 on that records equal by
    // equalsIgnoringId share (a card name fixes the number of fields of the records merged).
    size_t hashIgnoringId() const;

    const QString& cardName() const { return m_cardName; }
    // The echo of the card's first line built by the parse: the card name and at most eight data
    // fields, each padded to 9 characters.
    const QString& recordText() const { return m_recordText; }
    // 8 for a card read in small fields, 16 in large fields.
    int fieldWidth() const { return m_fieldWidth; }
    void setFieldWidth(int width) { m_fieldWidth = width; }

    // The record in fixed columns of its field width: the card name (with "*" for large fields)
    // and every field up to the last non-empty one, 8 or 4 to a line; a real too long for its
    // field is shortened (0.5 to .5, 1.5e-05 to 1.5-5).
    QString toText() const;

    const std::vector<nyBdfField*>& fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    // The field of data position index + 1, or null beyond the list.
    nyBdfField* field(int index) const
    {
        return index >= 0 && index < fieldCount() ? m_fields[size_t(index)] : nullptr;
    }
    // The integer of the field at index (an integer field or a union's value word); the blank
    // value when there is no such field or it is of another kind.
    int32_t intField(int index) const;
    // The real of the field at index (a real field or a union holding a real); the blank value
    // otherwise.
    float realField(int index) const;
    // True when the field at index holds a real that the card gave (a written -999999. too);
    // false for a blank field, another kind or no field.
    bool realGiven(int index) const;
    // The real of the field at index, or fallback when the card left it blank.
    float realOr(int index, float fallback) const
    {
        return realGiven(index) ? realField(index) : fallback;
    }
    // The text form of the field at index; empty when there is none.
    QString textField(int index) const;

protected:
    // fieldCount: the number of fields the constructor appends (room is made for them at once).
    explicit nyBdfElementAbstract(const QString& cardName, int fieldCount = 0);
    void appendFields(std::initializer_list<nyBdfField*> fields);
    template <typename Field, size_t N> void appendFields(Field (&fields)[N])
    {
        for (Field& f : fields)
            m_fields.push_back(&f);
    }
    // Rebuilds the record text from list entries 0 to count - 1.
    void buildRecordText(const nyBdfFieldTexts& texts, size_t count);
    // Rewrites one reference field (integer or union) through the map; blank values are
    // skipped unless lookUpBlank.
    static void renumberField(nyBdfField* field, const nyBdfIdPair* map, int count,
                              bool lookUpBlank = false);

private:
    nyBdfElementAbstract(const nyBdfElementAbstract&) = delete;
    nyBdfElementAbstract& operator=(const nyBdfElementAbstract&) = delete;

    QString m_recordText;
    QString m_cardName;
    std::vector<nyBdfField*> m_fields;
    int32_t m_fieldWidth = 8;
};

// Writes records as toText does, in Latin-1 into a byte buffer, keeping its scratch space from
// one record to the next: the writer of long record listings.
class nyBdfRecordTextWriter
{
public:
    // Appends the record's toText() bytes.
    void append(const nyBdfElementAbstract& record, QByteArray& out);

private:
    QByteArray m_texts;     // the field texts of the record, end to end
    std::vector<int> m_ends; // where each field's text ends in m_texts
};

// Sort comparator by the integer at position 1: -1, 0 or 1.
int compareBdfElementsById(const nyBdfElementAbstract* const* a,
                           const nyBdfElementAbstract* const* b);

// The text of list entry index, or an empty text beyond the list (the card parses never read
// past their list).
inline nyBdfText bdfTextAt(const nyBdfFieldTexts& texts, size_t index)
{
    return index < texts.size() ? texts[index] : nyBdfText();
}
