// Every field that takes a number in a dialog that the main window opens keeps the model
// finite whatever is typed, in the C and in a German number format. The dialogs are not named
// here: every action of the window (menus, tool bars, the workspace's context menus), every
// letter and digit with Control, and a click on an empty hole and on a fixture of each kind
// are taken on a project, and every dialog they open through the dialog runner is walked for
// its fields (line edits, spin boxes, editable table cells that hold a number). Each field is
// filled with each typed text and the dialog accepted; then the model and the settings hold
// only finite values, and after a save every file does too and the project opens again
// without a word. A field the walk finds but cannot fill, a dialog without a button that
// accepts it, a disabled action, a text box that may ask for a number and a dialog shown
// outside the runner fail the test unless an explicit list names them with their reason.

#include "app/nyWinMain.h"
#include "core/nyAppSettings.h"
#include "scene/nyFiniteValues.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nySelectionMode.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinDialogDefaultFasteners.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nyNumberFields.h"
#include "nyNumberFormatScope.h"
#include "nyTestProject.h"
#include "nyWindowSession.h"
#include "nyWindowTest.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSettings>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>

namespace {

// Fields the walk finds that take no number, by "dialog class/field" (a field without an object
// name by its class and its place among the dialog's fields of that class), with the reason.
const QMap<QString, QString> kNotNumbers = {
    {"nyRenameStage/m_name", "the stage's name: any text is a name"},
    {"nyWinDialogFFEUpdate/m_name", "the fixture's name: any text is a name"},
    {"nyWinDialogFFEUpdate/m_holeName", "the name of the fixture's hole: any text is a name"},
    {"nyWinDialogClampUpdate/m_name", "the clamp's name: any text is a name"},
    {"nyWinDialogProbeUpdate/m_name", "the probe's name: any text is a name"},
    {"nyWinDialogHoleUpdate/m_name", "the hole's name: any text is a name"},
    {"nyCustomizeFolders/QLineEdit#0", "the data folder: a folder name"},
    {"nyCustomizeFolders/QLineEdit#1", "the temporary folder: a folder name"},
};

// Actions that are not triggered, with the reason.
const QMap<QString, QString> kNotTriggered = {
    {"Exit", "closes the window"},
    {"Close project", "leaves the project the other actions work on"},
    {"Open project", "opens another project in place of the walked one"},
    {"recent project", "opens another project in place of the walked one"},
    {"Help topics", "hands the manual to the desktop's browser; no dialog of the program"},
    {"Help (Main Tool Bar)", "the tool bar's Help topics"},
};

// Actions that the project as opened leaves disabled, with the reason they open no dialog.
const QMap<QString, QString> kDisabled = {
    {"Undo", "enabled after a change; undoes a step"},
    {"Redo", "enabled after an undo; redoes a step"},
    {"Finish group", "enabled in a group selection mode; ends the group"},
    {"Select All", "enabled in a selection mode; selects"},
    {"Unselect All", "enabled in a selection mode; deselects"},
    {"Select identical", "enabled in a selection mode; selects"},
    {"Unselect identical", "enabled in a selection mode; deselects"},
    {"Select quad", "enabled in a selection mode; selects"},
    {"Unselect quad", "enabled in a selection mode; deselects"},
    {"Select single", "enabled in a selection mode; selects"},
    {"Unselect single", "enabled in a selection mode; deselects"},
};

// Dialogs without a button that takes what was typed, with the reason.
const QMap<QString, QString> kNoAccept = {
    {"nyDlgAbout", "shows the program's version; it has no field"},
    {"nyCustomizeBalls", "shown alone, the scale page takes each field as it changes"},
};

// A number field of a dialog and the text it gets: a text field or table cell by its place
// among them, or every field of the dialog (-1). A spin box holds only what its range allows
// and takes no text it cannot read, so it never refuses the dialog; it is typed into with all
// fields at once.
struct Target
{
    QString dialog;
    int field = -2; // -2: nothing typed, the dialog is closed
    QString text;
};

// Scripted dialogs that hand the default-fastener table to the dialog runner, as the window's
// own provider does.
class WalkedDialogs : public nyScriptedDialogs
{
public:
    int defaultFasteners(QWidget* parent) override
    {
        Shown shown;
        shown.kind = QStringLiteral("defaultFasteners");
        m_shown.append(shown);
        nyWinDialogDefaultFasteners dialog(nyWinWork::scene(), parent);
        return nyDialogRunner::run(dialog);
    }
};

class WindowNumericFieldsTest : public nyWindowTest
{
protected:
    void SetUp() override
    {
        nyWindowTest::SetUp();
        m_project = writeTestProject(m_dir.file("project"), nyWindowSession::projectLayout());
        ASSERT_FALSE(m_project.projectFile.isEmpty());
        // A fixture of every other kind beside the project's fasteners: a rivet, a drill, a
        // clamp and a probe, each through a hole of its own.
        nyNetScene project(nullptr);
        ASSERT_EQ(project.openProject(m_project.projectFile), 0);
        ASSERT_TRUE(project.loadFixtureLibrary(m_project.projectFile));
        nyOperationStage* stage = project.m_stages.value(project.m_currentStage, nullptr);
        ASSERT_NE(stage, nullptr);
        int h = 2;
        for (int kind : {FIXTURE_RIVET, FIXTURE_DRILL, FIXTURE_CLAMP, FIXTURE_PROBE}) {
            ASSERT_LT(h, project.m_holes.size());
            addFixtureThroughHole(project, *stage, kind, h++);
        }
        // Every hole with its default fastener, which an arrangement asks for first.
        QString fastener;
        for (int i = 0; i < project.m_fixtureLibrary.count() && fastener.isEmpty(); ++i)
            if (project.m_fixtureLibrary.entry(i)->type == FIXTURE_FASTENER)
                fastener = project.m_fixtureLibrary.entry(i)->name;
        ASSERT_FALSE(fastener.isEmpty());
        for (nyFastenerHoleLink& link : project.m_fastenerHoleLinks)
            link.fastenerName = fastener;
        project.applyDefaultFastenerNames();
        ASSERT_EQ(project.saveProject(m_project.projectFile, 0), 0);
        {
            nyNetScene reopened(nullptr);
            ASSERT_EQ(reopened.openProject(m_project.projectFile), 0);
            ASSERT_TRUE(reopened.loadFixtureLibrary(m_project.projectFile));
            ASSERT_TRUE(reopened.hasDefaultFasteners());
        }
        m_pristine = m_dir.file("pristine");
        ASSERT_TRUE(QDir().mkpath(m_pristine));
        for (const QFileInfo& info : QDir(m_project.folder).entryInfoList(QDir::Files))
            ASSERT_TRUE(QFile::copy(info.filePath(), QDir(m_pristine).filePath(info.fileName())));
        nyDialogRunner::install([this](QDialog& dialog) { return run(dialog); });
    }

    // The project as SetUp wrote it, in place of what the actions saved over it, opened in a
    // new window.
    void reopenAsWritten()
    {
        for (const QFileInfo& info : QDir(m_pristine).entryInfoList(QDir::Files)) {
            const QString target = QDir(m_project.folder).filePath(info.fileName());
            QFile::remove(target);
            ASSERT_TRUE(QFile::copy(info.filePath(), target)) << target.toStdString();
        }
        open();
    }

    void open()
    {
        nyWinMain& w = makeWindow();
        m_dialogs.reset();
        m_dialogs = std::make_unique<WalkedDialogs>();
        w.setTempPath(m_dir.file("temp"));
        w.onActionOpenProject(m_project.projectFile);
    }

    // The runner: walks the dialog, fills the target's field and accepts it, or closes it.
    int run(QDialog& dialog)
    {
        const QString name = QString::fromLatin1(dialog.metaObject()->className());
        m_opened << name;
        const QVector<nyDialogField> fields = dialogFields(dialog, nyDisabledFields::Walked);
        QStringList keys;
        for (const nyDialogField& f : fields) {
            keys << f.key;
            if (!f.fillable && !kNotNumbers.contains(f.key))
                ADD_FAILURE() << "the field " << f.key.toStdString()
                              << " takes text that the walk cannot fill";
        }
        if (!m_fields.contains(name)) {
            m_fields.insert(name, keys);
            int text = 0;
            for (const nyDialogField& f : fields)
                if (f.fillable && !kNotNumbers.contains(f.key) && !f.isSpinBox())
                    ++text;
            m_textFields.insert(name, text);
        }
        if (m_target.field == -2)
            return int(QDialog::Rejected);
        if (m_target.dialog != name) {
            // A dialog on the way to the target's (the default fasteners an arrangement asks
            // for first): taken as it is.
            acceptDialog(dialog);
            return dialog.result();
        }
        int number = 0;
        for (const nyDialogField& f : fields) {
            if (!f.fillable || kNotNumbers.contains(f.key))
                continue;
            const bool spin = f.isSpinBox();
            if (m_target.field < 0 || (!spin && m_target.field == number)) {
                fillField(f, m_target.text);
                ++m_filled;
            }
            if (!spin)
                ++number;
        }
        if (!acceptDialog(dialog)) {
            EXPECT_TRUE(kNoAccept.contains(name))
                << name.toStdString() << " has no button that accepts its fields";
            return int(QDialog::Rejected);
        }
        return dialog.result();
    }

    // The number fields of a walked dialog, and those of them that are no spin box.
    int numberFieldCount(const QString& dialog) const
    {
        int n = 0;
        for (const QString& key : m_fields.value(dialog))
            if (!kNotNumbers.contains(key))
                ++n;
        return n;
    }
    int textFieldCount(const QString& dialog) const { return m_textFields.value(dialog); }

    // Takes the way as a user would; a dialog shown outside the runner fails.
    void trigger(const QString& key, const std::function<void()>& way)
    {
        m_opened.clear();
        way();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(w) && w->isVisible()) {
                ADD_FAILURE() << "\"" << key.toStdString() << "\" shows "
                              << w->metaObject()->className() << " outside the dialog runner";
                w->close();
            }
    }

    // The ways of the window to a dialog, by key: its actions (menus, tool bars, the
    // workspace's context menus), one each, less the menus and those not triggered; and every
    // letter and digit with Control, as the window's keys take them. disabled: the keys of
    // the actions that are disabled.
    QMap<QString, std::function<void()>> ways(QStringList* disabled = nullptr) const
    {
        QMap<QString, std::function<void()>> out;
        QSet<QString> keys;
        for (const auto& [key, a] : nyWindowSession::windowActions(*m_window)) {
            if (a->menu() || keys.contains(key))
                continue;
            keys.insert(key);
            if (kNotTriggered.contains(key))
                continue;
            if (!a->isEnabled()) {
                if (disabled)
                    *disabled << key;
                continue;
            }
            out.insert(key, [a] { a->trigger(); });
        }
        for (const QString& key : kNotTriggered.keys())
            EXPECT_TRUE(keys.contains(key) || key == "recent project")
                << key.toStdString() << " is not an action of the window any more";
        QVector<int> letters;
        for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k)
            letters << k;
        for (int k = Qt::Key_0; k <= Qt::Key_9; ++k)
            letters << k;
        // A click on every hole and every fixture of the stage in the single selection mode,
        // which edits it.
        nyWinMain* window = m_window.get();
        auto pick = [window](int index) {
            return [window, index] {
                nyToolBar* bar = window->getHorToolBar();
                bar->selectionModeCombo()->setCurrentIndex(SELECTION_MODE_SINGLE);
                bar->onActionSelectionMode(SELECTION_MODE_SINGLE);
                bar->setEditTool(EDIT_TOOL_NONE);
                window->editFixture(index);
            };
        };
        if (nyNetScene* s = scene()) {
            for (int h = 0; h < s->m_holes.size(); ++h)
                if (!s->m_holes[h]->installedFixture && !out.contains("pick an empty hole"))
                    out.insert("pick an empty hole", pick(h));
            for (int f = 0; f < s->stageFixtureCount(); ++f) {
                const QString key = "pick a " + s->stageFixture(f)->typeName();
                if (!out.contains(key))
                    out.insert(key, pick(nyGlScene::FIXTURE_PICK_BASE + f));
            }
        }
        for (int k : letters)
            out.insert(QStringLiteral("Ctrl+") + QChar(k), [window, k] {
                QKeyEvent press(QEvent::KeyPress, k, Qt::ControlModifier);
                QCoreApplication::sendEvent(window, &press);
            });
        return out;
    }

    // The values of the model that no field may hold.
    QStringList nonFiniteModel()
    {
        return scene() ? repairNonFiniteValues(*scene()) : QStringList{"no project"};
    }

    // Settings that hold nan or inf.
    static QStringList nonFiniteSettings()
    {
        static const QRegularExpression word(QStringLiteral("^[-+]?(nan|inf|infinity)$"),
                                             QRegularExpression::CaseInsensitiveOption);
        QStringList out;
        for (const QString& key : appSettings().allKeys()) {
            const QVariant v = appSettings().value(key);
            bool ok = false;
            const double d = v.toDouble(&ok);
            if ((ok && !std::isfinite(d)) || word.match(v.toString().trimmed()).hasMatch())
                out << key + " = " + v.toString();
        }
        return out;
    }

    nyTestProject m_project;
    QString m_pristine; // the project's files as SetUp wrote them
    Target m_target;
    int m_filled = 0;                    // fields the target's dialog got typed into
    QStringList m_opened;                // dialogs the last action opened
    QMap<QString, QStringList> m_fields; // every walked dialog's fields
    QMap<QString, int> m_textFields;     // and the number of its text fields and cells
};

} // namespace

TEST_F(WindowNumericFieldsTest, EveryNumberFieldOfTheWindowsDialogsKeepsTheModelFinite)
{
    open();
    ASSERT_NE(scene(), nullptr);

    // The walk: every action once, its dialogs closed untouched.
    QMap<QString, QStringList> dialogsOf; // action key -> dialogs it opens
    QStringList disabled;
    const QMap<QString, std::function<void()>> all = ways(&disabled);
    // The picks first, while the project holds what SetUp put in it.
    QStringList order;
    for (const QString& key : all.keys())
        if (key.startsWith("pick "))
            order << key;
    for (const QString& key : all.keys())
        if (!key.startsWith("pick "))
            order << key;
    for (const QString& key : order) {
        ASSERT_NE(scene(), nullptr) << "after " << key.toStdString();
        trigger(key, all.value(key));
        if (!m_opened.isEmpty())
            dialogsOf.insert(key, m_opened);
    }
    for (const QString& key : disabled)
        EXPECT_TRUE(kDisabled.contains(key))
            << "\"" << key.toStdString()
            << "\" is disabled on the project: enable it in the test, or name it with the "
               "reason it opens no dialog";
    for (const QString& key : kDisabled.keys())
        EXPECT_TRUE(disabled.contains(key)) << key.toStdString() << " is no disabled action";
    ASSERT_NE(scene(), nullptr);
    for (const nyScriptedDialogs::Shown& shown : m_dialogs->m_shown)
        EXPECT_NE(shown.kind, "text")
            << "\"" << shown.title.toStdString() << "\" asks for text that may be a number";
    // The list names only fields that exist.
    QSet<QString> seen;
    for (const QStringList& keys : m_fields)
        for (const QString& key : keys)
            seen.insert(key);
    for (const QString& key : kNotNumbers.keys())
        EXPECT_TRUE(seen.contains(key)) << key.toStdString() << " is not found any more";
    for (const QString& dialog : kNoAccept.keys())
        EXPECT_TRUE(m_fields.contains(dialog)) << dialog.toStdString() << " is not opened";

    // The dialogs with number fields, each with the action that opens it with the fewest
    // others (the dialog itself rather than one asking for it first).
    QMap<QString, QString> actionOf;
    for (auto it = dialogsOf.cbegin(); it != dialogsOf.cend(); ++it)
        for (const QString& dialog : it.value())
            if (numberFieldCount(dialog) > 0 &&
                (!actionOf.contains(dialog) ||
                 dialogsOf.value(actionOf.value(dialog)).size() > it.value().size()))
                actionOf.insert(dialog, it.key());
    // What the table covers, for the log.
    for (auto it = actionOf.cbegin(); it != actionOf.cend(); ++it)
        std::cout << it.key().toStdString() << " (" << it.value().toStdString()
                  << "): " << m_fields.value(it.key()).join(", ").toStdString() << "\n";
    EXPECT_FALSE(actionOf.isEmpty());

    // The table: every number field of every such dialog at once, then each text field and
    // cell alone, times every typed text, in both formats. The dialogs that actions open, then
    // those that picks open, each group on the project as SetUp wrote it (a hole's diameter
    // typed away leaves holes without a default fastener, which the arrangements ask for first;
    // an arrangement fills the empty holes), saved and opened again after its cases.
    // Each pick is taken, not one per dialog: the fixture dialog shows other fields for a
    // fastener, a rivet and a drill. Entries are (dialog, way).
    QVector<QVector<QPair<QString, QString>>> groups(2);
    for (auto it = actionOf.cbegin(); it != actionOf.cend(); ++it)
        if (!it.value().startsWith("pick "))
            groups[0] << qMakePair(it.key(), it.value());
    for (auto it = dialogsOf.cbegin(); it != dialogsOf.cend(); ++it)
        if (it.key().startsWith("pick "))
            for (const QString& dialog : it.value())
                if (numberFieldCount(dialog) > 0)
                    groups[1] << qMakePair(dialog, it.key());
    for (const nyNumberFieldFormat& locale : numberFieldFormats()) {
        const nyNumberFormatScope scope(locale.locale, locale.numeric);
        for (const QString& typed : badNumberTexts()) {
            for (int g = 0; g < groups.size(); ++g) {
                const std::string trace =
                    std::string(locale.name) + " \"" + typed.toStdString() + "\" ";
                reopenAsWritten();
                ASSERT_NE(scene(), nullptr) << trace;
                for (const auto& [dialog, way] : groups[g]) {
                    const int count = textFieldCount(dialog);
                    for (int k = -1; k < count; ++k) {
                        SCOPED_TRACE(trace + dialog.toStdString() + " (" + way.toStdString() +
                                     ") field " + std::to_string(k));
                        m_target = {dialog, k, typed};
                        const std::function<void()> taken = ways().value(way);
                        ASSERT_TRUE(bool(taken)) << way.toStdString();
                        m_filled = 0;
                        trigger(way, taken);
                        m_target = Target();
                        EXPECT_TRUE(m_opened.contains(dialog)) << way.toStdString();
                        EXPECT_GT(m_filled, 0);
                        EXPECT_EQ(nonFiniteModel().join("\n").toStdString(), "");
                        EXPECT_EQ(nonFiniteSettings().join("\n").toStdString(), "");
                    }
                }
                SCOPED_TRACE(trace + (g == 0 ? "actions" : "picks") + ": save and reopen");
                m_dialogs->answer(int(QMessageBox::Yes));
                m_window->onActionSaveProject();
                EXPECT_EQ(filesWithNonFiniteText(m_project.folder).join("\n").toStdString(), "");
                m_dialogs->m_shown.clear();
                if (m_window->hasUnsavedChanges())
                    m_dialogs->answer(int(QMessageBox::No)); // a change Save does not write
                m_window->onActionOpenProject(m_project.projectFile);
                ASSERT_NE(scene(), nullptr);
                QStringList boxes;
                for (const nyScriptedDialogs::Shown& shown : m_dialogs->m_shown)
                    if (shown.kind == "critical" || shown.kind == "warning")
                        boxes << shown.title + ": " + shown.text;
                EXPECT_EQ(boxes.join("\n").toStdString(), "");
                EXPECT_EQ(nonFiniteModel().join("\n").toStdString(), "");
            }
        }
    }
}
