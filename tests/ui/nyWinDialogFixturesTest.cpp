/*
 * Tests three fixture dialogs against a small fixture library. The selection dialog lists one
 * type's entries in a tree, checks the chosen diameter against a hole size and remembers a last
 * choice per type. The default-fasteners dialog shows one row per fastener/hole link; a
 * double-click runs a selection dialog through the hook installed with nyDialogRunner, and only
 * Finish writes to the holes. The library dialog edits entries at once, but Close restores the
 * backups taken before the first unapplied edit, while Apply keeps the edits. The remembered
 * choices and the installed hook outlive a dialog, so each fixture resets them.
 */
#include "ui/nyDialogRunner.h"
#include "ui/nyWinDialogDefaultFasteners.h"
#include "ui/nyWinDialogFixtureSelect.h"
#include "ui/nyWinDialogLibrary.h"

#include "nyUiProjectFixture.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"

#include <QErrorMessage>
#include <QTest>
#include <QTextEdit>

namespace {

// Appends an entry of the given type through the library and sets its name and diameter. The
// pointer is returned so that callers can set further fields, as LibraryDialogTest does with
// forceZ.
nyFixtureTerm* addEntry(nyFixtureLibrary& library, int type, const QString& name, float diameter)
{
    nyFixtureTerm* entry = library.addEntry(type);
    entry->name = name;
    entry->diameter = diameter;
    return entry;
}

// Reads the text of the first QTextEdit found under the dialog's error message widget. If there is
// none, it returns an empty string, so a failed lookup shows up as a text mismatch rather than a
// null dereference.
QString errorText(const nyWinDialogFixtureSelect& dialog)
{
    auto* edit = dialog.errorMessage()->findChild<QTextEdit*>();
    return edit ? edit->toPlainText() : QString();
}

QTreeWidgetItem* topItem(const nyWinDialogFixtureSelect& dialog, const QString& name)
{
    // With Qt::MatchExactly and no recursive flag, findItems looks only at top-level rows. Child
    // rows are reached through child() on the row returned here.
    const auto found = dialog.m_treeElements->findItems(name, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Removes the installed runner when the test ends.
struct RunnerGuard
{
    // Installing an empty runner drops the hook that DefaultFastenersTest installs, which captures
    // the fixture's this. A dialog run after the fixture is gone would otherwise call into a
    // destroyed object.
    ~RunnerGuard() { nyDialogRunner::install({}); }
};

class FixtureSelectTest : public ::testing::Test
{
protected:
    // The last choice is static per type and would otherwise carry over from an earlier test.
    // Library indices after this are 0 F1 (fastener 4.1), 1 R1 (rivet 3.0), 2 F2 (fastener 4.2)
    // and 3 D1 (drill 5.0), so a fastener tree has the two rows F1 and F2, while selectedIndex
    // reports library indices.
    FixtureSelectTest()
    {
        for (int t = 0; t < FIXTURE_TYPE_COUNT; ++t)
            nyWinDialogFixtureSelect::setLastChoice(t, 0);
        addEntry(library, FIXTURE_FASTENER, "F1", 4.1f);
        addEntry(library, FIXTURE_RIVET, "R1", 3.0f);
        addEntry(library, FIXTURE_FASTENER, "F2", 4.2f);
        addEntry(library, FIXTURE_DRILL, "D1", 5.0f);
    }

    void select(nyWinDialogFixtureSelect& dialog)
    {
        // This is a real mouse click, so the selection goes through the button's signal connection
        // as it would for a user.
        QTest::mouseClick(dialog.m_buttonSelect, Qt::LeftButton);
    }

    nyFixtureLibrary library;
};

} // namespace

TEST_F(FixtureSelectTest, EqualDiameterIsTakenAWiderOneRefused)
{
    // The hole is 4.1 and F1's diameter is 4.1, so an equal diameter passes the check. The hole
    // size shows with three decimals.
    nyWinDialogFixtureSelect first(4.1f, &library, FIXTURE_FASTENER, nullptr);
    EXPECT_EQ(first.windowTitle(), "Select fastening element");
    EXPECT_FALSE(first.m_lineHoleSize->isHidden());
    EXPECT_EQ(first.m_lineHoleSize->text(), "4.100");
    ASSERT_EQ(first.m_treeElements->topLevelItemCount(), 2);
    EXPECT_EQ(first.m_treeElements->currentItem(), topItem(first, "F1"));
    // Column 1 of F2's first child row shows its diameter padded as " 4.200".
    EXPECT_EQ(first.m_treeElements->topLevelItem(1)->child(0)->text(1), " 4.200");
    select(first);
    EXPECT_EQ(first.result(), 1);
    EXPECT_EQ(first.selectedIndex(), 0);
    EXPECT_EQ(first.selectedName(), "F1");

    nyWinDialogFixtureSelect second(4.1f, &library, FIXTURE_FASTENER, nullptr);
    // The dialog is shown so that isVisible can show that a refused choice leaves it open.
    second.show();
    second.m_treeElements->setCurrentItem(topItem(second, "F2"));
    select(second);
    EXPECT_TRUE(second.isVisible());
    EXPECT_EQ(second.selectedIndex(), -1);
    // Here the diameters print in shortest form (4.2, 4.1), unlike the padded "4.100" in the
    // hole-size field.
    EXPECT_EQ(errorText(second), "Inner Diameter should be less then Hole Size. 4.2 > 4.1");

    // The refused entry is where the next opening starts.
    nyWinDialogFixtureSelect third(4.1f, &library, FIXTURE_FASTENER, nullptr);
    // Pressing Select stored F2 as the last choice even though it was refused.
    EXPECT_EQ(third.m_treeElements->currentItem(), topItem(third, "F2"));
}

TEST_F(FixtureSelectTest, ChildRowsRememberedChoicesAndNoItem)
{
    // A child row counts as its entry.
    nyWinDialogFixtureSelect child(5.0f, &library, FIXTURE_FASTENER, nullptr);
    // The hole is 5.0, so F2 (4.2) fits. child(1) is a detail row of F2, and the result is F2's
    // library index 2, not a tree position.
    child.m_treeElements->setCurrentItem(topItem(child, "F2")->child(1));
    select(child);
    EXPECT_EQ(child.result(), 1);
    EXPECT_EQ(child.selectedIndex(), 2);
    EXPECT_EQ(child.selectedName(), "F2");

    // A choice beyond the type's list but below the library's size: no item is current.
    nyWinDialogFixtureSelect::setLastChoice(FIXTURE_FASTENER, 3);
    nyWinDialogFixtureSelect beyond(5.0f, &library, FIXTURE_FASTENER, nullptr);
    EXPECT_EQ(beyond.m_treeElements->currentItem(), nullptr);
    select(beyond);
    // With no current item, Select gives result -1 and no selection.
    EXPECT_EQ(beyond.result(), -1);
    EXPECT_EQ(beyond.selectedIndex(), -1);

    // At or beyond the library's size: the first entry.
    nyWinDialogFixtureSelect::setLastChoice(FIXTURE_FASTENER, 4);
    nyWinDialogFixtureSelect first(5.0f, &library, FIXTURE_FASTENER, nullptr);
    EXPECT_EQ(first.m_treeElements->currentItem(), topItem(first, "F1"));
}

TEST_F(FixtureSelectTest, DrillsShowNoHoleSizeButAreStillChecked)
{
    // The hole is 4.0 and D1 is 5.0. The hole-size widgets are hidden for drills, yet the
    // comparison still runs.
    nyWinDialogFixtureSelect drills(4.0f, &library, FIXTURE_DRILL, nullptr);
    EXPECT_TRUE(drills.m_lineHoleSize->isHidden());
    EXPECT_TRUE(drills.m_labelHoleSize->isHidden());
    drills.show();
    select(drills);
    EXPECT_TRUE(drills.isVisible());
    EXPECT_EQ(errorText(drills), "Inner Diameter should be less then Hole Size. 5 > 4");

    // R1 is the only rivet, at library index 1, and it is accepted with kNoHole as the hole size.
    nyWinDialogFixtureSelect noHole(nyWinDialogFixtureSelect::kNoHole, &library, FIXTURE_RIVET,
                                    nullptr);
    EXPECT_TRUE(noHole.m_lineHoleSize->isHidden());
    select(noHole);
    EXPECT_EQ(noHole.selectedName(), "R1");
    EXPECT_EQ(noHole.selectedIndex(), 1);
}

namespace {

// Opens a project with three holes and one link, then reshapes it into two links. Link 0 holds
// holes 0 and 1 at 3.2, and link 1 holds hole 2 at 5.0 with a fastener name absent from the
// library. The library gains F1 at 3.2 and F2 at 5.0.
class DefaultFastenersTest : public nyUiProjectFixture
{
protected:
    void SetUp() override
    {
        nyTestProjectLayout layout;
        layout.holes = {QPoint(0, 0), QPoint(1, 1), QPoint(2, 2)};
        ASSERT_TRUE(open(layout));
        // Two links: 3.2 for the first two holes, 5 for the third.
        ASSERT_EQ(m_scene->m_fastenerHoleLinks.size(), 1);
        m_scene->m_holes[2]->size = 5.0f;
        nyFastenerHoleLink second;
        second.size = 5.0f;
        second.fastenerName = "missing";
        second.holes = {2};
        m_scene->m_fastenerHoleLinks[0].holes = {0, 1};
        m_scene->m_fastenerHoleLinks.append(second);
        addEntry(m_scene->m_fixtureLibrary, FIXTURE_FASTENER, "F1", 3.2f);
        addEntry(m_scene->m_fixtureLibrary, FIXTURE_FASTENER, "F2", 5.0f);
        // Every hole starts as "old", so a later name shows what Finish wrote.
        for (nyHoleTerm* hole : m_scene->m_holes)
            hole->defaultFastenerName = "old";
        // The selection dialogs pick the entry named in m_pick.
        nyDialogRunner::install([this](QDialog& dialog) {
            ++m_selections;
            auto* select = qobject_cast<nyWinDialogFixtureSelect*>(&dialog);
            if (!select)
                return 0;
            select->m_treeElements->setCurrentItem(topItem(*select, m_pick));
            select->onPressedSelect();
            return select->result();
        });
    }

    // The single click makes the cell current before the double click. Both are sent to the
    // viewport at the cell's centre, in viewport coordinates.
    void doubleClick(nyWinDialogDefaultFasteners& dialog, int row, int col)
    {
        QTableWidget* table = dialog.m_table;
        const QRect rect = table->visualItemRect(table->item(row, col));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    }

    // As a member, the guard is destroyed with the fixture, which removes the hook after TearDown.
    RunnerGuard m_runnerGuard;
    QString m_pick;
    int m_selections = 0;
};

} // namespace

TEST_F(DefaultFastenersTest, FinishGivesEveryHoleItsLinksFastener)
{
    // The table has one row per link. Row 0 is the 3.2 link, still carrying the project's fastener
    // name.
    nyWinDialogDefaultFasteners dialog(m_scene.get(), nullptr);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Default fasterens");
    ASSERT_EQ(dialog.m_table->rowCount(), 2);
    EXPECT_EQ(dialog.m_table->item(0, 0)->text(), "Hole diameter 3.2 mm");
    EXPECT_EQ(dialog.m_table->item(0, 1)->text(), "TF-32");
    // A name that is not in the library shows as an empty cell.
    EXPECT_EQ(dialog.m_table->item(1, 1)->text(), "");

    // Column 0 opens nothing.
    doubleClick(dialog, 0, 0);
    // A double click on column 0 runs no selection but still records the clicked row.
    EXPECT_EQ(m_selections, 0);
    EXPECT_EQ(dialog.lastClickedRow(), 0);

    // F1 (3.2) fits the 3.2 link and F2 (5.0) fits the 5.0 link, so both picks are accepted and
    // the cells take the new names.
    m_pick = "F1";
    doubleClick(dialog, 0, 1);
    m_pick = "F2";
    doubleClick(dialog, 1, 1);
    EXPECT_EQ(m_selections, 2);
    EXPECT_EQ(dialog.m_table->item(0, 1)->text(), "F1");
    EXPECT_EQ(dialog.m_table->item(1, 1)->text(), "F2");

    // After Finish, every hole takes its own link's fastener: holes 0 and 1 from link 0, hole 2
    // from link 1.
    QTest::mouseClick(dialog.m_btnFinish, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(m_scene->m_holes[0]->defaultFastenerName, "F1");
    EXPECT_EQ(m_scene->m_holes[1]->defaultFastenerName, "F1");
    EXPECT_EQ(m_scene->m_holes[2]->defaultFastenerName, "F2");
}

TEST_F(DefaultFastenersTest, ClosingKeepsTheLinksButNotTheHoles)
{
    nyWinDialogDefaultFasteners dialog(m_scene.get(), nullptr);
    dialog.show();
    // A refused (too wide) fastener changes nothing.
    m_pick = "F2";
    doubleClick(dialog, 0, 1);
    EXPECT_EQ(m_scene->m_fastenerHoleLinks[0].fastenerName, "TF-32");
    m_pick = "F1";
    // The accepted pick changes the link at once. close() is not Finish, so the holes keep "old".
    doubleClick(dialog, 1, 1);
    dialog.close();
    EXPECT_EQ(dialog.result(), 0);
    EXPECT_EQ(m_scene->m_fastenerHoleLinks[1].fastenerName, "F1");
    for (nyHoleTerm* hole : m_scene->m_holes)
        EXPECT_EQ(hole->defaultFastenerName, "old");
}

namespace {

class LibraryDialogTest : public nyUiProjectFixture
{
protected:
    // The single fastened hole brings the project's fastener TF-32 in at index 0, and its diameter
    // is set to 4. The save/load round trip runs before the dialog is built, so the dialog starts
    // from loaded entries.
    void SetUp() override
    {
        nyTestProjectLayout layout;
        layout.holes = {QPoint(0, 0)};
        layout.fastenedHoles = {0};
        ASSERT_TRUE(open(layout));
        // TF-32 (fastener, from the project), R-A, F-B, D-A; saved and loaded so that the
        // current entries and backups are as after opening a project.
        nyFixtureLibrary& library = m_scene->m_fixtureLibrary;
        library.entry(0)->diameter = 4.0f;
        addEntry(library, FIXTURE_RIVET, "R-A", 3.0f)->forceZ = 20.0f;
        addEntry(library, FIXTURE_FASTENER, "F-B", 6.0f);
        addEntry(library, FIXTURE_DRILL, "D-A", 5.0f);
        ASSERT_TRUE(library.save(m_dir.file("lib.dat")));
        ASSERT_TRUE(library.load(m_dir.file("lib.dat")));
        ASSERT_EQ(library.count(), 4);
        reopen();
    }

    void reopen()
    {
        // Resetting first destroys the previous dialog before the next is constructed, so two
        // library dialogs never exist together; TabsAndRows checks instance() against the current
        // one.
        m_dialog.reset();
        m_dialog = std::make_unique<nyWinDialogLibrary>(m_scene.get(), nullptr);
    }

    nyFixtureLibrary& library() { return m_scene->m_fixtureLibrary; }
    nyLibraryTable* table(int tab) { return m_dialog->table(tab); }
    void edit(int tab, int row, int col, const QString& text)
    {
        m_dialog->m_tabWidget->setCurrentIndex(tab);
        // onCellClicked is called first so that the table knows the row being edited. The
        // following setText then writes the value into the library entry at once, as the diameter
        // checks after each edit show.
        table(tab)->onCellClicked(row, col);
        table(tab)->item(row, col)->setText(text);
    }
    void press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    std::unique_ptr<nyWinDialogLibrary> m_dialog;
};

} // namespace

TEST_F(LibraryDialogTest, TabsAndRows)
{
    EXPECT_EQ(m_dialog->windowTitle(), "Fastening library");
    // There are three tabs, in the order fastener, rivet, drill.
    ASSERT_EQ(m_dialog->m_tabWidget->count(), 3);
    EXPECT_EQ(m_dialog->m_tabWidget->tabText(0), "Fastener");
    EXPECT_EQ(m_dialog->m_tabWidget->tabText(2), "Drill");
    EXPECT_EQ(nyWinDialogLibrary::instance(), m_dialog.get());
    // The fastener tab has two rows, TF-32 and F-B, in library order.
    ASSERT_EQ(table(0)->rowCount(), 2);
    EXPECT_EQ(table(0)->columnCount(), 5);
    EXPECT_EQ(table(1)->columnCount(), 4);
    EXPECT_EQ(table(0)->item(1, 0)->text(), "F-B");
    // Values are right-aligned with two decimals, so 4 shows as "  4.00".
    EXPECT_EQ(table(0)->item(0, 1)->text(), "  4.00");
    // Column 3 of the rivet tab shows the 20 given to R-A in SetUp.
    EXPECT_EQ(table(1)->item(0, 3)->text(), " 20.00");
    // There is one colour button per fastener row.
    EXPECT_EQ(table(0)->colorButtons().size(), 2);
}

TEST_F(LibraryDialogTest, CloseReturnsToTheValuesBeforeTheFirstUnappliedEdit)
{
    nyFixtureTerm* first = library().entry(0);
    // Counts the fastener tree refreshes already made, so that only the one caused by Close is
    // measured.
    const int refreshes = m_services.callsStartingWith("tree fillFastenerTree").size();
    // The edit writes 5 into the entry at once and marks the library as changed in the editor.
    edit(0, 0, 1, "5");
    EXPECT_FLOAT_EQ(first->diameter, 5.0f);
    EXPECT_TRUE(library().changedInEditor());
    press(m_dialog->m_buttonClose);
    // Close is accepted, puts the diameter back to 4 and refreshes the fastener tree once.
    EXPECT_EQ(m_dialog->result(), QDialog::Accepted);
    EXPECT_FLOAT_EQ(first->diameter, 4.0f);
    EXPECT_EQ(m_services.callsStartingWith("tree fillFastenerTree").size(), refreshes + 1);

    // 4 -> 5 -> 6: Close discards both edits, not only the last.
    reopen();
    edit(0, 0, 1, "5");
    edit(0, 0, 1, "6");
    press(m_dialog->m_buttonClose);
    EXPECT_FLOAT_EQ(first->diameter, 4.0f);

    // A name change stays; a non-number reads as 0 until Close puts the value back.
    reopen();
    edit(1, 0, 0, "R-renamed");
    // "abc" is not a number and is stored as 0. Close then restores 20 from the backup while the
    // rename on the same entry stays.
    edit(1, 0, 3, "abc");
    nyFixtureTerm* rivet = library().entry(1);
    EXPECT_FLOAT_EQ(rivet->forceN, 0.0f);
    press(m_dialog->m_buttonClose);
    EXPECT_EQ(rivet->name, "R-renamed");
    EXPECT_FLOAT_EQ(rivet->forceN, 20.0f);
    // Index 2 is F-B. It was never touched in this session and keeps its 6.
    EXPECT_FLOAT_EQ(library().entry(2)->diameter, 6.0f);

    // Apply makes the applied value the one Close returns to: F-B applied at 7, then TF-32
    // edited and discarded by Close, in the same session and in the next one; F-B edited again
    // and discarded goes back to 7.
    reopen();
    nyFixtureTerm* second = library().entry(2);
    edit(0, 1, 1, "7");
    // Apply commits F-B at 7, so 7 becomes its new backup. TF-32's later edit to 9 still has 4 as
    // its backup.
    press(m_dialog->m_buttonApply);
    edit(0, 0, 1, "9");
    press(m_dialog->m_buttonClose);
    EXPECT_FLOAT_EQ(second->diameter, 7.0f);
    EXPECT_FLOAT_EQ(first->diameter, 4.0f);
    // In a new session, both entries are edited again and Close returns each to its last applied
    // value: 7 for F-B and 4 for TF-32.
    reopen();
    edit(0, 0, 1, "9");
    edit(0, 1, 1, "8");
    press(m_dialog->m_buttonClose);
    EXPECT_FLOAT_EQ(second->diameter, 7.0f);
    EXPECT_FLOAT_EQ(first->diameter, 4.0f);
}

TEST_F(LibraryDialogTest, MovedEntryKeepsItsBackup)
{
    // F-B is edited to 7 before moving. It is the last fastener row, so Up is enabled and Down is
    // not.
    nyFixtureTerm* moved = library().entry(2); // F-B
    edit(0, 1, 1, "7");
    EXPECT_TRUE(m_dialog->m_buttonUp->isEnabled());
    EXPECT_FALSE(m_dialog->m_buttonDown->isEnabled());
    // Up swaps F-B with TF-32 at library indices 2 and 0; R-A at index 1 stays between them. The
    // table row and the current row follow the moved entry.
    press(m_dialog->m_buttonUp);
    // Fasteners change places; the rivet between them stays.
    EXPECT_EQ(library().entry(0), moved);
    EXPECT_EQ(library().entry(1)->name, "R-A");
    EXPECT_EQ(library().entry(2)->name, "TF-32");
    EXPECT_EQ(table(0)->item(0, 0)->text(), "F-B");
    EXPECT_EQ(table(0)->currentRow(), 0);
    // The backup travels with the entry, not the index: F-B returns to 6, and TF-32, now at index
    // 2, keeps 4.
    press(m_dialog->m_buttonClose);
    EXPECT_FLOAT_EQ(moved->diameter, 6.0f);
    EXPECT_FLOAT_EQ(library().entry(2)->diameter, 4.0f);

    // Up on the first entry changes nothing.
    table(0)->onCellClicked(0, 0);
    press(m_dialog->m_buttonUp);
    EXPECT_EQ(library().entry(0), moved);
}

TEST_F(LibraryDialogTest, DeleteWithoutAClickTakesTheFirstEntryOnce)
{
    // With no row clicked, Delete removes the first fastener, TF-32. R-A becomes entry 0 and the
    // fastener tab keeps one row.
    press(m_dialog->m_buttonDelete);
    ASSERT_EQ(library().count(), 3);
    EXPECT_EQ(library().entry(0)->name, "R-A");
    EXPECT_EQ(table(0)->rowCount(), 1);
    EXPECT_TRUE(library().modified());
    // A second Delete without a new click removes nothing, so the count stays 3.
    press(m_dialog->m_buttonDelete);
    EXPECT_EQ(library().count(), 3);

    // New appends a fastener at the end (index 3) with fixed defaults, and the fastener tab grows
    // back to two rows.
    press(m_dialog->m_buttonNew);
    ASSERT_EQ(library().count(), 4);
    const nyFixtureTerm* added = library().entry(3);
    EXPECT_EQ(added->type, FIXTURE_FASTENER);
    EXPECT_EQ(added->name, "NONAME");
    EXPECT_FLOAT_EQ(added->diameter, 1.0f);
    EXPECT_FLOAT_EQ(added->length, 10.0f);
    EXPECT_EQ(added->color, 0xffaaaa1fu);
    EXPECT_EQ(table(0)->rowCount(), 2);
}

TEST_F(LibraryDialogTest, ApplyRecoloursSameNameFastenersOnEveryStage)
{
    // An installed fastener and a rivet of the library fastener's name on two stages.
    QList<nyFixtureTerm*> fasteners, rivets;
    // Each of two stages gets a fastener and a rivet, both named like library entry 0 and coloured
    // 0xff101010.
    for (int s = 0; s < 2; ++s) {
        auto* stage = new nyOperationStage;
        auto* fastener = static_cast<nyFixtureTerm*>(createTerm(FIXTURE_FASTENER));
        auto* rivet = static_cast<nyFixtureTerm*>(createTerm(FIXTURE_RIVET));
        fastener->name = rivet->name = "TF-32";
        fastener->color = rivet->color = 0xff101010u;
        stage->addFixture(fastener);
        stage->addFixture(rivet);
        m_scene->m_stages.append(stage);
        fasteners << fastener;
        rivets << rivet;
    }
    // The colour dialog answers with QColor(1, 2, 3, 40). The entry stores red 1, green 2 and blue
    // 3 with alpha 0xff, not 40.
    m_dialogs.answer(QColor(1, 2, 3, 40));
    m_dialog->show();
    press(table(0)->colorButtons().at(0));
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown.at(0).kind, "color");
    EXPECT_EQ(library().entry(0)->color, 0xff010203u);

    // Apply copies the entry's colour and diameter to every stage fixture of the same type and
    // name. The rivets share the name but not the type, so they keep their colour. Apply clears
    // the changed flag and leaves the dialog open.
    press(m_dialog->m_buttonApply);
    for (nyFixtureTerm* fastener : fasteners) {
        EXPECT_EQ(fastener->color, 0xff010203u);
        EXPECT_FLOAT_EQ(fastener->diameter, 4.0f);
    }
    for (nyFixtureTerm* rivet : rivets)
        EXPECT_EQ(rivet->color, 0xff101010u);
    EXPECT_FALSE(library().changedInEditor());
    EXPECT_TRUE(m_dialog->isVisible());

    // A cancelled colour dialog changes nothing.
    press(table(0)->colorButtons().at(0));
    EXPECT_EQ(library().entry(0)->color, 0xff010203u);
    EXPECT_FALSE(library().changedInEditor());
}
