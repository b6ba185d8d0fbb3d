// The session's steps of the fixture library and of the default fasteners: their dialogs opened
// from the Fastening menu and filled as a person fills them.

#include "nyWindowSession.h"

#include "app/nyWinMain.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinDialogDefaultFasteners.h"
#include "ui/nyWinDialogFixtureSelect.h"
#include "ui/nyWinDialogLibrary.h"

#include "nyScriptedDialogs.h"

#include <QColor>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <vector>

bool nyWindowSession::stepLibrary(const QString& kind)
{
    nyNetScene* s = scene();
    if (!s)
        return false;
    if (kind == "fastening library") {
        // One change in a tab, then Apply (the installed fasteners of an edited name take its
        // values) or not, then Close (which puts back the values typed and not applied).
        const int tab = below(3);
        const int change = below(5);
        const int pick = below(100);
        const int value = below(12);
        const bool apply = below(3) != 0;
        const QColor colour(below(256), below(256), below(256));
        const QStringList numbers = {QString::number(0.5 + 0.25 * value), // diameter
                                     QString::number(5 + 2 * value),      // length
                                     QString::number(12.5 * value)};      // force
        nyDialogRunner::install([&](QDialog& dialog) {
            auto* library = qobject_cast<nyWinDialogLibrary*>(&dialog);
            if (!library)
                return dialog.result();
            library->m_tabWidget->setCurrentIndex(tab);
            nyLibraryTable* table = library->table(tab);
            const int rows = table->rowCount();
            const auto type = [table](int row, int column, const QString& text) {
                table->onCellClicked(row, column);
                if (QTableWidgetItem* item = table->item(row, column))
                    item->setText(text);
            };
            if (change == 0 && rows > 0) {
                // Not a drill's force: a drill's record has a force per pierced part only, so
                // the library file keeps no force for a drill entry, which pierces none.
                const int column = 1 + pick % (tab == 2 ? 2 : 3);
                type(pick % rows, column, numbers[column - 1]);
            } else if (change == 1) {
                library->m_buttonNew->click();
                const int row = table->rowCount() - 1;
                type(row, 0, QString("S-%1").arg(pick));
                type(row, 1, numbers[0]);
                if (tab != 2)
                    type(row, 3, numbers[2]);
            } else if (change == 2 && rows > 1) {
                // The first entry of each kind stays, so that the holes keep a default.
                table->onCellClicked(1 + pick % (rows - 1), 0);
                library->m_buttonDelete->click();
            } else if (change == 3 && rows > 1) {
                table->onCellClicked(pick % rows, 0);
                (pick % 2 ? library->m_buttonUp : library->m_buttonDown)->click();
            } else if (change == 4 && !table->colorButtons().isEmpty()) {
                m_dialogs.answer(colour);
                table->colorButtons().at(pick % table->colorButtons().size())->click();
            }
            if (apply)
                library->m_buttonApply->click();
            library->m_buttonClose->click();
            return library->result();
        });
        triggerAction("Fastening library");
        nyDialogRunner::install(nullptr);
        return true;
    }
    // "default fasteners": a double click on a hole size's fastener, a library fastener that
    // fits its holes taken in the list, then Finish, or the dialog closed without it.
    if (s->m_fastenerHoleLinks.isEmpty())
        return false;
    const int link = below(s->m_fastenerHoleLinks.size());
    QStringList names;
    for (const nyFixtureTerm* entry : s->m_fixtureLibrary.entries())
        if (entry->type == FIXTURE_FASTENER &&
            entry->diameter <= s->m_fastenerHoleLinks[link].size && !names.contains(entry->name))
            names << entry->name;
    if (names.isEmpty())
        return false;
    const QString name = names[below(names.size())];
    chooseDefaultFastener(link, name, below(4) != 0);
    return true;
}

void nyWindowSession::chooseDefaultFastener(int link, const QString& name, bool finish)
{
    m_dialogs.m_onDefaultFasteners = [&] {
        nyWinDialogDefaultFasteners dialog(scene(), &m_window);
        nyDialogRunner::install([&](QDialog& shown) {
            auto* select = qobject_cast<nyWinDialogFixtureSelect*>(&shown);
            if (!select)
                return shown.result();
            QTreeWidget* list = select->m_treeElements;
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (list->topLevelItem(i)->text(0) == name) {
                    list->setCurrentItem(list->topLevelItem(i));
                    break;
                }
            select->onPressedSelect();
            return select->result();
        });
        dialog.onCellClicked(link, 1);
        dialog.onCellDoubleClicked(link, 1);
        nyDialogRunner::install(nullptr);
        if (finish)
            dialog.m_btnFinish->click();
        else
            dialog.reject();
    };
    triggerAction("Default fasteners");
    m_dialogs.m_onDefaultFasteners = nullptr;
}

void nyWindowSession::addLibraryFastener(const QString& name, const QString& diameter)
{
    nyDialogRunner::install([&](QDialog& dialog) {
        auto* library = qobject_cast<nyWinDialogLibrary*>(&dialog);
        if (!library)
            return dialog.result();
        library->m_tabWidget->setCurrentIndex(0); // the fasteners
        nyLibraryTable* table = library->table(0);
        library->m_buttonNew->click();
        const int row = table->rowCount() - 1;
        for (const auto& [column, text] :
             std::vector<std::pair<int, QString>>{{0, name}, {1, diameter}, {3, "50"}}) {
            table->onCellClicked(row, column);
            if (QTableWidgetItem* item = table->item(row, column))
                item->setText(text);
        }
        library->m_buttonApply->click();
        library->m_buttonClose->click();
        return library->result();
    });
    triggerAction("Fastening library");
    nyDialogRunner::install(nullptr);
}
