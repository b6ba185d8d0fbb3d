#pragma once

#include <QString>

// The text as a string literal of the script language: in double quotes, with backslash,
// double quote, CR, LF and the two line separators U+2028 and U+2029 escaped, so that the
// engine reads back exactly the text and nothing in it can end the literal. A text without
// those characters is just enclosed in double quotes. Every writer of a quoted script argument
// goes through here.
QString scriptStringLiteral(const QString& text);
