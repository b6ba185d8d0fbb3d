#include "commands/nyScriptLiteral.h"

QString scriptStringLiteral(const QString& text)
{
    QString literal;
    literal.reserve(text.size() + 2);
    literal += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            literal += QLatin1String("\\\\");
            break;
        case '"':
            literal += QLatin1String("\\\"");
            break;
        case '\r':
            literal += QLatin1String("\\r");
            break;
        case '\n':
            literal += QLatin1String("\\n");
            break;
        case 0x2028:
            literal += QLatin1String("\\u2028");
            break;
        case 0x2029:
            literal += QLatin1String("\\u2029");
            break;
        default:
            // The other control characters too: a NUL, raw, would make the log unreadable as
            // text, and none of them is to be taken from the file as a line's layout.
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                literal += QString::asprintf("\\u%04X", unsigned(c.unicode()));
            else
                literal += c;
        }
    }
    literal += QLatin1Char('"');
    return literal;
}
