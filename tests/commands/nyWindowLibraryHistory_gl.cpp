// The fixture library and the default fasteners, edited in their dialogs: each edit is one undo
// step (with the installed fasteners the library editor changes), Undo gives them back exactly,
// the log replays them, and Save writes them.

#include "app/nyWinMain.h"
#include "commands/nyTermText.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyDialogScript.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinDialogArrangeNumber.h"
#include "ui/nyWinDialogDefaultFasteners.h"
#include "ui/nyWinDialogFixtureSelect.h"
#include "ui/nyWinDialogLibrary.h"
#include "ui/nyWinTree.h"
#include "ui/nyWinWork.h"

#include "nyScriptedDialogs.h"
#include "nyTestProject.h"
#include "nyWindowSession.h"
#include "nyWindowTest.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTreeWidget>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>

namespace {

class WindowLibraryHistoryTest : public nyWindowTest
{
protected:
    QString openProject() { return openLayoutProject(nyWindowSession::projectLayout()); }
    // The model, the library and the default fasteners, with the values the library editor
    // and Apply change to the last bit.
    QStringList state() const
    {
        QStringList lines = nyWindowSession::modelText(scene());
        const auto bits = [](float v) { return QString::number(double(v), 'g', 9); };
        const auto values = [&](const nyFixtureTerm* f) {
            return f->name + " " + bits(f->diameter) + " " + bits(f->length) + " " +
                   bits(f->forceN) + " " + bits(f->forceX) + " " + bits(f->forceY) + " " +
                   bits(f->forceZ) + " " + QString::number(f->color);
        };
        for (const nyFixtureTerm* entry : scene()->m_fixtureLibrary.entries())
            lines << "entry " + values(entry);
        for (const nyOperationStage* stage : scene()->m_stages)
            for (const nyThroughConnectionTerm* term : stage->terms())
                if (const auto* f = dynamic_cast<const nyFixtureTerm*>(term))
                    lines << "installed " + values(f);
        return lines;
    }
    // Fastening library from the menu, the dialog filled by act; how often it was shown.
    int editLibrary(const std::function<void(nyWinDialogLibrary&)>& act)
    {
        int shown = 0;
        nyDialogRunner::install([&](QDialog& dialog) {
            if (auto* library = qobject_cast<nyWinDialogLibrary*>(&dialog)) {
                ++shown;
                act(*library);
            }
            return dialog.result();
        });
        trigger("Fastening library");
        nyDialogRunner::install(nullptr);
        return shown;
    }
    // A cell of a library tab typed over, as a person selects the row and types.
    static void type(nyWinDialogLibrary& dialog, int tab, int row, int column, const QString& text)
    {
        nyLibraryTable* table = dialog.table(tab);
        ASSERT_LT(row, table->rowCount());
        table->onCellClicked(row, column);
        table->item(row, column)->setText(text);
    }
    // Default fasteners from the menu: a double click on the fastener of each listed link and
    // the library fastener of that name taken in the list, then Finish (or the dialog closed).
    void chooseDefaults(const QVector<QPair<int, QString>>& choices, bool finish)
    {
        m_dialogs->m_onDefaultFasteners = [&] {
            nyWinDialogDefaultFasteners dialog(scene(), m_window.get());
            QString name;
            nyDialogRunner::install([&](QDialog& shown) {
                auto* select = qobject_cast<nyWinDialogFixtureSelect*>(&shown);
                if (!select)
                    return shown.result();
                for (int i = 0; i < select->m_treeElements->topLevelItemCount(); ++i)
                    if (select->m_treeElements->topLevelItem(i)->text(0) == name)
                        select->m_treeElements->setCurrentItem(
                            select->m_treeElements->topLevelItem(i));
                select->onPressedSelect();
                return select->result();
            });
            for (const auto& choice : choices) {
                name = choice.second;
                dialog.onCellClicked(choice.first, 1);
                dialog.onCellDoubleClicked(choice.first, 1);
            }
            nyDialogRunner::install(nullptr);
            if (finish)
                dialog.m_btnFinish->click();
            else
                dialog.reject();
        };
        trigger("Default fasteners");
        m_dialogs->m_onDefaultFasteners = nullptr;
    }
    // Another fastener in the library through the editor's New, named, sized and given a
    // force: one undo step.
    void addFastenerEntry(const QString& name)
    {
        ASSERT_EQ(editLibrary([&](nyWinDialogLibrary& d) {
                      d.m_buttonNew->click();
                      const int row = d.table(0)->rowCount() - 1;
                      type(d, 0, row, 0, name);
                      type(d, 0, row, 1, "2.5");
                      type(d, 0, row, 3, "75.25");
                      d.m_buttonApply->click();
                      d.m_buttonClose->click();
                  }),
                  1);
    }
};

// Each edit through the dialogs: Undo gives back the library, the defaults and the installed
// fasteners exactly, Redo the edit again, the log replays it on the project opened afresh, and
// Save writes it so that the project reopens with it.
TEST_F(WindowLibraryHistoryTest, LibraryAndDefaultEditsAreUndoStepsThatReplayAndSave)
{
    const QString project = openProject();
    ASSERT_FALSE(project.isEmpty());
    nyWinMain& w = *m_window;
    struct Case
    {
        const char* what;
        std::function<void()> act;
        int steps; // undo steps the act pushes
    };
    const std::vector<Case> cases = {
        {"an entry edited and applied to the installed fasteners of both stages",
         [&] {
             // The stage copied: the copy, made current, and the first stage hold the
             // fasteners of that entry.
             nyWinTreeOperation* stages = w.workspace()->operationTree();
             stages->m_menuStage = 0;
             stages->m_actionCopy->trigger();
             ASSERT_EQ(scene()->m_stages.size(), 2);
             ASSERT_EQ(editLibrary([](nyWinDialogLibrary& d) {
                           type(d, 0, 0, 3, "212.5");
                           type(d, 0, 0, 1, "3.125");
                           d.m_buttonApply->click();
                           d.m_buttonClose->click();
                       }),
                       1);
         },
         2},
        {"entries added, moved and one deleted, not applied",
         [&] {
             addFastenerEntry("TF-40");
             ASSERT_EQ(editLibrary([](nyWinDialogLibrary& d) {
                           d.m_tabWidget->setCurrentIndex(2);
                           d.m_buttonNew->click();
                           type(d, 2, 0, 0, "DR-1");
                           d.m_tabWidget->setCurrentIndex(0);
                           d.table(0)->onCellClicked(1, 0);
                           d.m_buttonUp->click();
                           d.m_buttonNew->click();
                           d.table(0)->onCellClicked(d.table(0)->rowCount() - 1, 0);
                           d.m_buttonDelete->click();
                           d.m_buttonClose->click();
                       }),
                       1);
         },
         2},
        {"a default fastener chosen, then a fastener added with the tool",
         [&] {
             addFastenerEntry("TF-41");
             chooseDefaults({{0, "TF-41"}}, true);
             w.getHorToolBar()->onActionSelectionMode(SELECTION_MODE_SINGLE);
             QAction* tool = w.getHorToolBar()->action("Add Fastener");
             tool->setEnabled(true);
             tool->trigger();
             w.onSelectHole(5);
             tool->trigger();
         },
         3},
        {"a default fastener chosen, then an arrangement by number",
         [&] {
             addFastenerEntry("TF-42");
             chooseDefaults({{0, "TF-42"}}, true);
             nyDialogRunner::install([](QDialog& dialog) {
                 if (auto* arrange = qobject_cast<nyWinDialogArrangeNumber*>(&dialog)) {
                     arrange->m_form.m_spinNumFasteners->setValue(4);
                     arrange->m_form.m_buttonArrange->click();
                 }
                 return dialog.result();
             });
             trigger("Arrange by number");
             nyDialogRunner::install(nullptr);
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.onActionOpenProject(project);
        QStringList after;
        actUndoAndRedo(c.act, c.steps, [this] { return state(); }, after);
        if (HasFatalFailure())
            return;
        const QStringList live = nyWindowSession::modelText(scene());
        EXPECT_EQ(replayLog(project), "Script executed successfully");
        EXPECT_EQ(state(), after);
        m_dialogs->answer(int(QMessageBox::Yes));
        w.onActionSaveProject();
        w.onActionOpenProject(project);
        EXPECT_EQ(nyWindowSession::modelText(scene()).join("\n").toStdString(),
                  live.join("\n").toStdString());
    }
}

// Apply reaches the fasteners of every stage, not only the current one's: the step's own lines
// replay them all, with the colour the entry was given.
TEST_F(WindowLibraryHistoryTest, AnAppliedEntryReplaysOnEveryStage)
{
    const QString project = openProject();
    ASSERT_FALSE(project.isEmpty());
    nyWinTreeOperation* stages = m_window->workspace()->operationTree();
    stages->m_menuStage = 0;
    stages->m_actionCopy->trigger();
    ASSERT_EQ(scene()->m_stages.size(), 2);
    const QStringList before = state();
    ASSERT_EQ(editLibrary([this](nyWinDialogLibrary& d) {
                  type(d, 0, 0, 3, "87.5");
                  m_dialogs->answer(QColor(40, 120, 200));
                  d.table(0)->colorButtons().at(0)->click();
                  d.m_buttonApply->click();
                  d.m_buttonClose->click();
              }),
              1);
    const QStringList after = state();
    ASSERT_NE(after, before);
    for (const nyOperationStage* stage : scene()->m_stages)
        for (const nyThroughConnectionTerm* term : stage->terms())
            EXPECT_EQ(static_cast<const nyFixtureTerm*>(term)->color, QColor(40, 120, 200).rgba());
    EXPECT_EQ(replayLog(project), "Script executed successfully");
    EXPECT_EQ(state(), after);
}

// The library editor closed without Apply puts back the value typed: the project is as it was,
// with no undo step, no line and nothing unsaved. The default-fastener dialog closed without
// Finish keeps the choice written into the link: its holes take it as Finish gives it (Save
// writes the link and the next opening gives it to them), in one undo step.
TEST_F(WindowLibraryHistoryTest, DialogsClosedWithoutTheirButtonKeepOnlyWhatSaveWrites)
{
    const QString project = openProject();
    ASSERT_FALSE(project.isEmpty());
    nyWinMain& w = *m_window;
    addFastenerEntry("TF-40");
    m_dialogs->answer(int(QMessageBox::Yes));
    w.onActionSaveProject();
    w.onActionOpenProject(project);
    const QStringList before = state();
    const qint64 logSize = QFileInfo(w.scriptLog().path()).size();
    ASSERT_EQ(editLibrary([](nyWinDialogLibrary& d) {
                  type(d, 0, 0, 3, "999");
                  d.m_buttonClose->click();
              }),
              1);
    EXPECT_EQ(state(), before);
    EXPECT_EQ(w.undoStack()->count(), 0);
    EXPECT_FALSE(w.hasUnsavedChanges());
    EXPECT_EQ(QFileInfo(w.scriptLog().path()).size(), logSize);

    chooseDefaults({{0, "TF-40"}}, false);
    EXPECT_EQ(scene()->linkFastenerName(0), "TF-40");
    for (const nyHoleTerm* hole : scene()->m_holes)
        EXPECT_EQ(hole->defaultFastenerName, "TF-40") << hole->name.toStdString();
    EXPECT_EQ(w.undoStack()->count(), 1);
    const QStringList live = nyWindowSession::modelText(scene());
    w.onActionUndo();
    EXPECT_EQ(state(), before);
    w.onActionRedo();
    m_dialogs->answer(int(QMessageBox::Yes));
    w.onActionSaveProject();
    w.onActionOpenProject(project);
    EXPECT_EQ(nyWindowSession::modelText(scene()), live);
}

} // namespace
