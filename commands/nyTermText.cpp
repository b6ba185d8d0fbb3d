#include "commands/nyTermText.h"

#include "commands/nyScriptLiteral.h"
#include "commands/nyScriptText.h"
#include "core/nySharedNames.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyProbeTerm.h"

#include <algorithm>
#include <memory>

const QStringList connectionTermLabels = {"type: ",
                                          "name: ",
                                          "index: ",
                                          "subAreaIndex: ",
                                          "pivotPartIndex: ",
                                          "pivotCellIndex: ",
                                          "",
                                          "uTexCoord: ",
                                          "vTexCoord: ",
                                          "",
                                          "geometryType: ",
                                          "",
                                          "",
                                          "",
                                          "highlighted: ",
                                          "selected: ",
                                          "fieldMask: "};
const QStringList fixtureTermLabels = {
    "diameter: ",  "length: ",   "forceX: ",   "forceY: ",   "forceZ: ",
    "forceN: ",    "forceT: ",   "forceAbs: ", "result: ",   "thickness: ",
    "holeIndex: ", "rigidity: ", "sliping: ",  "partIndex: "};
const QStringList holeTermLabels = {"gap: ", "size: ", "", ""};
const QStringList clampTermLabels = {"length: ",
                                     "",
                                     "",
                                     "normalForceTop: ",
                                     "normalForceBottom: ",
                                     "result: ",
                                     "thickness: ",
                                     "topPartIndex: ",
                                     "bottomPartIndex: ",
                                     "normalTop: ",
                                     "normalBottom: ",
                                     "symmetric: ",
                                     "sliping: "};
const QStringList probeTermLabels = {"result: "};

namespace {

const QString& kSep = scriptArgumentSeparator;
const QString kPartForcesOpen = QStringLiteral("PartForces(");
const QString kColourOpen = QStringLiteral("Colour(");

QString compose(const QString& name, const QStringList& items)
{
    return name + "(" + items.join(kSep) + ")";
}

QString real(float value)
{
    return scriptRealText(value);
}

// The characters of a name that the readers split on, strip or take for a label or a nested
// text, and the escape character itself. Any word ends a field only with its "(", so a name
// without these characters reads back whole.
const QString kNameEscapes = QStringLiteral("%\"(),:");

// The escape of one character of kNameEscapes: "%" and its code in two upper-case hex digits.
QString nameEscape(QChar c)
{
    return QLatin1Char('%') + QString::number(c.unicode(), 16).toUpper();
}

// A name as an item of a term text: each character of kNameEscapes escaped.
QString nameItem(const QString& name)
{
    QString item;
    item.reserve(name.size());
    for (const QChar c : name)
        item += kNameEscapes.contains(c) ? nameEscape(c) : QString(c);
    return item;
}

// The name of an item: the escapes of nameItem undone; any other "%" (as older texts may hold
// it) stays as it is.
QString nameFromItem(const QString& item)
{
    QString name;
    name.reserve(item.size());
    for (int i = 0; i < item.size(); ++i) {
        if (item.at(i) == QLatin1Char('%')) {
            const QStringRef code = item.midRef(i, 3);
            const auto escaped = std::find_if(kNameEscapes.begin(), kNameEscapes.end(),
                                              [&](QChar c) { return nameEscape(c) == code; });
            if (escaped != kNameEscapes.end()) {
                name += *escaped;
                i += 2;
                continue;
            }
        }
        name += item.at(i);
    }
    return name;
}

// The text before the first occurrence of word (all of it when there is none), split into its
// non-empty items.
QStringList headItems(const QString& rest, const QString& word)
{
    const int at = rest.indexOf(word);
    return (at < 0 ? rest : rest.left(at)).split(kSep, Qt::SkipEmptyParts);
}

// The text from the first occurrence of word to the end; empty when there is none.
QString fromWord(const QString& rest, const QString& word)
{
    const int at = rest.indexOf(word);
    return at < 0 ? QString() : rest.mid(at);
}

// The text from position start up to just before the separator that precedes position end.
QString stretch(const QString& rest, int start, int end)
{
    if (start < 0)
        return QString();
    if (end < 0)
        return rest.mid(start);
    if (end >= kSep.size() && rest.midRef(end - kSep.size(), kSep.size()) == kSep)
        end -= kSep.size();
    return rest.mid(start, qMax(0, end - start));
}

enum class TermStart { Bad, Empty, Rest };

// Steps common to the term readers: quotes, the name check, the labels, the brackets.
TermStart termRest(QString& text, const QString& name, const QStringList& labels, bool stripQuotes)
{
    if (stripQuotes)
        text.remove('"');
    const QString open = name + "(";
    if (text.count(open) != 1)
        return TermStart::Bad;
    text.remove(text.indexOf(open), open.size());
    for (const QString& label : labels)
        if (!label.isEmpty())
            text.remove(label);
    if (text == ")")
        return TermStart::Empty;
    if (text.size() <= 1 || !nyScriptText::cutClosingBracket(text))
        return TermStart::Bad;
    return TermStart::Rest;
}

// Reads the nested base text that starts at "ConnectionTerm" in rest.
bool readNestedBase(const QString& rest, nyThroughConnectionTerm* term)
{
    return readConnectionTermText(fromWord(rest, "ConnectionTerm("), "ConnectionTerm", term);
}

// The writer of the term's kind, unquoted, under name.
QString writeAnyTermText(const nyThroughConnectionTerm* term, const QString& name)
{
    switch (term ? term->type : -1) {
    case FIXTURE_CLAMP:
        return writeClampTermText(static_cast<const nyClampTerm*>(term), name, false);
    case FIXTURE_PROBE:
        return writeProbeTermText(static_cast<const nyProbeTerm*>(term), name, false);
    case FIXTURE_HOLE:
        return writeHoleTermText(static_cast<const nyHoleTerm*>(term), name, false);
    case FIXTURE_RIVET:
    case FIXTURE_FASTENER:
    case FIXTURE_DRILL:
        return writeFixtureTermText(static_cast<const nyFixtureTerm*>(term), name, false);
    default:
        return writeConnectionTermText(term, name, false);
    }
}

// The reader of the term's kind (as created for type), quotes kept.
bool readAnyTermText(const QString& text, const QString& name, int type,
                     nyThroughConnectionTerm* term)
{
    switch (type) {
    case FIXTURE_CLAMP:
        return readClampTermText(text, name, static_cast<nyClampTerm*>(term), false);
    case FIXTURE_PROBE:
        return readProbeTermText(text, name, static_cast<nyProbeTerm*>(term), false);
    case FIXTURE_HOLE:
        return readHoleTermText(text, name, static_cast<nyHoleTerm*>(term), false);
    default:
        return readFixtureTermText(text, name, static_cast<nyFixtureTerm*>(term), false);
    }
}

template <typename Terms> QString typeListText(const Terms& terms, const QString& name)
{
    QStringList items;
    for (const nyThroughConnectionTerm* term : terms)
        items << fixtureTypeToScriptName(term ? term->type : -1);
    return scriptStringLiteral(compose(name, items));
}

template <typename Terms>
QString termListText(const Terms& terms, const QString& listName, const QString& itemName)
{
    QStringList items;
    for (const nyThroughConnectionTerm* term : terms)
        items << writeAnyTermText(term, itemName);
    return scriptStringLiteral(compose(listName, items));
}

// typeAt(k) is the type of item k; count the number of types (-1: any number of items).
template <typename Output, typename TypeAt>
bool termList(QString& text, const QString& listName, const QString& itemName, int count,
              TypeAt typeAt, Output& output)
{
    const QString open = listName + "(";
    if (text.count(open) != 1)
        return false;
    text.remove(text.indexOf(open), open.size());
    if (text == ")")
        return true;
    if (text.size() <= 1 || !nyScriptText::cutClosingBracket(text))
        return false;
    const QString itemOpen = itemName + "(";
    const QStringList pieces = text.split(itemOpen, Qt::SkipEmptyParts);
    if (count >= 0 && pieces.size() != count)
        return false;

    output.clear();
    bool allRead = true;
    for (int k = 0; k < pieces.size(); ++k) {
        QString piece = pieces.at(k);
        nyScriptText::chopSeparator(piece);
        const int type = typeAt(k);
        if (type < FIXTURE_RIVET || type > FIXTURE_HOLE)
            return false;
        nyThroughConnectionTerm* term = createTerm(type);
        if (allRead)
            allRead = readAnyTermText(itemOpen + piece, itemName, type, term);
        output.append(term);
    }
    return allRead;
}

} // namespace

QString writeConnectionTermText(const nyThroughConnectionTerm* term, const QString& name,
                                bool quoted)
{
    if (!term)
        return QString();
    const QStringList& l = connectionTermLabels;
    const QStringList items = {
        l[0] + fixtureTypeToScriptName(term->type),
        l[1] + nameItem(term->name),
        l[2] + QString::number(term->index),
        l[3] + QString::number(term->subAreaIndex),
        l[4] + QString::number(term->pivotPartIndex),
        l[5] + QString::number(term->pivotCellIndex),
        l[7] + real(term->uTexCoord),
        l[8] + real(term->vTexCoord),
        l[10] + geometryTypeToScriptName(term->geometryType),
        l[16] + QString::number(term->fieldMask),
        writeVector3Text(term->pivotPosition, "PivotPosition", false),
        writeVector3Text(term->normal, "Normal", false),
        writeIntListText(term->partIndices, "PartIndices", false),
        writeVector3ListText(term->posStart, "StartPositions", false),
        writeVector3ListText(term->posEnd, "EndPositions", false),
    };
    return nyScriptText::enclose(compose(name, items), quoted);
}

QString writeFixtureTermText(const nyFixtureTerm* term, const QString& name, bool quoted)
{
    if (!term)
        return QString();
    const QStringList& l = fixtureTermLabels;
    QStringList items = {
        l[0] + real(term->diameter),
        l[1] + real(term->length),
        l[2] + real(term->forceX),
        l[3] + real(term->forceY),
        l[4] + real(term->forceZ),
        l[5] + real(term->forceN),
        l[6] + real(term->forceT),
        l[7] + real(term->forceAbs),
        l[8] + real(term->pressure),
        l[9] + real(term->thickness),
        l[10] + QString::number(term->holeIndex),
        l[11] + real(term->rigidity),
        l[12] + QString::number(term->sliping ? 1 : 0),
        l[13] + QString::number(term->partIndex),
    };
    // A colour other than its kind's (a fastener given an entry's colour in the library
    // editor): without it a replayed fixture would take its kind's. Written only then, so that
    // every other text stays as it was.
    const std::unique_ptr<nyThroughConnectionTerm> plain(createTerm(term->type));
    const auto* kind = dynamic_cast<const nyFixtureTerm*>(plain.get());
    if (kind && kind->color != term->color)
        items << kColourOpen + QString::number(term->color) + ")";
    // A drill's force on each pierced part (in the order of its part indices): without them a
    // replayed drill would lose the forces that its record carries.
    const auto* drill = dynamic_cast<const nyDrillTerm*>(term);
    if (drill && !drill->partForces.isEmpty()) {
        QStringList forces;
        for (float force : drill->partForces)
            forces << real(force);
        items << kPartForcesOpen + forces.join(kSep) + ")";
    }
    items << writeConnectionTermText(term, "ConnectionTerm", false);
    return nyScriptText::enclose(compose(name, items), quoted);
}

QString writeClampTermText(const nyClampTerm* term, const QString& name, bool quoted)
{
    if (!term)
        return QString();
    const QStringList items = {
        clampTermLabels[5] + real(term->result),
        clampTermLabels[6] + real(term->thickness),
        // The force per part, so that a replayed edit of a clamp's force sets it again.
        writeVector3ListText(term->forces, "Forces", false),
        writeConnectionTermText(term, "ConnectionTerm", false),
    };
    return nyScriptText::enclose(compose(name, items), quoted);
}

QString writeProbeTermText(const nyProbeTerm* term, const QString& name, bool quoted)
{
    if (!term)
        return QString();
    const QStringList items = {
        probeTermLabels[0] + real(term->result),
        writeConnectionTermText(term, "ConnectionTerm", false),
    };
    return nyScriptText::enclose(compose(name, items), quoted);
}

QString writeHoleTermText(const nyHoleTerm* term, const QString& name, bool quoted)
{
    if (!term)
        return QString();
    const QStringList items = {
        holeTermLabels[0] + real(term->gap),
        holeTermLabels[1] + real(term->size),
        term->installedFixture
            ? writeConnectionTermText(term->installedFixture, "PerforationStructure", false)
            : QString("nullptr"),
        writeMatrix4ListText(term->glyphMatrices, "Orientations"),
        writeConnectionTermText(term, "ConnectionTerm", false),
    };
    return nyScriptText::enclose(compose(name, items), quoted);
}

QString writeFixtureTypeListText(const QVector<nyThroughConnectionTerm*>& terms,
                                 const QString& name)
{
    return typeListText(terms, name);
}

QString writeFixtureTypeListText(const QList<nyThroughConnectionTerm*>& terms, const QString& name)
{
    return typeListText(terms, name);
}

QString writeTermListText(const QVector<nyThroughConnectionTerm*>& terms, const QString& listName,
                          const QString& itemName)
{
    return termListText(terms, listName, itemName);
}

QString writeTermListText(const QList<nyThroughConnectionTerm*>& terms, const QString& listName,
                          const QString& itemName)
{
    return termListText(terms, listName, itemName);
}

bool readConnectionTermText(QString text, const QString& name, nyThroughConnectionTerm* term)
{
    if (!term || termRest(text, name, connectionTermLabels, false) != TermStart::Rest)
        return false;
    // The name is the one item that may be empty; the separator before the nested fields
    // leaves an empty last piece.
    const int nested = text.indexOf("PivotPosition(");
    QStringList items = (nested < 0 ? text : text.left(nested)).split(kSep);
    if (!items.isEmpty() && items.last().isEmpty())
        items.removeLast();
    if (items.size() != 10)
        return false;

    term->type = fixtureTypeFromScriptName(items[0]);
    term->name = nameFromItem(items[1]);
    term->index = scriptIntFromText(items[2]);
    term->subAreaIndex = scriptIntFromText(items[3]);
    term->pivotPartIndex = scriptIntFromText(items[4]);
    term->pivotCellIndex = scriptIntFromText(items[5]);
    term->uTexCoord = scriptRealFromText(items[6]);
    term->vTexCoord = scriptRealFromText(items[7]);
    term->geometryType = geometryTypeFromScriptName(items[8]);
    term->highlighted = false;
    term->selected = false;
    term->fieldMask = scriptUIntFromText(items[9]);

    // The nested fields follow the ten items, in this order; each is read from its name up to
    // the separator before the next one. Their failures leave the field as the read leaves it.
    const char* names[] = {"PivotPosition(", "Normal(", "PartIndices(", "StartPositions(",
                           "EndPositions("};
    int at[5];
    const int from = qMax(0, text.indexOf(names[0]));
    for (int k = 0; k < 5; ++k)
        at[k] = text.indexOf(names[k], from);
    auto field = [&](int k) {
        int end = -1;
        for (int j = k + 1; j < 5 && end < 0; ++j)
            if (at[j] > at[k])
                end = at[j];
        return stretch(text, at[k], end);
    };
    readVector3Text(field(0), "PivotPosition", term->pivotPosition, false);
    readVector3Text(field(1), "Normal", term->normal, false);
    readIntListText(field(2), "PartIndices", term->partIndices);
    readVector3ListText(field(3), "StartPositions", "Vector3", term->posStart);
    readVector3ListText(field(4), "EndPositions", "Vector3", term->posEnd);
    return true;
}

bool readFixtureTermText(QString text, const QString& name, nyFixtureTerm* term, bool stripQuotes)
{
    if (!term)
        return false;
    const TermStart start = termRest(text, name, fixtureTermLabels, stripQuotes);
    if (start != TermStart::Rest)
        return start == TermStart::Empty;
    // A drill's per-part forces, when written, stand between the items and the base text.
    const int forcesAt = text.indexOf(kPartForcesOpen);
    const int baseAt = text.indexOf("ConnectionTerm(");
    const bool hasForces = forcesAt >= 0 && (baseAt < 0 || forcesAt < baseAt);
    // A colour of its own, when written, comes first of them.
    const int colourAt = text.indexOf(kColourOpen);
    const bool hasColour =
        colourAt >= 0 && (baseAt < 0 || colourAt < baseAt) && (!hasForces || colourAt < forcesAt);
    const QString headEnd =
        hasColour ? kColourOpen : hasForces ? kPartForcesOpen : QStringLiteral("ConnectionTerm(");
    const QStringList items = headItems(text, headEnd);
    if (items.size() != 14)
        return false;
    if (hasColour) {
        const int from = colourAt + kColourOpen.size();
        const int close = text.indexOf(')', from);
        bool read = false;
        const quint32 colour =
            text.mid(from, close < 0 ? -1 : close - from).trimmed().toUInt(&read);
        if (read)
            term->color = colour;
    }
    if (auto* drill = dynamic_cast<nyDrillTerm*>(term); drill && hasForces) {
        const int from = forcesAt + kPartForcesOpen.size();
        const int close = text.indexOf(')', from);
        drill->partForces.clear();
        for (const QString& piece :
             text.mid(from, close < 0 ? -1 : close - from).split(kSep, Qt::SkipEmptyParts))
            drill->partForces.append(scriptRealFromText(piece));
    }
    term->diameter = scriptRealFromText(items[0]);
    term->length = scriptRealFromText(items[1]);
    term->forceX = scriptRealFromText(items[2]);
    term->forceY = scriptRealFromText(items[3]);
    term->forceZ = scriptRealFromText(items[4]);
    term->forceN = scriptRealFromText(items[5]);
    term->forceT = scriptRealFromText(items[6]);
    term->forceAbs = scriptRealFromText(items[7]);
    term->pressure = scriptRealFromText(items[8]);
    term->thickness = scriptRealFromText(items[9]);
    term->holeIndex = scriptIntFromText(items[10]);
    term->rigidity = scriptRealFromText(items[11]);
    term->sliping = scriptIntFromText(items[12]) != 0;
    term->partIndex = scriptIntFromText(items[13]);
    readNestedBase(text, term); // a failed base read keeps the constructor's base fields
    return true;
}

bool readClampTermText(QString text, const QString& name, nyClampTerm* term, bool stripQuotes)
{
    if (!term)
        return false;
    const TermStart start = termRest(text, name, clampTermLabels, stripQuotes);
    if (start != TermStart::Rest)
        return start == TermStart::Empty;
    // The forces come before the base fields; a text written without them (an older log)
    // leaves the term's forces as they are.
    QString head = text.left(text.indexOf("ConnectionTerm(")); // all when there is none
    const int forcesAt = head.indexOf("Forces(");
    if (forcesAt >= 0) {
        QString forcesText = head.mid(forcesAt);
        nyScriptText::chopSeparator(forcesText);
        term->forces.clear();
        if (!readVector3ListText(forcesText, "Forces", "Vector3", term->forces))
            return false;
        head = head.left(forcesAt);
    }
    const QStringList items = head.split(kSep, Qt::SkipEmptyParts);
    if (items.size() != 2)
        return false;
    term->result = scriptRealFromText(items[0]);
    term->thickness = scriptRealFromText(items[1]);
    return readNestedBase(text, term);
}

bool readProbeTermText(QString text, const QString& name, nyProbeTerm* term, bool stripQuotes)
{
    if (!term)
        return false;
    const TermStart start = termRest(text, name, probeTermLabels, stripQuotes);
    if (start != TermStart::Rest)
        return start == TermStart::Empty;
    QString result = text.left(text.indexOf("ConnectionTerm(")); // all when there is none
    nyScriptText::chopSeparator(result);
    term->result = scriptRealFromText(result);
    return readNestedBase(text, term);
}

bool readHoleTermText(QString text, const QString& name, nyHoleTerm* term, bool stripQuotes)
{
    if (!term)
        return false;
    const TermStart start = termRest(text, name, holeTermLabels, stripQuotes);
    if (start != TermStart::Rest)
        return start == TermStart::Empty;
    const int perforation = text.indexOf("PerforationStructure(");
    const int orientations = text.indexOf("Orientations(");
    const int base = text.indexOf("ConnectionTerm(");
    const QStringList items =
        headItems(text, perforation >= 0 ? "PerforationStructure(" : "Orientations(");
    if (items.size() < 2)
        return false; // the third item ("nullptr") is not read
    term->gap = scriptRealFromText(items[0]);
    term->size = scriptRealFromText(items[1]);
    // The installed fixture never travels: the stage that owns it is not in the text.
    if (perforation < 0)
        term->installedFixture = nullptr;
    if (!readMatrix4ListText(stretch(text, orientations, base), "Orientations", "Matrix4",
                             term->glyphMatrices))
        return false;
    return readNestedBase(text, term);
}

bool readFixtureTypeListText(QString text, const QString& name, QVector<int>& output)
{
    text.remove('"');
    const QString open = name + "(";
    if (text.count(open) != 1)
        return false;
    text.remove(text.indexOf(open), open.size());
    text.remove(')');
    for (const QString& piece : text.split(kSep, Qt::SkipEmptyParts))
        output << fixtureTypeFromScriptName(piece);
    return true;
}

bool readTermListText(QString text, const QString& listName, const QString& itemName,
                      const QVector<int>& types, QVector<nyThroughConnectionTerm*>& output)
{
    return termList(
        text, listName, itemName, types.size(), [&](int k) { return types.at(k); }, output);
}

bool readTermListText(QString text, const QString& listName, const QString& itemName,
                      const QVector<int>& types, QList<nyThroughConnectionTerm*>& output)
{
    return termList(
        text, listName, itemName, types.size(), [&](int k) { return types.at(k); }, output);
}

bool readUniformTermListText(QString text, const QString& listName, const QString& itemName,
                             int type, QVector<nyThroughConnectionTerm*>& output)
{
    return termList(
        text, listName, itemName, -1, [type](int) { return type; }, output);
}
