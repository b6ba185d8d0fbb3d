#include "scene/nyNetScene.h"

#include <QRegularExpression>
#include <QSet>

QVector<qint32> nyNetScene::parseFasteningSequence(const QByteArray& text)
{
    static const QRegularExpression separators(QStringLiteral("[; \\t,\\n\\r]"));
    // Read as a C string, the text ends at its first zero byte.
    const QString sequence = QString::fromLatin1(text.constData());
    QVector<qint32> holes;
    QSet<qint32> listed;
    for (const QString& piece : sequence.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int index = piece.toInt(&ok, 10);
        if (ok && !listed.contains(index)) {
            listed.insert(index);
            holes.append(index);
        }
    }
    return holes;
}
