#include "core/nyAtomicFile.h"
#include "core/nyNumberText.h"
#include "core/nyErrorTexts.h"
#include "core/nyStoredName.h"
#include "core/nyTextFile.h"
#include "scene/nyFastenerHoleLink.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlScene.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyProjectNames.h"
#include "scene/nyTermTextRecord.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Sizes closer than this share one link.
constexpr double LINK_SIZE_TOLERANCE = 1e-5;

bool sameLinkSize(float a, float b)
{
    return double(std::fabs(a - b)) < LINK_SIZE_TOLERANCE;
}

// The hole a link index names, or null for an index that names no hole (links may hold stale
// indices after holes were inserted or deleted).
nyHoleTerm* linkedHole(const QVector<nyHoleTerm*>& holes, int k)
{
    return k >= 0 && k < holes.size() ? holes.at(k) : nullptr;
}

// Sets the default fastener name of every hole of a link.
void applyLinkName(const nyFastenerHoleLink& link, const QVector<nyHoleTerm*>& holes)
{
    for (const qint32 k : link.holes)
        if (nyHoleTerm* hole = linkedHole(holes, k))
            hole->defaultFastenerName = link.fastenerName;
}

} // namespace

int compareHoleDiameters(const nyHoleTerm* a, const nyHoleTerm* b)
{
    if (a->size < b->size)
        return -1;
    if (b->size < a->size)
        return 1;
    return 0;
}

void nyGlScene::buildFastenerHoleLinks()
{
    QVector<nyHoleTerm*> sorted;
    for (nyHoleTerm* hole : m_holes)
        if (hole)
            sorted.append(hole);
    std::stable_sort(sorted.begin(), sorted.end(), [](const nyHoleTerm* a, const nyHoleTerm* b) {
        return compareHoleDiameters(a, b) < 0;
    });

    for (nyHoleTerm* hole : sorted) {
        const qint32 k = m_holes.indexOf(hole);
        if (m_fastenerHoleLinks.isEmpty() ||
            !sameLinkSize(hole->size, m_fastenerHoleLinks.last().size)) {
            nyFastenerHoleLink link;
            link.size = hole->size;
            link.holes.append(k);
            m_fastenerHoleLinks.append(link);
        } else {
            m_fastenerHoleLinks.last().holes.append(k);
        }
        hole->defaultFastenerName = m_fastenerHoleLinks.last().fastenerName;
    }
    for (int i = 0; i < m_fastenerHoleLinks.size(); ++i)
        m_linkVisible.append(true);
}

void nyGlScene::linkHole(nyHoleTerm* hole)
{
    const qint32 k = m_holes.indexOf(hole);
    // A hole outside the scene's list has no index a link could hold.
    if (!hole || k < 0)
        return;
    const int c = fastenerHoleLinkIndex(hole->size);
    if (c < 0) {
        nyFastenerHoleLink link;
        link.size = hole->size;
        link.holes.append(k);
        // In the order of sizes an opening builds, so that the links (and the indices the
        // default fastener lines name) are the same after Save and opening again.
        int at = 0;
        while (at < m_fastenerHoleLinks.size() && m_fastenerHoleLinks.at(at).size < hole->size)
            ++at;
        m_fastenerHoleLinks.insert(at, link);
        if (at <= m_linkVisible.size())
            m_linkVisible.insert(at, true);
        else
            m_linkVisible.append(true);
        hole->defaultFastenerName.clear();
        return;
    }
    m_fastenerHoleLinks[c].holes.append(k);
    hole->defaultFastenerName = m_fastenerHoleLinks.at(c).fastenerName;
}

void nyGlScene::unlinkHole(nyHoleTerm* hole)
{
    if (!hole)
        return;
    const int c = fastenerHoleLinkIndex(hole->size);
    if (c < 0)
        return;
    nyFastenerHoleLink& link = m_fastenerHoleLinks[c];
    const int position = link.holes.indexOf(m_holes.indexOf(hole));
    if (position >= 0) {
        link.holes.remove(position);
        hole->defaultFastenerName.clear();
    }
    if (link.holes.isEmpty()) {
        m_fastenerHoleLinks.remove(c);
        if (c < m_linkVisible.size())
            m_linkVisible.remove(c);
    }
}

void nyGlScene::relinkHole(nyHoleTerm* hole, float oldSize)
{
    if (!hole)
        return;
    const float newSize = hole->size;
    const int c = fastenerHoleLinkIndex(oldSize);
    if (c >= 0 && c == fastenerHoleLinkIndex(newSize) &&
        m_fastenerHoleLinks.at(c).holes.contains(m_holes.indexOf(hole))) {
        hole->defaultFastenerName = m_fastenerHoleLinks.at(c).fastenerName;
        return;
    }
    hole->size = oldSize;
    unlinkHole(hole);
    hole->size = newSize;
    linkHole(hole);
}

int nyGlScene::fastenerHoleLinkIndex(float size) const
{
    for (int i = 0; i < m_fastenerHoleLinks.size(); ++i)
        if (sameLinkSize(m_fastenerHoleLinks.at(i).size, size))
            return i;
    return -1;
}

QString nyGlScene::linkFastenerName(int i) const
{
    if (i < 0 || i >= m_fastenerHoleLinks.size())
        return QString();
    return m_fastenerHoleLinks.at(i).fastenerName;
}

void nyGlScene::applyDefaultFastenerNames()
{
    for (const nyFastenerHoleLink& link : m_fastenerHoleLinks)
        applyLinkName(link, m_holes);
}

bool nyGlScene::hasDefaultFasteners() const
{
    if (m_fastenerHoleLinks.isEmpty())
        return m_holes.isEmpty();
    int linkedCount = 0;
    for (const nyFastenerHoleLink& link : m_fastenerHoleLinks) {
        if (m_fixtureLibrary.indexOf(link.fastenerName) < 0)
            return false;
        linkedCount += link.holes.size();
    }
    return linkedCount == m_holes.size();
}

int nyGlScene::saveFastenerHoleLinks(const QString& projectPath, const QString& linksPath)
{
    QString path = linksPath;
    if (path.isEmpty()) {
        path = projectPath.left(projectPath.lastIndexOf(QLatin1Char('/')) + 1) +
               projectBaseName(projectPath) + QStringLiteral("_fastHole.dat");
        m_project.fastenerHoleLinks = path;
    }

    QByteArray lines;
    long count = 0;
    for (const nyFastenerHoleLink& link : m_fastenerHoleLinks) {
        if (link.fastenerName.isEmpty())
            continue;
        lines += nyTermTextRecord::formatReal(link.size) + "   " +
                 nyStoredName::toToken(link.fastenerName) + "\r\n";
        ++count;
    }
    QByteArray text = QByteArray("numLinks=") + QByteArray::number(qlonglong(count)) + "\r\n";
    if (count > 0)
        text += QByteArray("Hole diameter  / Fastener name\r\n") + lines;

    nyAtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        setLastFailedFileName(path);
        return 12;
    }
    return 0;
}

int nyGlScene::loadFastenerHoleLinks(const QString& linksPath)
{
    if (linksPath.isEmpty())
        return 1;
    // Any line ends; a zero byte makes the file damaged (logged with its name), like a file
    // without its lines.
    QStringList lines;
    const nyTextRead read = readTextFileLines(linksPath, lines);
    if (read == nyTextRead::CannotOpen)
        return 1;
    static const QRegularExpression blanks(QStringLiteral("[ \t]"));
    if (read == nyTextRead::ZeroByte || lines.isEmpty())
        return 4;

    // The header line after the count is skipped whatever it holds.
    const int firstLinkLine = 2;
    // The writer starts every file with its count: a file without one is no links file.
    if (!lines.first().contains(QStringLiteral("numLinks")))
        return 4;
    qlonglong n = 0;
    const QStringList countPieces = lines.first().split(QLatin1Char('='), Qt::SkipEmptyParts);
    bool countRead = false;
    if (!countPieces.isEmpty())
        n = countPieces.last().trimmed().toLongLong(&countRead);
    if (!countRead || n < 0)
        return 4;

    for (qlonglong k = 0; k < n; ++k) {
        // The count is the file's word: a line it announces but the text lacks is an error.
        if (firstLinkLine + k >= lines.size())
            return 4;
        const QStringList pieces =
            lines.at(int(firstLinkLine + k)).split(blanks, Qt::SkipEmptyParts);
        if (pieces.size() != 2)
            continue;
        const float size = numberOrZero(pieces.at(0)); // 0 when unreadable
        const QString name = nyStoredName::fromStored(pieces.at(1));
        const int c = fastenerHoleLinkIndex(size);
        if (name.isEmpty() || c < 0)
            continue;
        m_fastenerHoleLinks[c].fastenerName = name;
        applyLinkName(m_fastenerHoleLinks.at(c), m_holes);
    }
    return 0;
}
