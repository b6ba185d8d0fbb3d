// The script commands of sets of fixtures and holes, of all fixtures and of modified fixtures:
// the executable form of the lines that the delete and modify undo commands write.

#include "commands/nyScriptCommands.h"
#include "commands/nyScriptManager.h"
#include "commands/nyScriptText.h"
#include "commands/nyTermText.h"
#include "commands/nyUndoCommands.h"
#include "commands/nyUndoWindow.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyProbeTerm.h"

#include <QScriptContext>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>

namespace {

constexpr bool kExactly = false;

const QStringList kStageFastenerProbeTrees = {"fillStageTree", "fillFastenerTree", "fillProbeTree"};
const QStringList kFastenerStageProbeTrees = {"fillFastenerTree", "fillStageTree", "fillProbeTree"};
const QStringList kHoleFastenerProbeTrees = {"fillHoleTree", "fillFastenerTree", "fillProbeTree"};
const QStringList kAllTrees = {"fillStageTree", "fillHoleTree", "fillFastenerTree",
                               "fillProbeTree"};

QScriptValue answer(int code)
{
    return QScriptValue(code);
}

bool isHoleKind(int type)
{
    return type == FIXTURE_RIVET || type == FIXTURE_FASTENER || type == FIXTURE_DRILL;
}

bool isTermType(int type)
{
    return type >= FIXTURE_RIVET && type <= FIXTURE_HOLE;
}

// The distinct entries from the highest down: removing in this order never shifts an entry
// still to be handled, whatever order the list has, and an entry listed twice is handled once
// (a second pass would reach the term that moved into its place).
QVector<int> highestFirst(QVector<int> entries)
{
    std::sort(entries.begin(), entries.end(), std::greater<int>());
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    return entries;
}

// The arguments of the six set commands: a type list (or, for the hole sets, one type name), an
// index list and a term list read with those types. Codes 2, 3, 4 for a wrong kind and 13 for a
// list that does not read, then 7 without a scene.
struct nySetArguments
{
    nySetArguments(QScriptContext* c, bool holes, const QString& termListName,
                   const QString& termItemName, bool fourth = false)
        : a(c, 3, fourth)
    {
        a.require(c->argumentCount() <= 4, SCRIPT_BAD_ARGUMENT_COUNT);
        const QString typesText = a.string(0);
        if (holes) {
            holeType = fixtureTypeFromScriptName(unquotedScriptName(typesText));
        } else {
            a.require(!a.ok() || readFixtureTypeListText(typesText, "FixtureTypes", types),
                      SCRIPT_BAD_SET_TEXT);
        }
        const QString indicesText = a.string(1);
        a.require(!a.ok() || readIntListText(indicesText, "Indices", indices), SCRIPT_BAD_SET_TEXT);
        const QString termsText = a.string(2);
        if (a.ok()) {
            const bool read =
                holes ? readUniformTermListText(termsText, termListName, termItemName, holeType,
                                                owned.terms)
                      : readTermListText(termsText, termListName, termItemName, types, owned.terms);
            a.require(read, SCRIPT_BAD_SET_TEXT);
        }
        scene = a.scene();
    }

    nyScriptArguments a;
    QVector<int> types;
    int holeType = -1;
    QVector<int> indices;
    nyOwnedTerms owned;
    nyNetScene* scene = nullptr;
};

} // namespace

QScriptValue scriptDeleteFixtureSet(QScriptContext* c, QScriptEngine*)
{
    nySetArguments s(c, false, "Fixtures", "Fixture");
    if (!s.a.ok())
        return answer(s.a.code());
    // The term list was read only to be checked.
    for (int position : highestFirst(s.indices))
        s.scene->removeStageFixture(position, false); // refused outside the stage
    nyUndoSteps::scriptChanged(kAllTrees);
    return answer(SCRIPT_OK);
}

QScriptValue scriptAddFixtureSet(QScriptContext* c, QScriptEngine*)
{
    nySetArguments s(c, false, "Fixtures", "Fixture");
    if (!s.a.ok())
        return answer(s.a.code());
    // Up to the shorter list: a term without a position has nowhere to go.
    const int count = std::min(s.owned.terms.size(), s.indices.size());
    for (int k = 0; k < count; ++k)
        s.scene->insertTerm(s.owned.terms[k], s.indices[k]);
    nyUndoSteps::scriptChanged(kAllTrees);
    return answer(SCRIPT_OK);
}

QScriptValue scriptDeleteHolesSet(QScriptContext* c, QScriptEngine*)
{
    nySetArguments s(c, true, "Holes", "Hole");
    if (!s.a.ok())
        return answer(s.a.code());
    for (int index : highestFirst(s.indices)) {
        if (nyHoleTerm* h = s.scene->hole(index))
            s.scene->deleteHole(h); // a hole that still holds a fixture stays
    }
    s.scene->reassignHoleComplexNodes();
    nyUndoSteps::scriptChanged(kAllTrees);
    return answer(SCRIPT_OK);
}

QScriptValue scriptAddHolesSet(QScriptContext* c, QScriptEngine*)
{
    nySetArguments s(c, true, "Holes", "Hole");
    if (!s.a.ok())
        return answer(s.a.code());
    const int count = std::min(s.owned.terms.size(), s.indices.size());
    for (int k = 0; k < count; ++k) {
        const int index = s.indices[k];
        if (s.owned.terms[k]->type != FIXTURE_HOLE || !s.scene->insertTerm(s.owned.terms[k], index))
            continue;
        // The fixtures of the later holes follow them up in every stage, as deleting moved
        // them down.
        s.scene->shiftStageHoleIndices(index, 1);
    }
    if (count > 0 && s.scene->m_pickingReady)
        s.scene->buildHoleGlyphs(s.scene->m_glyphSize); // the new holes get their cones
    // A hole's text holds no stacks: they are derived, as an opening does.
    s.scene->reassignHoleComplexNodes();
    nyUndoSteps::scriptChanged(kAllTrees);
    return answer(SCRIPT_OK);
}

QScriptValue scriptClearHolesSet(QScriptContext* c, QScriptEngine*)
{
    nySetArguments s(c, false, "Fixtures", "Fixture");
    if (!s.a.ok())
        return answer(s.a.code());
    for (int k = s.indices.size() - 1; k >= 0; --k) {
        const nyHoleTerm* h = s.scene->hole(s.indices[k]);
        if (!h || !h->installedFixture)
            continue;
        // The hole's own fixture, as the window cleared it: another fastener may hold the same
        // places and differ only in its hole (one read from a list keeps its record's places),
        // and a lookup by value would take whichever comes first.
        const int position = s.scene->stageFixtureIndex(h->installedFixture);
        if (position >= 0)
            s.scene->removeStageFixture(position, false);
    }
    nyUndoSteps::scriptChanged(kAllTrees);
    return answer(SCRIPT_OK);
}

QScriptValue scriptFillHolesSet(QScriptContext* c, QScriptEngine*)
{
    // An optional fourth argument, the fixtures' stage positions (ascending), puts each back at
    // its place, as the undo of clearing holes writes it; without it they are appended.
    nySetArguments s(c, false, "Fixtures", "Fixture", true);
    QVector<int> positions;
    const bool placed = c->argumentCount() == 4;
    if (placed) {
        const QString positionsText = s.a.string(3);
        s.a.require(!s.a.ok() || readIntListText(positionsText, "Indices", positions),
                    SCRIPT_BAD_SET_TEXT);
    }
    if (!s.a.ok())
        return answer(s.a.code());
    // Each fixture goes into the hole of its own hole index; the index list was only checked.
    for (int k = 0; k < s.owned.terms.size(); ++k) {
        const auto* fixture = dynamic_cast<const nyFixtureTerm*>(s.owned.terms[k]);
        if (!fixture)
            continue;
        if (!placed)
            s.scene->installFixture(fixture, fixture->holeIndex);
        else if (k < positions.size())
            nyUndoSteps::fillHoleAt(s.scene, fixture, positions[k]);
    }
    nyUndoSteps::scriptChanged(kAllTrees);
    return answer(SCRIPT_OK);
}

QScriptValue scriptDeleteAllFixtures(QScriptContext* c, QScriptEngine*)
{
    nyScriptArguments a(c, 0, kExactly);
    nyNetScene* scene = a.scene();
    if (!a.ok())
        return answer(a.code());
    for (int i = scene->stageFixtureCount() - 1; i >= 0; --i)
        scene->removeStageFixture(i, false);
    nyUndoSteps::scriptChanged(kFastenerStageProbeTrees);
    return answer(SCRIPT_OK);
}

QScriptValue scriptRestoreAllFixtures(QScriptContext* c, QScriptEngine*)
{
    // An optional third argument, the fixtures' stage positions (ascending), puts each back at
    // its place with its own name, as the undo of removing every fixture writes it; without it
    // they are appended in list order and clamps, probes and black fixes are numbered anew.
    nyScriptArguments a(c, 2, true);
    a.require(c->argumentCount() <= 3, SCRIPT_BAD_ARGUMENT_COUNT);
    QVector<int> types;
    const QString typesText = a.string(0);
    a.require(!a.ok() || readFixtureTypeListText(typesText, "FixtureTypes", types),
              SCRIPT_BAD_SET_TEXT);
    nyOwnedTerms owned;
    const QString termsText = a.string(1);
    a.require(!a.ok() || readTermListText(termsText, "Fixtures", "Fixture", types, owned.terms),
              SCRIPT_BAD_SET_TEXT);
    const bool placed = c->argumentCount() == 3;
    QVector<int> positions;
    if (placed) {
        const QString positionsText = a.string(2);
        a.require(!a.ok() || readIntListText(positionsText, "Indices", positions),
                  SCRIPT_BAD_SET_TEXT);
    }
    nyNetScene* scene = a.scene();
    if (!a.ok())
        return answer(a.code());
    for (int k = 0; k < owned.terms.size(); ++k) {
        const nyThroughConnectionTerm* term = owned.terms[k];
        const auto* fixture = dynamic_cast<const nyFixtureTerm*>(term);
        if (placed) {
            if (k < positions.size())
                nyUndoSteps::restoreAt(scene, term, positions[k]);
        } else if (fixture && isHoleKind(term->type)) {
            scene->installFixture(fixture, fixture->holeIndex);
        } else {
            // Put back with its own name (an added clamp or probe would be numbered anew, and
            // a later line that names it would no longer find it).
            scene->insertTerm(term, scene->stageFixtureCount());
        }
    }
    nyUndoSteps::scriptChanged(kStageFastenerProbeTrees);
    return answer(SCRIPT_OK);
}

namespace {

// An empty term of type read from a description by the reader of its kind ("Fixture",
// "Clamp", "Probe" or "Hole", quotes removed); read tells whether the reader accepted it.
std::unique_ptr<nyThroughConnectionTerm> readDescription(int type, const QString& text, bool& read)
{
    // A rivet, fastener or drill is read into a drill, which holds every field of the three and
    // a drill's per-part forces; its type field is the text's own.
    std::unique_ptr<nyThroughConnectionTerm> term(isHoleKind(type) ? new nyDrillTerm
                                                                   : createTerm(type));
    if (term)
        term->type = type;
    read = readTermTextByKind(term.get(), type, text);
    return term;
}

// A hole takes a new diameter: it moves to the link of that diameter, and its cones to the
// new size.
void resizeHole(nyNetScene* scene, nyHoleTerm* h, float size)
{
    const float oldSize = h->size;
    const float ratio = h->size != 0.0f ? size / h->size : 1.0f;
    h->size = size;
    h->rescaleGlyphs(ratio);
    scene->relinkHole(h, oldSize);
}

// The fixture at a stage position takes every field of term; a fixture of another kind is
// first replaced by one of the term's kind, so that a fixture's class always matches its type
// code. A hole has no place in the stage: such a term changes nothing. keepIndex (an edit's
// line) keeps the fixture's own index field and seats a fixture moved to another hole there, as
// the edit does; without it (an undo's line) the fixture is the text's, places included, as the
// undo puts back the copy it took. The colour is not part of a term's text, so the fixture
// keeps the one it had, as the edit that wrote the line did, unless its kind changed. False
// when nothing changed.
bool copyIntoStageFixture(nyNetScene* scene, int position, const nyThroughConnectionTerm* term,
                          bool keepIndex)
{
    nyThroughConnectionTerm* target = scene->stageFixture(position);
    if (!target || !term || term->type == FIXTURE_HOLE || !isTermType(term->type))
        return false;
    const int index = target->index;
    const auto* oldFixture = dynamic_cast<const nyFixtureTerm*>(target);
    const std::optional<quint32> color =
        oldFixture ? std::optional<quint32>(oldFixture->color) : std::nullopt;
    const std::unique_ptr<nyThroughConnectionTerm> before(target->clone());
    if (target->type != term->type)
        target = nyUndoSteps::replaceWithKind(scene, position, term->type);
    target->copyFrom(term);
    if (keepIndex) {
        // A new kind takes what it needs, as the edit gives it.
        nyUndoSteps::fitToKind(target, before->type);
        // Moved to another hole, it sits there as the window's edit puts it.
        nyUndoSteps::seatIfMoved(scene, target, before.get());
        target->index = index;
    }
    // A fixture of a new kind has its new kind's colour, as the edit gives it.
    if (auto* fixture = dynamic_cast<nyFixtureTerm*>(target);
        fixture && color && target->type == before->type)
        fixture->color = *color;
    return true;
}

} // namespace

QScriptValue scriptModifyFixtureSet(QScriptContext* c, QScriptEngine*)
{
    nyScriptArguments a(c, 4, kExactly);
    const int type = fixtureTypeFromScriptName(unquotedScriptName(a.string(0)));
    const int mask = a.number(1);
    const QString descriptionText = a.string(2);
    a.require(isTermType(type), SCRIPT_UNEXPECTED_TERM_TYPE);
    std::unique_ptr<nyThroughConnectionTerm> description;
    if (a.ok()) {
        bool read = false;
        description = readDescription(type, descriptionText, read);
        a.require(read, SCRIPT_BAD_THIRD_ARGUMENT);
    }
    QVector<int> indices;
    const QString indicesText = a.string(3);
    a.require(!a.ok() || readIntListText(indicesText, "Indices", indices), SCRIPT_BAD_SET_TEXT);
    nyNetScene* scene = a.scene();
    if (!a.ok())
        return answer(a.code());

    constexpr int kDiameter = nyCommandModiFixtureSet::MASK_DIAMETER;
    constexpr int kKind = nyCommandModiFixtureSet::MASK_KIND;
    constexpr int kPosition = nyCommandModiFixtureSet::MASK_POSITION;
    constexpr int kName = nyCommandModiFixtureSet::MASK_NAME;
    constexpr int kForce = nyCommandModiFixtureSet::MASK_FORCE;

    // Applied by the description's own type (the one its base fields give).
    const auto* record = dynamic_cast<const nyFixtureTerm*>(description.get());
    const auto* holeRecord = dynamic_cast<const nyHoleTerm*>(description.get());
    if (record && isHoleKind(description->type)) {
        for (int position : qAsConst(indices)) {
            auto* fixture = dynamic_cast<nyFixtureTerm*>(scene->stageFixture(position));
            if (!fixture || !fixture->isFastenerKind())
                continue; // no fixture of a hole there
            if ((mask & kKind) && fixture->type != description->type) {
                // The replacement keeps the fields and the hole of the fixture it replaces, as
                // the undoable change does, and takes its place in the stage and the hole.
                std::unique_ptr<nyThroughConnectionTerm> old(fixture->clone());
                auto* fresh = dynamic_cast<nyFixtureTerm*>(
                    nyUndoSteps::replaceWithKind(scene, position, description->type));
                if (!fresh || !old)
                    continue;
                fresh->copyFrom(old.get());
                fresh->type = description->type;
                nyUndoSteps::fitToKind(fresh, old->type);
                fixture = fresh;
            }
            if (mask & kDiameter)
                fixture->diameter = record->diameter;
            if (mask & kForce)
                nyUndoSteps::applySetForce(fixture, *record);
            nyUndoSteps::applySetLabels(fixture, mask);
        }
    } else if (holeRecord && description->type == FIXTURE_HOLE) {
        for (int index : qAsConst(indices)) {
            nyHoleTerm* h = scene->hole(index);
            if (!h)
                continue;
            if (mask & kName)
                h->name = holeRecord->name;
            if (mask & nyCommandModiFixtureSet::MASK_HOLE_LABELS)
                h->fieldMask = holeRecord->fieldMask;
            if (mask & kDiameter)
                resizeHole(scene, h, holeRecord->size);
            if (mask & kPosition)
                nyUndoSteps::moveHoleTo(scene, h, *holeRecord);
        }
        if (mask & kPosition)
            scene->reassignHoleComplexNodes();
    } else if (const auto* clampRecord = dynamic_cast<const nyClampTerm*>(description.get())) {
        for (int position : qAsConst(indices)) {
            auto* clamp = dynamic_cast<nyClampTerm*>(scene->stageFixture(position));
            if (clamp && (mask & kForce))
                nyUndoSteps::applySetClampForces(clamp, *clampRecord);
        }
    }
    // A probe text carries nothing the mask selects: probes stay as they are.
    nyUndoSteps::scriptChanged(kAllTrees);
    return answer(SCRIPT_OK);
}

QScriptValue scriptRollbackFixtureSet(QScriptContext* c, QScriptEngine*)
{
    nyScriptArguments a(c, 3, kExactly);
    const int type = fixtureTypeFromScriptName(unquotedScriptName(a.string(0)));
    nyOwnedTerms owned;
    const QString termsText = a.string(1);
    a.require(!a.ok() ||
                  readUniformTermListText(termsText, "Fixtures", "Fixture", type, owned.terms),
              SCRIPT_BAD_SET_TEXT);
    QVector<int> indices;
    const QString indicesText = a.string(2);
    a.require(!a.ok() || readIntListText(indicesText, "Indices", indices), SCRIPT_BAD_SET_TEXT);
    nyNetScene* scene = a.scene();
    if (!a.ok())
        return answer(a.code());

    const int count = std::min(owned.terms.size(), indices.size());
    bool moved = false;
    for (int k = 0; k < count; ++k) {
        const nyThroughConnectionTerm* term = owned.terms[k];
        const auto* holeTerm = dynamic_cast<const nyHoleTerm*>(term);
        if (holeTerm && term->type == FIXTURE_HOLE) {
            nyHoleTerm* h = scene->hole(indices[k]);
            if (!h)
                continue;
            const float size = h->size;
            if (h->size != 0.0f && holeTerm->size != h->size)
                h->rescaleGlyphs(holeTerm->size / h->size);
            // A hole text never carries its fixture: the hole keeps the one it holds.
            nyFixtureTerm* installed = h->installedFixture;
            const QVector<nyV3d> places = h->posStart;
            const QVector<int> stacks = h->netComplexNodes; // a hole text holds none
            h->copyFrom(term);
            h->installedFixture = installed;
            h->netComplexNodes = stacks;
            scene->relinkHole(h, size);
            // A hole back at another place: the stacks follow it, as the undo gives them.
            moved = moved || h->posStart != places;
        } else {
            copyIntoStageFixture(scene, indices[k], term, false);
        }
    }
    if (moved)
        scene->reassignHoleComplexNodes();
    // The fixtures sit in the holes their hole indices name again.
    nyUndoSteps::attach(scene);
    nyUndoSteps::scriptChanged(kAllTrees);
    return answer(SCRIPT_OK);
}

namespace {

QScriptValue modifyFixtureCommand(QScriptContext* c, bool keepIndex)
{
    nyScriptArguments a(c, 3, kExactly);
    const int position = a.number(0);
    const int type = fixtureTypeFromScriptName(unquotedScriptName(a.string(1)));
    const QString descriptionText = a.string(2);
    a.require(isTermType(type), SCRIPT_UNEXPECTED_TERM_TYPE);
    std::unique_ptr<nyThroughConnectionTerm> description;
    if (a.ok()) {
        bool read = false; // not looked at: the term keeps what the reader has set
        description = readDescription(type, descriptionText, read);
        // A text whose own type names no kind has nothing a fixture could become.
        a.require(isTermType(description->type), SCRIPT_UNEXPECTED_TERM_TYPE);
    }
    nyNetScene* scene = a.scene();
    a.require(!a.ok() || (position >= 0 && position < scene->stageFixtureCount()),
              SCRIPT_BAD_FIXTURE_INDEX);
    if (!a.ok())
        return answer(a.code());
    if (copyIntoStageFixture(scene, position, description.get(), keepIndex))
        nyUndoSteps::attach(scene);
    nyUndoSteps::scriptChanged(kHoleFastenerProbeTrees);
    return answer(SCRIPT_OK);
}

} // namespace

QScriptValue scriptModifyFixture(QScriptContext* c, QScriptEngine*)
{
    return modifyFixtureCommand(c, true);
}

QScriptValue scriptRollbackFixture(QScriptContext* c, QScriptEngine*)
{
    return modifyFixtureCommand(c, false);
}

namespace {

// A move a MoveHoles line made: the places before it and the places it left.
struct MoveMade
{
    int part;
    float distance;
    nyHoleMovePlaces before;
    QVector<nyHoleMovePlaces::Places> after;
};

// The latest moves of the script runs, newest last: an undo line finds its move by the places it
// left, so a move made in another run or changed since is never put back.
QVector<MoveMade>& movesMade()
{
    static QVector<MoveMade> moves;
    return moves;
}

bool finitePoint(const nyV3d& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Whether every point and glyph placement of the places is finite.
bool finitePlaces(const QVector<nyHoleMovePlaces::Places>& places)
{
    for (const nyHoleMovePlaces::Places& p : places) {
        if (!finitePoint(p.pivot) || !std::all_of(p.start.begin(), p.start.end(), finitePoint) ||
            !std::all_of(p.end.begin(), p.end.end(), finitePoint))
            return false;
        for (const nyMatrix4Float& m : p.glyphs)
            if (!std::all_of(std::begin(m.m), std::end(m.m),
                             [](float v) { return std::isfinite(v); }))
                return false;
    }
    return true;
}

} // namespace

QScriptValue scriptMoveHoles(QScriptContext* c, QScriptEngine*)
{
    nyScriptArguments a(c, 3, true);
    a.require(c->argumentCount() <= 4, SCRIPT_BAD_ARGUMENT_COUNT);
    const int part = a.number(0);
    const float distance = a.real(1);
    QVector<int> holeIndices;
    const QString holesText = a.string(2);
    a.require(!a.ok() || readIntListText(holesText, "HoleIndices", holeIndices),
              SCRIPT_BAD_SET_TEXT);
    const bool undo = c->argumentCount() == 4;
    a.require(!a.ok() || !undo || c->argument(3).toString() == QLatin1String("Undo"),
              SCRIPT_BAD_FOURTH_ARGUMENT);
    nyNetScene* scene = a.scene();
    a.require(!a.ok() || (part >= 0 && part < scene->m_project.partCount),
              SCRIPT_BAD_FIRST_ARGUMENT);
    if (!a.ok())
        return answer(a.code());
    QVector<MoveMade>& moves = movesMade();
    bool putBack = false;
    if (undo) {
        // The window's undo puts back the places before the move, exactly; so does its line when
        // the places are still those the move left.
        for (int k = moves.size() - 1; k >= 0 && !putBack; --k) {
            const MoveMade& made = moves[k];
            if (made.part == part && made.distance == -distance &&
                made.before.holes == holeIndices && made.before.placesNow() == made.after) {
                made.before.putBack();
                moves.remove(k);
                putBack = true;
            }
        }
    }
    if (!putBack) {
        MoveMade made{part, distance, nyHoleMovePlaces::take(holeIndices), {}};
        scene->moveHoles(holeIndices, part, distance);
        made.after = made.before.placesNow();
        // A finite distance can still carry a place past the float range: no such move.
        if (!finitePlaces(made.after)) {
            made.before.putBack();
            return answer(SCRIPT_BAD_SECOND_ARGUMENT);
        }
        if (!undo) {
            moves.append(made);
            if (moves.size() > 256)
                moves.removeFirst();
        }
    }
    nyUndoSteps::scriptChanged({"fillHoleTree", "fillFastenerTree"});
    return answer(SCRIPT_OK);
}
