#include "core/nyTokenizer.h"

#include "core/nyNumberText.h"

#include <charconv>
#include <cstring>

namespace {

bool isSeparator(char c)
{
    return c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == ',' || c == '=';
}

// The number readers keep the first 15 bytes of a token.
constexpr int numberBufferSize = 16;


} // namespace

const char* nextToken(const char* position, char* buffer, int bufferSize)
{
    while (*position != '\0' && isSeparator(*position))
        ++position;
    int copied = 0;
    while (*position != '\0' && !isSeparator(*position)) {
        if (copied < bufferSize - 1)
            buffer[copied++] = *position;
        ++position;
    }
    if (bufferSize > 0)
        buffer[copied] = '\0';
    return position;
}

const char* readTokenInt(const char* position, int& value)
{
    char text[numberBufferSize];
    position = nextToken(position, text, numberBufferSize);
    value = 0;
    // from_chars takes no '+' sign; a '+' followed by '-' stays invalid.
    const char* first = text[0] == '+' && text[1] != '-' ? text + 1 : text;
    const char* last = text + std::strlen(text);
    int parsed = 0;
    const std::from_chars_result result = std::from_chars(first, last, parsed, 10);
    if (first != last && result.ec == std::errc() && result.ptr == last)
        value = parsed;
    return position;
}

const char* readTokenFloat(const char* position, float& value)
{
    char text[numberBufferSize];
    position = nextToken(position, text, numberBufferSize);
    value = 0.0f;
    const char* first = text[0] == '+' ? text + 1 : text;
    const char* last = text + std::strlen(text);
    float parsed = 0.0f;
    if (isCDecimalText(text)) {
        const std::from_chars_result result = std::from_chars(first, last, parsed);
        if (result.ec == std::errc() && result.ptr == last) {
            value = parsed;
            return position;
        }
    }
    // Not read: nan, inf and numbers beyond the float range are named to the user when a
    // project opens, as an earlier save may have written them.
    if (readNumber(QByteArray(text), parsed) == nyNumberRead::NotFinite)
        noteNonFiniteRead(QByteArray(text));
    return position;
}

const char* readTokenV3d(const char* position, nyV3d& value)
{
    position = readTokenFloat(position, value.x);
    position = readTokenFloat(position, value.y);
    return readTokenFloat(position, value.z);
}
