#pragma once

#include "core/nyV3d.h"

// Reading words and numbers from the program's own zero-terminated 8-bit text records.
// Separators are exactly TAB, LF, CR, space, ',' and '='; every other byte belongs to a token,
// so "normal=0, 0, 1" reads as the tokens normal, 0, 0 and 1. Every reader returns the position
// of the first byte after the token it read: a separator or the terminating zero.

// Copies the next token into buffer (at most bufferSize - 1 bytes, zero-terminated; the rest of
// a longer token is passed over). At the end of the text the buffer is empty and the position
// of the terminating zero is returned. A bufferSize below 1 copies nothing.
const char* nextToken(const char* position, char* buffer, int bufferSize);
// Reads the next token as a base-10 integer with optional sign (C locale); only the first 15
// bytes of the token are used. value = 0 when the text is no integer, does not fit an int or
// is empty.
const char* readTokenInt(const char* position, int& value);
// Reads the next token as a floating-point number ('.' as decimal point, optional sign and
// exponent); only the first 15 bytes are used. value = 0 when the text is no number, does not
// fit a float or is empty.
const char* readTokenFloat(const char* position, float& value);
// Reads three tokens as x, y and z with readTokenFloat (each cut at 15 bytes, 0 when invalid).
const char* readTokenV3d(const char* position, nyV3d& value);
