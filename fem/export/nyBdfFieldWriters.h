#pragma once

#include <QByteArray>
#include <QString>

// Fixed-width field writers of the Nastran cards the program writes. Each only appends to the
// caller's buffer, in ASCII; no writer adds a line end except the continuation line break of the
// counted writers. Reals are widened to double before formatting, in the C locale.

// The exponent form of a 16-column field (below) without its letter e: 123.456 gives
// "1.234560+02", 1014618432 "1.01461843+09".
QString bdfRealTextNoE(float value);
// The small real in exactly 8 characters: the fixed form with 4 decimals ("0.5000  ") when it
// fits and gives the float back, else the form that the bulk-data reader gives back nearest to
// the value, which is the one with the most significant digits that fit, rounded: ".1234567",
// "-2345.68", "1.2346+7", "1.2345-7", and where a two-digit exponent would cost a digit, a
// shifted point: "-22.24+9", ".12346-9". Never a number beyond the float range, which reads
// back as 0 (the float maximum is "3.402+38"), and a non-zero value is never written as zero.
// False, text untouched, for infinity and NaN, which no card can hold.
bool bdfSmallRealText(float value, char text[8]);
// Appends the small real; false, nothing appended, for infinity and NaN. The writers below
// refuse them the same way: a caller seeing false must not write its card.
bool bdfAppendSmallReal(QByteArray& out, float value);
// Appends the exponent form that reads back as the value, padded with blanks to 16 characters:
// 6 decimals where they suffice ("1.234560e+02"), else 7 or 8 (nine significant digits give
// every float back: "1.01461843e+09"). False, nothing appended, for infinity and NaN.
bool bdfAppendLargeReal(QByteArray& out, float value);
// Counted fields: append the field, then add one to fieldCounter; when it reaches 8 the line is
// full: CR LF, an empty continuation field and continuationStart - 1 empty fields follow, and
// the counter becomes continuationStart.
bool bdfAppendRealField(QByteArray& out, float value, int continuationStart, int& fieldCounter);
void bdfAppendIntField(QByteArray& out, int value, int continuationStart, int& fieldCounter);
// "%-8d" of the value when it is greater than 0, else an empty field.
void bdfAppendIntOrBlank(QByteArray& out, int value);
// The small real when the magnitude exceeds 1e-5, else an empty field.
bool bdfAppendRealOrBlank(QByteArray& out, float value);
