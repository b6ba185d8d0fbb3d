#include "fem/export/nyBdfMerge.h"

#include "core/nyAtomicFile.h"
#include "core/nyTextFile.h"
#include "fem/bdf/nyBdfReader.h"
#include "fem/model/nyBdfModel.h"
#include "fem/model/nyFemConnector.h"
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

// Whether a line is the ENDDATA card as the reader (and a solver) takes it: in any letter
// case, after leading blanks, its name cut at a tab or a free-field comma.
bool isEndDataCard(const QByteArray& line)
{
    if (line.startsWith('$'))
        return false;
    QByteArray name = line;
    int start = 0;
    while (start < name.size() && (name[start] == ' ' || name[start] == '\t'))
        ++start;
    name = name.mid(start);
    for (const char end : {',', '\t'}) {
        const int at = name.indexOf(end);
        if (at >= 0)
            name.truncate(at);
    }
    return name.left(8).replace('*', "").trimmed().toUpper() == "ENDDATA";
}

} // namespace

const char* const bdfContactSectionMarker =
    "$ NYRO contact section: replaced when this deck is merged again";
const char* const bdfContactSectionEndMarker = "$ NYRO contact section ends";

namespace {

// A comment line as written, without the blanks that end it.
QByteArray commentText(const QByteArray& line)
{
    QByteArray text = line;
    while (text.endsWith(' ') || text.endsWith('\t'))
        text.chop(1);
    return text;
}

// Whether line k opens a contact section written before the marker existed: its first
// comment, the card "MPCADD 3" right after it, and its second comment further on, which the
// last such comment before the deck's end (at lastPoints) tells.
bool opensUnmarkedSection(const QVector<QByteArray>& lines, int k, int lastPoints)
{
    if (commentText(lines[k]) != "$ Multipoint Constraints of Group :" || k + 2 > lastPoints)
        return false;
    const QByteArray& mpcadd = lines[k + 1];
    const int width = mpcadd.left(8).contains('*') ? 16 : 8;
    return cardNameOf(mpcadd).toUpper() == "MPCADD" && mpcadd.mid(8, width).trimmed() == "3";
}

} // namespace

QByteArray bdfMergeHead(const QByteArray& input, nyBdfMergeKind kind)
{
    QVector<QByteArray> lines;
    int lastPoints = -1;
    for (const QPair<int, int>& range : textLineRanges(input)) {
        lines.append(input.mid(range.first, range.second - range.first));
        if (isEndDataCard(lines.last()))
            break;
        if (commentText(lines.last()) == "$ MPC Constraints for Points :")
            lastPoints = lines.size() - 1;
    }
    QByteArray head;
    for (int k = 0; k < lines.size(); ++k) {
        const QByteArray& line = lines[k];
        if (isEndDataCard(line))
            break;
        if (kind == nyBdfMergeKind::ContactConstraints &&
            commentText(line) == bdfContactSectionMarker) {
            // A section written before an INCLUDE ends at its end marker; one without runs to
            // the end of the deck.
            int end = k + 1;
            while (end < lines.size() && commentText(lines[end]) != bdfContactSectionEndMarker)
                ++end;
            if (end == lines.size())
                break;
            k = end;
            continue;
        }
        if (kind == nyBdfMergeKind::ContactConstraints &&
            opensUnmarkedSection(lines, k, lastPoints))
            break;
        head += line;
        head += "\r\n";
    }
    return head;
}

bool writeBdfMerge(const QString& input, const QString& output, nyBdfMergeKind kind,
                   const QByteArray& cards)
{
    return writeBdfMerge(input, output, kind,
                         [&cards](const QByteArray&, const nyBdfModel::MpcSets&, QByteArray& made) {
                             made = cards;
                             return true;
                         });
}

bool writeBdfMerge(
    const QString& input, const QString& output, nyBdfMergeKind kind,
    const std::function<bool(const QByteArray& head, const nyBdfModel::MpcSets& carried,
                             QByteArray& cards)>& makeCards)
{
    QFile file(input);
    if (!openRegularFile(file))
        return false;
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    file.close();
    const QByteArray head = bdfMergeHead(text, kind);
    const nyBdfModel::MpcSets carried = nyBdfModel::mpcSetsOf(input, head);
    QByteArray cards;
    if (!makeCards(head, carried, cards))
        return false;
    const QVector<QPair<int, int>> includes = nyBdfReader::includeStatements(head);
    if (carried.endingInclude < 1 || carried.endingInclude > includes.size())
        return writeFileAtomically(output, head + cards);
    // A solver's bulk data, and the reader's, ends in the files of that INCLUDE: the cards go
    // before it, and nothing after it is bulk data.
    const QPair<int, int> ending = includes[carried.endingInclude - 1];
    static const QByteArray endData = "\r\nENDDATA\r\n";
    if (cards.endsWith(endData))
        cards.chop(endData.size());
    if (kind == nyBdfMergeKind::ContactConstraints && !cards.isEmpty())
        cards += QByteArray(bdfContactSectionEndMarker) + "\r\n";
    return writeFileAtomically(output, head.left(ending.first) + cards +
                                           head.mid(ending.first, ending.second - ending.first));
}

bool writeContactForceMerge(const nyNetScene& scene, const QString& input, const QString& output)
{
    // Made before the input is read, so that a deck refused for want of forces is named as
    // such whatever else fails.
    bool ok = false;
    const QByteArray cards = scene.contactForceCards(&ok);
    return ok && writeBdfMerge(input, output, nyBdfMergeKind::ContactForces, cards);
}

namespace {

// What a deck written into a copy takes from the sets the copy carries.
nyNetScene::ContactDeckBase contactDeckBase(const nyBdfModel::MpcSets& carried)
{
    nyNetScene::ContactDeckBase base;
    base.mpcSets = carried.mpcSets;
    base.largestSetId = carried.largestId;
    base.mpcAddIds = carried.mpcAddIds;
    base.loadSetIds = carried.setIds.load;
    base.spcSetIds = carried.setIds.spc;
    base.mpcSetIds = carried.setIds.mpc;
    return base;
}

} // namespace

nyNetScene::ContactDeckBase nyNetScene::contactDeckBaseOf(const QString& fileName,
                                                          const QByteArray& text,
                                                          const nyBdfModel* model)
{
    ContactDeckBase base = contactDeckBase(nyBdfModel::mpcSetsOf(fileName, text));
    if (!model)
        return base;
    base.mpcSets.clear();
    for (const nyFemConnector* connector : model->mpcConnectors())
        base.mpcSets.append(connector->id());
    if (const nyBdfReader* reader = model->reader())
        base.mpcAddIds += nyBdfModel::mpcAddIdsOf(*reader);
    return base;
}

bool writeContactConstraintMerge(const nyNetScene& scene, const QString& input,
                                 const QString& output)
{
    return writeBdfMerge(
        input, output, nyBdfMergeKind::ContactConstraints,
        [&](const QByteArray&, const nyBdfModel::MpcSets& carried, QByteArray& cards) {
            const nyNetScene::ContactDeckBase base = contactDeckBase(carried);
            QByteArray deckCards;
            QBuffer deck(&deckCards);
            const nyContactDeckCopyIds copyIds(carried.pointIds);
            if (!deck.open(QIODevice::WriteOnly) || !scene.writeContactConstraintCards(&deck, base))
                return false;
            cards.clear();
            if (!deckCards.isEmpty())
                cards = QByteArray(bdfContactSectionMarker) + "\r\n" + deckCards;
            return true;
        });
}
