#pragma once

#include "ui_nyDialogScript.h"

#include <QDialog>
#include <QStringList>

// The script runner: loads a script file (typically a script log) as one list row per
// non-empty line and runs the rows through the script manager, all at once, from the marked row
// to the end, up to a chosen row, or one at a time. It stops at the first failing row, marks it
// and shows the message. The workspace shows it in its "Script" tab.
class nyDialogScript : public QDialog, public Ui_Form_Script
{
    Q_OBJECT

public:
    // Item data role that is true on the marked row (the one that runs next or failed); the
    // marker icon shows the same.
    static constexpr int kMarkedRole = Qt::UserRole + 1;

    explicit nyDialogScript(QWidget* parent = nullptr);

    // Runs rows first up to but not including last; stops at the first failing row.
    void runLines(int first, int last);

    // The row that runs next or failed; -1 when the script has run to its end.
    int currentRow() const { return m_currentRow; }
    // The rows as loaded.
    const QStringList& lines() const { return m_lines; }

public slots:
    void onButtonOpen();
    void onButtonRestart();
    void onButtonGo();
    void onButtonStep();
    void onButtonContinue();
    void onButtonRun();
    void onListRow(int row);

private:
    // The manager's message for one row: empty on success.
    QString evaluateRow(int row) const;
    // Marks m_currentRow and unmarks every other row.
    void markCurrentRow();
    void setRowMarked(int row, bool marked);
    // No script: every run button off, the status asks for a file.
    void resetToEmpty();
    void setRunButtons(bool restart, bool go, bool step, bool cont, bool run);

    QString m_fileName;     // loaded script file; names it in error messages
    QStringList m_lines;    // the non-empty lines, one per row
    int m_currentRow = -1;  // the row that runs next, or that failed; -1 at the end
    int m_selectedRow = -1; // the chosen target of Go; -1 for none
    bool m_failed = false;  // the last run or step failed
    bool m_active = false;  // a script is loaded and has not yet run to its end
};
