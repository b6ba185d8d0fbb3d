#pragma once

#include "core/nyDialogs.h"

#include <QList>
#include <QVariant>

#include <functional>

// A dialog provider for tests: records every dialog shown (kind, title, text, buttons) and
// answers from a queue of canned answers. With the queue empty it answers as a cancel would
// (Cancel/No/Escape, empty text, ok = false), so a test never blocks on a modal dialog.
// Installs itself on construction and restores the real dialogs on destruction.
class nyScriptedDialogs : public nyDialogProvider
{
public:
    struct Shown {
        QString kind;  // "critical", "warning", "information", "question", "buttons",
                       // "open", "openMany", "save", "dir", "int", "double", "text", "item",
                       // "color", "defaultFasteners"
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons = QMessageBox::NoButton;
        QStringList buttonTexts;
        // Of a box with details ("details"): its informative and detailed texts.
        QString informativeText;
        QString detailedText;
        // Of a file or folder dialog: the folder it starts in.
        QString dir;
    };

    nyScriptedDialogs();
    ~nyScriptedDialogs() override;

    // Queues the next answer: a StandardButton for message boxes, an int index for
    // messageWithButtons, a QString (or QStringList) for file and text dialogs, an int or
    // double for number dialogs, a QColor for colours.
    void answer(const QVariant& value) { m_answers.append(value); }

    QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget* parent,
                                        const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    int messageWithButtons(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                           const QString& text, const QStringList& buttonTexts, int defaultIndex,
                           int escapeIndex) override;
    // Records kind "details"; answers an int index from the queue, escapeIndex when empty.
    int messageWithDetails(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                           const QString& text, const QString& informativeText,
                           const QString& detailedText, const QStringList& buttonTexts,
                           const QVector<QMessageBox::ButtonRole>& roles,
                           int escapeIndex) override;
    QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) override;
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                            const QString& filter) override;
    QString getExistingDirectory(QWidget* parent, const QString& caption,
                                 const QString& dir) override;
    int getInt(QWidget* parent, const QString& title, const QString& label, int value,
               int minValue, int maxValue, int step, bool* ok) override;
    double getDouble(QWidget* parent, const QString& title, const QString& label, double value,
                     double minValue, double maxValue, int decimals, bool* ok) override;
    QString getText(QWidget* parent, const QString& title, const QString& label,
                    const QString& text, bool* ok) override;
    QString getItem(QWidget* parent, const QString& title, const QString& label,
                    const QStringList& items, int current, bool editable, bool* ok) override;
    QColor getColor(const QColor& initial, QWidget* parent, const QString& title) override;
    // Runs m_onDefaultFasteners (the user's edits, when set), then answers an int from the
    // queue; with the queue empty, 1 (closed without OK).
    int defaultFasteners(QWidget* parent) override;

    std::function<void()> m_onDefaultFasteners;
    QList<Shown> m_shown;
    QList<QVariant> m_answers;

private:
    bool next(QVariant* value);
};
