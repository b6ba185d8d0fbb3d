#include "scene/nyOperationStage.h"

#include "core/nyBinaryIo.h"
#include "core/nyStoredName.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyThroughConnectionTerm.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>

#include <memory>

namespace {

// Smallest binary term record: type code, empty name, normal, pivot, sub-area, part count.
constexpr qint64 kMinTermRecordBytes = 4 + 5 + 12 + 12 + 4 + 4;

// The kinds a stage record may hold: every fixture kind, never a hole.
bool isStageKind(int type)
{
    return type == FIXTURE_RIVET || type == FIXTURE_FASTENER || type == FIXTURE_CLAMP ||
           type == FIXTURE_PROBE || type == FIXTURE_DRILL || type == FIXTURE_BLACKFIX;
}

int holeIndexOf(const nyThroughConnectionTerm* term)
{
    const auto* fixture = dynamic_cast<const nyFixtureTerm*>(term);
    return fixture ? fixture->holeIndex : -1;
}

} // namespace

nyOperationStage::nyOperationStage() = default;

nyOperationStage::~nyOperationStage()
{
    qDeleteAll(m_fixtures);
    qDeleteAll(m_holeDisplacements);
    qDeleteAll(m_holeClearances);
}

void nyOperationStage::addFixture(nyThroughConnectionTerm* term)
{
    if (!term)
        return;
    m_fixtures.append(term);
    if (!term->isFastenerKind())
        return;
    const int hole = holeIndexOf(term);
    auto* displacement = new nyHoleDisplacement;
    displacement->hole = hole;
    m_holeDisplacements.append(displacement);
    auto* clearance = new nyHoleClearance;
    clearance->hole = hole;
    m_holeClearances.append(clearance);
}

void nyOperationStage::insertTerm(int position, nyThroughConnectionTerm* term)
{
    if (!term)
        return;
    m_fixtures.insert(qBound(0, position, m_fixtures.size()), term);
}

nyThroughConnectionTerm* nyOperationStage::replaceFixture(int i, nyThroughConnectionTerm* term)
{
    nyThroughConnectionTerm* previous = m_fixtures.at(i);
    m_fixtures[i] = term;
    return previous;
}

void nyOperationStage::removeFixture(int i)
{
    nyThroughConnectionTerm* term = m_fixtures.takeAt(i);
    // The displacement record stays: the contact problem still reads the stage's history.
    if (term->isFastenerKind())
        removeHoleClearance(holeIndexOf(term));
    delete term;
}

void nyOperationStage::clearFixtures()
{
    qDeleteAll(m_fixtures);
    m_fixtures.clear();
    qDeleteAll(m_holeClearances);
    m_holeClearances.clear();
}

void nyOperationStage::setFixtures(const QList<nyThroughConnectionTerm*>& list)
{
    // Copy first: the list may hold this stage's own fixtures.
    QList<nyThroughConnectionTerm*> copies;
    for (const nyThroughConnectionTerm* term : list) {
        // A hole is no fixture, and a black fix cannot be copied by copyFrom (it would come out
        // as a default black fix): both are left out.
        if (!term || term->type == FIXTURE_HOLE || term->type == FIXTURE_BLACKFIX)
            continue;
        nyThroughConnectionTerm* copy = createTerm(term->type);
        if (!copy)
            continue;
        copy->copyFrom(term);
        copies.append(copy);
    }
    qDeleteAll(m_fixtures);
    m_fixtures.clear();
    for (nyThroughConnectionTerm* copy : copies)
        addFixture(copy);
}

void nyOperationStage::updateFastenersFromLibrary(const QList<nyFixtureTerm*>& entries)
{
    for (nyThroughConnectionTerm* term : qAsConst(m_fixtures)) {
        if (term->type != FIXTURE_FASTENER)
            continue;
        auto* fastener = static_cast<nyFixtureTerm*>(term);
        for (const nyFixtureTerm* entry : entries) {
            if (!entry || entry->name != fastener->name)
                continue;
            fastener->diameter = entry->diameter;
            fastener->forceN = entry->forceN;
            fastener->color = entry->color;
            // force = forceN * normal
            fastener->forceX = fastener->forceN * fastener->normal.x;
            fastener->forceY = fastener->forceN * fastener->normal.y;
            fastener->forceZ = fastener->forceN * fastener->normal.z;
            break;
        }
    }
}

nyHoleClearance* nyOperationStage::holeClearance(int hole) const
{
    for (nyHoleClearance* clearance : m_holeClearances) {
        if (clearance->hole == hole)
            return clearance;
    }
    return nullptr;
}

void nyOperationStage::removeHoleClearance(int hole)
{
    for (int i = 0; i < m_holeClearances.size(); ++i) {
        if (m_holeClearances[i]->hole == hole) {
            delete m_holeClearances.takeAt(i);
            return;
        }
    }
}

void nyOperationStage::matchHoleClearances()
{
    QHash<int, int> fixtures; // rivets, fasteners and drills per hole
    for (const nyThroughConnectionTerm* term : qAsConst(m_fixtures))
        if (term->isFastenerKind())
            ++fixtures[holeIndexOf(term)];
    // The first records of each hole are the ones the contact problem reads: they stay.
    QHash<int, int> records;
    for (int i = 0; i < m_holeClearances.size();) {
        const int hole = m_holeClearances[i]->hole;
        if (records.value(hole) < fixtures.value(hole)) {
            ++records[hole];
            ++i;
        } else {
            delete m_holeClearances.takeAt(i);
        }
    }
    for (const nyThroughConnectionTerm* term : qAsConst(m_fixtures)) {
        if (!term->isFastenerKind())
            continue;
        const int hole = holeIndexOf(term);
        if (records.value(hole) >= fixtures.value(hole))
            continue;
        ++records[hole];
        auto* clearance = new nyHoleClearance;
        clearance->hole = hole;
        m_holeClearances.append(clearance);
    }
}

void nyOperationStage::clearHoleDisplacements()
{
    qDeleteAll(m_holeDisplacements);
    m_holeDisplacements.clear();
}

void nyOperationStage::setHoleRecords(const QVector<nyHoleDisplacement>& displacements,
                                      const QVector<nyHoleClearance>& clearances)
{
    clearHoleDisplacements();
    qDeleteAll(m_holeClearances);
    m_holeClearances.clear();
    for (const nyHoleDisplacement& d : displacements)
        m_holeDisplacements.append(new nyHoleDisplacement(d));
    for (const nyHoleClearance& c : clearances)
        m_holeClearances.append(new nyHoleClearance(c));
}

void nyOperationStage::setLastHoleDisplacement(double tangent1, double tangent2)
{
    nyHoleDisplacement* last = m_holeDisplacements.last();
    last->tangent1 = tangent1;
    last->tangent2 = tangent2;
}

bool nyOperationStage::writeBinary(QIODevice* device, const QString& projectFolder) const
{
    using namespace nyBinaryIo;
    if (!writeByte(device, m_current ? 1 : 0) || !writeText(device, nyStoredName::toBytes(m_name)) ||
        !writeInt32(device, m_fixtures.size()))
        return false;
    for (const nyThroughConnectionTerm* term : m_fixtures) {
        if (!term->writeBinary(device))
            return false;
    }
    if (!writeInt32(device, m_stageParts.size()))
        return false;
    for (int part : m_stageParts) {
        if (!writeInt32(device, part))
            return false;
    }
    return writeText(device, nyStoredName::toBytes(
                                 storedGravityLoadFile(m_gravityFileName, projectFolder))) &&
           writeV3d(device, m_gravity);
}

bool nyOperationStage::readBinary(QIODevice* file, const QString& projectFolder)
{
    using namespace nyBinaryIo;
    // 1. current: any non-zero byte
    quint8 current = 0;
    if (!readByte(file, current))
        return false;
    m_current = current != 0;

    // 2. name
    QByteArray storedName;
    if (!readText(file, storedName))
        return false;
    m_name = nyStoredName::fromStored(storedName);

    // 3. fixture count, checked against the smallest record each fixture needs
    qint32 count = 0;
    if (!readInt32(file, count) || !fits(file, count, kMinTermRecordBytes))
        return false;

    // 4. the fixtures, each constructed from its type code
    for (int i = 0; i < count; ++i) {
        qint32 type = -1;
        if (!readInt32(file, type) || !isStageKind(type))
            return false;
        std::unique_ptr<nyThroughConnectionTerm> term(createTerm(type));
        if (!term || !term->readBinary(file))
            return false;
        addFixture(term.release());
    }

    // 5. the stage parts
    qint32 partCount = 0;
    if (!readInt32(file, partCount) || !readInt32s(file, partCount, m_stageParts))
        return false;

    // 6. the gravity load; a stage without a load file has no load, whatever was stored
    QByteArray storedGravityFile;
    nyV3d gravity;
    if (!readText(file, storedGravityFile) || !readV3d(file, gravity))
        return false;
    const QString gravityFileName =
        gravityLoadFileFromStored(nyStoredName::fromStored(storedGravityFile), projectFolder);
    m_gravityFileName = gravityFileName;
    m_gravity = gravityFileName.isEmpty() ? nyV3d{0.0f, 0.0f, 0.0f} : gravity;
    return true;
}

namespace {

// Whether path is absolute here or on the system that wrote the file ("C:/", "\\server").
bool isAbsolutePath(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1Char('\\')) ||
           (path.size() > 2 && path.at(1) == QLatin1Char(':') &&
            (path.at(2) == QLatin1Char('/') || path.at(2) == QLatin1Char('\\')));
}

// path relative to folder when it lies inside, both cleaned; empty otherwise.
QString relativeInside(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return QString();
    const QString relative = QDir(folder).relativeFilePath(path);
    if (relative.isEmpty() || relative == QLatin1String(".") || isAbsolutePath(relative) ||
        relative == QLatin1String("..") || relative.startsWith(QLatin1String("../")))
        return QString();
    return relative;
}

} // namespace

QString pathInsideFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty() || !isAbsolutePath(path))
        return QString();
    const QString plain = relativeInside(QDir::cleanPath(path), QDir::cleanPath(folder));
    if (!plain.isEmpty())
        return plain;
    // The same places by other names: a link to the folder, or the folder through one.
    const QFileInfo file(path);
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(file.absolutePath()).canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalPath.isEmpty())
        return QString();
    return relativeInside(canonicalPath + QLatin1Char('/') + file.fileName(), canonicalFolder);
}

QString storedGravityLoadFile(const QString& path, const QString& projectFolder)
{
    const QString inside = pathInsideFolder(path, projectFolder);
    return inside.isEmpty() ? path : inside;
}

QString gravityLoadFileFromStored(const QString& stored, const QString& projectFolder)
{
    if (stored.isEmpty() || projectFolder.isEmpty() || isAbsolutePath(stored))
        return stored;
    // Only there: a same-named file of the working folder is another project's load, and a
    // missing one is named by the opening.
    QString folder = projectFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + stored;
}
