// The fastening library editor driven as a person drives it, with the mouse and the keyboard: an
// edit or Delete acts on the entry of the row the user reached (by a click, the arrow keys or
// Tab), Close discards what was typed and not applied (and nothing applied before), and the
// saved files follow. The editor is opened from the main window, whose view needs Xvfb.

#include "app/nyWinMain.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyWinDialogLibrary.h"

#include "nyWindowSession.h"
#include "nyWindowTest.h"

#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QUndoStack>
#include <QtTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The text record of a term, line by line, without the pressure (a result painted at an
// installed fixture, not a value of it).
QStringList editorRecord(const nyThroughConnectionTerm* term)
{
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    term->writeText(&text);
    QStringList lines = QString::fromLatin1(text.data()).split("\r\n", Qt::SkipEmptyParts);
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString& l) { return l.startsWith("pressure="); }),
                lines.end());
    return lines;
}

// Records as one readable text, for the comparisons' messages.
std::string shown(const QStringList& record)
{
    return record.join(" | ").toStdString();
}
std::string shown(const QList<QStringList>& records)
{
    std::string text;
    for (const QStringList& record : records)
        text += shown(record) + "\n";
    return text;
}

// The keys of the lines in which two records differ; "(lines)" when their line counts differ.
std::string differingKeys(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return "(lines)";
    QStringList keys;
    for (int i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !keys.contains(a[i].section('=', 0, 0)))
            keys << a[i].section('=', 0, 0);
    return keys.join(",").toStdString();
}

// The columns of the library tables, by header: the key of the record line a typed value
// changes and the entry value it sets.
struct EditorColumn
{
    const char* header;
    const char* key;
    const char* typed;
    std::function<bool(const nyFixtureTerm*)> holds; // the entry holds the typed value
};
const EditorColumn kEditorColumns[] = {
    {"Fastening", "name", "Q-7", [](const nyFixtureTerm* e) { return e->name == "Q-7"; }},
    {"Diameter, mm", "diameter", "3.75",
     [](const nyFixtureTerm* e) { return e->diameter == 3.75f; }},
    {"Length, mm", "length", "27.5", [](const nyFixtureTerm* e) { return e->length == 27.5f; }},
    {"Force, kg", "force", "212.5",
     [](const nyFixtureTerm* e) {
         if (e->forceN != 212.5f || e->forceZ != 212.5f)
             return false;
         const auto* drill = dynamic_cast<const nyDrillTerm*>(e);
         return !drill || drill->partForces.value(0) == 212.5f;
     }},
};
// Columns no value is typed into, with the reason.
const QStringList kUntypedColumns = {
    "Color", // a button in each row that knows its row; the colour is chosen in a dialog
};

const EditorColumn* editorColumn(const QString& header)
{
    for (const EditorColumn& column : kEditorColumns)
        if (header == column.header)
            return &column;
    return nullptr;
}

class LibraryEditorRowsTest : public nyWindowTest
{
protected:
    // The window's test project with two entries of each kind in its library (rivets and drills
    // of colours other than their kind's default, drills piercing one part), the second
    // fastener installed in two holes besides the first in two, a rivet and a drill installed
    // too; saved and opened afresh, so that the library is as an opening leaves it.
    void SetUp() override
    {
        nyWindowTest::SetUp();
        m_project = openLayoutProject(nyWindowSession::projectLayout());
        ASSERT_FALSE(m_project.isEmpty());
        nyFixtureLibrary& library = scene()->m_fixtureLibrary;
        ASSERT_EQ(library.count(), 1);
        const auto add = [&](int type, const QString& name, float diameter, float length,
                             float force, quint32 colour) {
            nyFixtureTerm* entry = library.addEntry(type);
            entry->name = name;
            entry->diameter = diameter;
            entry->length = length;
            entry->forceN = force;
            entry->forceZ = force;
            entry->color = colour;
            if (auto* drill = dynamic_cast<nyDrillTerm*>(entry)) {
                drill->partIndices = {0};
                drill->posStart = {{0.0f, 0.0f, 0.0f}};
                drill->posEnd = {{0.0f, 0.0f, 0.0f}};
                drill->partForces = {force};
            }
            return entry;
        };
        add(FIXTURE_RIVET, "R-1", 3.0f, 10.0f, 50.0f, 0xff204060u);
        const nyFixtureTerm* fastener =
            add(FIXTURE_FASTENER, "TF-40", 3.2f, 25.0f, 190.0f, 0xff3050a0u);
        const nyFixtureTerm* rivet = add(FIXTURE_RIVET, "R-2", 3.1f, 11.0f, 60.0f, 0xff405060u);
        add(FIXTURE_DRILL, "D-1", 2.0f, 12.0f, -25.0f, 0xff102030u);
        const nyFixtureTerm* drill = add(FIXTURE_DRILL, "D-2", 2.5f, 14.0f, -90.0f, 0xff302010u);
        ASSERT_TRUE(scene()->installFixture(fastener, 2));
        ASSERT_TRUE(scene()->installFixture(fastener, 3));
        ASSERT_TRUE(scene()->installFixture(rivet, 4));
        ASSERT_TRUE(scene()->installFixture(drill, 5));
        m_dialogs->answer(int(QMessageBox::Yes));
        m_window->onActionSaveProject();
        m_window->onActionOpenProject(m_project);
        ASSERT_NE(scene(), nullptr);
        ASSERT_EQ(scene()->m_fixtureLibrary.count(), 6);
    }

    // The library's and the installed fixtures' records.
    QList<QStringList> libraryRecords() const
    {
        QList<QStringList> records;
        for (const nyFixtureTerm* entry : scene()->m_fixtureLibrary.entries())
            records << editorRecord(entry);
        return records;
    }
    QList<QStringList> installedRecords() const
    {
        QList<QStringList> records;
        for (const nyOperationStage* stage : scene()->m_stages)
            for (const nyThroughConnectionTerm* term : stage->terms())
                records << editorRecord(term);
        return records;
    }

    // Fastening library from the menu, shown and active as exec() shows it, and filled by act.
    void editLibrary(const std::function<void(nyWinDialogLibrary&)>& act)
    {
        int shown = 0;
        nyDialogRunner::install([&](QDialog& dialog) {
            if (auto* library = qobject_cast<nyWinDialogLibrary*>(&dialog)) {
                ++shown;
                library->show();
                QApplication::setActiveWindow(library);
                QCoreApplication::processEvents();
                act(*library);
            }
            return dialog.result();
        });
        trigger("Fastening library");
        nyDialogRunner::install(nullptr);
        EXPECT_EQ(shown, 1);
    }

    static void press(QTableWidget* table, Qt::Key key, int times)
    {
        for (int i = 0; i < times; ++i)
            QTest::keyClick(table, key);
    }
    // From the table's current cell to (row, column) with the arrow keys.
    static void arrowTo(QTableWidget* table, int row, int column)
    {
        const int dr = row - table->currentRow(), dc = column - table->currentColumn();
        press(table, dr > 0 ? Qt::Key_Down : Qt::Key_Up, std::abs(dr));
        press(table, dc > 0 ? Qt::Key_Right : Qt::Key_Left, std::abs(dc));
    }
    static void clickCell(QTableWidget* table, int row, int column)
    {
        const QRect cell = table->visualRect(table->model()->index(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    }
    // Types text over the current cell as a person does: the first key opens the cell's
    // editor, Return ends it.
    static void typeInto(QTableWidget* table, const QString& text)
    {
        QTest::keyClick(table, text.at(0).toLatin1());
        auto* editor = table->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text.mid(1));
        QTest::keyClick(editor, Qt::Key_Return);
    }

    QString m_project;
};

// The ways a user reaches a cell: each starts from the cell the table shows current and ends
// on (row, column).
struct EditorWay
{
    const char* name;
    std::function<void(QTableWidget*, int row, int column)> reach;
};

// One test per tab, so that they run side by side; each holds the dialog to these three tabs,
// so that a tab added is a tab tested.
class LibraryEditorTabTest : public LibraryEditorRowsTest, public ::testing::WithParamInterface<int>
{
};

// Every column of every tab, taken from the tables, by every way of reaching a cell, then
// Apply, Close or Delete: the library and the installed fixtures differ from before in the
// entry of the row reached only, in the value typed, and only after Apply (a typed name stays,
// as a rename does); each step undoes to the project as it was.
TEST_P(LibraryEditorTabTest, EditsAndDeleteActOnTheRowReached)
{
    const std::vector<EditorWay> ways = {
        {"arrows, no click", [](QTableWidget* t, int row, int column) { arrowTo(t, row, column); }},
        {"Tab, no click",
         [](QTableWidget* t, int row, int column) {
             const int steps = (row * t->columnCount() + column) -
                               (t->currentRow() * t->columnCount() + t->currentColumn());
             press(t, steps > 0 ? Qt::Key_Tab : Qt::Key_Backtab, std::abs(steps));
         }},
        {"click on another row, then arrows",
         [](QTableWidget* t, int row, int column) {
             clickCell(t, row == 0 ? 1 : 0, 0);
             arrowTo(t, row, column);
         }},
        {"click", [](QTableWidget* t, int row, int column) { clickCell(t, row, column); }},
    };
    enum Action { ACT_APPLY, ACT_CLOSE, ACT_DELETE };
    const char* actionNames[] = {"Apply", "Close", "Delete"};

    int tabs = 0;
    editLibrary([&](nyWinDialogLibrary& d) {
        tabs = d.m_tabWidget->count();
        d.m_buttonClose->click();
    });
    ASSERT_EQ(tabs, 3);
    {
        const int tab = GetParam();
        int columns = 0;
        QStringList headers;
        editLibrary([&](nyWinDialogLibrary& d) {
            columns = d.table(tab)->columnCount();
            for (int c = 0; c < columns; ++c)
                headers << d.table(tab)->horizontalHeaderItem(c)->text();
            d.m_buttonClose->click();
        });
        for (int column = 0; column < columns; ++column) {
            const EditorColumn* typed = editorColumn(headers[column]);
            // A column is typed into or named with its reason.
            ASSERT_TRUE(typed || kUntypedColumns.contains(headers[column]))
                << headers[column].toStdString();
            if (!typed)
                continue;
            for (const EditorWay& way : ways)
                for (const Action action : {ACT_APPLY, ACT_CLOSE, ACT_DELETE}) {
                    if (action == ACT_DELETE && column > 0)
                        continue; // Delete acts on a row, whichever column holds the cell
                    SCOPED_TRACE(QString("tab %1, %2, %3, %4")
                                     .arg(tab)
                                     .arg(headers[column], way.name, actionNames[action])
                                     .toStdString());
                    const QList<QStringList> library = libraryRecords();
                    const QList<QStringList> installed = installedRecords();
                    const int steps = m_window->undoStack()->index();
                    int position = -1; // library position of the entry of the row reached
                    QString name;
                    editLibrary([&](nyWinDialogLibrary& d) {
                        d.m_tabWidget->setCurrentIndex(tab);
                        QCoreApplication::processEvents();
                        QTableWidget* table = d.table(tab);
                        // As a fresh opening shows it, also after an undone step.
                        ASSERT_GE(table->currentRow(), 0) << "no row is current";
                        // A row other than the current entry's.
                        const int row = table->currentRow() == 0 ? 1 : 0;
                        name = table->item(row, 0)->text();
                        position = scene()->m_fixtureLibrary.indexOf(name);
                        way.reach(table, row, column);
                        ASSERT_EQ(table->currentRow(), row);
                        ASSERT_EQ(table->currentColumn(), column);
                        if (action == ACT_DELETE) {
                            QTest::mouseClick(d.m_buttonDelete, Qt::LeftButton);
                        } else {
                            typeInto(table, typed->typed);
                            if (action == ACT_APPLY)
                                QTest::mouseClick(d.m_buttonApply, Qt::LeftButton);
                        }
                        QTest::mouseClick(d.m_buttonClose, Qt::LeftButton);
                    });
                    if (HasFatalFailure())
                        return;
                    ASSERT_GE(position, 0);

                    const QList<QStringList> libraryAfter = libraryRecords();
                    if (action == ACT_DELETE) {
                        QList<QStringList> expected = library;
                        expected.removeAt(position);
                        EXPECT_EQ(shown(libraryAfter), shown(expected));
                    } else {
                        ASSERT_EQ(libraryAfter.size(), library.size());
                        const bool kept = action == ACT_APPLY || column == 0;
                        for (int i = 0; i < library.size(); ++i) {
                            if (i != position || !kept) {
                                EXPECT_EQ(shown(libraryAfter[i]), shown(library[i]));
                                continue;
                            }
                            EXPECT_EQ(differingKeys(libraryAfter[i], library[i]),
                                      std::string(typed->key));
                            EXPECT_TRUE(typed->holds(scene()->m_fixtureLibrary.entry(position)));
                        }
                    }
                    // Apply gives an edited fastener's diameter and force to the installed
                    // fasteners of its name, and nothing else to any fixture.
                    const QList<QStringList> installedAfter = installedRecords();
                    ASSERT_EQ(installedAfter.size(), installed.size());
                    const bool reaches =
                        action == ACT_APPLY && tab == 0 &&
                        (typed->key == QString("diameter") || typed->key == QString("force"));
                    for (int i = 0; i < installed.size(); ++i) {
                        if (reaches && installed[i].contains("type=FASTENER") &&
                            installed[i].contains("name=" + name))
                            EXPECT_EQ(differingKeys(installedAfter[i], installed[i]),
                                      std::string(typed->key));
                        else
                            EXPECT_EQ(shown(installedAfter[i]), shown(installed[i]));
                    }

                    // A change is one undo step, which gives the project back.
                    const bool changed = libraryAfter != library;
                    EXPECT_EQ(m_window->undoStack()->index(), steps + (changed ? 1 : 0));
                    EXPECT_EQ(m_window->hasUnsavedChanges(), changed);
                    if (changed)
                        m_window->onActionUndo();
                    ASSERT_EQ(shown(libraryRecords()), shown(library));
                    ASSERT_EQ(shown(installedRecords()), shown(installed));
                }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tabs, LibraryEditorTabTest, ::testing::Values(0, 1, 2));

// Two sessions of the editor with a Save between them: a force applied and saved in the first
// stays when the second discards an unrelated edit with Close, so the library and the installed
// fasteners agree, the next fastener of that name takes it, and the reopened project holds it.
TEST_F(LibraryEditorRowsTest, AValueAppliedAndSavedOutlivesALaterClose)
{
    nyFixtureLibrary* library = &scene()->m_fixtureLibrary;
    const nyFixtureTerm* tf40 = library->find("TF-40");
    ASSERT_NE(tf40, nullptr);
    const QList<QStringList> before = libraryRecords();
    const int position = library->indexOf("TF-40");

    editLibrary([&](nyWinDialogLibrary& d) {
        QTableWidget* table = d.table(0);
        ASSERT_EQ(table->currentRow(), 0);
        arrowTo(table, 1, 3); // TF-40's force, reached with the keys
        typeInto(table, "300");
        QTest::mouseClick(d.m_buttonApply, Qt::LeftButton);
        QTest::mouseClick(d.m_buttonClose, Qt::LeftButton);
    });
    EXPECT_EQ(tf40->forceN, 300.0f);
    m_dialogs->answer(int(QMessageBox::Yes));
    m_window->onActionSaveProject();
    // The saved library differs from the one before in that entry's force only.
    nyFixtureLibrary saved;
    ASSERT_TRUE(saved.load(QFileInfo(m_project).path() + "/fixlib.dat"));
    ASSERT_EQ(saved.count(), before.size());
    for (int i = 0; i < saved.count(); ++i) {
        if (i == position)
            EXPECT_EQ(differingKeys(editorRecord(saved.entry(i)), before[i]), std::string("force"));
        else
            EXPECT_EQ(shown(editorRecord(saved.entry(i))), shown(before[i]));
    }

    // The second session: TF-32's diameter typed, then Close.
    editLibrary([&](nyWinDialogLibrary& d) {
        QTableWidget* table = d.table(0);
        clickCell(table, 0, 1);
        typeInto(table, "9");
        QTest::mouseClick(d.m_buttonClose, Qt::LeftButton);
    });
    QList<QStringList> applied = before;
    applied[position] = editorRecord(saved.entry(position));
    EXPECT_EQ(shown(libraryRecords()), shown(applied));
    for (const int hole : {2, 3})
        EXPECT_EQ(scene()->m_holes[hole]->installedFixture->forceN, 300.0f);
    ASSERT_TRUE(scene()->installFixture(library->find("TF-40"), 6));
    EXPECT_EQ(scene()->m_holes[6]->installedFixture->forceN, 300.0f);

    m_dialogs->answer(int(QMessageBox::Yes));
    m_window->onActionSaveProject();
    m_window->onActionOpenProject(m_project);
    ASSERT_NE(scene(), nullptr);
    library = &scene()->m_fixtureLibrary;
    ASSERT_NE(library->find("TF-40"), nullptr);
    EXPECT_EQ(library->find("TF-40")->forceN, 300.0f);
    for (const int hole : {2, 3, 6})
        EXPECT_EQ(scene()->m_holes[hole]->installedFixture->forceN, 300.0f);
}

} // namespace
