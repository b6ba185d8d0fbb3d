#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QVariant;

// The one way the program reads a number that a user typed or a file gave.
//
// The text is read in the C format first ('.' as decimal point, optional sign and exponent,
// blanks around it allowed); only where that cannot read it, in the user's number format, so a
// file or a field written with decimal commas still reads. The words nan and inf and numbers
// beyond the range of the type the value is stored in (a float holds less than a double) are
// not finite: they never reach the model.
enum class nyNumberRead {
    Read,      // a finite number of the type
    NoNumber,  // empty text, letters, hexadecimal, ...
    NotFinite, // nan, inf, or out of the type's range
};

// Whether the NUL-terminated text is [sign] digits [. digits] [(e|E) [sign] digits] with at
// least one mantissa digit: the C decimal form, without inf, nan or hexadecimal forms.
bool isCDecimalText(const char* text);

// value is the number when Read, else 0.
nyNumberRead readNumber(const QString& text, double& value);
nyNumberRead readNumber(const QString& text, float& value);
nyNumberRead readNumber(const QByteArray& text, double& value);
nyNumberRead readNumber(const QByteArray& text, float& value);

// A number the program was handed as a double (a script's number argument) for a float: Read
// with value when it is finite and stays finite as a float, else NotFinite with value 0.
nyNumberRead narrowNumber(double wide, float& value);

// Whether the text reads as a finite number of the type (value as readNumber gives it).
bool readsAsNumber(const QString& text, float& value);
bool readsAsNumber(const QString& text, double& value);

// A value kept as a QVariant (a setting of the program, read back from its file) as a number of
// the type: text through the rule above, a number as it is when finite in the type; anything
// else is no number. An int is a finite whole number within its range.
nyNumberRead readVariantNumber(const QVariant& variant, double& value);
nyNumberRead readVariantNumber(const QVariant& variant, float& value);
nyNumberRead readVariantNumber(const QVariant& variant, int& value);

// The number the value holds, or fallback when it holds none (a setting absent, damaged or not
// finite).
double variantNumberOr(const QVariant& variant, double fallback);
float variantNumberOr(const QVariant& variant, float fallback);
int variantNumberOr(const QVariant& variant, int fallback);

// Numbers that a record reader met and read as 0 because they were not finite (nan, inf, out
// of the float range), for an opening to name them: noted by the readers, taken (and cleared)
// by the opening.
void noteNonFiniteRead(const QByteArray& text);
QStringList takeNonFiniteReads();

// A typed number where the program reads what is no finite number as 0.
float numberOrZero(const QString& text);
double doubleOrZero(const QString& text);
