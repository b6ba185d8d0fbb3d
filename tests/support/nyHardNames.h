#pragma once

#include <QList>
#include <QString>

// Names that the files' separators, code page or length limits have lost: blanks, tabs, quotes,
// the separators of the text records and tables, letters outside Latin-1, an empty name, a name that looks
// like a stored one, a very long one; and the commas, colons and "%1" that a line built by
// substitution has lost.
struct nyHardName
{
    const char* label;
    QString name;
};

inline const QList<nyHardName>& hardNames()
{
    static const QList<nyHardName> names = {
        {"blank", QStringLiteral("Hole 1")},
        {"tab", QStringLiteral("a\tb")},
        {"quotes", QStringLiteral("\"M5\" 'x'")},
        {"comma and equals", QStringLiteral("M5,x=2")},
        {"semicolon", QStringLiteral("M5;x")},
        {"comma", QStringLiteral("A,B")},
        {"colon", QStringLiteral("NAS:3")},
        {"placeholders", QStringLiteral("%1 %2%4")},
        {"key-like", QStringLiteral("name: ")},
        {"Cyrillic", QStringLiteral("Болт-М5")},
        {"numero sign", QStringLiteral("№7")},
        {"CJK", QStringLiteral("螺栓")},
        {"Latin-1", QStringLiteral("Écrou-ß")},
        {"empty", QString()},
        {"escape-like", QStringLiteral("\x7f%41")},
        {"very long", QStringLiteral("Fastener-with-a-long-name ").repeated(12) + "Болт"},
    };
    return names;
}

// A name holding each control character (0x00 to 0x1F, 0x7F) between two letters, labelled by
// its code.
inline const QList<nyHardName>& controlCharacterNames()
{
    static const QList<nyHardName> names = [] {
        static QList<QByteArray> labels;
        QList<nyHardName> list;
        for (ushort c = 0; c <= 0x7f; c = c == 0x1f ? 0x7f : c + 1) {
            labels << QByteArray("control 0x") + QByteArray::number(c, 16);
            list.append({labels.last().constData(), QString("x") + QChar(c) + QString("y")});
        }
        return list;
    }();
    return names;
}
