#pragma once

#include <QColor>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QVector>

class nyRunOutput;

class QWidget;

// Every message box, file, input and colour dialog of the program goes through here, so that
// tests can replace the real dialogs with scripted answers and never block on a modal window.
class nyDialogProvider
{
public:
    virtual ~nyDialogProvider();

    // A message box of the given icon; returns the button pressed.
    virtual QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget* parent,
                                                const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton);
    // A message box with custom button texts; returns the index of the button pressed
    // (escapeIndex when closed).
    virtual int messageWithButtons(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                   const QString& text, const QStringList& buttonTexts,
                                   int defaultIndex, int escapeIndex);
    // A message box with an informative and a detailed text and custom buttons of the given
    // roles; returns the index of the button pressed (escapeIndex when closed).
    virtual int messageWithDetails(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                   const QString& text, const QString& informativeText,
                                   const QString& detailedText, const QStringList& buttonTexts,
                                   const QVector<QMessageBox::ButtonRole>& roles,
                                   int escapeIndex);
    // File names; empty when cancelled.
    virtual QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter);
    virtual QStringList getOpenFileNames(QWidget* parent, const QString& caption,
                                         const QString& dir, const QString& filter);
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter);
    virtual QString getExistingDirectory(QWidget* parent, const QString& caption,
                                         const QString& dir);
    // Input dialogs; *ok tells whether the user accepted.
    virtual int getInt(QWidget* parent, const QString& title, const QString& label, int value,
                       int minValue, int maxValue, int step, bool* ok);
    virtual double getDouble(QWidget* parent, const QString& title, const QString& label,
                             double value, double minValue, double maxValue, int decimals,
                             bool* ok);
    virtual QString getText(QWidget* parent, const QString& title, const QString& label,
                            const QString& text, bool* ok);
    virtual QString getItem(QWidget* parent, const QString& title, const QString& label,
                            const QStringList& items, int current, bool editable, bool* ok);
    // A colour; invalid when cancelled.
    virtual QColor getColor(const QColor& initial, QWidget* parent, const QString& title);
    // The default-fasteners dialog (a library fastener per hole diameter), run modally; its
    // result, 0 after OK. The window supplies the real dialog by installing a provider that
    // overrides this; without one no dialog is shown and the result is -1.
    virtual int defaultFasteners(QWidget* parent);
};

namespace nyDialogs {
// The provider in use: the real Qt dialogs unless a test installed another.
nyDialogProvider& provider();
// Installs a provider (not owned); null restores the real dialogs.
void install(nyDialogProvider* provider);

QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                     QMessageBox::StandardButton defaultButton =
                                         QMessageBox::NoButton);
QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton =
                                        QMessageBox::NoButton);
QMessageBox::StandardButton information(QWidget* parent, const QString& title,
                                        const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton defaultButton =
                                            QMessageBox::NoButton);
QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons =
                                         QMessageBox::Yes | QMessageBox::No,
                                     QMessageBox::StandardButton defaultButton =
                                         QMessageBox::NoButton);
int messageWithButtons(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                       const QString& text, const QStringList& buttonTexts, int defaultIndex = 0,
                       int escapeIndex = -1);
int messageWithDetails(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                       const QString& text, const QString& informativeText,
                       const QString& detailedText, const QStringList& buttonTexts,
                       const QVector<QMessageBox::ButtonRole>& roles, int escapeIndex);
QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir = QString(),
                        const QString& filter = QString());
QStringList getOpenFileNames(QWidget* parent, const QString& caption,
                             const QString& dir = QString(), const QString& filter = QString());
QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir = QString(),
                        const QString& filter = QString());
QString getExistingDirectory(QWidget* parent, const QString& caption,
                             const QString& dir = QString());
int getInt(QWidget* parent, const QString& title, const QString& label, int value = 0,
           int minValue = -2147483647, int maxValue = 2147483647, int step = 1,
           bool* ok = nullptr);
double getDouble(QWidget* parent, const QString& title, const QString& label, double value = 0,
                 double minValue = -2147483647, double maxValue = 2147483647, int decimals = 1,
                 bool* ok = nullptr);
QString getText(QWidget* parent, const QString& title, const QString& label,
                const QString& text = QString(), bool* ok = nullptr);
QString getItem(QWidget* parent, const QString& title, const QString& label,
                const QStringList& items, int current = 0, bool editable = true,
                bool* ok = nullptr);
QColor getColor(const QColor& initial, QWidget* parent, const QString& title = QString());
int defaultFasteners(QWidget* parent);
// The warning that a file could not be written, titled by the action that wrote it: "Can't
// write " and the file. Every writer that the user started reports its failure this way.
void cannotWrite(QWidget* parent, const QString& title, const QString& fileName);
// The error that a gap-cloud member's contact problem could not be solved, titled by the run
// it ended: "The contact problem cannot be solved for the gap file " and the file. The solver's
// own warning says why; this one says which member ended the run.
void memberNotSolved(QWidget* parent, const QString& title, const QString& fileName);
// Its text.
QString memberNotSolvedText(const QString& fileName);
// The warning that a folder holds no gap file to work on, titled by the tool: "Cannot read gap
// from folder:", CR LF and the folder.
void noGapFiles(QWidget* parent, const QString& title, const QString& folder);
// The box of a run that failed (memberNotSolved or cannotWrite, titled title); false, nothing
// shown, when out records no failure.
bool reportRunFailure(QWidget* parent, const QString& title, const nyRunOutput& out);
} // namespace nyDialogs
