#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyDisplayFrame.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlCone.h"
#include "scene/nyGlScene.h"
#include "scene/nyGlSphere.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"

#include <cmath>
#include <memory>

namespace {

// Calculate-button states, as the tool bar numbers them.
constexpr int calcStatePending = 1;
constexpr int calcStateRunning = 2;

constexpr float emptyRangeMin = 3.4e38f;
constexpr float emptyRangeMax = -3.4e38f;
constexpr float noHoleDistance = 3.4e36f;

nyOperationStage* currentStageOf(const QVector<nyOperationStage*>& stages, int current)
{
    return current >= 0 && current < stages.size() ? stages[current] : nullptr;
}

// The rivet, fastener or drill behind a term; null for any other kind.
nyFixtureTerm* holeKindFixture(nyThroughConnectionTerm* term)
{
    return term && term->isFastenerKind() ? dynamic_cast<nyFixtureTerm*>(term) : nullptr;
}

// Seats a fixture in a hole: the hole's part stack and placement, its axis taken to the model
// frame, and the normal force along that axis with no tangential part.
void seatInHole(nyFixtureTerm* fixture, nyHoleTerm* hole, int holeIndex)
{
    copyHolePartStack(fixture, hole);
    fixture->holeIndex = holeIndex;
    fixture->subAreaIndex = hole->subAreaIndex;
    fixture->normal = toModelFrame(hole->normal);
    fixture->forceX = fixture->forceN * fixture->normal.x;
    fixture->forceY = fixture->forceN * fixture->normal.y;
    fixture->forceZ = fixture->forceN * fixture->normal.z;
    fixture->forceT = 0.0f;
    hole->installedFixture = fixture;
}

// Empties every hole that points to the fixture, so that none keeps a pointer to a deleted one.
void releaseFromHoles(const QVector<nyHoleTerm*>& holes, const nyThroughConnectionTerm* fixture)
{
    for (nyHoleTerm* h : holes)
        if (h->installedFixture == fixture)
            h->installedFixture = nullptr;
}

// Moves the link entries of the holes at or after first by step, so that the links keep naming
// the same holes when one is inserted (step 1) or deleted (step -1) before them.
void shiftLinkedHoles(QVector<nyFastenerHoleLink>& links, int first, int step)
{
    for (nyFastenerHoleLink& link : links)
        for (qint32& k : link.holes)
            if (k >= first)
                k += step;
}

// Exact agreement of the fields that identify a placed fixture; floats with ==, so a NaN never
// matches.
bool samePlacedFixture(const nyThroughConnectionTerm* a, const nyThroughConnectionTerm* b)
{
    return a->type == b->type && a->name == b->name && a->index == b->index &&
           a->pivotPartIndex == b->pivotPartIndex && a->pivotCellIndex == b->pivotCellIndex &&
           a->partIndices == b->partIndices && a->normal.x == b->normal.x &&
           a->normal.y == b->normal.y && a->normal.z == b->normal.z &&
           a->subAreaIndex == b->subAreaIndex && a->posStart == b->posStart &&
           a->posEnd == b->posEnd;
}

// The rivets, fasteners and black fixes carry the diameter and force that colour fixtures.
bool countsForRanges(int type)
{
    return type == FIXTURE_RIVET || type == FIXTURE_FASTENER || type == FIXTURE_BLACKFIX;
}

// The least and greatest value(i, fixture) over the fixtures of the stage that count for the
// ranges (i their position in the stage); (3.4e38, -3.4e38) when none does.
template <typename Value>
void stageFixtureRange(const nyOperationStage* stage, float& min, float& max, Value value)
{
    min = emptyRangeMin;
    max = emptyRangeMax;
    if (!stage)
        return;
    for (int i = 0; i < stage->fixtureCount(); ++i) {
        const nyThroughConnectionTerm* term = stage->fixture(i);
        const auto* fixture = dynamic_cast<const nyFixtureTerm*>(term);
        if (!fixture || !countsForRanges(term->type))
            continue;
        const float v = value(i, *fixture);
        min = std::min(min, v);
        max = std::max(max, v);
    }
}

} // namespace

nyHoleTerm* nyGlScene::hole(int i) const
{
    return i >= 0 && i < m_holes.size() ? m_holes[i] : nullptr;
}

int nyGlScene::holeIndex(const nyHoleTerm* hole) const
{
    return m_holes.indexOf(const_cast<nyHoleTerm*>(hole));
}

QVector<int> nyGlScene::holeIndices(const QList<nyHoleTerm*>& holes) const
{
    QVector<int> indices;
    indices.reserve(holes.size());
    for (const nyHoleTerm* h : holes)
        indices.append(holeIndex(h));
    return indices;
}

int nyGlScene::stageFixtureCount() const
{
    const nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    return stage ? stage->fixtureCount() : 0;
}

nyThroughConnectionTerm* nyGlScene::stageFixture(int i) const
{
    const nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    if (!stage || i < 0 || i >= stage->fixtureCount())
        return nullptr;
    return stage->fixture(i);
}

void nyGlScene::setStageFixture(int i, nyThroughConnectionTerm* term)
{
    nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    if (!stage || !term || i < 0 || i >= stage->fixtureCount())
        return;
    stage->replaceFixture(i, term);
}

int nyGlScene::stageFixtureIndex(const nyThroughConnectionTerm* fixture) const
{
    const nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    if (!stage || !fixture)
        return -1;
    for (int i = 0; i < stage->fixtureCount(); ++i)
        if (stage->fixture(i) == fixture)
            return i;
    return -1;
}

QVector<int> nyGlScene::fixtureIndices(const QList<nyThroughConnectionTerm*>& fixtures) const
{
    QVector<int> indices;
    indices.reserve(fixtures.size());
    for (const nyThroughConnectionTerm* f : fixtures)
        indices.append(stageFixtureIndex(f));
    return indices;
}

int nyGlScene::equalStageFixtureIndex(const nyThroughConnectionTerm* term) const
{
    const nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    if (!stage || !term)
        return -1;
    for (int i = 0; i < stage->fixtureCount(); ++i)
        if (stage->fixture(i)->isEqual(term))
            return i;
    return -1;
}

nyHoleTerm* nyGlScene::holeOfComplexNode(int complexNode) const
{
    for (nyHoleTerm* h : m_holes)
        if (h->netComplexNodes.contains(complexNode))
            return h;
    return nullptr;
}

nyHoleTerm* nyGlScene::firstHoleOfSubArea(int subArea) const
{
    for (nyHoleTerm* h : m_holes)
        if (h->subAreaIndex == subArea)
            return h;
    return nullptr;
}

void nyGlScene::sortHolePartLists()
{
    for (nyHoleTerm* h : qAsConst(m_holes))
        h->sortPartsByIndex();
}

QVector<int> nyGlScene::fastenersInHolesOfDiameter(float diameter) const
{
    QVector<int> positions;
    const nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    if (!stage)
        return positions;
    for (int i = 0; i < stage->fixtureCount(); ++i) {
        const nyThroughConnectionTerm* term = stage->fixture(i);
        if (term->type != FIXTURE_FASTENER)
            continue;
        const auto* fastener = dynamic_cast<const nyFixtureTerm*>(term);
        const nyHoleTerm* h = fastener ? hole(fastener->holeIndex) : nullptr;
        if (h && std::fabs(h->size - diameter) <= 1e-6f)
            positions.append(i);
    }
    return positions;
}

QVector<int> nyGlScene::fastenersNamed(const QString& name) const
{
    QVector<int> positions;
    const nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    if (!stage)
        return positions;
    for (int i = 0; i < stage->fixtureCount(); ++i) {
        const nyThroughConnectionTerm* term = stage->fixture(i);
        if (term->type == FIXTURE_FASTENER && term->name == name)
            positions.append(i);
    }
    return positions;
}

bool nyGlScene::installFixture(const nyThroughConnectionTerm* prototype, int holeIndex)
{
    nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    nyHoleTerm* h = hole(holeIndex);
    if (!stage || !h || h->installedFixture || !prototype || !prototype->isFastenerKind())
        return false;
    std::unique_ptr<nyThroughConnectionTerm> copy(prototype->clone());
    nyFixtureTerm* fixture = holeKindFixture(copy.get());
    if (!fixture)
        return false;
    seatInHole(fixture, h, holeIndex);
    fixture->index = stage->fixtureCount();
    stage->addFixture(copy.release());
    markModelChanged(false);
    return true;
}

bool nyGlScene::installDefaultFastener(int position, int holeIndex)
{
    nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    nyHoleTerm* h = hole(holeIndex);
    if (!stage || !h || h->installedFixture)
        return false;
    std::unique_ptr<nyThroughConnectionTerm> term;
    if (const nyFixtureTerm* entry = m_fixtureLibrary.find(h->defaultFastenerName))
        term.reset(entry->clone());
    // A library entry of a kind that cannot sit in a hole is passed over like a missing one.
    if (!holeKindFixture(term.get()))
        term.reset(new nyFastenerTerm);
    nyFixtureTerm* fixture = holeKindFixture(term.get());
    seatInHole(fixture, h, holeIndex);
    fixture->name = h->defaultFastenerName;
    fixture->index = position;
    stage->addFixture(term.release());
    markModelChanged(true);
    return true;
}

bool nyGlScene::setHoleFastened(int holeIndex, bool on)
{
    nyHoleTerm* h = hole(holeIndex);
    if (!h || !currentStageOf(m_stages, m_currentStage))
        return false;
    if (on) {
        if (!h->installedFixture)
            installDefaultFastener(stageFixtureCount(), holeIndex);
    } else {
        if (!h->installedFixture)
            return false;
        removeStageFixture(stageFixtureIndex(h->installedFixture), true);
        h->installedFixture = nullptr;
    }
    markModelChanged(true);
    return true;
}

bool nyGlScene::insertTerm(const nyThroughConnectionTerm* term, int position)
{
    if (!term)
        return false;
    nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    const bool isHole = term->type == FIXTURE_HOLE;
    if (!isHole && !stage)
        return false;
    const int bound = isHole ? m_holes.size() : stage->fixtureCount();
    if (position < 0 || position > bound)
        return false;
    std::unique_ptr<nyThroughConnectionTerm> copy(term->clone());
    if (!copy)
        return false;

    if (isHole) {
        auto* h = static_cast<nyHoleTerm*>(copy.release());
        // The copied pointer belongs to the original's relation and may be stale: the new hole
        // starts empty until the stage is attached.
        h->installedFixture = nullptr;
        shiftLinkedHoles(m_fastenerHoleLinks, position, 1);
        m_holes.insert(position, h);
        linkHole(h);
    } else {
        // A fixture naming no hole stays out of the hole relation.
        if (nyFixtureTerm* fixture = holeKindFixture(copy.get())) {
            // A copy put back (an undo, a restore the log replays) is the fixture as it was
            // taken: while it is on its hole's parts it keeps its own places, normal and forces,
            // which need not be the hole's (a fixture read from a list keeps its record's).
            // Only a copy on other parts is seated in the hole afresh.
            nyHoleTerm* h = hole(fixture->holeIndex);
            const bool ownPlaces = h && !fixture->partIndices.isEmpty() &&
                                   fixture->partIndices == h->partIndices &&
                                   fixture->posStart.size() == fixture->partIndices.size() &&
                                   fixture->posEnd.size() == fixture->partIndices.size();
            if (ownPlaces) {
                fixture->subAreaIndex = h->subAreaIndex;
                h->installedFixture = fixture;
            } else {
                seatInOwnHole(fixture);
            }
        }
        stage->insertTerm(position, copy.release());
    }
    markModelChanged(false);
    return true;
}

bool nyGlScene::seatInOwnHole(nyFixtureTerm* fixture)
{
    nyHoleTerm* h = fixture ? hole(fixture->holeIndex) : nullptr;
    if (!h)
        return false;
    // A drill's per-part forces are its own while it stays on the same parts: a copy put back
    // (an undo) keeps them; only a drill on other parts starts from its normal force again.
    auto* drill = dynamic_cast<nyDrillTerm*>(fixture);
    const bool keepForces = drill && drill->partIndices == h->partIndices &&
                            drill->partForces.size() == h->partIndices.size();
    const QVector<float> forces = keepForces ? drill->partForces : QVector<float>();
    seatInHole(fixture, h, fixture->holeIndex);
    if (keepForces)
        drill->partForces = forces;
    return true;
}

bool nyGlScene::addTerm(const nyThroughConnectionTerm* term)
{
    if (!term)
        return false;
    nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    const bool isHole = term->type == FIXTURE_HOLE;
    if (!isHole && !stage)
        return false;
    std::unique_ptr<nyThroughConnectionTerm> copy(term->clone());
    if (!copy)
        return false;
    const int fixtureCount = stageFixtureCount();
    copy->setNumberedName((isHole ? m_holes.size() : fixtureCount) + 1);
    copy->index = fixtureCount;
    if (isHole)
        m_holes.append(static_cast<nyHoleTerm*>(copy.release()));
    else
        stage->addFixture(copy.release());
    markModelChanged(false);
    return true;
}

bool nyGlScene::removeStageFixture(int i, bool show)
{
    nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    if (!stage || i < 0 || i >= stage->fixtureCount())
        return false;
    releaseFromHoles(m_holes, stage->fixture(i));
    fixtureLeavingStage(i);
    stage->removeFixture(i);
    markModelChanged(show);
    return true;
}

bool nyGlScene::removeEqualFixture(const nyThroughConnectionTerm* term)
{
    nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    if (!stage || !term)
        return false;
    for (int i = 0; i < stage->fixtureCount(); ++i) {
        if (!samePlacedFixture(stage->fixture(i), term))
            continue;
        // Only a hole that still points to it is emptied (a plain removal leaves the holes to
        // the caller, but never with a pointer to a deleted fixture).
        // term may be the stage's own fixture, which the removal frees.
        const bool clamp = term->type == FIXTURE_CLAMP;
        releaseFromHoles(m_holes, stage->fixture(i));
        fixtureLeavingStage(i);
        stage->removeFixture(i);
        // The callers of the other kinds mark the change themselves.
        if (clamp)
            markModelChanged(false);
        return true;
    }
    return false;
}

bool nyGlScene::removeFastenerNamed(const QString& name)
{
    nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    if (!stage)
        return false;
    for (int i = 0; i < stage->fixtureCount(); ++i) {
        nyThroughConnectionTerm* term = stage->fixture(i);
        if (term->type != FIXTURE_FASTENER || term->name != name)
            continue;
        releaseFromHoles(m_holes, term);
        fixtureLeavingStage(i);
        stage->removeFixture(i);
        markModelChanged(false);
        return true;
    }
    return false;
}

bool nyGlScene::setFastenerForce(int i, float force)
{
    nyThroughConnectionTerm* term = stageFixture(i);
    if (!term || term->type != FIXTURE_FASTENER)
        return false;
    auto* fastener = dynamic_cast<nyFixtureTerm*>(term);
    if (!fastener)
        return false;
    fastener->forceN = force;
    fastener->forceT = 0.0f;
    fastener->forceX = force * fastener->normal.x;
    fastener->forceY = force * fastener->normal.y;
    fastener->forceZ = force * fastener->normal.z;
    markModelChanged(false);
    return true;
}

void nyGlScene::shiftStageHoleIndices(int first, int step)
{
    // Every stage, not only the current one: the stages file matches fixtures to holes by
    // index, so a stage left behind would name the neighbouring holes.
    for (nyOperationStage* stage : qAsConst(m_stages)) {
        for (int k = 0; k < stage->fixtureCount(); ++k) {
            nyFixtureTerm* fixture = holeKindFixture(stage->fixture(k));
            if (fixture && fixture->holeIndex >= first)
                fixture->holeIndex += step;
        }
        for (nyHoleDisplacement* record : stage->holeDisplacements())
            if (record->hole >= first)
                record->hole += step;
        for (nyHoleClearance* record : stage->holeClearances())
            if (record->hole >= first)
                record->hole += step;
    }
}

bool nyGlScene::deleteHole(nyHoleTerm* target)
{
    const int i = holeIndex(target);
    if (i < 0)
        return false;
    for (const nyOperationStage* stage : qAsConst(m_stages))
        for (int k = 0; k < stage->fixtureCount(); ++k) {
            const nyFixtureTerm* fixture = holeKindFixture(stage->fixture(k));
            if (fixture && fixture->holeIndex == i)
                return false;
        }
    // The history of a hole that goes names no hole, as after a deletion at load.
    for (nyOperationStage* stage : qAsConst(m_stages)) {
        for (nyHoleDisplacement* record : stage->holeDisplacements())
            if (record->hole == i)
                record->hole = -1;
        for (nyHoleClearance* record : stage->holeClearances())
            if (record->hole == i)
                record->hole = -1;
    }
    shiftStageHoleIndices(i + 1, -1);
    unlinkHole(target);
    m_holes.remove(i);
    shiftLinkedHoles(m_fastenerHoleLinks, i + 1, -1);
    delete target;
    markModelChanged(false);
    return true;
}

int nyGlScene::holeIndexAfterLoad(int fileIndex) const
{
    if (m_loadedHoleIndices.isEmpty() || fileIndex < 0)
        return fileIndex;
    if (fileIndex < m_loadedHoleIndices.size())
        return m_loadedHoleIndices.at(fileIndex);
    // Past the map's end: still past the end of the holes, naming none.
    return fileIndex - m_loadedHoleIndices.size() + m_holes.size();
}

void nyGlScene::rebindLoadedStageFixtures(nyOperationStage* stage) const
{
    if (!stage || m_loadedHoleIndices.isEmpty())
        return;
    // First the fixtures of deleted holes, with their clearance records of the file numbering.
    for (int i = stage->fixtureCount() - 1; i >= 0; --i) {
        const nyFixtureTerm* fixture = holeKindFixture(stage->fixture(i));
        if (!fixture || holeIndexAfterLoad(fixture->holeIndex) >= 0)
            continue;
        nyAppLog::appendLine(
            QStringLiteral("%1 %2 of stage %3 is removed: its hole #%4 was "
                           "deleted from the model")
                .arg(fixtureDisplayName(fixture->type), fixture->name, stage->name())
                .arg(fixture->holeIndex));
        stage->removeFixture(i);
    }
    // Then the fixtures and the per-hole records follow their holes to the present numbering.
    for (int i = 0; i < stage->fixtureCount(); ++i)
        if (nyFixtureTerm* fixture = holeKindFixture(stage->fixture(i)))
            fixture->holeIndex = holeIndexAfterLoad(fixture->holeIndex);
    for (nyHoleDisplacement* record : stage->holeDisplacements())
        record->hole = holeIndexAfterLoad(record->hole);
    for (nyHoleClearance* record : stage->holeClearances())
        record->hole = holeIndexAfterLoad(record->hole);
}

void nyGlScene::attachStageFixturesToHoles()
{
    for (nyHoleTerm* h : qAsConst(m_holes))
        h->installedFixture = nullptr;
    const nyOperationStage* stage = currentStageOf(m_stages, m_currentStage);
    if (!stage)
        return;
    for (int i = 0; i < stage->fixtureCount(); ++i) {
        nyFixtureTerm* fixture = holeKindFixture(stage->fixture(i));
        if (!fixture)
            continue;
        if (nyHoleTerm* h = hole(fixture->holeIndex))
            h->installedFixture = fixture;
    }
}

void nyGlScene::fixtureDiameterRange(float& min, float& max) const
{
    stageFixtureRange(currentStageOf(m_stages, m_currentStage), min, max,
                      [](int, const nyFixtureTerm& fixture) { return fixture.diameter; });
}

void nyGlScene::fixtureForceRange(float& min, float& max) const
{
    stageFixtureRange(currentStageOf(m_stages, m_currentStage), min, max,
                      [this](int i, const nyFixtureTerm&) { return fixtureRangeForce(i); });
}

nyV3d nyGlScene::holeDistance(int i, int j) const
{
    nyV3d result{noHoleDistance, noHoleDistance, noHoleDistance};
    const nyHoleTerm* a = hole(i);
    const nyHoleTerm* b = hole(j);
    if (!a || !b)
        return result;
    float best = 0.0f;
    const int aParts = std::min(a->partIndices.size(), a->posStart.size());
    const int bParts = std::min(b->partIndices.size(), b->posStart.size());
    for (int k = 0; k < aParts; ++k) {
        for (int m = 0; m < bParts; ++m) {
            if (a->partIndices[k] != b->partIndices[m])
                continue;
            const nyV3d v = a->posStart[k] - b->posStart[m];
            const float len = length(v);
            if (len > best) {
                best = len;
                result = v;
            }
        }
    }
    return result;
}

void nyGlScene::moveSelectedHoles(int part, float distance)
{
    if (std::fabs(distance) < 1e-5f)
        return;
    const QList<nyHoleTerm*> selection = selectedHoles();
    if (selection.isEmpty()) {
        nyDialogs::warning(nyAppServices::instance().mainWindow(), QStringLiteral("Warning"),
                           QStringLiteral("No holes are selected"), QMessageBox::Ok);
        return;
    }
    QVector<int> indices;
    for (nyHoleTerm* h : selection)
        indices << m_holes.indexOf(h);
    moveHoles(indices, part, distance);
}

QVector<int> nyGlScene::moveHoles(const QVector<int>& holes, int part, float distance)
{
    QVector<int> moved;
    if (std::fabs(distance) < 1e-5f)
        return moved;
    // The point of one part in a part stack: the file keeps one point per part, so the entry,
    // the exit and (on the pivot part) the pivot position go together, or a saved project
    // would open with another hole than the one saved.
    // A fixture's pivot stays: its pivot part is not kept in every copy of it (a fixture file
    // has none), so moving it would depend on where the fixture came from.
    const auto movePoint = [part](nyThroughConnectionTerm* term, const nyV3d& shift,
                                  bool pivot) {
        const int b = term->partIndices.indexOf(part);
        if (b < 0)
            return b;
        if (b < term->posStart.size())
            term->posStart[b] += shift;
        if (b < term->posEnd.size())
            term->posEnd[b] += shift;
        if (pivot && term->pivotPartIndex == part)
            term->pivotPosition += shift;
        return b;
    };
    for (int index : holes) {
        nyHoleTerm* h = m_holes.value(index, nullptr);
        if (!h || !h->partIndices.contains(part) || moved.contains(index))
            continue;
        const nyV3d v{distance * h->normal.x, distance * h->normal.y, distance * h->normal.z};
        const int b = movePoint(h, toModelFrame(v), true);
        if (b < h->glyphMatrices.size()) {
            nyMatrix4Float& placement = h->glyphMatrices[b];
            placement.m[12] += v.x;
            placement.m[13] += v.y;
            placement.m[14] += v.z;
        }
        // The rivets, fasteners and drills of every stage in that hole sit on its part stack
        // and go with it, so that one seated there again (an undo) is the one that was there.
        for (nyOperationStage* stage : m_stages)
            for (nyThroughConnectionTerm* term : stage->terms())
                if (const nyFixtureTerm* fixture = holeKindFixture(term);
                    fixture && fixture->holeIndex == index)
                    movePoint(term, toModelFrame(v), false);
        moved << index;
    }
    return moved;
}

void nyGlScene::buildHoleGlyphs(float scale)
{
    if (!m_ballMarker)
        m_ballMarker = new nyGlSphere;
    if (!m_pointMarker)
        m_pointMarker = new nyGlSphere;
    m_glyphSize = scale;
    // An empty box (nothing loaded yet) has no size rather than an infinite one.
    float sceneSize = 0.0f;
    if (m_sceneBox.minX <= m_sceneBox.maxX) {
        const nyV3d diagonal{m_sceneBox.maxX - m_sceneBox.minX, m_sceneBox.maxY - m_sceneBox.minY,
                             m_sceneBox.maxZ - m_sceneBox.minZ};
        sceneSize = length(diagonal);
    }

    for (nyHoleTerm* h : qAsConst(m_holes)) {
        const float r = sceneSize * 0.001f * scale * h->size;
        for (int b = 0; b < h->partIndices.size(); ++b) {
            if (b >= h->glyphs.size())
                h->glyphs.append(new nyGlCone);
            nyGlCone* cone = h->glyphs[b];
            if (!cone)
                cone = h->glyphs[b] = new nyGlCone;
            cone->setShape(nyV3d{0.0f, 0.0f, 0.0f}, nyV3d{0.0f, 0.15f * r, 0.0f}, r);
            cone->buildPickCache();
        }
    }

    for (nyGlSphere* marker : {m_ballMarker, m_pointMarker}) {
        marker->build(sceneSize * 0.01f * scale, 16);
        marker->buildPickCache();
    }
}

void nyGlScene::markModelChanged(bool show)
{
    // Without the project model there is no flag to set: only the button shows the change.
    nyAppServices::instance().setCalcState(show ? calcStateRunning : calcStatePending);
}

void nyGlScene::fixtureLeavingStage(int i)
{
    Q_UNUSED(i);
}

float nyGlScene::fixtureRangeForce(int i) const
{
    const auto* fixture = dynamic_cast<const nyFixtureTerm*>(stageFixture(i));
    return fixture ? fixture->forceN : 0.0f;
}
