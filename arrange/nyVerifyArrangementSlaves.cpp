#include "arrange/nyVerifyArrangement.h"

#include "core/nyTextFile.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

bool readSlavesListFile(const QString& folder, QStringList& lines, bool& removeAll)
{
    // 1.-2. The text before the first zero byte, in lines.
    QByteArray bytes;
    const nyTextRead read =
        readTextFileBytes(folder + QStringLiteral("/__slavesList.txt"), bytes);
    if (read == nyTextRead::CannotOpen)
        return false;
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    lines = splitTextLines(QString::fromLatin1(bytes));
    // 3. A first line saying "no" is an instruction, not a set.
    removeAll = !lines.isEmpty() && (lines.first().contains(QStringLiteral("no")) ||
                                     lines.first().contains(QStringLiteral("No")));
    if (removeAll)
        lines.removeFirst();
    return true;
}

QVector<int> slavesListLineHoles(const QString& line)
{
    QVector<int> holes;
    // A set of the numbers kept, so that a long line is read in time linear in its length.
    QSet<int> kept;
    int begin = 0;
    for (int i = 0; i <= line.size(); ++i) {
        const QChar c = i < line.size() ? line.at(i) : QChar(',');
        if (c != QLatin1Char(',') && c != QLatin1Char(' ') && c != QLatin1Char(';') &&
            c != QLatin1Char('\t'))
            continue;
        bool ok = false;
        const int h = i > begin ? line.midRef(begin, i - begin).toInt(&ok, 10) : 0;
        if (ok && !kept.contains(h)) {
            kept.insert(h);
            holes << h;
        }
        begin = i + 1;
    }
    return holes;
}

bool installSlavesListLine(const QStringList& lines, int k, nyNetScene* scene)
{
    if (!scene || k < 0 || k >= lines.size())
        return true;
    for (const int h : slavesListLineHoles(lines.at(k))) {
        if (h < 0 || h >= scene->m_holes.size())
            continue;
        if (!scene->installDefaultFastener(scene->stageFixtureCount(), h))
            return false;
    }
    return true;
}

bool readInstallationOrder(const QString& path, QVector<int>& holes)
{
    holes.clear();
    // Only a regular file: a FIFO would hang the window, a device would never end.
    QByteArray bytes;
    if (readTextFileBytes(path, bytes) != nyTextRead::Done)
        return false;
    // Integers up to the first token that is not one: the rest of the file is not read.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const QString& token : QString::fromLatin1(bytes).split(space, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int h = token.toInt(&ok, 10);
        if (!ok)
            break;
        holes << h;
    }
    return true;
}
