#include "commands/nyScriptCommands.h"

#include "commands/nyScriptManager.h"
#include "commands/nyScriptText.h"
#include "commands/nyTermText.h"
#include "commands/nyUndoWindow.h"
#include "core/nyAppServices.h"
#include "core/nyNumberText.h"
#include "scene/nyClampTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"
#include "scene/nyTermTextRecord.h"

#include <QRegularExpression>
#include <QScriptContext>

#include <memory>

namespace {

// The text with every number rounded to six significant digits, as logs were once written: a
// line of such a log still finds the term it was written for.
QString withRoundedReals(const QString& text)
{
    static const QRegularExpression real(
        QStringLiteral("(?<![\\w.])-?\\d+(?:\\.\\d*)?(?:e[-+]\\d+)?(?![\\w.])"));
    QString rounded;
    int from = 0;
    QRegularExpressionMatchIterator it = real.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        rounded += text.midRef(from, m.capturedStart() - from);
        rounded += QString::fromLatin1(
            nyTermTextRecord::formatRoundedReal(scriptRealFromText(m.captured())));
        from = m.capturedEnd();
    }
    return rounded + text.midRef(from);
}

constexpr bool kExactly = false;
constexpr bool kAtLeast = true;

const QStringList kStageFastenerProbeTrees = {"fillStageTree", "fillFastenerTree", "fillProbeTree"};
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

// The terms a selection mode names by index: the holes, or the current stage's fixtures.
QVector<nyThroughConnectionTerm*> selectionTerms(const nyNetScene* scene, int mode)
{
    QVector<nyThroughConnectionTerm*> terms;
    if (mode == SELECTION_MODE_HOLE_GROUP) {
        for (nyHoleTerm* h : scene->m_holes)
            terms.append(h);
    } else if (const nyOperationStage* stage =
                   scene->m_stages.value(scene->m_currentStage, nullptr)) {
        for (nyThroughConnectionTerm* t : stage->terms())
            terms.append(t);
    }
    return terms;
}

// Removes from the current stage the fixture that each listed hole holds; indices that name no
// hole, and holes that hold no fixture of the stage, are passed over.
void removeFixturesOfListedHoles(nyNetScene* scene, const QVector<int>& holeIndices)
{
    for (int i : holeIndices) {
        const nyHoleTerm* h = scene->hole(i);
        if (!h || !h->installedFixture)
            continue;
        const int position = scene->stageFixtureIndex(h->installedFixture);
        if (position >= 0)
            scene->removeStageFixture(position, false);
    }
}

QScriptValue scriptOpenNyr(QScriptContext* c, QScriptEngine*)
{
    // The scene goes first, whatever the arguments: only a project opened by this call counts.
    nyKLDScriptManager* manager = nyKLDScriptManager::instance();
    if (manager)
        manager->m_scene = nullptr;
    nyScriptArguments a(c, 1, kExactly);
    const QString path = a.string(0);
    if (!a.ok())
        return answer(a.code());
    // The script's own log goes on: the opening must not start a new one.
    nyAppServices& services = nyAppServices::instance();
    services.setScriptLogRecording(false);
    nyUndoWindow::instance().openProjectForScript(path);
    services.setScriptLogRecording(true);
    return answer(manager && manager->m_scene ? SCRIPT_OK : SCRIPT_PROJECT_NOT_OPENED);
}

QScriptValue scriptAddClampProbe(QScriptContext* c, QScriptEngine*)
{
    nyScriptArguments a(c, 5, kAtLeast);
    const int type = fixtureTypeFromScriptName(unquotedScriptName(a.string(0)));
    a.require(type == FIXTURE_CLAMP || type == FIXTURE_PROBE, SCRIPT_UNEXPECTED_TERM_TYPE);
    a.number(1);
    nyV3d normal = {0.0f, 0.0f, 1.0f};
    const QString normalText = a.string(2);
    a.require(!a.ok() || readVector3Text(normalText, "Normal", normal, true),
              SCRIPT_BAD_POINT_TEXT);
    QVector<nyV3d> points;
    const QString pointsText = a.string(3);
    a.require(!a.ok() || readVector3ListText(pointsText, "Points", "Vector3", points),
              SCRIPT_BAD_SET_TEXT);
    QVector<int> parts;
    const QString partsText = a.string(4);
    a.require(!a.ok() || readIntListText(partsText, "Indices", parts), SCRIPT_BAD_SET_TEXT);
    nyKLDScriptManager* manager = nyKLDScriptManager::instance();
    nyGlScene* scene = manager ? manager->m_scene.data() : nullptr;
    a.require(scene != nullptr, SCRIPT_NO_SCENE);
    if (!a.ok())
        return answer(a.code());

    std::unique_ptr<nyThroughConnectionTerm> term;
    if (type == FIXTURE_CLAMP) {
        auto clamp = std::make_unique<nyClampTerm>();
        clamp->forces.fill(nyV3d{0.0f, 0.0f, 0.0f}, parts.size());
        clamp->result = 3.4e38f;
        clamp->thickness = 0.0f;
        term = std::move(clamp);
    } else {
        auto probe = std::make_unique<nyProbeTerm>();
        probe->result = 3.4e38f;
        term = std::move(probe);
    }
    term->normal = normal;
    term->posStart = points;
    term->posEnd = points;
    term->partIndices = parts;
    scene->addTerm(term.get());
    nyUndoSteps::scriptChanged(kStageFastenerProbeTrees);
    return answer(SCRIPT_OK);
}

QScriptValue scriptDeleteClampProbe(QScriptContext* c, QScriptEngine*)
{
    nyScriptArguments a(c, 1, kExactly);
    const int position = a.number(0);
    a.require(position != -1, SCRIPT_BAD_FIXTURE_INDEX);
    nyNetScene* scene = a.scene();
    if (!a.ok())
        return answer(a.code());
    scene->removeStageFixture(position, false); // refused outside the stage
    nyUndoSteps::scriptChanged(kStageFastenerProbeTrees);
    return answer(SCRIPT_OK);
}

// SelectSet and DeselectSet: the same arguments, the list named apart.
QScriptValue selectionCommand(QScriptContext* c, bool restore)
{
    nyScriptArguments a(c, 4, kAtLeast);
    const QString modeText = a.string(0);
    // The restoring command looks its mode up as it stands, quotes included.
    const int mode = selectionModeFromScriptName(restore ? modeText : unquotedScriptName(modeText));
    const bool select = a.string(1) == "Select";
    QVector<int> indices;
    const QString indicesText = a.string(2);
    a.require(!a.ok() ||
                  readIntListText(indicesText, restore ? "DeselectedIndicies" : "SelectedIndicies",
                                  indices),
              SCRIPT_BAD_SET_TEXT);
    QVector<bool> oldStates;
    const QString statesText = a.string(3);
    a.require(!a.ok() || readBoolListText(statesText, "OldSelectedStates", oldStates),
              SCRIPT_BAD_SET_TEXT);
    nyNetScene* scene = a.scene();
    if (!a.ok())
        return answer(a.code());

    const QVector<nyThroughConnectionTerm*> terms = selectionTerms(scene, mode);
    int k = 0; // the listed terms met so far, in ascending index order
    for (int i = 0; i < terms.size(); ++i) {
        if (!indices.contains(i))
            continue;
        if (!restore)
            terms[i]->selected = select;
        else if (k < oldStates.size()) // a shorter state list restores only what it holds
            terms[i]->selected = oldStates[k];
        ++k;
    }
    nyUndoWindow::instance().setSelectionMode(mode);
    // As a selection made with the mouse, which goes on the undo stack; the steps already
    // there recorded selection flags that the script has changed.
    nyUndoWindow::instance().clearUndoStack();
    nyUndoWindow::instance().markUnsaved();
    return answer(SCRIPT_OK);
}

QScriptValue scriptSelectSet(QScriptContext* c, QScriptEngine*)
{
    return selectionCommand(c, false);
}

QScriptValue scriptDeselectSet(QScriptContext* c, QScriptEngine*)
{
    return selectionCommand(c, true);
}

QScriptValue scriptAddFFE(QScriptContext* c, QScriptEngine*)
{
    nyScriptArguments a(c, 4, kAtLeast);
    a.string(0);
    a.number(1);
    const int libraryIndex = a.number(2);
    const int holeIndex = a.number(3);
    nyNetScene* scene = a.scene();
    a.require(!a.ok() || (libraryIndex >= 0 && libraryIndex < scene->m_fixtureLibrary.count()),
              SCRIPT_BAD_FIXTURE_INDEX);
    if (!a.ok())
        return answer(a.code());
    // installFixture installs its own copy, and only into an existing empty hole.
    scene->installFixture(scene->m_fixtureLibrary.entry(libraryIndex), holeIndex);
    nyUndoSteps::scriptChanged(kStageFastenerProbeTrees);
    return answer(SCRIPT_OK);
}

QScriptValue scriptDeleteFFE(QScriptContext* c, QScriptEngine*)
{
    nyScriptArguments a(c, 1, kExactly);
    const int position = a.number(0);
    nyNetScene* scene = a.scene();
    if (!a.ok())
        return answer(a.code());
    if (position != -1)
        scene->removeStageFixture(position, false);
    nyUndoSteps::scriptChanged(kStageFastenerProbeTrees);
    return answer(SCRIPT_OK);
}

QScriptValue scriptAddFFEToSelected(QScriptContext* c, QScriptEngine*)
{
    nyScriptArguments a(c, 3, kExactly);
    a.string(0);
    // Read into a fastener: the text's own base fields give the kind installed.
    nyFastenerTerm fixture;
    const QString fixtureText = a.string(1);
    a.require(!a.ok() || readFixtureTermText(fixtureText, "Fixture", &fixture, true),
              SCRIPT_BAD_FIXTURE_TEXT);
    QVector<int> holeIndices;
    const QString holesText = a.string(2);
    a.require(!a.ok() || readIntListText(holesText, "HoleIndices", holeIndices),
              SCRIPT_BAD_SET_TEXT);
    nyNetScene* scene = a.scene();
    if (!a.ok())
        return answer(a.code());
    for (int i = 0; i < scene->m_holes.size(); ++i) {
        if (scene->m_holes[i]->selected && holeIndices.contains(i))
            scene->installFixture(&fixture, i); // an occupied hole stays as it is
    }
    nyUndoSteps::scriptChanged(kStageFastenerProbeTrees);
    return answer(SCRIPT_OK);
}

// DeleteFFEFromSelected (a name first) and DeleteFFEFromSet: the hole list is the last argument.
QScriptValue deleteFromHolesCommand(QScriptContext* c, int count)
{
    nyScriptArguments a(c, count, kExactly);
    for (int i = 0; i + 1 < count; ++i)
        a.string(i);
    QVector<int> holeIndices;
    const QString holesText = a.string(count - 1);
    a.require(!a.ok() || readIntListText(holesText, "HoleIndices", holeIndices),
              SCRIPT_BAD_SET_TEXT);
    nyNetScene* scene = a.scene();
    if (!a.ok())
        return answer(a.code());
    removeFixturesOfListedHoles(scene, holeIndices);
    nyUndoSteps::scriptChanged(kStageFastenerProbeTrees);
    return answer(SCRIPT_OK);
}

QScriptValue scriptDeleteFFEFromSelected(QScriptContext* c, QScriptEngine*)
{
    return deleteFromHolesCommand(c, 2);
}

QScriptValue scriptDeleteFFEFromSet(QScriptContext* c, QScriptEngine*)
{
    return deleteFromHolesCommand(c, 1);
}

QScriptValue scriptAddFFEToSet(QScriptContext* c, QScriptEngine*)
{
    nyScriptArguments a(c, 1, kExactly);
    QVector<int> holeIndices;
    const QString holesText = a.string(0);
    a.require(!a.ok() || readIntListText(holesText, "HoleIndices", holeIndices),
              SCRIPT_BAD_SET_TEXT);
    nyNetScene* scene = a.scene();
    if (!a.ok())
        return answer(a.code());
    for (int i : holeIndices) {
        const nyHoleTerm* h = scene->hole(i);
        if (!h)
            continue; // an index that names no hole is passed over
        const nyFixtureTerm* entry = scene->m_fixtureLibrary.find(h->defaultFastenerName);
        if (!entry) {
            // The holes filled before stay filled, and are shown and counted as changes.
            nyUndoSteps::scriptChanged(kStageFastenerProbeTrees);
            return answer(SCRIPT_BAD_FIXTURE_INDEX);
        }
        scene->installFixture(entry, i);
    }
    nyUndoSteps::scriptChanged(kStageFastenerProbeTrees);
    return answer(SCRIPT_OK);
}

// An empty term of the argument's type read from a base term text "Fixture". Fails with 15 for
// a type outside the table and 8 for a text the reader rejects; with knownKind, 15 again for a
// text whose own type is no known kind (a term that has no kind to be added as).
std::unique_ptr<nyThroughConnectionTerm> readBaseTermArgument(nyScriptArguments& a, int type,
                                                              const QString& text, bool knownKind)
{
    a.require(isTermType(type), SCRIPT_UNEXPECTED_TERM_TYPE);
    if (!a.ok())
        return nullptr;
    std::unique_ptr<nyThroughConnectionTerm> term(createTerm(type));
    a.require(readConnectionTermText(text, "Fixture", term.get()), SCRIPT_BAD_FIXTURE_TEXT);
    a.require(!knownKind || isTermType(term->type), SCRIPT_UNEXPECTED_TERM_TYPE);
    return term;
}

// A term of the argument's type read from its whole text by kind ("Fixture", "Clamp", "Probe",
// "Hole"), as the undo of a deletion writes it. Fails as readBaseTermArgument.
std::unique_ptr<nyThroughConnectionTerm> readWholeTermArgument(nyScriptArguments& a, int type,
                                                               const QString& text)
{
    a.require(isTermType(type), SCRIPT_UNEXPECTED_TERM_TYPE);
    if (!a.ok())
        return nullptr;
    std::unique_ptr<nyThroughConnectionTerm> term(createTerm(type));
    a.require(readTermTextByKind(term.get(), type, text), SCRIPT_BAD_FIXTURE_TEXT);
    a.require(!a.ok() || isTermType(term->type), SCRIPT_UNEXPECTED_TERM_TYPE);
    return term;
}

QScriptValue scriptDeleteFixture(QScriptContext* c, QScriptEngine*)
{
    // An optional third argument, the term's place, picks among equal terms the one the
    // deletion in the window took: the hole of a rivet, fastener or drill (two fixtures may
    // differ only in their hole), the index of a hole, the stage position of any other kind
    // (a list loaded twice leaves equal clamps and probes). Without it the first equal term
    // goes.
    nyScriptArguments a(c, 2, kAtLeast);
    a.require(c->argumentCount() <= 3, SCRIPT_BAD_ARGUMENT_COUNT);
    const int type = fixtureTypeFromScriptName(unquotedScriptName(a.string(0)));
    const QString text = a.string(1);
    const bool placed = c->argumentCount() == 3;
    const int place = placed ? a.number(2) : -1;
    // A text of no known type finds no equal fixture and removes nothing.
    const std::unique_ptr<nyThroughConnectionTerm> term =
        a.ok() ? readBaseTermArgument(a, type, text, false) : nullptr;
    nyNetScene* scene = a.scene();
    if (!a.ok())
        return answer(a.code());

    // The term is found by its text; a text of an older log, its reals rounded to six digits,
    // finds the term whose reals round to it. A stage fixture
    // is known by its own values, not by where it sits now: its stage position and its place
    // on the net come from its hole and are worked out again when it is put back.
    const bool hole = term->type == FIXTURE_HOLE;
    const auto ownText = [hole](const nyThroughConnectionTerm* t) {
        const std::unique_ptr<nyThroughConnectionTerm> own(hole ? nullptr : t->clone());
        if (!own) // a hole, or a term of no known kind
            return writeConnectionTermText(t, "Fixture", false);
        own->index = -1;
        own->pivotPartIndex = -1;
        own->pivotCellIndex = -1;
        own->uTexCoord = -1.0f;
        own->vTexCoord = -1.0f;
        return writeConnectionTermText(own.get(), "Fixture", false);
    };
    const QString wanted = ownText(term.get());
    const QString wantedRounded = withRoundedReals(wanted);
    // The exact text first; only where no term has it, the rounded one.
    bool rounded = false;
    // at: the term's hole index or stage position.
    auto matches = [&](const nyThroughConnectionTerm* t, int at) {
        if (t->type != term->type)
            return false;
        if (placed &&
            (isHoleKind(t->type) ? static_cast<const nyFixtureTerm*>(t)->holeIndex : at) != place)
            return false;
        const QString own = ownText(t);
        return rounded ? withRoundedReals(own) == wantedRounded : own == wanted;
    };
    bool found = false;
    for (int pass = 0; pass < 2 && !found; ++pass) {
        rounded = pass == 1;
        if (hole) {
            // The first such hole; one that still holds a fixture of the stage stays.
            for (int i = 0; i < scene->m_holes.size(); ++i) {
                if (matches(scene->m_holes[i], i)) {
                    if (scene->deleteHole(scene->m_holes[i]))
                        scene->reassignHoleComplexNodes();
                    found = true;
                    break;
                }
            }
        } else {
            // The first such fixture of the stage; a rivet, fastener or drill empties its hole.
            for (int i = 0; i < scene->stageFixtureCount(); ++i) {
                if (matches(scene->stageFixture(i), i)) {
                    scene->removeStageFixture(i, false);
                    found = true;
                    break;
                }
            }
        }
    }

    // The answer stays 0, as scripts expect; a line that names no term of the project is not
    // taken for done, though (a replayed log that meets one has left the live model).
    if (!found) {
        nyKLDScriptManager::noteRefusal(hole ? QStringLiteral("no hole equals the description")
                                             : QStringLiteral("no fixture of the current stage "
                                                              "equals the description"));
        return answer(SCRIPT_OK);
    }
    nyUndoSteps::scriptChanged(kAllTrees);
    return answer(SCRIPT_OK);
}

QScriptValue scriptAddFixture(QScriptContext* c, QScriptEngine*)
{
    // An optional fourth argument puts the term, then written whole by its kind, back at that
    // stage position (for a hole, at that hole index) with its own name, as the undo of a
    // deletion writes it; without it the term is appended.
    nyScriptArguments a(c, 3, kAtLeast);
    a.require(c->argumentCount() <= 4, SCRIPT_BAD_ARGUMENT_COUNT);
    const int type = fixtureTypeFromScriptName(unquotedScriptName(a.string(0)));
    const int holeIndex = a.number(1);
    const QString text = a.string(2);
    const bool placed = c->argumentCount() == 4;
    const int position = placed ? a.number(3) : -1;
    // The placed form carries the whole term; the other only its base part.
    const std::unique_ptr<nyThroughConnectionTerm> term =
        !a.ok()  ? nullptr
        : placed ? readWholeTermArgument(a, type, text)
                 : readBaseTermArgument(a, type, text, true);
    nyNetScene* scene = a.scene();
    if (!a.ok())
        return answer(a.code());

    if (placed) {
        if (term->type == FIXTURE_HOLE) {
            if (scene->insertTerm(term.get(), position)) {
                scene->shiftStageHoleIndices(position, 1);
                // A hole's text holds no stacks: they are derived, as an opening does.
                scene->reassignHoleComplexNodes();
            }
        } else if (!isHoleKind(term->type)) {
            scene->insertTerm(term.get(), position);
        } else if (auto* fixture = dynamic_cast<nyFixtureTerm*>(term.get())) {
            fixture->holeIndex = holeIndex; // the hole argument names the hole
            nyUndoSteps::fillHoleAt(scene, fixture, position);
        }
    } else if (isHoleKind(term->type)) {
        scene->installFixture(term.get(), holeIndex); // takes the hole's stack and normal
    } else {
        scene->addTerm(term.get());
    }
    nyUndoSteps::scriptChanged(kAllTrees);
    return answer(SCRIPT_OK);
}

} // namespace

nyScriptArguments::nyScriptArguments(QScriptContext* context, int count, bool atLeast)
    : m_context(context)
{
    const int given = context->argumentCount();
    if (atLeast ? given < count : given != count)
        m_code = SCRIPT_BAD_ARGUMENT_COUNT;
}

QString nyScriptArguments::string(int i)
{
    if (!ok())
        return QString();
    const QScriptValue value = m_context->argument(i);
    if (!value.isString()) {
        m_code = SCRIPT_BAD_FIRST_ARGUMENT + i;
        return QString();
    }
    return value.toString();
}

int nyScriptArguments::number(int i)
{
    if (!ok())
        return 0;
    const QScriptValue value = m_context->argument(i);
    if (!value.isNumber()) {
        m_code = SCRIPT_BAD_FIRST_ARGUMENT + i;
        return 0;
    }
    return value.toInt32();
}

quint32 nyScriptArguments::unsignedNumber(int i)
{
    if (!ok())
        return 0u;
    const QScriptValue value = m_context->argument(i);
    if (!value.isNumber()) {
        m_code = SCRIPT_BAD_FIRST_ARGUMENT + i;
        return 0u;
    }
    return value.toUInt32();
}

float nyScriptArguments::real(int i)
{
    if (!ok())
        return 0.0f;
    const QScriptValue value = m_context->argument(i);
    float real = 0.0f;
    if (!value.isNumber() || narrowNumber(value.toNumber(), real) != nyNumberRead::Read) {
        m_code = SCRIPT_BAD_FIRST_ARGUMENT + i;
        return 0.0f;
    }
    return real;
}

void nyScriptArguments::require(bool passed, int code)
{
    if (ok() && !passed)
        m_code = code;
}

nyNetScene* nyScriptArguments::scene()
{
    if (!ok())
        return nullptr;
    nyNetScene* scene = nyUndoWindow::instance().scene();
    require(scene != nullptr, SCRIPT_NO_SCENE);
    return scene;
}

QString unquotedScriptName(QString text)
{
    return text.remove('"');
}

nyOwnedTerms::~nyOwnedTerms()
{
    qDeleteAll(terms);
}

const QVector<nyScriptCommand>& scriptCommands()
{
    static const QVector<nyScriptCommand> commands = {
        {"OpenNyr", scriptOpenNyr},
        {"AddClampProbe", scriptAddClampProbe},
        {"DeleteClampProbe", scriptDeleteClampProbe},
        {"SelectSet", scriptSelectSet},
        {"DeselectSet", scriptDeselectSet},
        {"AddFFE", scriptAddFFE},
        {"DeleteFFE", scriptDeleteFFE},
        {"AddFFEToSelected", scriptAddFFEToSelected},
        {"DeleteFFEFromSelected", scriptDeleteFFEFromSelected},
        {"AddFFEToSet", scriptAddFFEToSet},
        {"DeleteFFEFromSet", scriptDeleteFFEFromSet},
        {"DeleteFixture", scriptDeleteFixture},
        {"AddFixture", scriptAddFixture},
        {"DeleteFixtureSet", scriptDeleteFixtureSet},
        {"AddFixtureSet", scriptAddFixtureSet},
        {"DeleteHolesSet", scriptDeleteHolesSet},
        {"AddHolesSet", scriptAddHolesSet},
        {"ClearHolesSet", scriptClearHolesSet},
        {"FillHolesSet", scriptFillHolesSet},
        {"DeleteAllFixtures", scriptDeleteAllFixtures},
        {"RestoreAllFixtures", scriptRestoreAllFixtures},
        {"ModifyFixtureSet", scriptModifyFixtureSet},
        {"RollbackFixtureSet", scriptRollbackFixtureSet},
        {"ModifyFixture", scriptModifyFixture},
        {"RollbackFixture", scriptRollbackFixture},
        {"SetCurrentStage", scriptSetCurrentStage},
        {"CreateStage", scriptCreateStage},
        {"CopyStage", scriptCopyStage},
        {"RenameStage", scriptRenameStage},
        {"DeleteStage", scriptDeleteStage},
        {"RestoreStage", scriptRestoreStage},
        {"RemoveLastStage", scriptRemoveLastStage},
        {"MoveHoles", scriptMoveHoles, 1u << 1}, // the distance
        {"SetStageGravity", scriptSetStageGravity},
        {"SetLibraryEntry", scriptSetLibraryEntry},
        {"SetLibrarySize", scriptSetLibrarySize},
        {"SetDefaultFastener", scriptSetDefaultFastener},
    };
    return commands;
}

bool readTermTextByKind(nyThroughConnectionTerm* term, int type, const QString& text)
{
    if (auto* fixture = dynamic_cast<nyFixtureTerm*>(term); fixture && isHoleKind(type))
        return readFixtureTermText(text, "Fixture", fixture, true);
    if (auto* clamp = dynamic_cast<nyClampTerm*>(term))
        return readClampTermText(text, "Clamp", clamp, true);
    if (auto* probe = dynamic_cast<nyProbeTerm*>(term))
        return readProbeTermText(text, "Probe", probe, true);
    if (auto* hole = dynamic_cast<nyHoleTerm*>(term))
        return readHoleTermText(text, "Hole", hole, true);
    return false;
}
