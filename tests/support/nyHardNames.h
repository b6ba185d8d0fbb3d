#pragma once

#include <QList>
#include <QString>

// Names that the files' separators, code page or length limits have lost: blanks, tabs, quotes,
// the separators of the text records and tables, letters outside Latin-1, an empty name, a name that looks
// like a stored one, a very long one.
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
