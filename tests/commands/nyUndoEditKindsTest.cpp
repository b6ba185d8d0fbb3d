// Edits that change a fixture's kind, a hole set's diameter, or remove one of two equal
// fixtures: undo gives back the model as it was, the new kind gets the values a reading of the
// saved project would give it, and the log's replay acts on the fixture the user chose.

#include "nyScriptCommandsTest.h"

#include "commands/nyUndoCommands.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyProbeTerm.h"

#include <QUndoStack>

#include <functional>
#include <memory>
#include <vector>

namespace {

class nyUndoEditKindsTest : public nyScriptCommandTest
{
protected:
    // Every fixture of the stage and every hole, whole, with the hole's default fastener, and
    // the default fastener of each hole size.
    QString model() const { return modelLines().join("\n"); }
    QStringList modelLines() const
    {
        QStringList out;
        for (int i = 0; i < fixtureCount(); ++i) {
            const nyThroughConnectionTerm* t = m_scene->stageFixture(i);
            out << QString::number(t->type) + " " +
                       (t->type == FIXTURE_CLAMP
                            ? writeClampTermText(static_cast<const nyClampTerm*>(t), "C", false)
                        : t->type == FIXTURE_PROBE
                            ? writeProbeTermText(static_cast<const nyProbeTerm*>(t), "P", false)
                            : writeFixtureTermText(fixture(i), "F", false));
            if (const auto* drill = dynamic_cast<const nyDrillTerm*>(t)) {
                QStringList forces;
                for (float f : drill->partForces)
                    forces << QString::number(double(f));
                out << "  part forces " + forces.join(",");
            }
        }
        for (const nyHoleTerm* h : m_scene->m_holes)
            out << "hole " + h->name + " " + QString::number(double(h->size)) + " [" +
                       h->defaultFastenerName + "] " + (h->installedFixture ? "filled" : "empty");
        QStringList links;
        for (const nyFastenerHoleLink& link : m_scene->m_fastenerHoleLinks)
            links << QString("link %1 [%2]").arg(double(link.size)).arg(link.fastenerName);
        links.sort();
        return out + links;
    }
    // The script lines written since the last clearCalls, run on the project opened afresh;
    // the model then, or a failure.
    QString replayed(const std::function<void()>& prepare = {})
    {
        const QStringList lines = m_window.m_lines;
        m_stack.clear();
        if (!openScene(m_holes, m_fastened))
            return "cannot open";
        if (prepare)
            prepare();
        for (const QString& line : lines)
            if (run(line) != SCRIPT_OK)
                return "refused: " + line;
        return model();
    }
    // The project as the test opened it, for the replay.
    bool openScene(const QVector<QPoint>& holes, const QVector<int>& fastened = {})
    {
        m_holes = holes;
        m_fastened = fastened;
        return nyScriptCommandTest::openScene(holes, fastened);
    }
    QVector<QPoint> m_holes;
    QVector<int> m_fastened;
};

// A group hole edit keeps copies of the holes; undone after the fastener of one of them was
// removed, neither its line nor the model reaches the freed fastener.
TEST_F(nyUndoEditKindsTest, GroupHoleEditUndoneAfterItsFastenerWentReachesNoFreedFixture)
{
    ASSERT_TRUE(openScene(holes(3), {0, 1}));
    const QString before = model();
    clearCalls();
    nyHoleTerm record;
    record.name = "Renamed";
    m_stack.push(new nyCommandModiFixtureSet({0, 1}, 64, record));
    m_stack.push(new nyCommandDelFixture(m_scene->m_holes[0]->installedFixture));
    const QString edited = model();
    m_stack.undo();
    m_stack.undo();
    EXPECT_EQ(model(), before);
    m_stack.redo();
    m_stack.redo();
    EXPECT_EQ(model(), edited);
    EXPECT_EQ(replayed(), edited);
}

// Every hole of one size given another diameter empties that size's link; undo gives the link
// back with its default fastener, and each hole its default again.
TEST_F(nyUndoEditKindsTest, DiameterOfEveryHoleOfASizeUndoneKeepsItsDefaultFastener)
{
    ASSERT_TRUE(openScene(holes(3)));
    ASSERT_EQ(m_scene->m_holes[0]->defaultFastenerName, "TF-32");
    const QString before = model();
    clearCalls();
    nyHoleTerm record;
    record.size = 5.0f;
    m_stack.push(new nyCommandModiFixtureSet({0, 1, 2}, 2, record));
    const QString edited = model();
    EXPECT_EQ(m_scene->m_holes[0]->defaultFastenerName, "");
    m_stack.undo();
    EXPECT_EQ(model(), before);
    // And once more: the name is not kept by chance of a first run.
    m_stack.redo();
    EXPECT_EQ(model(), edited);
    m_stack.undo();
    EXPECT_EQ(model(), before);
    EXPECT_EQ(replayed(), before);
}

// A kind change gives the new kind the record its kind needs, as the reader gives it: a drill
// its per-part forces (so that the next force typed for a part is kept), a rivet or fastener
// made from a drill its force vector along its normal, in the single and the group edit.
TEST_F(nyUndoEditKindsTest, AKindChangeMakesTheRecordTheNewKindNeeds)
{
    ASSERT_TRUE(openScene(holes(2), {0, 1}));
    const QString before = model();
    clearCalls();
    // The group dialog: both fasteners into drills, then a force on the second part.
    nyDrillTerm toDrill;
    toDrill.type = FIXTURE_DRILL;
    m_stack.push(new nyCommandModiFixtureSet({0, 1}, 4, toDrill));
    for (int i : {0, 1}) {
        const auto* drill = dynamic_cast<const nyDrillTerm*>(m_scene->stageFixture(i));
        ASSERT_NE(drill, nullptr);
        EXPECT_EQ(drill->partForces, QVector<float>(drill->partIndices.size(), 0.0f));
    }
    // As the group dialog gives it: the force of each part typed for.
    nyDrillTerm force;
    force.forceN = 55.0f;
    force.partIndices = {fixture(0)->partIndices.last()};
    force.partForces = {55.0f};
    m_stack.push(new nyCommandModiFixtureSet({0, 1}, 512, force));
    for (int i : {0, 1})
        EXPECT_EQ(static_cast<const nyDrillTerm*>(fixture(i))->partForces.value(1), 55.0f) << i;

    // The single dialog: the first drill back into a fastener with a force typed there (the
    // dialog's copy is a drill, its force vector as the drill had it).
    nyDrillTerm single;
    single.copyFrom(fixture(0));
    single.type = FIXTURE_FASTENER;
    single.forceN = 60.0f;
    m_stack.push(new nyCommandModFixture(0, &single));
    // The group dialog: the second into a rivet, no force typed.
    nyRivetTerm toRivet;
    m_stack.push(new nyCommandModiFixtureSet({1}, 4, toRivet));
    for (int i : {0, 1}) {
        const nyFixtureTerm* f = fixture(i);
        ASSERT_NE(f->type, FIXTURE_DRILL);
        EXPECT_FLOAT_EQ(f->forceX, f->normal.x * f->forceN) << i;
        EXPECT_FLOAT_EQ(f->forceY, f->normal.y * f->forceN) << i;
        EXPECT_FLOAT_EQ(f->forceZ, f->normal.z * f->forceN) << i;
    }
    EXPECT_EQ(fixture(0)->forceN, 60.0f);
    EXPECT_NE(fixture(0)->forceZ, 0.0f);

    const QString edited = model();
    while (m_stack.canUndo())
        m_stack.undo();
    EXPECT_EQ(model(), before);
    while (m_stack.canRedo())
        m_stack.redo();
    EXPECT_EQ(model(), edited);
    EXPECT_EQ(replayed(), edited);
}

// Two clamps or two probes that the log's text cannot tell apart (a list loaded twice, then
// one of them edited): the one removed is the one the replay removes, and the lines after it
// act on the same fixtures. A line of an older log, without the position, still removes the
// first equal one.
TEST_F(nyUndoEditKindsTest, RemovingOneOfTwoEqualFixturesReplaysOnTheSameOne)
{
    for (const int kind : {int(FIXTURE_CLAMP), int(FIXTURE_PROBE)}) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(openScene(holes(1)));
        // Two equal fixtures and a third after them; the first gets a value of its own,
        // outside the text a deletion line carries.
        const auto twins = [&] {
            m_stack.push(new nyCommandAddClampProbe(kind, 0, m_scene->findNetNode(0, 2)));
            std::unique_ptr<nyThroughConnectionTerm> twin(m_scene->stageFixture(0)->clone());
            m_scene->insertTerm(twin.get(), 1);
            m_stack.push(new nyCommandAddClampProbe(kind, 0, m_scene->findNetNode(0, 5)));
            if (auto* clamp = dynamic_cast<nyClampTerm*>(m_scene->stageFixture(0)))
                clamp->thickness = 4.0f;
            if (auto* probe = dynamic_cast<nyProbeTerm*>(m_scene->stageFixture(0)))
                probe->result = 4.0f;
            m_stack.clear();
        };
        twins();
        ASSERT_EQ(fixtureCount(), 3);
        clearCalls();
        m_stack.push(new nyCommandDelFixture(m_scene->stageFixture(1)));
        // A later line that names a position.
        m_stack.push(new nyCommandDelFixture(m_scene->stageFixture(1)));
        const QString live = model();
        ASSERT_EQ(fixtureCount(), 1);
        EXPECT_EQ(replayed(twins), live);

        // The older form, two arguments: the first equal fixture goes.
        ASSERT_TRUE(openScene(holes(1)));
        twins();
        const QString text = writeConnectionTermText(m_scene->stageFixture(1), "Fixture", true);
        EXPECT_EQ(run("DeleteFixture(" + quotedFixtureTypeName(kind) + ", " + text + ")"),
                  SCRIPT_OK);
        ASSERT_EQ(fixtureCount(), 2);
        EXPECT_EQ(writeConnectionTermText(m_scene->stageFixture(0), "Fixture", true), text);
        if (kind == FIXTURE_CLAMP)
            EXPECT_EQ(static_cast<const nyClampTerm*>(m_scene->stageFixture(0))->thickness, 0.0f);
        m_stack.clear();
    }
}

// Hole 1 made the only hole of 4.8 mm, whose link names the default fastener "F48" (a library
// entry, a copy of the fastener with a new name), outside the undo history.
void makeOnlyHoleOfASize(nyNetScene* scene, QUndoStack& stack, int hole = 1)
{
    nyHoleTerm record;
    record.size = 4.8f;
    stack.push(new nyCommandModiFixtureSet({hole}, 2, record));
    stack.clear();
    if (scene->m_fixtureLibrary.find("F48") == nullptr) {
        nyFixtureTerm* entry = scene->m_fixtureLibrary.addEntry(FIXTURE_FASTENER);
        entry->copyFrom(scene->m_fixtureLibrary.entry(0));
        entry->name = "F48";
    }
    const int link = scene->fastenerHoleLinkIndex(4.8f);
    scene->m_fastenerHoleLinks[link].fastenerName = "F48";
    scene->applyDefaultFastenerNames();
}

// A hole that keeps its size keeps its link and the link's default fastener, also when it is
// the only hole of that size: a group edit that gives its size to another hole too, a rename
// and a removal undone, and an edit that changes nothing. Each done, undone, redone, and the
// log replayed on the project as it was give the same model.
TEST_F(nyUndoEditKindsTest, AHoleThatKeepsItsSizeKeepsItsDefaultFastener)
{
    const auto prepare = [this] { makeOnlyHoleOfASize(m_scene.get(), m_stack); };
    const std::vector<std::pair<const char*, std::function<QUndoCommand*()>>> edits = {
        {"group diameter, the only hole first",
         [] {
             nyHoleTerm record;
             record.size = 4.8f;
             return new nyCommandModiFixtureSet({1, 2}, 2, record);
         }},
        {"group diameter, the only hole last",
         [] {
             nyHoleTerm record;
             record.size = 4.8f;
             return new nyCommandModiFixtureSet({0, 1}, 2, record);
         }},
        {"rename",
         [] {
             nyHoleTerm record;
             record.name = "Renamed";
             return new nyCommandModiFixtureSet({1}, 64, record);
         }},
        {"nothing changed", [] { return new nyCommandModiFixtureSet({1}, 0, nyHoleTerm()); }},
        {"remove", [this] { return new nyCommandDelFixture(m_scene->m_holes[1]); }},
        {"remove in a group", [] { return new nyCommandDelHolesSet({1}); }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(openScene(holes(3)));
        prepare();
        ASSERT_EQ(m_scene->m_holes[1]->defaultFastenerName, "F48");
        const QString before = model();
        clearCalls();
        m_stack.push(edit());
        const QString edited = model();
        if (QByteArray(what).startsWith("group diameter")) {
            // Both holes of the size have its default fastener.
            for (int h = 0; h < 3; ++h)
                EXPECT_EQ(m_scene->m_holes[h]->defaultFastenerName,
                          m_scene->m_holes[h]->size == 4.8f ? "F48" : "TF-32")
                    << h;
        } else if (QByteArray(what).startsWith("remove")) {
            EXPECT_LT(m_scene->fastenerHoleLinkIndex(4.8f), 0);
        } else {
            EXPECT_EQ(m_scene->m_holes[1]->defaultFastenerName, "F48");
        }
        for (int round = 0; round < 2; ++round) {
            m_stack.undo();
            EXPECT_EQ(model().toStdString(), before.toStdString());
            m_stack.redo();
            EXPECT_EQ(model().toStdString(), edited.toStdString());
        }
        m_stack.undo();
        EXPECT_EQ(replayed(prepare).toStdString(), before.toStdString());
    }
}

// Select and fill over holes of two default fasteners installs them in hole order; the log's
// replay gives the stage in that order, so that a later line naming a stage position edits the
// same fixture.
TEST_F(nyUndoEditKindsTest, SelectAndFillOverTwoDefaultsReplaysTheStageInItsOrder)
{
    const auto prepare = [this] {
        makeOnlyHoleOfASize(m_scene.get(), m_stack, 1);
        nyHoleTerm record;
        record.size = 4.8f;
        m_stack.push(new nyCommandModiFixtureSet({3}, 2, record));
        m_stack.clear();
    };
    ASSERT_TRUE(openScene(holes(4)));
    prepare();
    clearCalls();
    m_stack.push(new nyCommandSelectSet({0, 1, 2, 3}, SELECTION_MODE_HOLE_GROUP, true));
    m_stack.push(new nyCommandAddFFEToSelected(nullptr));
    ASSERT_EQ(fixtureCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(fixture(i)->holeIndex, i) << i;
    EXPECT_EQ(fixture(1)->name, "F48");
    // A later edit by stage position.
    m_stack.push(new nyCommandDelFixture(m_scene->stageFixture(1)));
    const QString live = model();
    EXPECT_EQ(replayed(prepare).toStdString(), live.toStdString());
}

// A hole moved by its own edit dialog's position fields takes the pivot, net cell, normal and
// stacks an opening gives a hole at the new place (here: the project written with the hole
// there); undo gives back the old ones, and the log's replay the new ones.
TEST_F(nyUndoEditKindsTest, AMovedHoleTakesThePlaceAnOpeningDerivesThere)
{
    const auto derived = [this] {
        QStringList out;
        for (const nyHoleTerm* h : m_scene->m_holes) {
            QStringList stacks;
            for (int c : h->netComplexNodes)
                stacks << QString::number(c);
            out << QString("pivot %1 %2 %3 part %4 cell %5 uv %6 %7 normal %8 %9 %10 stacks %11")
                       .arg(h->pivotPosition.x)
                       .arg(h->pivotPosition.y)
                       .arg(h->pivotPosition.z)
                       .arg(h->pivotPartIndex)
                       .arg(h->pivotCellIndex)
                       .arg(h->uTexCoord)
                       .arg(h->vTexCoord)
                       .arg(h->normal.x)
                       .arg(h->normal.y)
                       .arg(h->normal.z)
                       .arg(stacks.join(","));
        }
        return out;
    };
    // Hole 0 at node (3, 2) from the start.
    ASSERT_TRUE(openScene({QPoint(3, 2), QPoint(1, 0), QPoint(2, 0)}));
    const QStringList there = derived();
    ASSERT_TRUE(openScene(holes(3)));
    const QStringList before = derived();
    ASSERT_NE(before, there);
    const QString modelBefore = model();
    clearCalls();
    // As the dialog moves it: every entry and exit point by the offset.
    std::unique_ptr<nyHoleTerm> record(static_cast<nyHoleTerm*>(m_scene->m_holes[0]->clone()));
    const nyV3d offset{30.0f, 20.0f, 0.0f};
    for (nyV3d& p : record->posStart)
        p += offset;
    for (nyV3d& p : record->posEnd)
        p += offset;
    m_stack.push(new nyCommandModiFixtureSet({0}, 0x10, *record));
    EXPECT_EQ(derived(), there);
    const QString moved = model();
    m_stack.undo();
    EXPECT_EQ(derived(), before);
    EXPECT_EQ(model().toStdString(), modelBefore.toStdString());
    m_stack.redo();
    EXPECT_EQ(derived(), there);
    EXPECT_EQ(replayed().toStdString(), moved.toStdString());
    EXPECT_EQ(derived(), there);
}

// A fixture whose kind a change made (fastener into rivet or drill, in the single and the group
// dialog) has the record its new kind gets on every path: its own copy, the copy an undo takes,
// and the log's replay agree, also on a fastener's own colour.
TEST_F(nyUndoEditKindsTest, AKindChangeGivesTheColourTheNewKindHasOnEveryPath)
{
    const auto prepare = [this] { fixture(0)->color = 0xff123456u; };
    for (const int kind : {int(FIXTURE_RIVET), int(FIXTURE_DRILL)}) {
        for (const bool group : {true, false}) {
            SCOPED_TRACE(QString("kind %1 group %2").arg(kind).arg(group).toStdString());
            ASSERT_TRUE(openScene(holes(2), {0, 1}));
            prepare();
            clearCalls();
            if (group) {
                nyDrillTerm record;
                record.type = kind;
                m_stack.push(new nyCommandModiFixtureSet({0}, 4, record));
            } else {
                nyDrillTerm single;
                single.copyFrom(fixture(0));
                single.type = kind;
                m_stack.push(new nyCommandModFixture(0, &single));
            }
            ASSERT_EQ(fixture(0)->type, kind);
            const std::unique_ptr<nyThroughConnectionTerm> copy(fixture(0)->clone());
            EXPECT_EQ(static_cast<const nyFixtureTerm*>(copy.get())->color, fixture(0)->color);
            const QString edited = model();
            m_stack.undo();
            EXPECT_EQ(fixture(0)->color, 0xff123456u);
            m_stack.redo();
            EXPECT_EQ(model().toStdString(), edited.toStdString());
            EXPECT_EQ(replayed(prepare).toStdString(), edited.toStdString());
        }
    }
}

} // namespace
