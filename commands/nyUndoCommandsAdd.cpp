/*
 * Implements the commands that add clamps, probes and library fixtures to the current stage and
 * that change the selection of holes or fixtures. Every redo and undo first asks nyUndoWindow for
 * the scene, then enters the command's stage through StageScope, and stops when either is missing.
 * It then changes the scene, refreshes the trees, marks the project pending, repaints and writes a
 * script line. Each undo relies on state that the last redo recorded, such as the stage position,
 * the hole indices or the old selection states. For that reason the two must run in turns.
 */
#include "commands/nyScriptText.h"
#include "commands/nyTermText.h"
#include "commands/nyUndoCommands.h"
#include "commands/nyUndoWindow.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "nets/nyMultinet.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

using namespace nyUndoSteps;

namespace {

// Tree fillers passed to refresh: clamp and probe commands also rebuild the probe tree, while the
// fixture commands rebuild only the stage and fastener trees.
const QStringList kStageFastenerProbeTrees = {"fillStageTree", "fillFastenerTree", "fillProbeTree"};
const QStringList kStageFastenerTrees = {"fillStageTree", "fillFastenerTree"};

// Null when m_currentStage names no entry of m_stages.
nyOperationStage* currentStage(const nyNetScene* scene)
{
    return scene->m_stages.value(scene->m_currentStage, nullptr);
}

// Used when the library has no entry for a hole's default fastener; the caller's redo then stops
// partway.
void showNoFastenersWarning(const QString& text)
{
    nyDialogs::warning(nyAppServices::instance().mainWindow(), "NOTIFICATION: ", text + "\r\n",
                       QMessageBox::Ok);
}

// Removes from the current stage the fixture installed in each listed hole; holes that hold
// none, or that no longer exist, are passed over.
void removeFixturesOfHoles(nyNetScene* scene, const QVector<int>& holeIndices)
{
    for (int i : holeIndices) {
        const nyHoleTerm* h = scene->hole(i);
        if (!h || !h->installedFixture)
            continue;
        // Looked up for each hole just before its removal, so no position taken before an earlier
        // removal is used.
        const int position = scene->stageFixtureIndex(h->installedFixture);
        if (position >= 0)
            scene->removeStageFixture(position, false);
    }
}

// Number of computation nets: the base net and the further nets.
int netCount(const nyNetScene* scene)
{
    const nyMultinet* multinet = scene->multinet();
    // For example, a multinet with two further nets gives 3; a scene without a multinet gives 1.
    return multinet ? 1 + multinet->m_nets.size() : 1;
}

} // namespace

// --- nyCommandAddClampProbe ---

nyCommandAddClampProbe::nyCommandAddClampProbe(int kind, int net, int node)
    : m_kind(kind), m_netNode(node), m_net(net)
{
    // The record starts with no forces and zero thickness; each redo fills its normal, points,
    // part indices and net slots.
    m_record.type = kind;
    m_record.name = kind == FIXTURE_PROBE ? "ProbeNew" : "ClampNew";
    m_record.forces.clear();
    m_record.result = 3.4e38f;
    m_record.thickness = 0.0f;
    m_record.highlighted = false;
    m_record.selected = false;
    setText("Add clamp/probe");
}

nyCommandAddClampProbe::~nyCommandAddClampProbe() = default;

void nyCommandAddClampProbe::redo()
{
    // Set again only by a redo that adds the term: a refused redo leaves its undo nothing to do.
    m_stagePosition = -1;
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    // Binds the command to the stage in m_stage; when the scope cannot be entered, the redo does
    // nothing and m_stagePosition stays -1.
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    // A pick that found no node (or a node of another project) places nothing.
    if (m_netNode < 0 || m_netNode >= scene->m_netNodes.size())
        return;
    // A node that already carries a term of this kind on the stage gets no second one.
    if (const nyOperationStage* stage = currentStage(scene)) {
        for (const nyThroughConnectionTerm* term : stage->terms()) {
            if (term->type == m_kind && term->netComplexNodes.contains(m_netNode))
                return;
        }
    }

    const nyNetNode& node = scene->m_netNodes.at(m_netNode);
    m_record.normal = node.m_normal;

    // Rebuilt from scratch, so that a redo after an undo does not double the lists.
    m_record.partIndices.clear();
    m_record.posStart.clear();
    m_record.posEnd.clear();
    // Without a multinet, the net compared against is null. Only the complex nodes whose m_net is
    // the picked net add points.
    const nyCalcNet* net = scene->multinet() ? scene->multinet()->net(m_net) : nullptr;
    for (int c : node.m_complexNodes) {
        if (c < 0 || c >= scene->m_complexNodes.size())
            continue;
        const nyComplexNode& stack = scene->m_complexNodes.at(c);
        if (stack.m_net != net)
            continue;
        // Each part of a stack adds one point, with equal start and end. A stack of three parts
        // adds three points and three part indices.
        for (int j = 0; j < stack.m_parts.size(); ++j) {
            const int stacked = stack.nodeAt(j);
            if (stacked < 0 || stacked >= scene->m_netNodes.size())
                continue; // a missing node of the stack has no point
            const nyV3d& p = scene->m_netNodes.at(stacked).m_position;
            m_record.posStart.append(p);
            m_record.posEnd.append(p);
            m_record.partIndices.append(stack.m_parts.at(j));
        }
    }

    // One slot per net, all -1 except the picked one. For example, three nets, net 1 and node 42
    // give {-1, 42, -1}.
    m_record.netComplexNodes.fill(-1, netCount(scene));
    if (m_net >= 0 && m_net < m_record.netComplexNodes.size())
        m_record.netComplexNodes[m_net] = m_netNode;

    // m_stagePosition takes the last stage position after the add. Undo removes the fixture there,
    // and the log line carries the same number.
    scene->addTerm(&m_record);
    m_stagePosition = scene->stageFixtureCount() - 1;

    refresh(kStageFastenerProbeTrees);
    log("AddClampProbe", {quotedFixtureTypeName(m_kind), QString::number(m_stagePosition),
                          writeVector3Text(m_record.normal, "Normal", true),
                          writeVector3ListText(m_record.posStart, "Points", true),
                          writeIntListText(m_record.partIndices, "Indices", true)});
    markPending(scene);
    repaint();
}

void nyCommandAddClampProbe::undo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    // A redo that added nothing (a node already holding such a term, no node) has nothing to
    // take back, and no line: a replay refuses a position of -1.
    if (m_stagePosition == -1)
        return;
    // Removal is by position, so it relies on the stage order being as this command's redo left
    // it.
    scene->removeStageFixture(m_stagePosition, false);
    refresh(kStageFastenerProbeTrees);
    log("DeleteClampProbe", {QString::number(m_stagePosition)});
    markPending(scene);
    repaint();
}

// --- nyCommandSelectSet ---

namespace {

// The terms that a selection mode names by index: the holes, or the current stage's fixtures.
QVector<nyThroughConnectionTerm*> selectionCollection(const nyNetScene* scene, int mode)
{
    // The index of a term in this list is the index used by m_indices and the script line.
    QVector<nyThroughConnectionTerm*> terms;
    if (mode == SELECTION_MODE_HOLE_GROUP) {
        for (nyHoleTerm* h : scene->m_holes)
            terms.append(h);
    } else if (const nyOperationStage* stage = currentStage(scene)) {
        for (nyThroughConnectionTerm* t : stage->terms())
            terms.append(t);
    }
    return terms;
}

} // namespace

nyCommandSelectSet::nyCommandSelectSet(const QVector<int>& indices, int mode, bool select)
    : m_indices(indices), m_mode(mode), m_select(select)
{
    setText(select ? "Select group of fixtures/holes" : "Unselect group of fixtures/holes");
}

nyCommandSelectSet::~nyCommandSelectSet() = default;

void nyCommandSelectSet::redo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    m_oldStates.clear();
    // Old states are stored in ascending term order, not in the order of m_indices. Indices {3, 1}
    // store the state of term 1, then term 3. A duplicate index is counted once, and an index past
    // the end is passed over.
    const QVector<nyThroughConnectionTerm*> terms = selectionCollection(scene, m_mode);
    for (int i = 0; i < terms.size(); ++i) {
        if (!m_indices.contains(i))
            continue;
        m_oldStates.append(terms[i]->selected);
        terms[i]->selected = m_select;
    }
    nyUndoWindow::instance().setSelectionMode(m_mode);
    log("SelectSet",
        {quotedSelectionModeName(m_mode), nameArgument(m_select ? "Select" : "Deselect"),
         writeIntListText(m_indices, "SelectedIndicies", true),
         writeBoolListText(m_oldStates, "OldSelectedStates")});
}

void nyCommandSelectSet::undo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    const QVector<nyThroughConnectionTerm*> terms = selectionCollection(scene, m_mode);
    // k walks m_oldStates in the same ascending order as redo. If more terms now match than the
    // redo found, the extra ones keep their current state.
    int k = 0;
    for (int i = 0; i < terms.size(); ++i) {
        if (!m_indices.contains(i))
            continue;
        if (k < m_oldStates.size())
            terms[i]->selected = m_oldStates[k];
        ++k;
    }
    nyUndoWindow::instance().setSelectionMode(m_mode);
    log("DeselectSet",
        {quotedSelectionModeName(m_mode), nameArgument(m_select ? "Select" : "Deselect"),
         writeIntListText(m_indices, "DeselectedIndicies", true),
         writeBoolListText(m_oldStates, "OldSelectedStates")});
}

// --- nyCommandAddFFE ---

nyCommandAddFFE::nyCommandAddFFE(const nyFixtureTerm* prototype, int holeIndex, int libraryIndex)
    : m_holeIndex(holeIndex), m_libraryIndex(libraryIndex)
{
    // m_record is a nyDrillTerm that takes the prototype's type code and values, whatever hole
    // kind it is.
    m_record.copyFrom(prototype);
    setText("Add fixture unit " + m_record.name);
}

nyCommandAddFFE::~nyCommandAddFFE() = default;

void nyCommandAddFFE::redo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    // Only a fixture that went in is remembered, so that undo never removes another one.
    const bool installed = scene->installFixture(&m_record, m_holeIndex);
    // When installFixture refuses, the position is -1; undo then removes nothing, although it
    // still writes its line.
    m_stagePosition = installed ? scene->stageFixtureCount() - 1 : -1;
    refresh(kStageFastenerTrees);
    markPending(scene);
    repaint();
    log("AddFFE", {nameArgument(m_record.name), QString::number(m_stagePosition),
                   QString::number(m_libraryIndex), QString::number(m_holeIndex)});
}

void nyCommandAddFFE::undo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    if (m_stagePosition != -1)
        scene->removeStageFixture(m_stagePosition, false);
    refresh({"fillFastenerTree"});
    markPending(scene);
    repaint();
    log("DeleteFFE", {QString::number(m_stagePosition)});
}

// --- nyCommandAddFFEToSelected ---

nyCommandAddFFEToSelected::nyCommandAddFFEToSelected(const nyFixtureTerm* prototype)
{
    // Without a prototype, a default fastener is copied, so the redo takes the per-hole default
    // fastener path.
    if (prototype) {
        m_record.copyFrom(prototype);
    } else {
        const nyFastenerTerm fastener;
        m_record.copyFrom(&fastener);
    }
    setText("Insert FFE into selected holes");
}

nyCommandAddFFEToSelected::~nyCommandAddFFEToSelected() = default;

void nyCommandAddFFEToSelected::redo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    m_holeIndices.clear();
    QStringList names;               // fastener names in the order first met
    QVector<QVector<int>> nameHoles; // per name, its holes
    // With a fastener record, each hole gets its own default fastener from the library rather than
    // the record itself.
    const bool byDefaultFastener = m_record.type == FIXTURE_FASTENER;
    for (int i = 0; i < scene->m_holes.size(); ++i) {
        const nyHoleTerm* h = scene->m_holes[i];
        // Only selected holes that hold no fixture are filled.
        if (!h->selected || h->installedFixture)
            continue;
        // The hole is recorded before anything is installed. A hole with no default fastener name
        // is therefore listed but stays empty, and undo passes over it.
        m_holeIndices.append(i);
        if (!byDefaultFastener) {
            scene->installFixture(&m_record, i);
            continue;
        }
        const QString name = h->defaultFastenerName;
        if (name.isEmpty())
            continue;
        const nyFixtureTerm* entry = scene->m_fixtureLibrary.find(name);
        // Holes handled before this one stay filled and listed, so undo still clears them. No
        // attach, refresh or log line follows.
        if (!entry) {
            showNoFastenersWarning("There are no fasteners for some holes");
            return;
        }
        scene->installFixture(entry, i);
        // Groups holes by fastener name in order of first meeting. Holes 2, 5 and 7 with names A,
        // B and A give names {A, B} and holes {{2, 7}, {5}}.
        int k = names.indexOf(name);
        if (k < 0) {
            names.append(name);
            nameHoles.append(QVector<int>());
            k = names.size() - 1;
        }
        nameHoles[k].append(i);
    }
    attach(scene);
    markPending(scene);
    refresh(kStageFastenerTrees);
    if (!byDefaultFastener) {
        // With a prototype, one line holds the record's full text and every filled hole.
        log("AddFFEToSelected",
            {nameArgument(m_record.name), writeFixtureTermText(&m_record, "Fixture", true),
             writeIntListText(m_holeIndices, "HoleIndices", true)});
        return;
    }
    // One call per fastener name in one appended text; the log ends it with its own line end.
    QString text;
    for (int k = 0; k < names.size(); ++k) {
        const QStringList arguments = {
            nameArgument(names[k]),
            writeFixtureTermText(scene->m_fixtureLibrary.find(names[k]), "Fixture", true),
            writeIntListText(nameHoles[k], "HoleIndices", true)};
        // Every call but the last gets its line end here.
        text += "AddFFEToSelected(" + arguments.join(", ") + ");\r\n";
    }
    appendLog(text);
}

void nyCommandAddFFEToSelected::undo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    // Clears the holes this redo recorded; holes that are now empty or gone are passed over.
    removeFixturesOfHoles(scene, m_holeIndices);
    attach(scene);
    markPending(scene);
    refresh(kStageFastenerTrees);
    log("DeleteFFEFromSelected",
        {nameArgument(m_record.name), writeIntListText(m_holeIndices, "HoleIndices", true)});
}

// --- nyCommandAddFFEToSet ---

nyCommandAddFFEToSet::nyCommandAddFFEToSet(const QVector<int>& holeIndices)
    : m_holeIndices(holeIndices)
{
    setText("Insert FFE into set of holes");
}

nyCommandAddFFEToSet::~nyCommandAddFFEToSet() = default;

void nyCommandAddFFEToSet::redo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    // Unlike the selected-holes command, the listed holes are filled whether or not they already
    // hold a fixture.
    for (int i : m_holeIndices) {
        const nyHoleTerm* h = scene->hole(i);
        // A hole index that the scene no longer has is passed over.
        if (!h)
            continue; // the arrangement passes holes of the open project
        const nyFixtureTerm* entry = scene->m_fixtureLibrary.find(h->defaultFastenerName);
        // Holes before this one stay filled; no attach, refresh or log line follows.
        if (!entry) {
            showNoFastenersWarning("There are no fasteners for some holes.");
            return;
        }
        scene->installFixture(entry, i);
    }
    attach(scene);
    markPending(scene, true);
    refresh(kStageFastenerTrees);
    log("AddFFEToSet", {writeUIntListText(m_holeIndices, "HoleIndices")});
}

void nyCommandAddFFEToSet::undo()
{
    nyNetScene* scene = nyUndoWindow::instance().scene();
    if (!scene)
        return;
    const StageScope onStage(scene, m_stage);
    if (!onStage.ok())
        return;
    // Removes whatever each listed hole holds now, through the same helper as the selected-holes
    // undo.
    removeFixturesOfHoles(scene, m_holeIndices);
    attach(scene);
    markPending(scene);
    refresh(kStageFastenerTrees);
    log("DeleteFFEFromSet", {writeUIntListText(m_holeIndices, "HoleIndices")});
}
