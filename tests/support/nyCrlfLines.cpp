/*
 * Reads the file whole and splits it at CR LF: "a\r\nb\r\n" gives "a", "b" and an empty last
 * piece, which is taken off and must be empty.
 */
#include "nyCrlfLines.h"

#include <QFile>

#include <gtest/gtest.h>

QStringList crlfLines(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<missing>")};
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")) << qPrintable(fileName);
    QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString()) << qPrintable(fileName) << " ends without a line end";
    return lines;
}
