/*
 * Drives dialogs in number-entry tests: dialogFields finds the editable fields and number cells of
 * a dialog and gives each a key, fillField types text into one as a user would, and acceptDialog
 * clicks the buttons that take the fields until the dialog has a result. Beside these, it lists
 * locales and bad number texts to try, finds files holding nan or inf as words, and adds a fixture
 * through a hole with set forces.
 */
#include "nyNumberFields.h"

#include "core/nyNumberText.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace {

// The buttons that take a dialog's fields, by object name, in the order they are tried, and
// by text; a dialog without one is accepted through its button box.
const char* const kAcceptButtons[] = {"m_buttonUpdate", "m_buttonOK", "m_buttonApply",
                                      "m_btnFinish",    "m_apply",    "m_buttonArrange",
                                      "m_buttonSelect"};
const char* const kAcceptTexts[] = {"Update plot"};

// Whether the field takes text, disabled or not.
bool takesInput(const QWidget* w)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return !e->isReadOnly();
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return !s->isReadOnly();
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->isEditable();
    if (const auto* t = qobject_cast<const QTextEdit*>(w))
        return !t->isReadOnly();
    if (const auto* t = qobject_cast<const QPlainTextEdit*>(w))
        return !t->isReadOnly();
    return false;
}

// The program's class nearest to the widget: the dialog, or the page of it the field is on.
QString ownerClass(const QWidget* w, const QDialog* dialog)
{
    // Walks up from the field's parent, stopping below the dialog; the first class whose name
    // starts with "ny" owns the field, else the dialog does.
    for (const QWidget* p = w->parentWidget(); p && p != dialog; p = p->parentWidget()) {
        const QString name = QString::fromLatin1(p->metaObject()->className());
        if (name.startsWith(QLatin1String("ny")))
            return name;
    }
    return QString::fromLatin1(dialog->metaObject()->className());
}

} // namespace

const QVector<nyNumberFieldFormat>& numberFieldFormats()
{
    static const QVector<nyNumberFieldFormat> formats = {
        {"C", QLocale::c(), "C"},
        {"German", QLocale(QLocale::German, QLocale::Germany), "de_DE.UTF-8"},
    };
    return formats;
}

const QStringList& badNumberTexts()
{
    // 1e39 lies beyond float range and 1e400 beyond double range; "1,5" holds a decimal comma.
    static const QStringList texts = {"nan",   "inf", "-inf", "1e39", "-1e39",
                                      "1e400", "",    "abc",  "1,5"};
    return texts;
}

bool nyDialogField::isSpinBox() const
{
    return qobject_cast<QAbstractSpinBox*>(widget) != nullptr;
}

QVector<nyDialogField> dialogFields(QDialog& dialog, nyDisabledFields disabled)
{
    QVector<nyDialogField> fields;
    QMap<QString, int> ordinals;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        // The line edits inside spin boxes and combo boxes are skipped, so each field counts once,
        // as its outer widget.
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
            qobject_cast<QComboBox*>(w->parentWidget()))
            continue;
        const bool edit = qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w);
        const bool other = qobject_cast<QComboBox*>(w) || qobject_cast<QTextEdit*>(w) ||
                           qobject_cast<QPlainTextEdit*>(w);
        if (!edit && !other)
            continue;
        const QString owner = ownerClass(w, &dialog);
        const QString widgetClass = QString::fromLatin1(w->metaObject()->className());
        // The ordinal counts before the filter below, so an unnamed field keeps its key whether
        // disabled fields are skipped or not: two unnamed line edits on one page give "#0" and
        // "#1".
        const int ordinal = ordinals[owner + "/" + widgetClass]++;
        if (!takesInput(w) || (disabled == nyDisabledFields::Skipped && !w->isEnabled()))
            continue;
        nyDialogField f;
        f.name = w->objectName();
        f.key = owner + "/" +
                (f.name.isEmpty() ? widgetClass + "#" + QString::number(ordinal) : f.name);
        f.widget = w;
        // Only line edits and spin boxes can be filled; combo boxes and text edits are listed, but
        // fillField fails its assertion on them.
        f.fillable = edit;
        fields << f;
    }
    // A cell counts only when its table is enabled and editable, the cell is editable and already
    // reads as a number; all cells of a column share one key.
    for (QTableWidget* table : dialog.findChildren<QTableWidget*>()) {
        if (!table->isEnabled() || table->editTriggers() == QAbstractItemView::NoEditTriggers)
            continue;
        const QString owner = ownerClass(table, &dialog);
        const QString name = table->objectName().isEmpty() ? "table" : table->objectName();
        for (int r = 0; r < table->rowCount(); ++r)
            for (int c = 0; c < table->columnCount(); ++c) {
                QTableWidgetItem* item = table->item(r, c);
                double v = 0.0;
                if (!item || !(item->flags() & Qt::ItemIsEditable) ||
                    !readsAsNumber(item->text(), v))
                    continue;
                nyDialogField f;
                f.key = owner + "/" + name + " column " + QString::number(c);
                f.cell = item;
                fields << f;
            }
    }
    return fields;
}

void fillField(const nyDialogField& f, const QString& text)
{
    // Enables the field and every disabled parent up to its window, since a disabled widget takes
    // no keys.
    for (QWidget* w = f.widget; w && !w->isWindow(); w = w->parentWidget())
        if (!w->isEnabled())
            w->setEnabled(true);
    if (f.cell) {
        f.cell->setText(text);
        return;
    }
    auto* spin = qobject_cast<QAbstractSpinBox*>(f.widget);
    QLineEdit* edit = spin ? spin->findChild<QLineEdit*>() : qobject_cast<QLineEdit*>(f.widget);
    ASSERT_NE(edit, nullptr) << f.key.toStdString() << " is no field the walk can fill";
    // Clears the old text and types key by key, so validators act as on typing; afterwards a spin
    // box commits through interpretText, and a line edit reports editingFinished only when its
    // input is acceptable.
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, text);
    // As leaving the field does.
    if (spin)
        spin->interpretText();
    else if (edit->hasAcceptableInput())
        emit edit->editingFinished();
}

QList<QAbstractButton*> acceptButtons(QDialog& dialog)
{
    QList<QAbstractButton*> out;
    // Buttons come in this order: named ones in list order, then those found by text, then accept,
    // yes and apply roles of button boxes; a button matching twice is listed twice.
    for (const char* name : kAcceptButtons)
        if (auto* b = dialog.findChild<QPushButton*>(name))
            if (b->isEnabled())
                out << b;
    for (const char* text : kAcceptTexts)
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->isEnabled() && b->text().remove('&') == QLatin1String(text))
                out << b;
    for (QDialogButtonBox* box : dialog.findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
            if (b->isEnabled() && (box->buttonRole(b) == QDialogButtonBox::AcceptRole ||
                                   box->buttonRole(b) == QDialogButtonBox::YesRole ||
                                   box->buttonRole(b) == QDialogButtonBox::ApplyRole))
                out << b;
    return out;
}

bool acceptDialog(QDialog& dialog)
{
    const QList<QAbstractButton*> buttons = acceptButtons(dialog);
    for (QAbstractButton* b : buttons) {
        // Stops once the dialog has a result, e.g. accepted (1), so later buttons are not clicked
        // after an earlier one closed it.
        if (dialog.result() != 0)
            break;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // True when any button was found, whether or not a click accepted the dialog.
    return !buttons.isEmpty();
}

QStringList filesWithNonFiniteText(const QString& folder)
{
    // Word boundaries keep "info" or "nano" from matching, while "nan", "-inf" and "Infinity"
    // match in any case.
    static const QRegularExpression word(QStringLiteral("\\b(nan|inf|infinity)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    // Only files directly in folder are read, and each gives at most its first matching line,
    // numbered from 1 and cut to 120 characters.
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (bytes.contains('\0'))
            continue; // binary: the project's opening checks it
        const QStringList lines = QString::fromLatin1(bytes).split('\n');
        for (int i = 0; i < lines.size(); ++i)
            if (word.match(lines[i]).hasMatch()) {
                out << info.fileName() + " line " + QString::number(i + 1) + ": " +
                           lines[i].trimmed().left(120);
                break;
            }
    }
    return out;
}

nyThroughConnectionTerm* addFixtureThroughHole(const nyNetScene& scene, nyOperationStage& stage,
                                               int kind, int hole)
{
    const nyHoleTerm* h = scene.m_holes[hole];
    nyThroughConnectionTerm* t = createTerm(kind);
    // The term takes the hole's parts, ends and pivot, so it runs through the same parts as the
    // hole.
    t->name = t->typeName();
    t->partIndices = h->partIndices;
    t->posStart = h->posStart;
    t->posEnd = h->posEnd;
    t->pivotPosition = h->pivotPosition;
    if (auto* f = dynamic_cast<nyFixtureTerm*>(t)) {
        f->holeIndex = hole;
        f->forceN = 5.0f;
        f->diameter = 3.2f;
    }
    if (auto* d = dynamic_cast<nyDrillTerm*>(t))
        d->partForces = QVector<float>(h->partIndices.size(), 5.0f);
    if (auto* c = dynamic_cast<nyClampTerm*>(t))
        c->forces = QVector<nyV3d>(h->partIndices.size(), nyV3d{0, 0, 5});
    stage.addFixture(t);
    return t;
}
