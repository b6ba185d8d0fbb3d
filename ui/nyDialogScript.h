#pragma once

#include "ui_nyDialogScript.h"

#include <QDialog>
#include <QIcon>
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
    // Ends the running script at its next statement; its row fails with the stop message.
    void onButtonStop();

    // True while rows run.
    bool isRunning() const { return m_running; }

protected:
    // Escape stops a running script wherever the focus is, instead of closing the window.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The runner lives in the workspace: Escape never hides it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    class RunningState;

    // In a narrow dock the run buttons' icons shrink (down to 16 pixels) so that every button
    // shows whole; 32 pixels where there is room.
    void fitRunButtonIcons();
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
    bool m_running = false; // rows are being evaluated; only Stop acts
    QIcon m_currentIcon;    // marker of the current row, shared by the rows
    QIcon m_emptyIcon;
};
