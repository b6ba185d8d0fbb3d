#include "core/nyStoredName.h"

namespace {

constexpr char kMarker = '\x7f';

// Bytes of the escaped form that stand for themselves: printable ASCII other than the
// separators of the text records and the escape sign.
bool keptAsIs(uchar byte)
{
    return byte > 0x20 && byte < 0x7f && byte != ',' && byte != '=' && byte != '%';
}

// Whether every character of name can stand in a text token as its Latin-1 byte.
bool plainToken(const QString& name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (u <= 0x20 || u == 0x7f || u > 0xff || u == ',' || u == '=')
            return false;
    }
    return true;
}

// Whether name can stand in a binary record as its Latin-1 bytes.
bool plainBytes(const QString& name)
{
    for (const QChar c : name) {
        const ushort u = c.unicode();
        // A NUL would end the name for every reader of the record's text.
        if (u == 0 || u == 0x7f || u > 0xff)
            return false;
    }
    return true;
}

QByteArray escaped(const QString& name)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out(1, kMarker);
    for (const char c : name.toUtf8()) {
        const uchar byte = uchar(c);
        if (keptAsIs(byte)) {
            out += c;
        } else {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 0xf];
        }
    }
    return out;
}

int hexValue(ushort c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

namespace nyStoredName {

QByteArray toToken(const QString& name)
{
    return plainToken(name) ? name.toLatin1() : escaped(name);
}

QByteArray toBytes(const QString& name)
{
    return plainBytes(name) ? name.toLatin1() : escaped(name);
}

QByteArray toWords(const QString& name)
{
    bool plain = name.isEmpty() || (!name.startsWith(QLatin1Char(' ')) &&
                                    !name.endsWith(QLatin1Char(' ')) &&
                                    !name.contains(QLatin1String("  ")));
    for (const QChar c : name) {
        const ushort u = c.unicode();
        plain = plain && u != '\t' && u != '\r' && u != '\n' && u != 0 && u != 0x7f && u <= 0xff;
    }
    return plain ? name.toLatin1() : escaped(name);
}

QString fromStored(const QString& stored)
{
    if (stored.isEmpty() || stored.at(0).unicode() != uchar(kMarker))
        return stored;
    QByteArray bytes;
    bytes.reserve(stored.size());
    for (int i = 1; i < stored.size(); ++i) {
        const ushort c = stored.at(i).unicode();
        if (c == '%') {
            const int high = i + 2 < stored.size() ? hexValue(stored.at(i + 1).unicode()) : -1;
            const int low = high >= 0 ? hexValue(stored.at(i + 2).unicode()) : -1;
            if (low < 0)
                return stored;
            bytes += char(high * 16 + low);
            i += 2;
        } else if (c < 0x80 && keptAsIs(uchar(c))) {
            bytes += char(c);
        } else {
            return stored; // not a form the writer makes: the text as it is
        }
    }
    // By its size: a NUL the name holds is part of it.
    const QString name = QString::fromUtf8(bytes.constData(), bytes.size());
    return name.toUtf8() == bytes ? name : stored;
}

QString fromStored(const QByteArray& stored)
{
    return fromStored(QString::fromLatin1(stored));
}

} // namespace nyStoredName
