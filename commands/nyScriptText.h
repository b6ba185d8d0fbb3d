#pragma once

#include "core/nyMatrix4.h"
#include "core/nyV3d.h"

#include <QString>
#include <QStringList>
#include <QVector>

// Script argument texts: Name(item, item, ...) with ", " between the items, shared by the undo
// commands that write script lines and the script commands that read them. A text passed as a
// script argument is written as a string literal (scriptStringLiteral); nested texts are bare.
// Reals are written like printf "%g" (six significant digits, C locale, a negative zero as 0).

// Script names of the fixture types 0 to 5 (a black fix has none).
extern const QStringList fixtureTypeNames;
// Texts of the geometry types 0 to 3.
extern const QStringList geometryTypeNames;
// Script names of the selection modes 0 to 4.
extern const QStringList selectionModeNames;

// The name of a value from 0 to 5, else "Fixture type undefined".
QString fixtureTypeToScriptName(int value);
// The text of a value from 0 to 3, else "Undefined geometry type".
QString geometryTypeToScriptName(int value);
// The name of a value from 0 to 4, else "Scene selection mode undefined".
QString selectionModeToScriptName(int value);
// The value whose name equals the text exactly (case-sensitive, untrimmed), else -1.
int fixtureTypeFromScriptName(const QString& text);
// The value whose text equals the text exactly, else 0.
int geometryTypeFromScriptName(const QString& text);
// The value whose name equals the text exactly, else 0.
int selectionModeFromScriptName(const QString& text);
// The name as a script string literal.
QString quotedFixtureTypeName(int type);
QString quotedSelectionModeName(int mode);

// One real in general notation with six significant digits ("%g"); a negative zero as "0".
QString scriptRealText(float value);
// A real from a piece (blanks around it ignored); 0 for a piece that is not a finite number in
// the float range.
float scriptRealFromText(const QString& piece);
// A 32-bit signed integer from a piece (blanks around it ignored); 0 when it is not one.
int scriptIntFromText(const QString& piece);
// A 32-bit unsigned integer from a piece; 0 when it is not one.
quint32 scriptUIntFromText(const QString& piece);

// Writers; quoted makes the text a string literal.
QString writeVector3Text(const nyV3d& point, const QString& name, bool quoted);
QString writeVector3ListText(const QVector<nyV3d>& points, const QString& listName, bool quoted);
QString writeMatrix4Text(const nyMatrix4Float& matrix, const QString& name);
QString writeMatrix4ListText(const QVector<nyMatrix4Float>& matrices, const QString& listName);
QString writeIntListText(const QVector<int>& values, const QString& name, bool quoted);
// Every value as an unsigned 32-bit number; always quoted.
QString writeUIntListText(const QVector<int>& values, const QString& name);
// Always quoted.
QString writeBoolListText(const QVector<bool>& values, const QString& name);

// Readers of flat texts. False (output untouched) unless "name(" and ")" each occur exactly
// once; a point needs exactly 3 items, a matrix 16 (else false, output untouched). Lists are
// replaced by the items read. Pieces that are no numbers read as 0.
bool readVector3Text(QString text, const QString& name, nyV3d& output, bool stripQuotes);
bool readMatrix4Text(QString text, const QString& name, nyMatrix4Float& output);
bool readIntListText(QString text, const QString& name, QVector<int>& output);
// True only for an item that is exactly "true".
bool readBoolListText(QString text, const QString& name, QVector<bool>& output);

// Readers of point and matrix lists. False with the output untouched when the list name or its
// brackets are wrong; an empty list gives true with the output untouched. Else the output is
// replaced by one element per item; from the first item that fails on, the elements keep their
// defaults ((0, 0, 0), the identity) and the result is false.
bool readVector3ListText(QString text, const QString& listName, const QString& itemName,
                         QVector<nyV3d>& output);
bool readMatrix4ListText(QString text, const QString& listName, const QString& itemName,
                         QVector<nyMatrix4Float>& output);

namespace nyScriptText {
// The text of a script argument or term: quoted as a string literal or bare.
QString enclose(const QString& text, bool quoted);
// Cuts the list's closing bracket: false unless the last character, or failing that the one
// before it, is ")"; then the last character is removed.
bool cutClosingBracket(QString& rest);
// Removes the separator at the end of a piece.
void chopSeparator(QString& piece);
} // namespace nyScriptText
