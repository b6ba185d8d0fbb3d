// The dialogs behind picking: default fasteners, the choice of a library fixture for holes and
// the single and group edit dialogs of holes and fixtures. The edit dialogs work on copies; the
// changes they ask for are pushed as undo commands.

#include "app/nyWinMain.h"

#include "commands/nyUndoCommands.h"
#include "core/nyDialogs.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyProbeTerm.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyWinDialogClampUpdate.h"
#include "ui/nyWinDialogFFEUpdate.h"
#include "ui/nyWinDialogFixtureSelect.h"
#include "ui/nyWinDialogHoleUpdate.h"
#include "ui/nyWinDialogProbeUpdate.h"
#include "view/nyGlWidget.h"

#include <QUndoStack>

#include <algorithm>

// Returns true at once when the needed fasteners are already named, and otherwise opens the
// default-fastener dialog. With allHoles only the scene-wide check counts. Otherwise each listed
// hole's size must find a fastener-hole link whose fastener name is not empty. An index with no
// hole returns false without asking.
bool nyWinMain::chooseDefaultFasteners(const QVector<int>& holes, bool allHoles)
{
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return false;
    if (allHoles) {
        if (scene->hasDefaultFasteners())
            return true;
    } else {
        bool named = true;
        // The loop stops at the first hole that lacks a named link. An empty list counts as named,
        // so it returns true without a dialog.
        for (int i : holes) {
            const nyHoleTerm* hole = scene->hole(i);
            if (!hole)
                return false;
            const int link = scene->fastenerHoleLinkIndex(hole->size);
            if (link < 0 || scene->linkFastenerName(link).isEmpty()) {
                named = false;
                break;
            }
        }
        if (named)
            return true;
    }
    // The dialog's Finish button gives the holes the names chosen.
    askDefaultFasteners();
    // After the dialog the answer is the scene-wide check, even when only some holes were asked
    // about.
    return scene->hasDefaultFasteners();
}

bool nyWinMain::chooseFixtureForSelectedHoles(int& libraryIndex, int addKind)
{
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return false;
    const QList<nyHoleTerm*> selected = scene->selectedHoles();
    // Starts from kNoHole, so with nothing selected the select dialog is given kNoHole as its
    // size.
    float smallest = nyWinDialogFixtureSelect::kNoHole;
    for (const nyHoleTerm* hole : selected)
        smallest = std::min(smallest, hole->size);
    // Fasteners need no library choice: libraryIndex is -1 and the call succeeds whatever the
    // fastener dialog ended with.
    if (addKind == FIXTURE_FASTENER) {
        // Each hole takes its own default fastener; the answer only says whether all have one.
        if (!selected.isEmpty())
            chooseDefaultFasteners(scene->holeIndices(selected), false);
        libraryIndex = -1;
        return true;
    }
    nyWinDialogFixtureSelect dialog(smallest, &scene->m_fixtureLibrary, addKind, this);
    // A dialog accepted with no row chosen (a negative index) counts as a refusal, just as a
    // cancel does.
    if (nyDialogRunner::run(dialog) != QDialog::Accepted || dialog.selectedIndex() < 0)
        return false;
    libraryIndex = dialog.selectedIndex();
    return true;
}

// A negative or unknown hole index gives the size kNoHole. Success means a library index other
// than -1 was found, either through the hole size's default fastener or through the select dialog.
bool nyWinMain::chooseFixtureForHole(int hole, int& libraryIndex, int addKind)
{
    nyNetScene* scene = m_view->scene();
    if (!scene)
        return false;
    const nyHoleTerm* term = hole >= 0 ? scene->hole(hole) : nullptr;
    const float size = term ? term->size : nyWinDialogFixtureSelect::kNoHole;
    libraryIndex = -1;
    if (addKind == FIXTURE_FASTENER) {
        chooseDefaultFasteners({hole}, false);
        const int link = scene->fastenerHoleLinkIndex(size);
        if (link < 0)
            return false;
        // indexOf returns -1 when the linked fastener name is not in the library, and then the
        // final check returns false.
        libraryIndex = scene->m_fixtureLibrary.indexOf(scene->linkFastenerName(link));
    } else {
        nyWinDialogFixtureSelect dialog(size, &scene->m_fixtureLibrary, addKind, this);
        if (nyDialogRunner::run(dialog) != QDialog::Accepted)
            return false;
        // An accepted dialog whose selected index is -1 still ends in false at the return below.
        libraryIndex = dialog.selectedIndex();
    }
    return libraryIndex != -1;
}

// Returns -1, leaving mask untouched, when there is no scene or copy. Otherwise it returns the
// dialog's result together with the mask of the fields the user changed in the copy.
int nyWinMain::runHoleDialog(nyHoleTerm* copy, int& mask)
{
    nyNetScene* scene = m_view->scene();
    if (!scene || !copy)
        return -1;
    nyWinDialogHoleUpdate dialog(scene, copy, this);
    const int result = nyDialogRunner::run(dialog);
    mask = dialog.fieldMask();
    return result;
}

// Picks the dialog by the type field and checks it against the copy's real class. A mismatch, or
// an unknown type, returns 0 without showing any dialog.
int nyWinMain::runFixtureDialog(nyThroughConnectionTerm* copy)
{
    nyNetScene* scene = m_view->scene();
    if (!scene || !copy)
        return 0;
    switch (copy->type) {
    case FIXTURE_RIVET:
    case FIXTURE_FASTENER:
    case FIXTURE_DRILL:
        if (auto* fixture = dynamic_cast<nyFixtureTerm*>(copy)) {
            nyWinDialogFFEUpdate dialog(scene, fixture, this);
            return nyDialogRunner::run(dialog);
        }
        return 0;
    case FIXTURE_CLAMP:
        if (auto* clamp = dynamic_cast<nyClampTerm*>(copy)) {
            nyWinDialogClampUpdate dialog(scene, clamp, this);
            return nyDialogRunner::run(dialog);
        }
        return 0;
    case FIXTURE_PROBE:
        if (auto* probe = dynamic_cast<nyProbeTerm*>(copy)) {
            nyWinDialogProbeUpdate dialog(scene, probe, this);
            return nyDialogRunner::run(dialog);
        }
        return 0;
    default:
        return 0;
    }
}

// The kind of the first term chooses the group dialog for the whole list. The dialog's result then
// picks the undo command to push: 1 deletes, 2 modifies the fields in mask, and for holes 3 clears
// them.
void nyWinMain::editTermSet(const QList<nyThroughConnectionTerm*>& terms)
{
    nyNetScene* scene = m_view->scene();
    if (!scene || terms.isEmpty() || !terms.first())
        return;
    const QVector<nyThroughConnectionTerm*> list = terms.toVector();
    const int kind = terms.first()->type;
    // The edited values land in a work term of the dialog's kind; a drill holds every field of
    // the rivets, fasteners and probes.
    nyDrillTerm fixtureValues;
    // Stays default-constructed unless the clamp dialog returns an edited term.
    nyClampTerm clampValues;
    nyHoleTerm holeValues;
    int result = 0;
    int mask = 0;
    switch (kind) {
    case FIXTURE_RIVET:
    case FIXTURE_FASTENER:
    case FIXTURE_DRILL: {
        nyWinDialogFFEUpdate dialog(scene, list, this);
        result = nyDialogRunner::run(dialog);
        mask = dialog.fieldMask();
        // The whole record: the per-part forces carry a drill group's new forces.
        if (const nyDrillTerm* edited = dialog.editedCopy())
            fixtureValues = *edited;
        break;
    }
    case FIXTURE_PROBE: {
        // The group probe dialog only removes: it edits no values.
        nyWinDialogProbeUpdate dialog(scene, list, this);
        result = nyDialogRunner::run(dialog);
        break;
    }
    case FIXTURE_CLAMP: {
        nyWinDialogClampUpdate dialog(scene, list, this);
        result = nyDialogRunner::run(dialog);
        mask = dialog.getFieldMaskChanged();
        if (const nyClampTerm* edited = dialog.getTermModified())
            clampValues = *edited;
        break;
    }
    case FIXTURE_HOLE: {
        nyWinDialogHoleUpdate dialog(scene, list, this);
        result = nyDialogRunner::run(dialog);
        mask = dialog.fieldMask();
        if (const nyHoleTerm* edited = dialog.editedCopy())
            holeValues = *edited;
        break;
    }
    default:
        return;
    }

    // An Update that changed no field is no step: it would only mark the project unsaved.
    if (result == 2 && mask == 0)
        return;
    // Terms that are not really holes are dropped before the indices are looked up. Results other
    // than 1, 2 and 3 push no command.
    if (kind == FIXTURE_HOLE) {
        QList<nyHoleTerm*> holes;
        for (nyThroughConnectionTerm* term : terms)
            if (auto* hole = dynamic_cast<nyHoleTerm*>(term))
                holes.append(hole);
        const QVector<int> indices = scene->holeIndices(holes);
        if (result == 3)
            m_undoStack->push(new nyCommandClearHolesSet(indices));
        else if (result == 1)
            m_undoStack->push(new nyCommandDelHolesSet(indices));
        else if (result == 2)
            m_undoStack->push(new nyCommandModiFixtureSet(indices, mask, holeValues));
        return;
    }
    // For fixtures only the results 1 and 2 push a command. A result of 3, or any other, pushes
    // nothing.
    const QVector<int> positions = scene->fixtureIndices(terms);
    if (result == 1)
        m_undoStack->push(new nyCommandDelFixtureSet(positions));
    else if (result == 2 && kind == FIXTURE_CLAMP)
        m_undoStack->push(new nyCommandModiFixtureSet(positions, mask, clampValues));
    else if (result == 2)
        m_undoStack->push(new nyCommandModiFixtureSet(
            positions, mask, static_cast<const nyFixtureTerm&>(fixtureValues)));
}
