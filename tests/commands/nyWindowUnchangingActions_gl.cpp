// The window's actions that the random session does not draw are said to change nothing Save
// writes. Each of them is taken here once on the session's project, as a person takes it: its
// dialogs accepted as they open, its file dialogs answered with files of a folder of their own
// (a file to write, or the newest file written there that the dialog's filter takes) and its
// number and text boxes with what they offer, their questions with Yes. After each the model,
// what lives outside the undo history and the unsaved flag are as the project was opened and
// saved. An action that is not taken (not in the window, disabled, its open dialog finding no
// file, or refusing with a warning) fails unless it is named with its reason.

#include "app/nyWinMain.h"
#include "gaps/nyGapField.h"
#include "scene/nyNetScene.h"
#include "scene/nySelectionMode.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyToolBar.h"

#include "nyBdfDeck.h"
#include "nyNumberFields.h"
#include "nyWindowSession.h"
#include "nyWindowTest.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Actions of the list that are not taken, with the reason.
const QMap<QString, QString> kNotTaken = {
    {"Exit", "closes the window, and the test with it"},
    {"Close project", "leaves the project: no model remains to compare"},
    {"Help topics", "hands the manual to the desktop's browser, outside the program"},
    {"Help (Main Tool Bar)", "the tool bar's Help topics, handed to the desktop's browser"},
};

// Actions that warn on the project as taken here and go on, with the reason; any other action
// that shows a warning or an error refused to act and is not exercised.
const QMap<QString, QString> kWarnAndGoOn = {
    {"Export model for cluster version",
     "the project has no relative problem to export; the rest is exported"},
};

// Scripted dialogs that answer the file and folder dialogs from a folder of their own, and the
// number, text and item boxes with the value they offer; message boxes as a cancel would.
class FolderDialogs : public nyScriptedDialogs
{
public:
    explicit FolderDialogs(const QString& folder) : m_folder(folder) {}

    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override
    {
        if (m_answers.isEmpty()) {
            const QStringList ext = extensions(filter);
            const QString path = QDir(m_folder).filePath(
                QString("written%1.%2").arg(++m_count).arg(ext.isEmpty() ? "txt" : ext[0]));
            m_written.prepend({path, caption});
            answer(path);
        }
        return nyScriptedDialogs::getSaveFileName(parent, caption, dir, filter);
    }
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override
    {
        answerNewest(caption, filter, false);
        return nyScriptedDialogs::getOpenFileName(parent, caption, dir, filter);
    }
    QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) override
    {
        answerNewest(caption, filter, true);
        return nyScriptedDialogs::getOpenFileNames(parent, caption, dir, filter);
    }
    // A new folder: for a dialog that asks for initial gaps a copy of the gap cloud, else
    // empty.
    QString getExistingDirectory(QWidget* parent, const QString& caption,
                                 const QString& dir) override
    {
        if (m_answers.isEmpty()) {
            const QString path = QDir(m_folder).filePath(QString("folder%1").arg(++m_count));
            QDir().mkpath(path);
            if (caption.contains("gap", Qt::CaseInsensitive) && !m_cloud.isEmpty())
                for (const QFileInfo& member : QDir(m_cloud).entryInfoList(QDir::Files))
                    if (!QFile::copy(member.filePath(), QDir(path).filePath(member.fileName())))
                        ADD_FAILURE() << "cannot copy " << member.fileName().toStdString();
            answer(path);
        }
        return nyScriptedDialogs::getExistingDirectory(parent, caption, dir);
    }
    // A question goes on: Yes, or OK.
    QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget* parent,
                                        const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override
    {
        if (m_answers.isEmpty() && icon == QMessageBox::Question &&
            (buttons & (QMessageBox::Yes | QMessageBox::Ok)))
            answer(int(buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok));
        return nyScriptedDialogs::message(icon, parent, title, text, buttons, defaultButton);
    }
    int getInt(QWidget* parent, const QString& title, const QString& label, int value,
               int minValue, int maxValue, int step, bool* ok) override
    {
        if (m_answers.isEmpty())
            answer(value);
        return nyScriptedDialogs::getInt(parent, title, label, value, minValue, maxValue, step,
                                         ok);
    }
    double getDouble(QWidget* parent, const QString& title, const QString& label, double value,
                     double minValue, double maxValue, int decimals, bool* ok) override
    {
        if (m_answers.isEmpty())
            answer(value);
        return nyScriptedDialogs::getDouble(parent, title, label, value, minValue, maxValue,
                                            decimals, ok);
    }
    QString getText(QWidget* parent, const QString& title, const QString& label,
                    const QString& text, bool* ok) override
    {
        if (m_answers.isEmpty())
            answer(text);
        return nyScriptedDialogs::getText(parent, title, label, text, ok);
    }
    QString getItem(QWidget* parent, const QString& title, const QString& label,
                    const QStringList& items, int current, bool editable, bool* ok) override
    {
        if (m_answers.isEmpty() && current >= 0 && current < items.size())
            answer(items[current]);
        return nyScriptedDialogs::getItem(parent, title, label, items, current, editable, ok);
    }

    // A file the open dialogs may answer with, as if written before.
    void offer(const QString& path) { m_written.prepend({path, QString()}); }

    // The folder of initial gaps that the folder dialogs asking for gaps get a copy of.
    QString m_cloud;
    // An open dialog found no file its filter takes since the last reset.
    bool m_cancelledOpen = false;

private:
    // The extensions a filter names ("*.bin" gives "bin"); empty for "*" alone.
    static QStringList extensions(const QString& filter)
    {
        static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
        QStringList out;
        for (auto it = pattern.globalMatch(filter); it.hasNext();)
            out << it.next().captured(1);
        return out;
    }
    // Answers an open dialog with the newest file it takes (as a list for a dialog of several
    // files) unless an answer is queued; without such a file the open counts as cancelled.
    void answerNewest(const QString& caption, const QString& filter, bool list)
    {
        if (!m_answers.isEmpty())
            return;
        const QString path = newest(caption, filter);
        if (path.isEmpty())
            m_cancelledOpen = true;
        else if (list)
            answer(QStringList{path});
        else
            answer(path);
    }
    // The newest file written that the filter takes, one written by a dialog whose caption
    // shares a word with this one's first ("Save camera" for "Load camera").
    QString newest(const QString& caption, const QString& filter) const
    {
        static const QRegularExpression word(QStringLiteral("[A-Za-z]{4,}"));
        static const QSet<QString> common = {"save", "load", "open", "from", "with",
                                             "file", "files", "into", "export"};
        QSet<QString> words;
        for (auto it = word.globalMatch(caption.toLower()); it.hasNext();)
            words.insert(it.next().captured());
        words.subtract(common);
        const QStringList ext = extensions(filter);
        QString fits;
        for (const auto& [path, writer] : m_written) {
            if (!QFileInfo(path).isFile() ||
                !(ext.isEmpty() || ext.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive)))
                continue;
            for (auto it = word.globalMatch(writer.toLower()); it.hasNext();)
                if (words.contains(it.next().captured()))
                    return path;
            if (fits.isEmpty())
                fits = path;
        }
        return fits;
    }

    QString m_folder;
    int m_count = 0;
    QList<QPair<QString, QString>> m_written; // path and its dialog's caption, newest first
};

class WindowUnchangingActionsTest : public nyWindowTest
{
protected:
    void TearDown() override
    {
        nyDialogRunner::install(nullptr);
        nyWindowTest::TearDown();
    }

    // The runner: presses the button of the key's dialog ("dialog title: button") when one is
    // set, else accepts the dialog as it opens; closes it when it is still open.
    int run(QDialog& dialog)
    {
        if (!m_button.isEmpty()) {
            const QString title = m_button.section(": ", 0, 0);
            if (dialog.windowTitle() == title) {
                QPushButton* pressed = nullptr;
                for (const auto& button : nyWindowSession::dialogButtons(dialog))
                    if (button.first == m_button)
                        pressed = button.second;
                if (pressed) {
                    m_pressed = true;
                    pressed->click();
                }
                return dialog.result();
            }
        }
        if (!acceptDialog(dialog))
            return int(QDialog::Rejected);
        return dialog.result();
    }

    QString m_button;   // the dialog button the step presses
    bool m_pressed = false;
};

// Every action of the list, taken once on the opened project, leaves the model, what Save
// writes outside the undo history and the unsaved flag as they were; an action the test cannot
// take is named with its reason.
TEST_F(WindowUnchangingActionsTest, EachChangesNothingSaveWritesNorCountsAsUnsaved)
{
    const QString project = openLayoutProject(nyWindowSession::projectLayout());
    ASSERT_FALSE(project.isEmpty());
    nyWinMain& w = *m_window;
    const QString folder = m_dir.file("written");
    ASSERT_TRUE(QDir().mkpath(folder));
    m_dialogs.reset();
    auto owned = std::make_unique<FolderDialogs>(folder);
    FolderDialogs& dialogs = *owned;
    m_dialogs = std::move(owned);
    nyDialogRunner::install([this](QDialog& dialog) { return run(dialog); });

    // The project opened again through File > Open, which lists it as a recent project.
    dialogs.answer(project);
    w.onActionOpenProject();
    ASSERT_NE(scene(), nullptr);
    // What the actions that only read take: named points, and a deck to add cards to.
    const QString points = QDir(folder).filePath("points.xyz");
    const QString deckFile = QDir(folder).filePath("model.bdf");
    ASSERT_TRUE(m_dir.write("written/points.xyz", "P1 0 0 0\r\nP2 1 1 0\r\n"));
    ASSERT_TRUE(m_dir.write("written/model.bdf", kModel));
    dialogs.offer(points);
    dialogs.offer(deckFile);
    // A cloud of initial gaps: the project's own and the same widened, saved as the window
    // saves an initial gap; the project keeps its own.
    dialogs.m_cloud = m_dir.file("cloud");
    ASSERT_TRUE(QDir().mkpath(dialogs.m_cloud));
    {
        nyGapField gaps;
        scene()->initialGapField(gaps);
        for (const float shift : {0.0f, 0.2f}) {
            nyGapField shifted = gaps;
            for (QVector<float>& entry : shifted)
                for (float& value : entry)
                    value += shift;
            scene()->setInitialGapField(shifted);
            const QString member =
                QDir(dialogs.m_cloud).filePath(QString("gap%1.bin").arg(int(shift * 10)));
            dialogs.answer(member);
            trigger("Save Init gap to bin file");
            ASSERT_TRUE(QFileInfo::exists(member));
        }
        scene()->setInitialGapField(gaps);
    }

    // Save first: the project as the window writes it (naming every file it writes) is the
    // one the other actions start from. Save gives back, on the next opening, what it saved.
    ASSERT_FALSE(w.hasUnsavedChanges());
    {
        const QStringList before = nyWindowSession::modelText(scene());
        QAction* save = nullptr;
        for (const auto& a : nyWindowSession::windowActions(w))
            if (a.first == "Save project" && !a.second->menu())
                save = a.second;
        ASSERT_NE(save, nullptr);
        save->trigger();
        EXPECT_EQ(nyWindowSession::modelText(scene()), before);
        EXPECT_FALSE(w.hasUnsavedChanges());
        const QByteArray saved = nyWinMain::outsideHistoryImage(scene());
        w.onActionOpenProject(project);
        EXPECT_EQ(nyWindowSession::modelText(scene()), before);
        EXPECT_EQ(nyWinMain::outsideHistoryImage(scene()), saved);
    }

    ASSERT_FALSE(w.hasUnsavedChanges());
    const QStringList model = nyWindowSession::modelText(scene());
    const QByteArray outside = nyWinMain::outsideHistoryImage(scene());
    const QStringList outsideText = nyWindowSession::outsideText(scene());

    const QMap<QString, QString> unchanging = nyWindowSession::unchangingActions();
    const QVector<QPair<QString, QAction*>> keyed = nyWindowSession::windowActions(w);
    for (const QString& key : kNotTaken.keys())
        EXPECT_TRUE(unchanging.contains(key)) << key.toStdString() << " is not on the list";
    // An action whose open dialog found no file is taken again once the others have written
    // theirs; Save As comes last, as the window then works on the copy.
    QStringList order = unchanging.keys();
    order.removeAll("Save project as...");
    order.removeAll("Save project");
    const int firstRetry = order.size();
    QStringList again;
    QStringList untaken;
    for (int i = 0; i < order.size(); ++i) {
        const QString key = order[i];
        const bool retry = i >= firstRetry;
        if (kNotTaken.contains(key))
            continue;
        m_button.clear();
        m_pressed = false;
        dialogs.m_cancelledOpen = false;
        // The actions of the key (a menu's and a tool bar's may share a text), each once; a
        // dialog's button ("dialog title: button") pressed in the dialog its action opens.
        QList<QAction*> actions;
        if (key.contains(": ")) {
            m_button = key;
            const QString title = key.section(": ", 0, 0);
            for (const auto& a : keyed)
                if (a.first == title && !a.second->menu() && actions.isEmpty())
                    actions << a.second;
            ASSERT_FALSE(actions.isEmpty()) << key.toStdString();
        } else {
            for (const auto& a : keyed)
                // A menu's own action only opens the menu, whose actions are taken here.
                if (!a.second->isSeparator() && !a.second->menu() && a.first == key)
                    actions << a.second;
            bool menu = false;
            for (const auto& a : keyed)
                menu = menu || (a.second->menu() && a.first == key);
            if (actions.isEmpty() && !menu)
                untaken << key + ": the window has no such action";
        }
        const int shownBefore = dialogs.m_shown.size();
        for (QAction* action : actions) {
            if (!action->isEnabled()) {
                // The selection tools are offered in a group selection mode.
                w.getHorToolBar()->selectionModeCombo()->setCurrentIndex(
                    SELECTION_MODE_HOLE_GROUP);
            }
            if (!action->isEnabled()) {
                untaken << key + ": disabled on the opened project";
                continue;
            }
            action->trigger();
        }
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(widget) && widget->isVisible()) {
                ADD_FAILURE() << "\"" << key.toStdString() << "\" shows "
                              << widget->metaObject()->className() << " outside the runner";
                widget->close();
            }
        for (int k = shownBefore; k < dialogs.m_shown.size(); ++k) {
            const nyScriptedDialogs::Shown& shown = dialogs.m_shown[k];
            if ((shown.kind == "warning" || shown.kind == "critical") &&
                !kWarnAndGoOn.contains(key))
                untaken << key + ": refused with \"" + shown.text.left(120) + "\"";
        }
        if (!m_button.isEmpty() && !m_pressed)
            untaken << key + ": the dialog has no such button";
        if (dialogs.m_cancelledOpen) {
            if (!retry)
                order << key;
            else
                again << key;
        }
        ASSERT_NE(scene(), nullptr) << key.toStdString();
        const std::string what = "\"" + key.toStdString() + "\" (" +
                                 unchanging[key].toStdString() + ") ";
        const bool same = nyWindowSession::modelText(scene()) == model &&
                          nyWinMain::outsideHistoryImage(scene()) == outside &&
                          !w.hasUnsavedChanges();
        EXPECT_EQ(nyWindowSession::modelText(scene()), model) << what << "changed the model";
        EXPECT_EQ(nyWindowSession::outsideText(scene()).join('\n').toStdString(),
                  outsideText.join('\n').toStdString())
            << what << "changed what Save writes outside the undo history";
        EXPECT_TRUE(nyWinMain::outsideHistoryImage(scene()) == outside)
            << what << "changed what Save writes outside the undo history";
        EXPECT_FALSE(w.hasUnsavedChanges()) << what << "counts as unsaved";
        if (!same) {
            // The next action from the project as opened.
            w.onActionOpenProject(project);
            ASSERT_EQ(nyWinMain::outsideHistoryImage(scene()), outside);
        }
    }
    // An action that only reads a file that no other action writes.
    for (const QString& key : again)
        untaken << key + ": its open dialog found no file to read";
    EXPECT_EQ(untaken.join('\n').toStdString(), "");

    // Save As writes the same project into a folder of its own, which opens to it: the files,
    // by name, are the project's own there.
    const QString copy = m_dir.file("copy");
    ASSERT_TRUE(QDir().mkpath(copy));
    const QString copied = QDir(copy).filePath(QFileInfo(project).fileName());
    dialogs.answer(copied);
    QAction* saveAs = nullptr;
    for (QAction* a : w.findChildren<QAction*>())
        if (nyWindowSession::actionKey(a) == "Save project as...")
            saveAs = a;
    ASSERT_NE(saveAs, nullptr);
    saveAs->trigger();
    ASSERT_TRUE(QFileInfo::exists(copied));
    EXPECT_EQ(nyWindowSession::modelText(scene()), model);
    EXPECT_EQ(nyWindowSession::outsideText(scene()), outsideText);
    EXPECT_FALSE(w.hasUnsavedChanges());
    w.onActionOpenProject(copied);
    ASSERT_NE(scene(), nullptr);
    EXPECT_EQ(nyWindowSession::modelText(scene()), model);
    EXPECT_EQ(nyWindowSession::outsideText(scene()).join('\n').toStdString(),
              outsideText.join('\n').toStdString());
}

// The window's actions are found by what holds them, never by what the window's width shows: a
// window too narrow for its menu bar, whose menus then sit behind the bar's overflow arrow,
// has the same actions under the same keys.
TEST_F(WindowUnchangingActionsTest, TheActionsAreTheSameWhenTheMenuBarOverflows)
{
    ASSERT_FALSE(openLayoutProject(nyWindowSession::projectLayout()).isEmpty());
    nyWinMain& w = *m_window;
    const auto keys = [&w] {
        QStringList out;
        for (const auto& a : nyWindowSession::windowActions(w))
            out << a.first;
        return out;
    };
    const QStringList wide = keys();
    ASSERT_TRUE(wide.contains("Help (menu bar)")) << wide.join(", ").toStdString();
    w.show();
    w.resize(160, 400);
    QApplication::processEvents();
    // The overflow arrow takes the menus that do not fit (its menu is filled as it lays out).
    auto* arrow = w.menuBar()->findChild<QToolButton*>("qt_menubar_ext_button");
    ASSERT_NE(arrow, nullptr);
    ASSERT_NE(arrow->menu(), nullptr);
    ASSERT_FALSE(arrow->menu()->actions().isEmpty());
    EXPECT_EQ(keys().join("\n").toStdString(), wide.join("\n").toStdString());
}

} // namespace
