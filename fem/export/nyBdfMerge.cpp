#include "fem/export/nyBdfMerge.h"

#include "core/nyAtomicFile.h"
#include "core/nyTextFile.h"
#include "fem/model/nyBdfModel.h"
#include "scene/nyNetScene.h"

#include <QBuffer>
#include <QFile>

QString bdfMergeFileName(const QString& input, nyBdfMergeKind kind)
{
    const QString suffix = kind == nyBdfMergeKind::ContactForces
                               ? QStringLiteral("_contForce.bdf")
                               : QStringLiteral("_contact.bdf");
    // Only the file's own suffix changes: a folder named "run.bdf.d" stays as it is.
    const QString fileName = input.mid(input.lastIndexOf(QLatin1Char('/')) + 1);
    if (!fileName.endsWith(QLatin1String(".bdf"), Qt::CaseInsensitive))
        return input + suffix;
    return input.left(input.size() - 4) + suffix;
}

namespace {

// The card name of a line as the reader takes it: its first 8 columns without "*", trimmed;
// empty for a comment line.
QByteArray cardNameOf(const QByteArray& line)
{
    if (line.startsWith('$'))
        return QByteArray();
    return line.left(8).replace('*', "").trimmed();
}

} // namespace

QByteArray bdfMergeHead(const QByteArray& input, nyBdfMergeKind kind)
{
    QByteArray head;
    for (const QPair<int, int>& range : textLineRanges(input)) {
        const QByteArray line = input.mid(range.first, range.second - range.first);
        const QByteArray name = cardNameOf(line);
        if (name == "ENDDATA" || (kind == nyBdfMergeKind::ContactConstraints && name == "MPCADD"))
            break;
        head += line;
        head += "\r\n";
    }
    return head;
}

bool writeBdfMerge(const QString& input, const QString& output, nyBdfMergeKind kind,
                   const QByteArray& cards)
{
    return writeBdfMerge(input, output, kind, [&cards](const QByteArray&, QByteArray& made) {
        made = cards;
        return true;
    });
}

bool writeBdfMerge(const QString& input, const QString& output, nyBdfMergeKind kind,
                   const std::function<bool(const QByteArray& head, QByteArray& cards)>& makeCards)
{
    QFile file(input);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    file.close();
    const QByteArray head = bdfMergeHead(text, kind);
    QByteArray cards;
    return makeCards(head, cards) && writeFileAtomically(output, head + cards);
}

bool writeContactForceMerge(const nyNetScene& scene, const QString& input, const QString& output)
{
    return writeBdfMerge(input, output, nyBdfMergeKind::ContactForces,
                         [&scene](const QByteArray&, QByteArray& cards) {
                             bool ok = false;
                             cards = scene.contactForceCards(&ok);
                             return ok;
                         });
}

bool writeContactConstraintMerge(const nyNetScene& scene, const QString& input,
                                 const QString& output)
{
    return writeBdfMerge(input, output, nyBdfMergeKind::ContactConstraints,
                         [&](const QByteArray& head, QByteArray& cards) {
                             QBuffer deck(&cards);
                             return deck.open(QIODevice::WriteOnly) &&
                                    scene.writeContactConstraintCards(
                                        &deck, nyBdfModel::mpcCardsOf(input, head));
                         });
}
