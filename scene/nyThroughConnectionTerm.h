#pragma once

#include "core/nyV3d.h"
#include "scene/nyFixtureType.h"

#include <QString>
#include <QVector>

class QIODevice;

// A hole or fixture: an object on a straight axis through a stack of parts that records, for
// each part it pierces, where the axis enters and leaves that part. Abstract base of the whole
// term family; the fields are plain public data because the stages, the library, the readers,
// the undo commands, the dialogs and the view all fill and read them directly.
class nyThroughConnectionTerm
{
public:
    nyThroughConnectionTerm();
    // Terms are never copy-constructed: readers and clone() construct, then fill.
    nyThroughConnectionTerm(const nyThroughConnectionTerm&) = delete;
    // Copies every base field, the lists and the flags included.
    nyThroughConnectionTerm& operator=(const nyThroughConnectionTerm& other);

    // The virtual operations, in this order: the stage, library and stage-file code relies on it.
    virtual ~nyThroughConnectionTerm();
    // Parses one text record starting at cursor (the "type" key and value included). True on
    // success with next set just after the record; false leaves the term partly filled.
    virtual bool readText(const char* cursor, const char*& next);
    // Writes the text record to an open device; always true (write errors are not detected).
    virtual bool writeText(QIODevice* device) const;
    // Copies values from another term of the same family, kind by kind; null does nothing.
    virtual void copyFrom(const nyThroughConnectionTerm* other);
    // Writes the little-endian binary record, type code first; false when the device takes
    // fewer bytes than asked.
    virtual bool writeBinary(QIODevice* device) const;
    // Reads the binary record after its type code (the caller has read it and constructed the
    // term of that kind), appending to the part lists of a fresh term. False on a short read or
    // a negative or oversized length or count; the term is then left unchanged.
    virtual bool readBinary(QIODevice* file);
    // Display word of the kind; a hole shows its name.
    virtual QString typeName() const = 0;
    // ARGB colour for display state 0 (normal), 1 (highlighted), 2 (selected) or any other.
    virtual quint32 displayColor(int state) const = 0;

    // A new term of the same kind with copyFrom(this) applied; the caller owns it. Null for a
    // term whose type code is unknown.
    nyThroughConnectionTerm* clone() const;
    // True when the identifying base fields agree exactly (floats with ==); boxed,
    // displayPartIndex, netComplexNodes and the derived fields take no part.
    bool isEqual(const nyThroughConnectionTerm* other) const;
    // The number formed by the last one or two digits of the name; 0 when it ends in none.
    int nameNumber() const;
    // Sets the name to the kind's word followed by n, with a "0" in front of n <= 9.
    void setNumberedName(int n);
    // Sorts the pierced parts ascending, moving the entry and exit points with them.
    void sortPartsByIndex();
    // True for the kinds inserted into holes: rivet, fastener and drill.
    bool isFastenerKind() const;
    // Number of pierced parts.
    int partCount() const { return partIndices.size(); }

    int type = -1; // nyFixtureType code, -1 until a concrete class sets it
    QString name = QStringLiteral("NONAME");
    int index = -1;          // position in the stage's fixture list when installed
    int subAreaIndex = -1;   // sub-area of a hole; a fixture takes its hole's value
    int pivotPartIndex = -1; // placement of a hole on a net: the part
    int pivotCellIndex = -1; // placement of a hole on a net: the cell
    nyV3d pivotPosition = {0.0f, 0.0f, 0.0f};
    float uTexCoord = -1.0f; // local coordinates of the placement in its cell
    float vTexCoord = -1.0f;
    nyV3d normal = {0.0f, 0.0f, 1.0f}; // axis direction: display frame for holes, else model frame
    int geometryType = 0;              // geometry kind of a hole (fastening map, 0 to 3)
    QVector<int> partIndices;          // pierced parts in stack order
    QVector<nyV3d> posStart;           // per pierced part, where the axis enters it
    QVector<nyV3d> posEnd;             // per pierced part, where the axis leaves it
    bool highlighted = false;          // drawn in display state 1
    bool selected = false;             // drawn in display state 2
    bool boxed = false;                // chosen in the workspace tree
    int displayPartIndex = 0;          // position in partIndices whose entry point is drawn
    quint32 fieldMask = 0;             // display options chosen in the edit dialogs
    QVector<int> netComplexNodes;      // per computation net, the complex node of the term

protected:
    // The base part of a binary record as read, applied to the term only once the whole record
    // has been read.
    struct BinaryBase
    {
        QString name;
        nyV3d normal = {0.0f, 0.0f, 1.0f};
        nyV3d pivotPosition = {0.0f, 0.0f, 0.0f};
        int subAreaIndex = -1;
        QVector<int> partIndices;
        QVector<nyV3d> posStart;
        QVector<nyV3d> posEnd;
    };
    // Bytes of one pierced part in a binary record: part index, entry point, exit point.
    static constexpr int kBinaryPartBytes = 4 + 12 + 12;

    // Writes the base part of the binary record, type code first.
    bool writeBaseBinary(QIODevice* device) const;
    // Reads the base part after the type code into base.
    static bool readBaseBinary(QIODevice* file, BinaryBase& base);
    // Sets the base fields of the record, appending to the part lists.
    void applyBaseBinary(const BinaryBase& base);

    // Reads the base record (steps common to every kind); false on a wrong key.
    bool readBaseText(const char*& cursor);
    // Writes the base record lines.
    void writeBaseText(QIODevice* device) const;
};

// Builds an ARGB colour.
constexpr quint32 nyArgb(int r, int g, int b, int a = 255)
{
    return (quint32(a) << 24) | (quint32(r) << 16) | (quint32(g) << 8) | quint32(b);
}

// The colour of a display state: plain (0), highlighted (1), selected (2); red for any other.
constexpr quint32 nyStateColor(int state, quint32 plain, quint32 highlighted, quint32 selected)
{
    return state == 0   ? plain
           : state == 1 ? highlighted
           : state == 2 ? selected
                        : nyArgb(255, 0, 0);
}

// Creates a default term of the kind with that code; null for an unknown code. The caller owns
// the result.
nyThroughConnectionTerm* createTerm(int type);
