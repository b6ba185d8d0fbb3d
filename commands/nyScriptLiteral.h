#pragma once

#include <QString>

// The text as a string literal of the script language: in double quotes, with backslash,
// double quote, every control character (0x00 to 0x1F and 0x7F; CR and LF as \r and \n, the
// others as \u00XX) and the two line separators U+2028 and U+2029 escaped, so that the engine
// reads back exactly the text, nothing in it can end the literal and the line holds no byte a
// text reader refuses. A text without those characters is just enclosed in double quotes.
// Every writer of a quoted script argument goes through here.
QString scriptStringLiteral(const QString& text);
