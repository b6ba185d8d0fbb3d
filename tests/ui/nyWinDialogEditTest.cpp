#include "ui/nyWinDialogClampUpdate.h"
#include "ui/nyWinDialogFFEUpdate.h"
#include "ui/nyWinDialogHoleUpdate.h"
#include "ui/nyWinDialogProbeUpdate.h"

#include "nyUiProjectFixture.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyProbeTerm.h"

#include <QTest>

namespace {

class EditDialogTest : public nyUiProjectFixture
{
protected:
    void SetUp() override
    {
        nyTestProjectLayout layout;
        layout.holes = {QPoint(1, 1), QPoint(2, 1)};
        ASSERT_TRUE(open(layout));
        ASSERT_EQ(m_scene->m_holes.size(), 2);
        // Later tests rely on hole 0 having two parts, and so two entry points for the part
        // combos.
        ASSERT_EQ(m_scene->m_holes[0]->partCount(), 2);
    }
    // Deletes every fixture made by fixture(); any hole pointing at one must be detached before
    // this runs.
    ~EditDialogTest() override { qDeleteAll(m_owned); }

    // A fixture of the kind in hole 0 through both parts, owned by the test.
    template <class T = nyFixtureTerm>
    T* fixture(int type, const QString& name, float force, float diameter)
    {
        // createTerm picks the class from type, and the static cast trusts that T matches it.
        auto* f = static_cast<T*>(createTerm(type));
        const nyHoleTerm* hole = m_scene->m_holes[0];
        f->name = name;
        f->holeIndex = 0;
        f->partIndices = hole->partIndices;
        f->posStart = hole->posStart;
        f->posEnd = hole->posEnd;
        f->forceN = force;
        f->forceZ = force;
        f->diameter = diameter;
        m_owned.append(f);
        return f;
    }

    static void click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    // Clearing first makes the typed text replace the field's content instead of being added to
    // it.
    static void type(QLineEdit* field, const QString& text)
    {
        field->clear();
        QTest::keyClicks(field, text);
    }

    QVector<nyThroughConnectionTerm*> m_owned;
};

} // namespace

TEST_F(EditDialogTest, GroupFixturesMaskAndCopy)
{
    auto* a = fixture(FIXTURE_FASTENER, "F1", 5, 3);
    auto* b = fixture(FIXTURE_FASTENER, "F2", 6, 4);
    {
        nyWinDialogFFEUpdate dialog(m_scene.get(), {a, b}, nullptr);
        EXPECT_EQ(dialog.windowTitle(), "Edit Fastening");
        EXPECT_EQ(dialog.size(), QSize(613, 477));
        EXPECT_EQ(dialog.m_name->text(), "F1, F2");
        EXPECT_EQ(dialog.m_forceNormal->text(), "???");
        EXPECT_EQ(dialog.m_D->text(), "???");
        // Index 1 is the fastener type both fixtures share.
        EXPECT_EQ(dialog.m_comboType->currentIndex(), 1);
        click(dialog.m_buttonOK);
        EXPECT_EQ(dialog.result(), 2);
        EXPECT_EQ(dialog.fieldMask(), 0);
    }
    {
        nyWinDialogFFEUpdate dialog(m_scene.get(), {a, b}, nullptr);
        type(dialog.m_forceNormal, "7");
        type(dialog.m_D, "4.5");
        click(dialog.m_buttonOK);
        // Only the two retyped fields add bits; the shared type and the name add none.
        EXPECT_EQ(dialog.fieldMask(), 0x200 | 0x2);
        EXPECT_FLOAT_EQ(dialog.editedCopy()->forceN, 7.0f);
        EXPECT_FLOAT_EQ(dialog.editedCopy()->diameter, 4.5f);
        // The dialog itself changes no fixture.
        EXPECT_FLOAT_EQ(a->forceN, 5.0f);
    }
    // Mixed types: no type until one is chosen; the first fixture's own type is no change.
    auto* r = fixture(FIXTURE_RIVET, "R1", 5, 3);
    {
        nyWinDialogFFEUpdate dialog(m_scene.get(), {a, r}, nullptr);
        EXPECT_EQ(dialog.m_comboType->currentIndex(), -1);
        click(dialog.m_buttonUpdate);
        EXPECT_EQ(dialog.fieldMask() & 0x4, 0);
        dialog.m_comboType->setCurrentIndex(1);
        click(dialog.m_buttonUpdate);
        // Index 1 is the first fixture's own fastener type, so choosing it is no change.
        EXPECT_EQ(dialog.fieldMask() & 0x4, 0);
        dialog.m_comboType->setCurrentIndex(0);
        click(dialog.m_buttonUpdate);
        // Index 0 is a change, and the copy carries the rivet type.
        EXPECT_EQ(dialog.fieldMask() & 0x4, 0x4);
        EXPECT_EQ(dialog.editedCopy()->type, FIXTURE_RIVET);
    }
    // The label boxes change no live fixture: a dialog closed leaves the labels as they were.
    {
        nyWinDialogFFEUpdate dialog(m_scene.get(), {a, b}, nullptr);
        dialog.m_checkResult->setChecked(true);
        dialog.m_checkForceNormal->setChecked(true);
        dialog.show();
        dialog.close();
        EXPECT_EQ(dialog.result(), 0);
    }
    EXPECT_EQ(a->fieldMask, 0u);
    EXPECT_EQ(b->fieldMask, 0u);
    // OK gives the boxes as left (0x08, 0x800) and which of them the user changed (0x1000,
    // 0x2000); a box not all fixtures share shows unticked and, untouched, changes nothing.
    a->fieldMask = 0x08u;
    {
        nyWinDialogFFEUpdate dialog(m_scene.get(), {a, b}, nullptr);
        EXPECT_FALSE(dialog.m_checkForceNormal->isChecked());
        dialog.m_checkResult->setChecked(true);
        click(dialog.m_buttonOK);
        EXPECT_EQ(dialog.fieldMask(), 0x800 | 0x2000);
        EXPECT_EQ(a->fieldMask, 0x08u);
        EXPECT_EQ(b->fieldMask, 0u);
    }
    a->fieldMask = b->fieldMask = 0x808u;
    {
        nyWinDialogFFEUpdate dialog(m_scene.get(), {a, b}, nullptr);
        dialog.m_checkForceNormal->setChecked(false);
        dialog.m_checkResult->setChecked(false);
        dialog.m_checkResult->setChecked(true);
        click(dialog.m_buttonOK);
        // The result box ends as it began, so toggling it off and on adds no changed bit. The
        // force box ends unticked, so it adds its changed bit 0x1000 but not its as-left bit 0x08.
        EXPECT_EQ(dialog.fieldMask(), 0x800 | 0x1000);
    }
    nyWinDialogFFEUpdate ticked(m_scene.get(), {a, b}, nullptr);
    EXPECT_TRUE(ticked.m_checkResult->isChecked());
    // Remove ends the dialog with 1, whatever the boxes show.
    click(ticked.m_buttonRemove);
    EXPECT_EQ(ticked.result(), 1);
}

TEST_F(EditDialogTest, SingleFixtureReadsFreeText)
{
    auto* f = fixture(FIXTURE_FASTENER, "F1", 5, 3);
    nyWinDialogFFEUpdate dialog(m_scene.get(), f, nullptr);
    EXPECT_EQ(dialog.m_holeName->text(), m_scene->m_holes[0]->name);
    EXPECT_EQ(dialog.m_comboPartPos->count(), 2);
    EXPECT_EQ(dialog.m_forceNormal->text(), "5");
    // Text that isn't a number reads as 0 for both the normal and the Z force, and both fields are
    // rewritten to show "0".
    type(dialog.m_forceNormal, "abc");
    // On a single fixture a ticked label box goes straight into the fixture's own mask.
    dialog.m_checkName->setChecked(true);
    click(dialog.m_buttonUpdate);
    EXPECT_FLOAT_EQ(f->forceN, 0.0f);
    EXPECT_FLOAT_EQ(f->forceZ, 0.0f);
    EXPECT_EQ(dialog.m_forceX->text(), "0");
    EXPECT_EQ(dialog.m_forceZ->text(), "0");
    EXPECT_EQ(f->fieldMask, 0x40u);
    EXPECT_EQ(dialog.result(), 0); // Update alone does not end the dialog
}

TEST_F(EditDialogTest, SingleDrillSetsTheChosenPartsForce)
{
    auto* d = fixture<nyDrillTerm>(FIXTURE_DRILL, "D1", 3, 3);
    d->partForces = {3, 4};
    d->forceZ = 9;
    nyWinDialogFFEUpdate dialog(m_scene.get(), d, nullptr);
    EXPECT_EQ(dialog.m_forceNormal->text(), "3");
    // Choosing part 1 refills the field from that part's stored force.
    dialog.m_comboPartToDrill->setCurrentIndex(1);
    EXPECT_EQ(dialog.m_forceNormal->text(), "4");
    type(dialog.m_forceNormal, "5");
    click(dialog.m_buttonOK);
    EXPECT_EQ(dialog.result(), 2);
    // Only part 1's entry changes; forceN takes the typed value and forceZ keeps its 9.
    EXPECT_EQ(d->partForces, (QVector<float>{3, 5}));
    EXPECT_FLOAT_EQ(d->forceN, 5.0f);
    EXPECT_FLOAT_EQ(d->forceZ, 9.0f);
}

TEST_F(EditDialogTest, GroupDrillsOnOnePartWithDifferentForcesShowMixed)
{
    auto* d1 = fixture<nyDrillTerm>(FIXTURE_DRILL, "D1", 3, 3);
    auto* d2 = fixture<nyDrillTerm>(FIXTURE_DRILL, "D2", 3, 3);
    d1->partForces = {3, 8};
    d2->partForces = {4, 8};
    nyWinDialogFFEUpdate dialog(m_scene.get(), {d1, d2}, nullptr);
    ASSERT_EQ(dialog.m_comboPartToDrill->count(), 2);
    EXPECT_EQ(dialog.m_comboPartToDrill->currentIndex(), -1);
    dialog.m_comboPartToDrill->setCurrentIndex(0);
    EXPECT_EQ(dialog.m_forceNormal->text(), "???");
    dialog.m_comboPartToDrill->setCurrentIndex(1);
    EXPECT_EQ(dialog.m_forceNormal->text(), "8");
    type(dialog.m_forceNormal, "9");
    click(dialog.m_buttonOK);
    EXPECT_EQ(dialog.fieldMask() & 0x200, 0x200);
    // Only the part entered: the first part's 3 is D1's alone and must not reach D2.
    EXPECT_EQ(dialog.editedCopy()->partIndices, QVector<int>{d1->partIndices.at(1)});
    EXPECT_EQ(dialog.editedCopy()->partForces, (QVector<float>{9}));
    // The part the force is for goes with the record, as the logged change names it.
    EXPECT_EQ(dialog.editedCopy()->partIndex, d1->partIndices.at(1));
}

TEST_F(EditDialogTest, GroupDrillsWithNoPartChosenTakeTheForceOnEveryPart)
{
    auto* d1 = fixture<nyDrillTerm>(FIXTURE_DRILL, "D1", 3, 3);
    auto* d2 = fixture<nyDrillTerm>(FIXTURE_DRILL, "D2", 3, 3);
    d1->partForces = {3, 8};
    d2->partForces = {4, 8};
    nyWinDialogFFEUpdate dialog(m_scene.get(), {d1, d2}, nullptr);
    ASSERT_EQ(dialog.m_comboPartToDrill->currentIndex(), -1);
    type(dialog.m_forceNormal, "6");
    click(dialog.m_buttonOK);
    EXPECT_EQ(dialog.fieldMask() & 0x200, 0x200);
    // Every part the drills pierce, each with the force typed: none of it is dropped.
    EXPECT_EQ(dialog.editedCopy()->partIndices, d1->partIndices);
    EXPECT_EQ(dialog.editedCopy()->partForces, (QVector<float>{6, 6}));
}

TEST_F(EditDialogTest, EntryPointsAreBoundedByTheFixturesOwnList)
{
    // The hole pierces two parts, the fixture records only one entry point.
    auto* f = fixture(FIXTURE_FASTENER, "F1", 5, 3);
    // The fixture's lists shrink to one entry while the hole still pierces two parts.
    f->posStart.resize(1);
    f->posEnd.resize(1);
    f->partIndices.resize(1);
    nyWinDialogFFEUpdate dialog(m_scene.get(), f, nullptr);
    EXPECT_FALSE(dialog.m_posX->text().isEmpty());
    // The combo still offers the second part, but the fixture has no entry for it, so the position
    // fields go blank instead of reading past its lists.
    dialog.m_comboPartPos->setCurrentIndex(1);
    EXPECT_TRUE(dialog.m_posX->text().isEmpty());
    EXPECT_TRUE(dialog.m_posZ->text().isEmpty());
    // Showing another part does not change which part the fixture displays.
    EXPECT_EQ(f->displayPartIndex, 0);
}

TEST_F(EditDialogTest, SingleHoleMaskFollowsWhatChanged)
{
    nyHoleTerm* live = m_scene->m_holes[0];
    std::unique_ptr<nyHoleTerm> clone(static_cast<nyHoleTerm*>(live->clone()));
    {
        nyWinDialogHoleUpdate dialog(m_scene.get(), clone.get(), nullptr);
        EXPECT_EQ(dialog.windowTitle(), "Edit Hole");
        // Clear stays disabled while no fixture is installed in the hole.
        EXPECT_FALSE(dialog.m_buttonClear->isEnabled());
        // The direction fields show the normal's components with six significant digits.
        EXPECT_EQ(dialog.m_dirX->text(), QString::number(double(clone->normal.x), 'g', 6));
        EXPECT_EQ(dialog.m_dirZ->text(), QString::number(double(clone->normal.z), 'g', 6));
        // Another part's entry point, shown and not edited, moves nothing.
        dialog.m_comboPartPos->setCurrentIndex(1);
        click(dialog.m_buttonUpdate);
        // Update ends the hole dialog with 2, while Update on a single fixture leaves the result
        // at 0.
        EXPECT_EQ(dialog.result(), 2);
        EXPECT_EQ(dialog.fieldMask(), 0);
    }
    {
        nyWinDialogHoleUpdate dialog(m_scene.get(), clone.get(), nullptr);
        type(dialog.m_name, "Renamed");
        click(dialog.m_buttonUpdate);
        EXPECT_EQ(dialog.fieldMask(), 0x40);
        // The dialog writes straight into the term it was given, which here is the clone.
        EXPECT_EQ(clone->name, "Renamed");
    }
    {
        nyWinDialogHoleUpdate dialog(m_scene.get(), clone.get(), nullptr);
        type(dialog.m_D, "4.5");
        click(dialog.m_buttonUpdate);
        EXPECT_EQ(dialog.fieldMask(), 0x2);
        EXPECT_FLOAT_EQ(clone->size, 4.5f);
    }
    {
        // A label box ticked: the clone's labels change, and the mask says so (0x4000) for the
        // caller's command; the live hole keeps its own.
        nyWinDialogHoleUpdate dialog(m_scene.get(), clone.get(), nullptr);
        dialog.m_checkName->setChecked(true);
        click(dialog.m_buttonUpdate);
        EXPECT_EQ(dialog.fieldMask(), 0x4000);
        EXPECT_EQ(clone->fieldMask, 0x40u);
        EXPECT_EQ(live->fieldMask, 0u);
    }
    {
        nyWinDialogHoleUpdate dialog(m_scene.get(), clone.get(), nullptr);
        click(dialog.m_buttonRemove);
        EXPECT_EQ(dialog.result(), 1);
    }
}

TEST_F(EditDialogTest, HoleMoveCheckedOnTheNet)
{
    nyHoleTerm* live = m_scene->m_holes[0];
    std::unique_ptr<nyHoleTerm> clone(static_cast<nyHoleTerm*>(live->clone()));
    // The glyph matrices are copied so the clone's translations can be compared with the live
    // hole's.
    clone->glyphMatrices = live->glyphMatrices;
    const nyV3d start = clone->posStart.at(0);
    const nyV3d end1 = clone->posEnd.at(1);
    {
        nyWinDialogHoleUpdate dialog(m_scene.get(), clone.get(), nullptr);
        type(dialog.m_posX, QString::number(start.x + 2.5f));
        click(dialog.m_buttonUpdate);
        EXPECT_EQ(dialog.fieldMask(), 0x10);
        EXPECT_FLOAT_EQ(clone->posStart.at(0).x, start.x + 2.5f);
        EXPECT_FLOAT_EQ(clone->posStart.at(0).y, start.y);
        // The move shifts every point of the hole, part 1's end included, and adds 2.5 to entry 12
        // of each glyph matrix.
        EXPECT_FLOAT_EQ(clone->posEnd.at(1).x, end1.x + 2.5f);
        for (int i = 0; i < clone->glyphMatrices.size(); ++i)
            EXPECT_FLOAT_EQ(clone->glyphMatrices.at(i)[12], live->glyphMatrices.at(i)[12] + 2.5f);
    }
    {
        // Far off the net: the move is dropped, the rest applied.
        nyWinDialogHoleUpdate dialog(m_scene.get(), clone.get(), nullptr);
        // 100000 lies far off the net, so the move is refused while the rename in the same Update
        // still goes through.
        type(dialog.m_posX, "100000");
        type(dialog.m_name, "Moved");
        click(dialog.m_buttonUpdate);
        EXPECT_EQ(dialog.fieldMask(), 0x40);
        EXPECT_FLOAT_EQ(clone->posStart.at(0).x, start.x + 2.5f);
    }
}

TEST_F(EditDialogTest, UnchangedRoundedPositionDoesNotMove)
{
    std::unique_ptr<nyHoleTerm> clone(static_cast<nyHoleTerm*>(m_scene->m_holes[0]->clone()));
    // Update with the rounded text left untouched must not count as a move: the mask stays 0 and
    // the exact unrounded x is kept, which is why EXPECT_EQ is used and not a float tolerance.
    clone->posStart[0].x += 0.0123456f; // more digits than the field shows
    const nyV3d start = clone->posStart.at(0);
    nyWinDialogHoleUpdate dialog(m_scene.get(), clone.get(), nullptr);
    click(dialog.m_buttonUpdate);
    EXPECT_EQ(dialog.fieldMask(), 0);
    EXPECT_EQ(clone->posStart.at(0).x, start.x);
}

TEST_F(EditDialogTest, HoleGroupDiameter)
{
    m_scene->m_holes[0]->size = 4;
    m_scene->m_holes[1]->size = 5;
    QVector<nyThroughConnectionTerm*> holes = {m_scene->m_holes[0], m_scene->m_holes[1]};
    {
        nyWinDialogHoleUpdate dialog(m_scene.get(), holes, nullptr);
        EXPECT_EQ(dialog.m_D->text(), "???");
        // Neither hole has a fixture installed, so Clear is disabled.
        EXPECT_FALSE(dialog.m_buttonClear->isEnabled());
        click(dialog.m_buttonUpdate);
        EXPECT_EQ(dialog.result(), 2);
        EXPECT_EQ(dialog.fieldMask(), 0);
    }
    nyFixtureTerm* installed = fixture(FIXTURE_FASTENER, "F1", 5, 3);
    m_scene->m_holes[1]->installedFixture = installed;
    nyWinDialogHoleUpdate dialog(m_scene.get(), holes, nullptr);
    // A fixture installed in one hole of the group is enough to enable Clear.
    EXPECT_TRUE(dialog.m_buttonClear->isEnabled());
    type(dialog.m_D, "6");
    click(dialog.m_buttonUpdate);
    EXPECT_EQ(dialog.fieldMask(), 0x2);
    EXPECT_FLOAT_EQ(dialog.editedCopy()->size, 6.0f);
    nyWinDialogHoleUpdate clear(m_scene.get(), holes, nullptr);
    click(clear.m_buttonClear);
    EXPECT_EQ(clear.result(), 3);
    // Detached before the fixture's destructor deletes the fixture, so the scene's hole isn't left
    // pointing at freed memory.
    m_scene->m_holes[1]->installedFixture = nullptr;
}

namespace {
// A clamp (or probe) through both parts of hole 0, owned by the caller.
template <class T> std::unique_ptr<T> termAtHole(const nyNetScene& scene, int type)
{
    // The caller must pass a type whose term class is T, since the cast is static.
    std::unique_ptr<T> t(static_cast<T*>(createTerm(type)));
    const nyHoleTerm* hole = scene.m_holes[0];
    t->partIndices = hole->partIndices;
    t->posStart = hole->posStart;
    t->posEnd = hole->posEnd;
    t->normal = {0.0f, 0.0f, 1.0f};
    return t;
}
} // namespace

TEST_F(EditDialogTest, ClampGroupShowsTheCommonNormalForce)
{
    auto a = termAtHole<nyClampTerm>(*m_scene, FIXTURE_CLAMP);
    auto b = termAtHole<nyClampTerm>(*m_scene, FIXTURE_CLAMP);
    // Part 0's forces differ only off the normal (x is 0 and 3), so the normal component 10.5 is
    // shared; part 1's are 1 and 2.
    a->forces = {{0, 0, 10.5f}, {0, 0, 1}};
    b->forces = {{3, 0, 10.5f}, {0, 0, 2}};
    {
        nyWinDialogClampUpdate dialog(m_scene.get(), {a.get(), b.get()}, nullptr);
        EXPECT_EQ(dialog.windowTitle(), "Edit Clamp");
        EXPECT_EQ(dialog.m_forceNormal->text(), "10.5");
        EXPECT_EQ(dialog.m_comboForce->count(), 2);
        EXPECT_EQ(dialog.m_comboForce->currentIndex(), 0);
        // The second part's forces differ along the normal.
        dialog.m_comboForce->setCurrentIndex(1);
        EXPECT_EQ(dialog.m_forceNormal->text(), "???");
        click(dialog.m_buttonOK);
        EXPECT_EQ(dialog.result(), 2);
        EXPECT_EQ(dialog.getFieldMaskChanged(), 0);
    }
    // 10.6 against 10.5 is no longer a shared value.
    b->forces[0].z = 10.6f;
    nyWinDialogClampUpdate dialog(m_scene.get(), {a.get(), b.get()}, nullptr);
    EXPECT_EQ(dialog.m_forceNormal->text(), "???");
    type(dialog.m_forceNormal, "7");
    click(dialog.m_buttonUpdate);
    EXPECT_EQ(dialog.getFieldMaskChanged(), 0x200);
    // The typed 7 goes into the Z force of part 0 in the modified copy.
    EXPECT_FLOAT_EQ(dialog.getTermModified()->forces.at(0).z, 7.0f);
}

TEST_F(EditDialogTest, SingleClampSetsTheChosenForce)
{
    auto c = termAtHole<nyClampTerm>(*m_scene, FIXTURE_CLAMP);
    // A unit normal (0.36 + 0.64 = 1); typing 10 stores the force along it as (0, 6, 8).
    c->normal = {0.0f, 0.6f, 0.8f};
    c->forces = {{0, 0, 0}, {0, 0, 0}};
    m_scene->m_threeD = false;
    nyWinDialogClampUpdate dialog(m_scene.get(), c.get(), nullptr);
    // In 2-D only the normal force can be edited, not its X component.
    EXPECT_TRUE(dialog.m_forceNormal->isEnabled());
    EXPECT_FALSE(dialog.m_force_X->isEnabled());
    dialog.m_comboForce->setCurrentIndex(1);
    type(dialog.m_forceNormal, "10");
    dialog.m_checkNormalForce->setChecked(true);
    click(dialog.m_buttonUpdate);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_FLOAT_EQ(c->forces.at(1).y, 6.0f);
    EXPECT_FLOAT_EQ(c->forces.at(1).z, 8.0f);
    EXPECT_FLOAT_EQ(c->forces.at(0).z, 0.0f);
    EXPECT_EQ(dialog.m_force_Y->text(), "6");
    // The chosen part is recorded as the clamp's force index.
    EXPECT_EQ(c->forceIndex, 1);
    EXPECT_EQ(c->fieldMask, 0x200u);
}

TEST_F(EditDialogTest, SingleClampWithAShortForceListTakesTheForceTyped)
{
    // A stored clamp may hold fewer forces than parts: the part chosen still gets its force.
    auto c = termAtHole<nyClampTerm>(*m_scene, FIXTURE_CLAMP);
    ASSERT_EQ(c->partCount(), 2);
    c->normal = {0.0f, 0.0f, 1.0f};
    c->forces.clear();
    m_scene->m_threeD = false;
    nyWinDialogClampUpdate dialog(m_scene.get(), c.get(), nullptr);
    dialog.m_comboForce->setCurrentIndex(1);
    type(dialog.m_forceNormal, "10");
    click(dialog.m_buttonOK);
    // The empty list is grown to one force per part, and the part that was not typed gets zero.
    ASSERT_EQ(c->forces.size(), 2);
    EXPECT_FLOAT_EQ(c->forces.at(1).z, 10.0f);
    EXPECT_FLOAT_EQ(c->forces.at(0).z, 0.0f);
}

TEST_F(EditDialogTest, ProbeGroupOnlyRemoves)
{
    auto a = termAtHole<nyProbeTerm>(*m_scene, FIXTURE_PROBE);
    auto b = termAtHole<nyProbeTerm>(*m_scene, FIXTURE_PROBE);
    a->name = "P1";
    b->name = "P2";
    nyWinDialogProbeUpdate group(m_scene.get(), {a.get(), b.get()}, nullptr);
    EXPECT_EQ(group.windowTitle(), "Edit Probe");
    EXPECT_EQ(group.m_name->text(), "P1, P2");
    // A group of probes can't be updated, only removed.
    EXPECT_FALSE(group.m_buttonUpdate->isEnabled());
    click(group.m_buttonRemove);
    EXPECT_EQ(group.result(), 1);

    nyWinDialogProbeUpdate single(m_scene.get(), a.get(), nullptr);
    type(single.m_name, "Renamed");
    click(single.m_buttonUpdate);
    // Update on a single probe renames it and ends the dialog with 2.
    EXPECT_EQ(single.result(), 2);
    EXPECT_EQ(a->name, "Renamed");
}
