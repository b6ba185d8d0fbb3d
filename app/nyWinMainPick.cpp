// What the user points at in the view: hover highlights, clicks with the edit tools, the
// rubber-band rectangle, point exploration and the edit dialogs they lead to. The view only
// reports picks; every change of the model is pushed here as an undo command.

#include "app/nyWinMainPick.h"
#include "app/nyWinMain.h"

#include "commands/nyUndoCommands.h"
#include "core/nyDialogs.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyToolBar.h"
#include "view/nyGlWidget.h"
#include "view/nyValueLabelText.h"

#include <QApplication>
#include <QLabel>
#include <QUndoStack>

#include <memory>

namespace {

// Pick indices below this base are hole positions; an index at or above it is a stage fixture, so
// kPickBase + 3 stands for stage fixture 3.
constexpr int kPickBase = nyGlScene::FIXTURE_PICK_BASE;

// The fixture type that an adding tool installs; -1 for every other tool.
int addKindOfTool(int tool)
{
    // Only the three adding tools map to a fixture type; the -1 for the rest is how callers tell
    // adding from selecting or editing.
    switch (tool) {
    case EDIT_TOOL_ADD_FASTENER:
        return FIXTURE_FASTENER;
    case EDIT_TOOL_ADD_RIVET:
        return FIXTURE_RIVET;
    case EDIT_TOOL_ADD_DRILL:
        return FIXTURE_DRILL;
    default:
        return -1;
    }
}

// The three fixture group modes. The hole group mode is left out because it picks holes, not
// fixtures, and is handled on its own path.
bool isGroupMode(int mode)
{
    return mode == SELECTION_MODE_FFE_GROUP || mode == SELECTION_MODE_PROBE_GROUP ||
           mode == SELECTION_MODE_CLAMP_GROUP;
}

// A type outside 0..FIXTURE_TYPE_COUNT-1 counts as hidden, which also keeps the read of
// m_kindVisible in bounds.
bool kindVisible(const nyNetScene& scene, int type)
{
    return type >= 0 && type < FIXTURE_TYPE_COUNT && scene.m_kindVisible[type];
}

// The net index (0 the base net, 1.. a further net) of the scene's current net; -1 without nets.
int currentNetIndex(const nyMultinet& multinet)
{
    const nyCalcNet* current = multinet.currentNet();
    if (!current)
        return -1;
    // The loop runs to size() inclusive so that indices 0..size cover the base net and each
    // further net. A current net that none of them returns gives -1.
    for (int i = 0; i <= multinet.m_nets.size(); ++i)
        if (multinet.net(i) == current)
            return i;
    return -1;
}

} // namespace

// Sets the flag on every hole and every stage fixture, so the previous hover is cleared in the
// same pass. A negative index clears them all; an index below kPickBase highlights no fixture.
void highlightPick(nyGlScene& scene, int index)
{
    for (int k = 0; k < scene.m_holes.size(); ++k)
        if (nyHoleTerm* hole = scene.m_holes.at(k))
            hole->highlighted = k == index;
    const int fixtureIndex = index >= kPickBase ? index - kPickBase : -1;
    const int count = scene.stageFixtureCount();
    for (int k = 0; k < count; ++k)
        if (nyThroughConnectionTerm* fixture = scene.stageFixture(k))
            fixture->highlighted = k == fixtureIndex;

    // Hovering a selected member of the group being edited shows the whole selected group.
    const int mode = scene.m_selectionMode;
    // The group is shown only when the hovered fixture is itself selected and of the mode's type;
    // otherwise just the hovered one lights.
    if (isGroupMode(mode) && fixtureIndex >= 0 && fixtureIndex < count) {
        const nyThroughConnectionTerm* hovered = scene.stageFixture(fixtureIndex);
        if (hovered && hovered->selected && isSelectionGroupType(mode, hovered->type))
            for (int k = 0; k < count; ++k) {
                nyThroughConnectionTerm* fixture = scene.stageFixture(k);
                if (fixture && fixture->selected && isSelectionGroupType(mode, fixture->type))
                    fixture->highlighted = true;
            }
    } else if (mode == SELECTION_MODE_HOLE_GROUP) {
        const nyHoleTerm* hovered = scene.hole(index);
        if (hovered && hovered->selected)
            for (nyHoleTerm* hole : scene.m_holes)
                if (hole && hole->selected)
                    hole->highlighted = true;
    }
}

// The scene is taken from the view, so hovering before a scene exists does nothing.
void nyWinMain::onHighlightHole(int index)
{
    // No repaint: the view repaints after reporting a changed hover.
    if (nyNetScene* scene = m_view->scene())
        highlightPick(*scene, index);
}

// Dispatches a click by selection mode: hole group, then fixture group, then single. Each branch
// returns, and any other mode ignores the click. Selection changes, additions and edits are all
// pushed as undo commands.
void nyWinMain::onSelectHole(int index)
{
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return;
    const int tool = m_toolBar->checkedEditTool();
    const int mode = scene->m_selectionMode;
    const int addKind = addKindOfTool(tool);
    // A hole index must also lie inside m_holes. A fixture index is only rebased here; its bounds
    // are checked in each branch that uses it.
    const int h = index >= 0 && index < kPickBase && index < scene->m_holes.size() ? index : -1;
    const int f = index >= kPickBase ? index - kPickBase : -1;
    // Finishing a group behaves like having no tool, so such a click opens the editor on the
    // selection.
    const bool noTool = tool == EDIT_TOOL_NONE || tool == EDIT_TOOL_FINISH_GROUP;

    if (mode == SELECTION_MODE_HOLE_GROUP) {
        if (h < 0)
            return;
        // The clicked hole starts the list, so the single tools act on exactly this one hole.
        QVector<int> list{h};
        switch (tool) {
        case EDIT_TOOL_SELECT_SINGLE:
        case EDIT_TOOL_UNSELECT_SINGLE:
            m_undoStack->push(new nyCommandSelectSet(list, mode, tool == EDIT_TOOL_SELECT_SINGLE));
            return;
        case EDIT_TOOL_SELECT_IDENTICAL:
        case EDIT_TOOL_UNSELECT_IDENTICAL: {
            // The clicked hole, then every hole of its size (the clicked one again).
            QList<int> same;
            scene->holesOfSameSize(h, same);
            for (int i : same)
                list.append(i);
            m_undoStack->push(
                new nyCommandSelectSet(list, mode, tool == EDIT_TOOL_SELECT_IDENTICAL));
            return;
        }
        default:
            break;
        }
        // Adds the chosen fixture to every selected hole. A library index outside the library
        // leaves the prototype empty, so the command gets a null pointer. The clone is destroyed
        // when this block ends, after the push.
        if (addKind != -1) {
            int libraryIndex = -1;
            if (!chooseFixtureForSelectedHoles(libraryIndex, addKind))
                return;
            std::unique_ptr<nyThroughConnectionTerm> prototype;
            if (libraryIndex >= 0 && libraryIndex < scene->m_fixtureLibrary.count())
                prototype.reset(scene->m_fixtureLibrary.entry(libraryIndex)->clone());
            m_undoStack->push(
                new nyCommandAddFFEToSelected(dynamic_cast<const nyFixtureTerm*>(prototype.get())));
            return;
        }
        // The group editor opens only when the clicked hole belongs to the selection; a click on
        // an unselected hole does nothing here.
        if (noTool) {
            const QList<nyHoleTerm*> selected = scene->selectedHoles();
            if (selected.contains(scene->hole(h))) {
                QList<nyThroughConnectionTerm*> terms;
                for (nyHoleTerm* hole : selected)
                    terms.append(hole);
                editTermSet(terms);
            }
        }
        return;
    }

    if (isGroupMode(mode)) {
        if (f < 0 || f >= scene->stageFixtureCount())
            return;
        nyThroughConnectionTerm* fixture = scene->stageFixture(f);
        // A fixture of a type the group mode does not collect ignores every tool.
        if (!fixture || !isSelectionGroupType(mode, fixture->type))
            return;
        switch (tool) {
        case EDIT_TOOL_SELECT_SINGLE:
        case EDIT_TOOL_UNSELECT_SINGLE:
            m_undoStack->push(new nyCommandSelectSet({f}, mode, tool == EDIT_TOOL_SELECT_SINGLE));
            return;
        case EDIT_TOOL_SELECT_IDENTICAL:
        case EDIT_TOOL_UNSELECT_IDENTICAL: {
            QList<int> similar;
            scene->similarFixtures(f, similar);
            // With no similar fixtures nothing is pushed, so no empty undo step appears.
            if (!similar.isEmpty())
                m_undoStack->push(new nyCommandSelectSet(similar.toVector(), mode,
                                                         tool == EDIT_TOOL_SELECT_IDENTICAL));
            return;
        }
        default:
            break;
        }
        if (noTool) {
            // Edits every selected fixture of the mode's kind, but only when the clicked one is
            // among them.
            const QList<nyThroughConnectionTerm*> selected = scene->selectedFixturesOfKind(mode);
            if (selected.contains(fixture))
                editTermSet(selected);
        }
        return;
    }

    // From here on only single selection handles clicks.
    if (mode != SELECTION_MODE_SINGLE)
        return;
    if (h >= 0) {
        nyHoleTerm* hole = scene->hole(h);
        if (!hole || hole->installedFixture)
            return; // an occupied hole is reached through its fixture
        if (addKind != -1) {
            int libraryIndex = -1;
            // The click is dropped when the dialog is cancelled or returns an index outside the
            // library.
            if (!chooseFixtureForHole(h, libraryIndex, addKind) || libraryIndex < 0 ||
                libraryIndex >= scene->m_fixtureLibrary.count())
                return;
            const nyFixtureTerm* entry = scene->m_fixtureLibrary.entry(libraryIndex);
            // A fresh term of the entry's type takes a copy of the entry. Only a fastener kind is
            // added; the unique_ptr frees a rejected term.
            std::unique_ptr<nyThroughConnectionTerm> created(entry ? createTerm(entry->type)
                                                                   : nullptr);
            auto* term = dynamic_cast<nyFixtureTerm*>(created.get());
            if (!term || !term->isFastenerKind())
                return;
            term->copyFrom(entry);
            // The new term is numbered as the next stage position: with 5 stage fixtures it gets
            // index 5.
            term->index = scene->stageFixtureCount();
            m_undoStack->push(new nyCommandAddFFE(term, h, libraryIndex));
            return;
        }
        // Point explore, or holes hidden from view, open no hole dialog.
        if (tool == EDIT_TOOL_POINT_EXPLORE || !kindVisible(*scene, FIXTURE_HOLE))
            return;
        // The dialog edits a clone, so the scene changes only through the undo command.
        std::unique_ptr<nyHoleTerm> copy(static_cast<nyHoleTerm*>(hole->clone()));
        int mask = 0;
        const int result = runHoleDialog(copy.get(), mask);
        // Result 2 with a non-zero mask pushes a change of the fields the mask marks, and result 1
        // a delete. A zero mask or any other result pushes nothing.
        if (result == 2 && mask != 0)
            m_undoStack->push(new nyCommandModiFixtureSet({h}, mask, *copy));
        else if (result == 1)
            m_undoStack->push(new nyCommandDelFixture(hole));
        return;
    }
    // A fixture click edits it only when no adding tool or point explore is active and its kind is
    // visible.
    if (f >= 0 && f < scene->stageFixtureCount() && addKind == -1 &&
        tool != EDIT_TOOL_POINT_EXPLORE) {
        const nyThroughConnectionTerm* fixture = scene->stageFixture(f);
        if (fixture && kindVisible(*scene, fixture->type))
            editSingleFixture(f);
    }
}

// Only a fastener opens the force histogram, which gets its hole, its stage position and its
// colour. Point explore and hole picks are ignored.
void nyWinMain::onSelectFast(int index)
{
    nyNetScene* scene = m_view->scene();
    if (!scene || index < kPickBase || m_toolBar->checkedEditTool() == EDIT_TOOL_POINT_EXPLORE)
        return;
    const int f = index - kPickBase;
    const auto* fixture = dynamic_cast<const nyFixtureTerm*>(scene->stageFixture(f));
    if (!fixture || fixture->type != FIXTURE_FASTENER)
        return;
    showForceHistogram(fixture->holeIndex, f, QColor::fromRgba(fixture->color));
}

// The clamp and probe tools place a fixture on the current net's node nearest the hit point. Point
// explore writes the result value there into the explore text. Other tools do nothing.
void nyWinMain::onClickGeo(nyV3d& start, nyV3d& ray)
{
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return;
    const int tool = scene->m_editTool;
    const bool placing = tool == EDIT_TOOL_ADD_CLAMP || tool == EDIT_TOOL_ADD_PROBE;
    if (placing) {
        // A click on a fixture edits it rather than placing another one under it.
        int index = -1;
        if (scene->pickHoleOrFixture(start, ray, index) && index >= kPickBase) {
            onSelectHole(index);
            return;
        }
    }
    if (!placing && tool != EDIT_TOOL_POINT_EXPLORE)
        return;

    nyV3d point{0.0f, 0.0f, 0.0f};
    int part = -1;
    const bool hit = scene->pickPart(start, ray, point, part);
    if (placing) {
        const nyMultinet* multinet = scene->multinet();
        if (!hit || !multinet)
            return;
        const nyCalcNet* net = multinet->currentNet();
        const int netIndex = currentNetIndex(*multinet);
        // Both a node and the current net's index are needed; a net that cannot be found, or no
        // node near the hit, places nothing.
        const int node = net ? net->nearestNode(point, part) : -1;
        if (node < 0 || netIndex < 0)
            return;
        m_undoStack->push(new nyCommandAddClampProbe(
            tool == EDIT_TOOL_ADD_CLAMP ? FIXTURE_CLAMP : FIXTURE_PROBE, netIndex, node));
        return;
    }

    // Point explore.
    if (!hit) {
        // A miss empties the explore text, so no stale value stays on screen.
        scene->m_exploreText.clear();
        return;
    }
    // No return lies between setting and restoring the wait cursor, so it is always restored.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The part bound guards the m_shownPartners lookup. The text shows six decimals, as in
    // "<name>=12.345678".
    if (part >= 0 && part < MAX_PARTS) {
        const int quantity = scene->m_resultQuantity;
        float value = 0.0f;
        if (scene->netValueAtPoint(part, scene->m_shownPartners[part].partners, point, quantity,
                                   value, -1))
            scene->m_exploreText =
                labelQuantityName(quantity) + "=" + QString::number(value, 'f', 6);
        else
            scene->m_exploreText = QStringLiteral("Cannot measure");
        if (scene->m_valueLabel)
            scene->m_valueLabel->show();
    }
    QApplication::restoreOverrideCursor();
}

void nyWinMain::onSelectRect(float xs, float ys, float xe, float ye)
{
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return;
    const int mode = scene->m_selectionMode;
    // Only modes whose values lie from the hole group to the clamp group take a rectangle. An
    // empty pick pushes nothing.
    if (mode < SELECTION_MODE_HOLE_GROUP || mode > SELECTION_MODE_CLAMP_GROUP)
        return;
    const int tool = scene->m_editTool;
    if (tool != EDIT_TOOL_SELECT_QUAD && tool != EDIT_TOOL_UNSELECT_QUAD)
        return;
    QList<int> indices;
    scene->selectInRectangle(xs, ys, xe, ye, m_view->camera(), indices);
    if (indices.isEmpty())
        return;
    m_undoStack->push(
        new nyCommandSelectSet(indices.toVector(), mode, tool == EDIT_TOOL_SELECT_QUAD));
}

// Works only in single selection. Fixture highlights are cleared first, so only the picked hole's
// installed fixture stays lit after the update.
void nyWinMain::editFixture(int index)
{
    nyNetScene* scene = m_view->scene();
    if (!scene || scene->m_selectionMode != SELECTION_MODE_SINGLE)
        return;
    for (int k = 0; k < scene->stageFixtureCount(); ++k)
        if (nyThroughConnectionTerm* fixture = scene->stageFixture(k))
            fixture->highlighted = false;
    const int tool = m_toolBar->checkedEditTool();
    const bool editing = addKindOfTool(tool) == -1 && tool != EDIT_TOOL_POINT_EXPLORE;

    if (index >= 0 && index < kPickBase) {
        nyHoleTerm* hole = scene->hole(index);
        if (!hole)
            return;
        if (hole->installedFixture)
            hole->installedFixture->highlighted = true;
        m_view->update();
        // An occupied hole gets only the highlight of its fixture, never the hole dialog.
        if (!editing || hole->installedFixture || !kindVisible(*scene, FIXTURE_HOLE))
            return;
        std::unique_ptr<nyHoleTerm> copy(static_cast<nyHoleTerm*>(hole->clone()));
        int mask = 0;
        const int result = runHoleDialog(copy.get(), mask);
        if (result == 2 && mask != 0)
            m_undoStack->push(new nyCommandModiFixtureSet({index}, mask, *copy));
        else if (result == 1)
            m_undoStack->push(new nyCommandDelFixture(hole));
        return;
    }
    const int f = index - kPickBase;
    // Negative indices end here as well, since they lie below kPickBase.
    if (index < kPickBase || f >= scene->stageFixtureCount())
        return;
    const nyThroughConnectionTerm* fixture = scene->stageFixture(f);
    if (editing && fixture && kindVisible(*scene, fixture->type))
        editSingleFixture(f);
}

// Runs the fixture dialog on a clone. Result 1 deletes the fixture, and result 2 replaces it at
// its position through an undo command.
void nyWinMain::editSingleFixture(int position)
{
    nyNetScene* scene = m_view->scene();
    nyThroughConnectionTerm* fixture = scene ? scene->stageFixture(position) : nullptr;
    if (!fixture)
        return;
    std::unique_ptr<nyThroughConnectionTerm> copy(fixture->clone());
    if (!copy)
        return;
    const int result = runFixtureDialog(copy.get());
    if (result == 1) {
        m_undoStack->push(new nyCommandDelFixture(fixture));
    } else if (result == 2) {
        // A changed type may not be a drill. Any other new type keeps the edit but marks the name,
        // so "F12" becomes "Reset_F12".
        if (copy->type != fixture->type) {
            if (copy->type == FIXTURE_DRILL) {
                nyDialogs::information(this, "NOTIFICATION:",
                                       "Rivet or fastener can't be transformed into a drill\r\n",
                                       QMessageBox::Ok);
                return;
            }
            copy->name = "Reset_" + copy->name;
        }
        m_undoStack->push(new nyCommandModFixture(position, copy.get()));
    }
}
