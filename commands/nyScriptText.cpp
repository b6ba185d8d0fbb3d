/*
 * Writes points, matrices and lists of ints, unsigned ints, bools, points and matrices as script
 * argument texts of the form Name(item, item, ...), and reads the same texts back. Writers turn
 * each value into an item with scriptRealText or QString::number, join the items through compose,
 * and may wrap the whole text as a string literal. Flat readers go through flatItems, which checks
 * the name and the closing bracket, then splits what is left into items. List readers go through
 * listPieces, which strips the list name and its last bracket and splits on the item name; each
 * piece then gets its item name back and is read again as a flat text.
 */
#include "commands/nyScriptText.h"

#include "commands/nyScriptLiteral.h"
#include "core/nyNumberText.h"
#include "core/nySharedNames.h"
#include "scene/nyTermTextRecord.h"

#include <cmath>

const QStringList fixtureTypeNames = {"FIXTURE_RIVET", "FIXTURE_FASTENER", "FIXTURE_CLAMP",
                                      "FIXTURE_PROBE", "FIXTURE_DRILL",    "FIXTURE_HOLE"};
const QStringList geometryTypeNames = {"Undefined geometry type", "1D", "2D", "3D"};
const QStringList selectionModeNames = {"SELECTION_MODE_SINGLE", "SELECTION_MODE_HOLE_GROUP",
                                        "SELECTION_MODE_FFE_GROUP", "SELECTION_MODE_PROBE_GROUP",
                                        "SELECTION_MODE_CLAMP_GROUP"};

namespace {

// The entry at value when it lies inside names, else undefined; for example, 6 is past the six
// fixture names and gives undefined.
QString nameOf(const QStringList& names, int value, const QString& undefined)
{
    return value >= 0 && value < names.size() ? names.at(value) : undefined;
}

// Name(items joined by the separator).
QString compose(const QString& name, const QStringList& items)
{
    return name + "(" + items.join(scriptArgumentSeparator) + ")";
}

// The caller must supply at least count floats: 3 for a point, 16 for a matrix.
QStringList realItems(const float* values, int count)
{
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << scriptRealText(values[i]);
    return items;
}

// Steps common to the flat readers: the name check, then the items between the brackets.
bool flatItems(QString& text, const QString& name, bool stripQuotes, QStringList& items)
{
    if (stripQuotes)
        text.remove('"');
    const QString open = name + "(";
    // A text with a nested item holds a second ")", so it is refused here; only flat texts pass.
    if (text.count(open) != 1 || text.count(')') != 1)
        return false;
    text.remove(text.indexOf(open), open.size());
    text.remove(text.indexOf(')'), 1);
    // Whatever stood before the name or after the bracket stays with the first or last item.
    items = text.split(scriptArgumentSeparator, Qt::SkipEmptyParts);
    return true;
}

// Steps common to the point and matrix list readers, up to the pieces of the items; empty
// tells an empty list (true, output untouched).
enum class ListStart { Bad, Empty, Items };
ListStart listPieces(QString& text, const QString& listName, const QString& itemName,
                     QStringList& pieces)
{
    const QString open = listName + "(";
    if (text.count(open) != 1)
        return ListStart::Bad;
    text.remove(text.indexOf(open), open.size());
    // "List()" leaves only ")" once the name is cut.
    if (text == ")")
        return ListStart::Empty;
    if (text.size() <= 1 || !nyScriptText::cutClosingBracket(text))
        return ListStart::Bad;
    // Example: "Points(Vector3(1, 2, 3), Vector3(4, 5, 6))" becomes "Vector3(1, 2, 3), Vector3(4,
    // 5, 6)", which splits on "Vector3" into "(1, 2, 3), " and "(4, 5, 6)".
    pieces = text.split(itemName, Qt::SkipEmptyParts);
    return ListStart::Items;
}

} // namespace

namespace nyScriptText {

QString enclose(const QString& text, bool quoted)
{
    return quoted ? scriptStringLiteral(text) : text;
}

bool cutClosingBracket(QString& rest)
{
    const int n = rest.size();
    if (n == 0)
        return false;
    // Whichever of the two characters matched, only the last character is chopped.
    if (rest.at(n - 1) != ')' && (n < 2 || rest.at(n - 2) != ')'))
        return false;
    rest.chop(1);
    return true;
}

void chopSeparator(QString& piece)
{
    // Removes the ", " that a list split leaves at the end of every piece but the last.
    if (piece.endsWith(scriptArgumentSeparator))
        piece.chop(scriptArgumentSeparator.size());
}

} // namespace nyScriptText

QString fixtureTypeToScriptName(int value)
{
    return nameOf(fixtureTypeNames, value, "Fixture type undefined");
}

QString geometryTypeToScriptName(int value)
{
    // An out-of-range value falls back to entry 0, which is the undefined text itself.
    return nameOf(geometryTypeNames, value, geometryTypeNames.at(0));
}

QString selectionModeToScriptName(int value)
{
    return nameOf(selectionModeNames, value, "Scene selection mode undefined");
}

int fixtureTypeFromScriptName(const QString& text)
{
    // Gives -1 for an unknown name, unlike the two readers below, which fall back to 0.
    return fixtureTypeNames.indexOf(text);
}

int geometryTypeFromScriptName(const QString& text)
{
    // qMax turns the -1 of an unknown text into 0.
    return qMax(0, geometryTypeNames.indexOf(text));
}

int selectionModeFromScriptName(const QString& text)
{
    return qMax(0, selectionModeNames.indexOf(text));
}

QString quotedFixtureTypeName(int type)
{
    return scriptStringLiteral(fixtureTypeToScriptName(type));
}

QString quotedSelectionModeName(int mode)
{
    return scriptStringLiteral(selectionModeToScriptName(mode));
}

QString scriptRealText(float value)
{
    return QString::fromLatin1(nyTermTextRecord::formatReal(value));
}

float scriptRealFromText(const QString& piece)
{
    return numberOrZero(piece); // 0 beyond the float range
}

int scriptIntFromText(const QString& piece)
{
    bool ok = false;
    // toInt fails on text and on overflow, so "abc", "99999999999" and "0" all give 0.
    const int value = piece.trimmed().toInt(&ok);
    return ok ? value : 0;
}

quint32 scriptUIntFromText(const QString& piece)
{
    bool ok = false;
    // A negative piece such as "-1" fails toUInt and gives 0.
    const quint32 value = piece.trimmed().toUInt(&ok);
    return ok ? value : 0u;
}

QString writeVector3Text(const nyV3d& point, const QString& name, bool quoted)
{
    // The x, y, z order must match the item order that readVector3Text assigns.
    const float xyz[3] = {point.x, point.y, point.z};
    return nyScriptText::enclose(compose(name, realItems(xyz, 3)), quoted);
}

QString writeVector3ListText(const QVector<nyV3d>& points, const QString& listName, bool quoted)
{
    QStringList items;
    for (const nyV3d& p : points)
        items << writeVector3Text(p, "Vector3", false);
    return nyScriptText::enclose(compose(listName, items), quoted);
}

QString writeMatrix4Text(const nyMatrix4Float& matrix, const QString& name)
{
    // The 16 floats go out in data() order; readMatrix4Text puts item i into m[i].
    return compose(name, realItems(matrix.data(), 16));
}

QString writeMatrix4ListText(const QVector<nyMatrix4Float>& matrices, const QString& listName)
{
    QStringList items;
    for (const nyMatrix4Float& m : matrices)
        items << writeMatrix4Text(m, "Matrix4");
    return compose(listName, items);
}

QString writeIntListText(const QVector<int>& values, const QString& name, bool quoted)
{
    QStringList items;
    for (int v : values)
        items << QString::number(v);
    return nyScriptText::enclose(compose(name, items), quoted);
}

QString writeUIntListText(const QVector<int>& values, const QString& name)
{
    QStringList items;
    // A negative int is written in its unsigned 32-bit form; for example, -1 is written as
    // 4294967295.
    for (int v : values)
        items << QString::number(quint32(v));
    return scriptStringLiteral(compose(name, items));
}

QString writeBoolListText(const QVector<bool>& values, const QString& name)
{
    QStringList items;
    // These are the only spellings written; readBoolListText takes only "true" as true.
    for (bool v : values)
        items << (v ? "true" : "false");
    return scriptStringLiteral(compose(name, items));
}

bool readVector3Text(QString text, const QString& name, nyV3d& output, bool stripQuotes)
{
    QStringList items;
    // The output is assigned only after both checks pass, so a failed read leaves it as it was.
    if (!flatItems(text, name, stripQuotes, items) || items.size() != 3)
        return false;
    output = {scriptRealFromText(items[0]), scriptRealFromText(items[1]),
              scriptRealFromText(items[2])};
    return true;
}

bool readMatrix4Text(QString text, const QString& name, nyMatrix4Float& output)
{
    QStringList items;
    if (!flatItems(text, name, false, items) || items.size() != 16)
        return false;
    // Each item that is not a number is stored as 0 instead of failing the read.
    for (int i = 0; i < 16; ++i)
        output.m[i] = scriptRealFromText(items[i]);
    return true;
}

bool readIntListText(QString text, const QString& name, QVector<int>& output)
{
    QStringList items;
    if (!flatItems(text, name, true, items))
        return false;
    // The output is cleared only after the name check; "Name()" gives an empty list.
    output.clear();
    for (const QString& item : items)
        output << scriptIntFromText(item);
    return true;
}

bool readBoolListText(QString text, const QString& name, QVector<bool>& output)
{
    QStringList items;
    if (!flatItems(text, name, true, items))
        return false;
    output.clear();
    for (const QString& item : items)
        output << (item == "true");
    return true;
}

bool readVector3ListText(QString text, const QString& listName, const QString& itemName,
                         QVector<nyV3d>& output)
{
    // Quotes are stripped, so a list that was written as a string literal reads the same as a bare
    // one.
    text.remove('"');
    QStringList pieces;
    const ListStart start = listPieces(text, listName, itemName, pieces);
    if (start != ListStart::Items)
        return start == ListStart::Empty;
    output.clear();
    bool allRead = true;
    // After the first failing piece, allRead stays false and the later pieces are not parsed, but
    // each one still adds a zero point. For example, the pieces "(1, 2, 3), ", "(x), " and "(4, 5,
    // 6)" give (1, 2, 3), (0, 0, 0), (0, 0, 0) and false.
    for (QString piece : pieces) {
        nyScriptText::chopSeparator(piece);
        nyV3d point = {0.0f, 0.0f, 0.0f};
        if (allRead)
            allRead = readVector3Text(itemName + piece, itemName, point, false);
        output << (allRead ? point : nyV3d{0.0f, 0.0f, 0.0f});
    }
    return allRead;
}

bool readMatrix4ListText(QString text, const QString& listName, const QString& itemName,
                         QVector<nyMatrix4Float>& output)
{
    // Unlike the point list reader, this one does not strip quotes, so the text must arrive bare.
    QStringList pieces;
    const ListStart start = listPieces(text, listName, itemName, pieces);
    if (start != ListStart::Items)
        return start == ListStart::Empty;
    output.clear();
    bool allRead = true;
    for (QString piece : pieces) {
        nyScriptText::chopSeparator(piece);
        nyMatrix4Float matrix;
        if (allRead)
            allRead = readMatrix4Text(itemName + piece, itemName, matrix);
        // A failed or skipped item adds a default-constructed matrix, so the output keeps one
        // element per piece.
        output << (allRead ? matrix : nyMatrix4Float());
    }
    return allRead;
}
