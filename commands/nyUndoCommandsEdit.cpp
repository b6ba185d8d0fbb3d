#include "commands/nyScriptText.h"
#include "commands/nyTermText.h"
#include "commands/nyUndoCommands.h"
#include "commands/nyUndoWindow.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"

#include <algorithm>
#include <cstring>

using namespace nyUndoSteps;

namespace {

const QStringList kAllTrees = {"fillStageTree", "fillHoleTree", "fillFastenerTree",
                               "fillProbeTree"};
const QStringList kStageFastenerProbeTrees = {"fillStageTree", "fillFastenerTree", "fillProbeTree"};
const QStringList kFastenerHoleProbeTrees = {"fillFastenerTree", "fillHoleTree", "fillProbeTree"};

bool isHoleKind(int type)
{
    return type == FIXTURE_RIVET || type == FIXTURE_FASTENER || type == FIXTURE_DRILL;
}

QVector<int> sorted(QVector<int> indices)
{
    std::sort(indices.begin(), indices.end());
    return indices;
}

void deleteAll(QVector<nyThroughConnectionTerm*>& terms)
{
    qDeleteAll(terms);
    terms.clear();
}

// The copies that exist, for the script lines.
QVector<nyThroughConnectionTerm*> present(const QVector<nyThroughConnectionTerm*>& terms)
{
    QVector<nyThroughConnectionTerm*> out;
    for (nyThroughConnectionTerm* t : terms)
        if (t)
            out.append(t);
    return out;
}

// One term as a quoted script argument, by the writer and text name of its kind.
QString termTextByKind(const nyThroughConnectionTerm* term)
{
    switch (term->type) {
    case FIXTURE_RIVET:
    case FIXTURE_FASTENER:
    case FIXTURE_DRILL:
        return writeFixtureTermText(static_cast<const nyFixtureTerm*>(term), "Fixture", true);
    case FIXTURE_CLAMP:
        return writeClampTermText(static_cast<const nyClampTerm*>(term), "Clamp", true);
    case FIXTURE_PROBE:
        return writeProbeTermText(static_cast<const nyProbeTerm*>(term), "Probe", true);
    case FIXTURE_HOLE:
        return writeHoleTermText(static_cast<const nyHoleTerm*>(term), "Hole", true);
    default:
        return writeConnectionTermText(term, "ConnectionTerm", true);
    }
}

// A copy that keeps no pointer into the live model: a hole's installed fixture may be deleted
// while the copy waits for its undo.
nyThroughConnectionTerm* detachedCopy(const nyThroughConnectionTerm* term)
{
    nyThroughConnectionTerm* copy = term->clone();
    if (auto* hole = dynamic_cast<nyHoleTerm*>(copy))
        hole->installedFixture = nullptr;
    return copy;
}

// A hole put back from a copy has no glyph cones (they stay with the hole they were built
// for): once the glyph models are loaded, every hole gets its cones again, so that the hole is
// drawn and can be picked.
void rebuildHoleGlyphs(nyNetScene* scene)
{
    if (scene->m_pickingReady)
        scene->buildHoleGlyphs(scene->m_glyphSize);
}

} // namespace

// --- nyCommandDelFixture ---

nyCommandDelFixture::nyCommandDelFixture(nyThroughConnectionTerm* term)
    : m_copy(term ? term->clone() : nullptr)
{
    setText("Delete fixture");
    // The term is named by its place, not its address: an undo puts back a new term there, and
    // a freed address may come back for another term.
    if (const nyNetScene* scene = nyUndoWindow::instance().scene(); scene && term) {
        m_position = term->type == FIXTURE_HOLE
                         ? scene->holeIndex(static_cast<const nyHoleTerm*>(term))
                         : scene->stageFixtureIndex(term);
    }
}

nyCommandDelFixture::~nyCommandDelFixture() = default;

nyThroughConnectionTerm* nyCommandDelFixture::placed(const nyNetScene* scene) const
{
    nyThroughConnectionTerm* t = m_copy->type == FIXTURE_HOLE ? scene->hole(m_position)
                                                              : scene->stageFixture(m_position);
    if (!t || t->type != m_copy->type || t->name != m_copy->name)
        return nullptr;
    // A rivet, fastener or drill is also known by its hole.
    if (isHoleKind(t->type) && static_cast<const nyFixtureTerm*>(t)->holeIndex !=
                                   static_cast<const nyFixtureTerm*>(m_copy.get())->holeIndex)
        return nullptr;
    return t;
}

void nyCommandDelFixture::redo()
{
    if (!m_copy)
        return;
    nyNetScene* scene = nyUndoWindow::instance().scene();
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    if (!scene)
        return;
    nyThroughConnectionTerm* live = placed(scene);
    // The line only for a term that goes: a hole that a stage still uses stays, and a line
    // for it would delete another term of the same text in a replay.
    const QString line = live ? writeConnectionTermText(live, "Fixture", true) : QString();
    m_removed = false;
    m_linksBefore.take(scene);
    if (live) {
        if (m_copy->type == FIXTURE_HOLE)
            m_removed = scene->deleteHole(static_cast<nyHoleTerm*>(live));
        else
            m_removed = scene->removeStageFixture(m_position, false);
    }
    // The line also names the term's place, so that the replay takes the one taken here and
    // not another of the same text (a list loaded twice): a rivet, fastener or drill its hole,
    // a hole its index, any other kind its stage position.
    if (m_removed)
        log("DeleteFixture",
            {quotedFixtureTypeName(m_copy->type), line,
             QString::number(isHoleKind(m_copy->type)
                                 ? static_cast<const nyFixtureTerm*>(m_copy.get())->holeIndex
                                 : m_position)});
    // The stacks an opening gives the holes left: a hole may take the node of the one gone.
    if (m_removed && m_copy->type == FIXTURE_HOLE)
        scene->reassignHoleComplexNodes();
    attach(scene);
    markPending(scene);
    refresh(kAllTrees);
}

void nyCommandDelFixture::undo()
{
    if (!m_copy)
        return;
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    int holeArgument = -1;
    if (isHoleKind(m_copy->type))
        holeArgument = static_cast<const nyFixtureTerm*>(m_copy.get())->holeIndex;
    // Only what the last redo removed comes back, at the place it had: a term it left alone is
    // still in the scene.
    // A hole filled since (outside the undo stack) keeps its newcomer.
    const QVector<float> linkedSizes = LinksBefore::linkedSizes(scene);
    const bool back = m_removed && (isHoleKind(m_copy->type)
                                        ? fillHoleAt(scene, m_copy.get(), m_position)
                                        : scene->insertTerm(m_copy.get(), m_position));
    if (back && m_copy->type == FIXTURE_HOLE) {
        // The reverse of the lowering that deleteHole made, in every stage.
        scene->shiftStageHoleIndices(m_position, 1);
        rebuildHoleGlyphs(scene);
        scene->reassignHoleComplexNodes();
    }
    m_removed = false;
    attach(scene);
    markPending(scene);
    refresh(kAllTrees);
    // Nothing came back, nothing to replay: a replay would put the term back.
    if (back)
        log("AddFixture", {quotedFixtureTypeName(m_copy->type), QString::number(holeArgument),
                           termTextByKind(m_copy.get()), QString::number(m_position)});
    // A hole's text carries no selection: a hole put back selected says so in a line of its own.
    if (back && m_copy->type == FIXTURE_HOLE)
        logHoleSelection(scene, {m_position});
    // A hole put back gets the default fastener its size had, also when it was the size's only
    // hole.
    if (back && m_copy->type == FIXTURE_HOLE)
        m_linksBefore.restoreRemade(scene, linkedSizes);
}

// --- nyCommandDelFixtureSet ---

nyCommandDelFixtureSet::nyCommandDelFixtureSet(const QVector<int>& positions)
    : m_indices(sorted(positions))
{
    setText("Delete fixtures set");
}

nyCommandDelFixtureSet::~nyCommandDelFixtureSet()
{
    qDeleteAll(m_copies);
}

void nyCommandDelFixtureSet::redo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    deleteAll(m_copies);
    m_copyPositions.clear();
    // From the highest position down, so that the lower positions stay valid.
    for (int k = m_indices.size() - 1; k >= 0; --k) {
        const int position = m_indices[k];
        const nyThroughConnectionTerm* term = scene->stageFixture(position);
        if (!term)
            continue;
        m_copies.prepend(term->clone());
        m_copyPositions.prepend(position);
        scene->removeStageFixture(position, false);
    }
    attach(scene);
    markPending(scene);
    log("DeleteFixtureSet", {writeFixtureTypeListText(m_copies, "FixtureTypes"),
                             writeIntListText(m_indices, "Indices", true),
                             writeTermListText(m_copies, "Fixtures", "Fixture")});
    refresh(kStageFastenerProbeTrees);
}

void nyCommandDelFixtureSet::undo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    // Written on its own stage, once it is known to act.
    log("AddFixtureSet", {writeFixtureTypeListText(m_copies, "FixtureTypes"),
                          writeIntListText(m_indices, "Indices", true),
                          writeTermListText(m_copies, "Fixtures", "Fixture")});
    // Ascending order puts every fixture back at its old position.
    for (int k = 0; k < m_copies.size(); ++k)
        scene->insertTerm(m_copies[k], m_copyPositions[k]);
    deleteAll(m_copies);
    m_copyPositions.clear();
    attach(scene);
    markPending(scene);
    refresh(kStageFastenerProbeTrees);
}

// --- nyCommandDelHolesSet ---

nyCommandDelHolesSet::nyCommandDelHolesSet(const QVector<int>& holeIndices)
    : m_indices(sorted(holeIndices))
{
    // A hole listed twice is deleted once: a second pass would delete its neighbour.
    m_indices.erase(std::unique(m_indices.begin(), m_indices.end()), m_indices.end());
    setText("Delete holes set");
}

nyCommandDelHolesSet::~nyCommandDelHolesSet()
{
    qDeleteAll(m_copies);
}

void nyCommandDelHolesSet::redo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    deleteAll(m_copies);
    m_copyIndices.clear();
    m_linksBefore.take(scene);
    for (int k = m_indices.size() - 1; k >= 0; --k) {
        const int index = m_indices[k];
        nyHoleTerm* h = scene->hole(index);
        if (!h)
            continue;
        nyThroughConnectionTerm* copy = h->clone();
        // A hole that still holds a fixture stays, and so it gets no copy to put back.
        if (!scene->deleteHole(h)) {
            delete copy;
            continue;
        }
        m_copies.prepend(copy);
        m_copyIndices.prepend(index);
    }
    if (!m_copies.isEmpty())
        scene->reassignHoleComplexNodes();
    // No line when no hole went (each still held a fixture): there is nothing to replay.
    if (!m_copies.isEmpty())
        log("DeleteHolesSet",
            {quotedFixtureTypeName(FIXTURE_HOLE), writeIntListText(m_indices, "Indices", true),
             writeTermListText(m_copies, "Holes", "Hole")});
    refresh({"fillHoleTree"});
}

void nyCommandDelHolesSet::undo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    // Written on its own stage, once it is known to act. The line pairs each hole with its
    // index: only the holes the deletion took come back, a hole it left (one still holding a
    // fixture) is no index of the line.
    if (!m_copies.isEmpty())
        log("AddHolesSet", {quotedFixtureTypeName(FIXTURE_HOLE),
                            writeIntListText(m_copyIndices, "Indices", true),
                            writeTermListText(m_copies, "Holes", "Hole")});
    const QVector<float> linkedSizes = LinksBefore::linkedSizes(scene);
    QVector<int> back;
    for (int k = 0; k < m_copies.size(); ++k) {
        const int index = m_copyIndices[k];
        if (!scene->insertTerm(m_copies[k], index))
            continue;
        // The reverse of the lowering that deleteHole made, in every stage.
        scene->shiftStageHoleIndices(index, 1);
        back << index;
    }
    if (!m_copies.isEmpty()) {
        rebuildHoleGlyphs(scene);
        scene->reassignHoleComplexNodes();
        m_linksBefore.restoreRemade(scene, linkedSizes);
    }
    // The holes' texts carry no selection: those put back selected say so in a line.
    logHoleSelection(scene, back);
    deleteAll(m_copies);
    m_copyIndices.clear();
    refresh({"fillHoleTree"});
}

// --- nyCommandClearHolesSet ---

nyCommandClearHolesSet::nyCommandClearHolesSet(const QVector<int>& holeIndices)
    : m_indices(sorted(holeIndices))
{
    setText("Clear holes set");
}

nyCommandClearHolesSet::~nyCommandClearHolesSet()
{
    qDeleteAll(m_copies);
}

void nyCommandClearHolesSet::redo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    deleteAll(m_copies);
    m_positions.clear();
    // Every position is taken before any fixture goes, so that each is its place in the stage
    // as it was; they are removed from the highest down.
    QVector<QPair<int, nyThroughConnectionTerm*>> taken;
    for (int index : qAsConst(m_indices)) {
        const nyHoleTerm* h = scene->hole(index);
        if (!h || !h->installedFixture)
            continue;
        const int position = scene->stageFixtureIndex(h->installedFixture);
        // A hole listed twice is cleared once.
        const bool listed = std::any_of(taken.cbegin(), taken.cend(),
                                        [&](const auto& t) { return t.first == position; });
        if (position >= 0 && !listed)
            taken.append({position, h->installedFixture->clone()});
    }
    std::sort(taken.begin(), taken.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (int k = taken.size() - 1; k >= 0; --k)
        scene->removeStageFixture(taken[k].first, false);
    for (const auto& t : qAsConst(taken)) {
        m_copies.append(t.second);
        m_positions.append(t.first);
    }
    // The line lists the fixtures in hole order.
    QVector<nyThroughConnectionTerm*> byHole = m_copies;
    std::stable_sort(byHole.begin(), byHole.end(),
                     [](const nyThroughConnectionTerm* a, const nyThroughConnectionTerm* b) {
                         return static_cast<const nyFixtureTerm*>(a)->holeIndex <
                                static_cast<const nyFixtureTerm*>(b)->holeIndex;
                     });
    log("ClearHolesSet", {writeFixtureTypeListText(byHole, "FixtureTypes"),
                          writeIntListText(m_indices, "Indices", true),
                          writeTermListText(byHole, "Fixtures", "Fixture")});
    refresh({"fillHoleTree"});
}

void nyCommandClearHolesSet::undo()
{
    // The stage positions as a fourth argument put each fixture back at its place.
    log("FillHolesSet", {writeFixtureTypeListText(m_copies, "FixtureTypes"),
                         writeIntListText(m_indices, "Indices", true),
                         writeTermListText(m_copies, "Fixtures", "Fixture"),
                         writeIntListText(m_positions, "Indices", true)});
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    // Ascending positions put every fixture back at its old position.
    for (int k = 0; k < m_copies.size(); ++k)
        fillHoleAt(scene, m_copies[k], m_positions[k]);
    deleteAll(m_copies);
    m_positions.clear();
    refresh({"fillHoleTree"});
}

// --- nyCommandDelAllFixtures ---

nyCommandDelAllFixtures::nyCommandDelAllFixtures()
{
    setText("Delete all fixtures");
}

nyCommandDelAllFixtures::~nyCommandDelAllFixtures()
{
    deleteCopies();
}

void nyCommandDelAllFixtures::deleteCopies()
{
    deleteAll(m_copies);
    m_positions.clear();
}

void nyCommandDelAllFixtures::redo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    deleteCopies();
    for (int i = scene->stageFixtureCount() - 1; i >= 0; --i) {
        const nyThroughConnectionTerm* term = scene->stageFixture(i);
        if (term->type == FIXTURE_HOLE)
            continue;
        m_copies.append(term->clone());
        m_positions.append(i);
        scene->removeStageFixture(i, false);
    }
    attach(scene);
    markPending(scene);
    refresh(kStageFastenerProbeTrees);
    nyUndoWindow::instance().redrawView();
    log("DeleteAllFixtures", {});
}

void nyCommandDelAllFixtures::undo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    // The stage comes back as it was: every fixture at its old position with its own name and
    // values, so that the steps before this one find their fixtures where they left them. The
    // line names the positions, which its replay needs for the same order.
    QVector<nyThroughConnectionTerm*> inStageOrder(m_copies.crbegin(), m_copies.crend());
    QVector<int> positions(m_positions.crbegin(), m_positions.crend());
    // Written on its own stage, once it is known to act.
    log("RestoreAllFixtures", {writeFixtureTypeListText(inStageOrder, "FixtureTypes"),
                               writeTermListText(inStageOrder, "Fixtures", "Fixture"),
                               writeIntListText(positions, "Indices", true)});
    // The copies stay: the next redo replaces them.
    for (int k = 0; k < inStageOrder.size(); ++k)
        restoreAt(scene, inStageOrder[k], positions[k]);
    attach(scene);
    markPending(scene);
    refresh(kStageFastenerProbeTrees);
    nyUndoWindow::instance().redrawView();
}

// --- nyCommandModFixture ---

nyCommandModFixture::nyCommandModFixture(int position, const nyThroughConnectionTerm* edited)
    : m_newValues(edited ? edited->clone() : nullptr), m_position(position)
{
    setText("Modify fixture unit " + (edited ? edited->name : QString()));
}

nyCommandModFixture::~nyCommandModFixture() = default;

void nyCommandModFixture::redo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene || !m_newValues)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    m_oldValues.reset();
    nyThroughConnectionTerm* target = scene->stageFixture(m_position);
    if (!target)
        return;
    m_oldValues.reset(target->clone());
    // Only rivets, fasteners and drills change kind.
    if (m_newValues->type != target->type && isHoleKind(m_newValues->type) &&
        isHoleKind(target->type))
        target = replaceWithKind(scene, m_position, m_newValues->type);
    target->copyFrom(m_newValues.get());
    fitToKind(target, m_oldValues->type);
    seatIfMoved(scene, target, m_oldValues.get());
    attach(scene);
    markPending(scene);
    refresh(kFastenerHoleProbeTrees);
    // The fixture as it now is: moved to another hole it has that hole's places.
    log("ModifyFixture", {QString::number(m_position), quotedFixtureTypeName(target->type),
                          termTextByKind(target)});
}

void nyCommandModFixture::undo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene || !m_oldValues)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    nyThroughConnectionTerm* target = scene->stageFixture(m_position);
    if (!target)
        return;
    if (target->type != m_oldValues->type)
        target = replaceWithKind(scene, m_position, m_oldValues->type);
    target->copyFrom(m_oldValues.get());
    attach(scene);
    markPending(scene);
    refresh({"fillHoleTree", "fillFastenerTree", "fillProbeTree"});
    repaint();
    log("RollbackFixture", {QString::number(m_position), quotedFixtureTypeName(m_oldValues->type),
                            termTextByKind(m_oldValues.get())});
}

// --- nyCommandModiFixtureSet ---

nyCommandModiFixtureSet::nyCommandModiFixtureSet(const QVector<int>& positions, int mask,
                                                 const nyFixtureTerm& record)
    : m_indices(sorted(positions)), m_kind(FIXTURE_RIVET), m_mask(mask)
{
    m_fixtureRecord.copyFrom(&record);
    setText("Modify fixture FFE set");
}

nyCommandModiFixtureSet::nyCommandModiFixtureSet(const QVector<int>& positions, int mask,
                                                 const nyClampTerm& record)
    : m_indices(sorted(positions)), m_kind(FIXTURE_CLAMP), m_mask(mask)
{
    m_clampRecord.copyFrom(&record);
    setText("Modify fixture clamp set");
}

nyCommandModiFixtureSet::nyCommandModiFixtureSet(const QVector<int>& holeIndices, int mask,
                                                 const nyHoleTerm& record)
    : m_indices(sorted(holeIndices)), m_kind(FIXTURE_HOLE), m_mask(mask)
{
    m_holeRecord.copyFrom(&record);
    m_holeRecord.installedFixture = nullptr;
    setText("Modify holes set");
}

nyCommandModiFixtureSet::~nyCommandModiFixtureSet()
{
    deleteOldCopies();
}

void nyCommandModiFixtureSet::deleteOldCopies()
{
    deleteAll(m_oldCopies);
}

void nyCommandModiFixtureSet::redo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    deleteOldCopies();
    const bool holeSet = m_kind == FIXTURE_HOLE;
    m_linksBefore = LinksBefore();
    if (holeSet)
        m_linksBefore.take(scene);
    int branch = -1; // the kind of the last target
    for (int index : qAsConst(m_indices)) {
        const nyThroughConnectionTerm* target =
            holeSet ? scene->hole(index) : scene->stageFixture(index);
        m_oldCopies.append(target ? detachedCopy(target) : nullptr);
        if (target)
            branch = target->type;
    }

    if (isHoleKind(branch)) {
        const nyDrillTerm& record = m_fixtureRecord;
        for (int k = 0; k < m_indices.size(); ++k) {
            const int position = m_indices[k];
            nyThroughConnectionTerm* term = scene->stageFixture(position);
            if (!term || !isHoleKind(term->type))
                continue;
            if ((m_mask & MASK_KIND) && record.type != term->type && isHoleKind(record.type)) {
                const int holeIndex = static_cast<nyFixtureTerm*>(term)->holeIndex;
                term = replaceWithKind(scene, position, record.type);
                term->copyFrom(m_oldCopies[k]);
                term->type = record.type;
                static_cast<nyFixtureTerm*>(term)->holeIndex = holeIndex;
                fitToKind(term, m_oldCopies[k]->type);
            }
            auto* fixture = static_cast<nyFixtureTerm*>(term);
            if (m_mask & MASK_DIAMETER)
                fixture->diameter = record.diameter;
            if (m_mask & MASK_FORCE)
                applySetForce(fixture, record);
            applySetLabels(fixture, m_mask);
        }
    } else if (branch == FIXTURE_CLAMP) {
        for (int position : qAsConst(m_indices)) {
            auto* clamp = dynamic_cast<nyClampTerm*>(scene->stageFixture(position));
            if (clamp && (m_mask & MASK_FORCE))
                applySetClampForces(clamp, m_clampRecord);
        }
    } else if (branch == FIXTURE_HOLE) {
        for (int index : qAsConst(m_indices)) {
            nyHoleTerm* h = scene->hole(index);
            if (!h)
                continue;
            if (m_mask & MASK_NAME)
                h->name = m_holeRecord.name;
            if (m_mask & MASK_HOLE_LABELS)
                h->fieldMask = m_holeRecord.fieldMask;
            if (m_mask & MASK_DIAMETER) {
                const float oldSize = h->size;
                const float ratio = h->size != 0.0f ? m_holeRecord.size / h->size : 1.0f;
                h->size = m_holeRecord.size;
                h->rescaleGlyphs(ratio);
                scene->relinkHole(h, oldSize);
            }
            if (m_mask & MASK_POSITION)
                moveHoleTo(scene, h, m_holeRecord);
        }
        if (m_mask & MASK_POSITION)
            scene->reassignHoleComplexNodes();
    }

    attach(scene);
    markPending(scene);
    refresh(kFastenerHoleProbeTrees);
    QStringList arguments = {quotedFixtureTypeName(m_kind), QString::number(m_mask)};
    if (isHoleKind(m_kind))
        arguments << writeFixtureTermText(&m_fixtureRecord, "Fixture", true);
    else if (m_kind == FIXTURE_CLAMP)
        arguments << writeClampTermText(&m_clampRecord, "Clamp", true);
    else if (m_kind == FIXTURE_HOLE)
        arguments << writeHoleTermText(&m_holeRecord, "Hole", true);
    arguments << writeIntListText(m_indices, "Indices", true);
    log("ModifyFixtureSet", arguments);
}

void nyCommandModiFixtureSet::undo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    // Written on its own stage, once it is known to act.
    log("RollbackFixtureSet", {quotedFixtureTypeName(m_kind),
                               writeTermListText(present(m_oldCopies), "Fixtures", "Fixture"),
                               writeIntListText(m_indices, "Indices", true)});
    // The links the holes leave may go with their last hole; made again below, they get back
    // their default fastener.
    const QVector<float> linkedSizes = LinksBefore::linkedSizes(scene);
    for (int k = 0; k < m_oldCopies.size() && k < m_indices.size(); ++k) {
        const nyThroughConnectionTerm* old = m_oldCopies[k];
        if (!old)
            continue;
        if (old->type == FIXTURE_HOLE) {
            nyHoleTerm* h = scene->hole(m_indices[k]);
            if (!h)
                continue;
            const auto* oldHole = static_cast<const nyHoleTerm*>(old);
            const float size = h->size;
            // The glyphs go back to the old diameter too; the hole keeps its fixture.
            if (h->size != 0.0f && oldHole->size != h->size)
                h->rescaleGlyphs(oldHole->size / h->size);
            nyFixtureTerm* installed = h->installedFixture;
            h->copyFrom(old);
            h->installedFixture = installed;
            scene->relinkHole(h, size);
        } else {
            nyThroughConnectionTerm* target = scene->stageFixture(m_indices[k]);
            if (!target)
                continue;
            if (target->type != old->type)
                target = replaceWithKind(scene, m_indices[k], old->type);
            target->copyFrom(old);
        }
    }
    m_linksBefore.restoreRemade(scene, linkedSizes);
    // The holes are back at their places, and the stacks follow them.
    if (m_kind == FIXTURE_HOLE && (m_mask & MASK_POSITION))
        scene->reassignHoleComplexNodes();
    // The holes take their selection from the copies, which the line's texts do not carry.
    if (m_kind == FIXTURE_HOLE)
        logHoleSelection(scene, m_indices);
    deleteOldCopies();
    attach(scene);
    markPending(scene);
    refresh(kFastenerHoleProbeTrees);
}

bool nyHoleMovePlaces::Places::operator==(const Places& o) const
{
    const auto same = [](const nyV3d& a, const nyV3d& b) {
        return std::memcmp(&a, &b, sizeof(nyV3d)) == 0;
    };
    const auto sameAll = [&same](const QVector<nyV3d>& a, const QVector<nyV3d>& b) {
        return a.size() == b.size() && std::equal(a.cbegin(), a.cend(), b.cbegin(), same);
    };
    return sameAll(start, o.start) && sameAll(end, o.end) && same(pivot, o.pivot) &&
           glyphs.size() == o.glyphs.size() &&
           (glyphs.isEmpty() ||
            std::memcmp(glyphs.constData(), o.glyphs.constData(),
                        size_t(glyphs.size()) * sizeof(nyMatrix4Float)) == 0);
}

nyHoleMovePlaces nyHoleMovePlaces::take(const QVector<int>& holes)
{
    nyHoleMovePlaces taken;
    taken.holes = holes;
    if (const nyNetScene* scene = nyUndoWindow::instance().scene())
        for (int s = 0; s < scene->m_stages.size(); ++s)
            for (int i = 0; i < scene->m_stages[s]->fixtureCount(); ++i) {
                const auto* fixture =
                    dynamic_cast<const nyFixtureTerm*>(scene->m_stages[s]->fixture(i));
                if (fixture && fixture->isFastenerKind() && holes.contains(fixture->holeIndex))
                    taken.fixtures << qMakePair(s, i);
            }
    taken.places = taken.placesNow();
    return taken;
}

QVector<nyThroughConnectionTerm*> nyHoleMovePlaces::terms() const
{
    QVector<nyThroughConnectionTerm*> terms;
    const nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return terms;
    for (int index : holes)
        terms << scene->hole(index);
    for (const QPair<int, int>& at : fixtures) {
        const nyOperationStage* stage = scene->m_stages.value(at.first, nullptr);
        terms << (stage && at.second < stage->fixtureCount() ? stage->fixture(at.second)
                                                              : nullptr);
    }
    return terms;
}

QVector<nyHoleMovePlaces::Places> nyHoleMovePlaces::placesNow() const
{
    QVector<Places> now;
    for (const nyThroughConnectionTerm* term : terms()) {
        Places p;
        if (term) {
            p.start = term->posStart;
            p.end = term->posEnd;
            p.pivot = term->pivotPosition;
            if (const auto* h = dynamic_cast<const nyHoleTerm*>(term))
                p.glyphs = h->glyphMatrices;
        }
        now << p;
    }
    return now;
}

void nyHoleMovePlaces::putBack() const
{
    const QVector<nyThroughConnectionTerm*> now = terms();
    for (int k = 0; k < now.size() && k < places.size(); ++k) {
        nyThroughConnectionTerm* term = now[k];
        if (!term)
            continue;
        term->posStart = places[k].start;
        term->posEnd = places[k].end;
        term->pivotPosition = places[k].pivot;
        if (auto* h = dynamic_cast<nyHoleTerm*>(term))
            h->glyphMatrices = places[k].glyphs;
    }
}

nyCommandMoveHoles::nyCommandMoveHoles(int part, float distance, const QVector<int>& holes)
    : m_part(part), m_distance(distance), m_holes(holes)
{
    setText(QStringLiteral("Move holes"));
}

void nyCommandMoveHoles::redo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    if (!m_before) {
        m_before = nyHoleMovePlaces::take(m_holes);
        scene->moveHoles(m_holes, m_part, m_distance);
        m_after = *m_before;
        m_after.places = m_after.placesNow();
    } else {
        // The places the first redo reached, not a second move: a move and its reverse need
        // not meet in floating point.
        m_after.putBack();
    }
    log("MoveHoles", {QString::number(m_part), scriptRealText(m_distance),
                      writeIntListText(m_holes, "HoleIndices", true)});
    refresh({"fillHoleTree", "fillFastenerTree"});
    repaintWithView();
}

void nyCommandMoveHoles::undo()
{
    if (!nyUndoWindow::instance().scene() || !m_before)
        return;
    m_before->putBack();
    log("MoveHoles", {QString::number(m_part), scriptRealText(-m_distance),
                      writeIntListText(m_holes, "HoleIndices", true), "\"Undo\""});
    refresh({"fillHoleTree", "fillFastenerTree"});
    repaintWithView();
}
