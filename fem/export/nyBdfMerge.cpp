#include "fem/export/nyBdfMerge.h"

#include "core/nyAtomicFile.h"
#include "core/nyTextFile.h"

#include <QFile>

QString bdfMergeFileName(const QString& input, nyBdfMergeKind kind)
{
    const QString suffix = kind == nyBdfMergeKind::ContactForces
                               ? QStringLiteral("_contForce.bdf")
                               : QStringLiteral("_contact.bdf");
    if (!input.contains(QLatin1String(".bdf"), Qt::CaseInsensitive))
        return input + suffix;
    QString output = input;
    output.replace(QLatin1String(".bdf"), suffix, Qt::CaseInsensitive);
    return output;
}

QByteArray bdfMergeHead(const QByteArray& input, nyBdfMergeKind kind)
{
    QByteArray head;
    for (const QPair<int, int>& range : textLineRanges(input)) {
        const QByteArray line = input.mid(range.first, range.second - range.first);
        if (line.contains("ENDDATA") ||
            (kind == nyBdfMergeKind::ContactConstraints && line.contains("MPCADD")))
            break;
        head += line;
        head += "\r\n";
    }
    return head;
}

bool writeBdfMerge(const QString& input, const QString& output, nyBdfMergeKind kind,
                   const QByteArray& cards)
{
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    file.close();
    return writeFileAtomically(output, bdfMergeHead(text, kind) + cards);
}
