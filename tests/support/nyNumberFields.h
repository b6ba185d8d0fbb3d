#pragma once

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVector>

class QAbstractButton;
class QDialog;
class QTableWidgetItem;
class QWidget;
class nyNetScene;
class nyOperationStage;
class nyThroughConnectionTerm;

// What the tests that type into the dialogs' number fields share: the texts typed, the number
// formats they are typed in, the walk that finds a dialog's fields, the typing and the buttons
// that take what was typed. Each test keeps its own dialogs, exclusions and checks.

// A number format a case runs under: QLocale's default and the C library's LC_NUMERIC.
struct nyNumberFieldFormat
{
    const char* name;
    QLocale locale;
    const char* numeric;
};

// C, and German (a decimal comma).
const QVector<nyNumberFieldFormat>& numberFieldFormats();

// What a user may type into a number field that must never reach the model as a number that is
// not finite: words for nan and inf, numbers beyond the float and the double range, nothing,
// no number, and a decimal comma.
const QStringList& badNumberTexts();

// A field of a dialog as the walk finds it.
struct nyDialogField
{
    QString key;                      // "owner class/field name", see dialogFields
    QString name;                     // the widget's object name; empty for a table cell
    QWidget* widget = nullptr;        // a line edit, a spin box, or a text input
    QTableWidgetItem* cell = nullptr; // or a table cell
    bool fillable = true;             // false: a text input the walk cannot fill

    // Whether the field is a spin box, which holds only what its range allows.
    bool isSpinBox() const;
};

// Whether the walk takes the fields that are disabled: a dialog may disable a field until an
// option is chosen (filling one enables it as choosing the option would), or for good.
enum class nyDisabledFields { Walked, Skipped };

// Every field of the dialog that takes input, in the order of its children: line edits (not
// those inside a spin box or an editable combo box), spin boxes, editable combo boxes and text
// boxes (fillable false), then the editable cells of its enabled, editable tables that hold a
// number. A field is keyed by the program's class nearest to it (the dialog, or the page of it
// the field is on) and its object name, or without one by its class and its place among the
// owner's widgets of that class ("nyPage/QLineEdit#1"); a cell by its table and column.
QVector<nyDialogField> dialogFields(QDialog& dialog, nyDisabledFields disabled);

// Types the text into the field as a user would, and leaves it; a cell takes it as its text.
void fillField(const nyDialogField& field, const QString& text);

// The buttons that take the dialog's fields, in the order a user presses them (an edit
// dialog's Update, then its OK, ...; else its button box's accepting buttons); empty when it
// has none. Only enabled buttons.
QList<QAbstractButton*> acceptButtons(QDialog& dialog);

// Presses the dialog's accepting buttons until one ends it; false when it has none.
bool acceptDialog(QDialog& dialog);

// The text files of the folder that hold nan or inf, each as "file line N: the line".
QStringList filesWithNonFiniteText(const QString& folder);

// A fixture term of the kind through the scene's hole `hole`, with a force and a diameter,
// added to the stage (which owns it).
nyThroughConnectionTerm* addFixtureThroughHole(const nyNetScene& scene, nyOperationStage& stage,
                                               int kind, int hole);
