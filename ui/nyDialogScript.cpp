/*
 * Steps through a script file row by row in a list, handing each non-empty line to the script
 * manager and keeping the buttons, the row marker and the status line in line with the result.
 * Open reads and splits the file and makes row 0 current. Run, Continue and Go all go through
 * runLines over a half-open row range, while Step evaluates the current row alone. During
 * evaluation a RunningState guard turns off every button but Stop, sends Escape from the whole
 * application to Stop, and restores the buttons afterwards unless the dialog was deleted
 * meanwhile.
 */
#include "ui/nyDialogScript.h"

#include "commands/nyScriptLog.h"
#include "commands/nyScriptManager.h"
#include "commands/nyUndoWindow.h"
#include "core/nyDialogs.h"
#include "core/nyResources.h"
#include "core/nyTextFile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>

#include <algorithm>
#include <iterator>

namespace {

const char* const kCurrentIcon = ":ico_current.png";
const char* const kEmptyIcon = ":ico_empty.png";

// A 16 x 16 icon from a resource.
QIcon icon16(const char* path)
{
    // The 16 x 16 size holds only until load() succeeds, which replaces the pixmap with the file's
    // own image.
    QPixmap pixmap(16, 16);
    pixmap.load(path);
    return QIcon(pixmap);
}

} // namespace

// While rows run, the window keeps processing events: every button of the runner but Stop is
// off, and Escape anywhere stops the script. The buttons get their states back afterwards, and
// nothing is touched when the runner went away meanwhile.
class nyDialogScript::RunningState
{
public:
    // Saves each button's enabled state before switching it off, so the destructor can put back
    // exactly what the handlers had set.
    explicit RunningState(nyDialogScript* dialog) : m_dialog(dialog)
    {
        for (int i = 0; i < kButtons; ++i) {
            m_wasEnabled[i] = button(i)->isEnabled();
            button(i)->setEnabled(false);
        }
        dialog->m_buttonStop->setEnabled(true);
        dialog->m_running = true;
        // Filtering on the application, not the dialog, lets eventFilter see an Escape press
        // whichever widget has the focus.
        qApp->installEventFilter(dialog);
    }
    ~RunningState()
    {
        // A null QPointer means the dialog was destroyed while rows ran, so none of its members
        // are touched.
        if (!m_dialog)
            return;
        qApp->removeEventFilter(m_dialog);
        m_dialog->m_running = false;
        m_dialog->m_buttonStop->setEnabled(false);
        for (int i = 0; i < kButtons; ++i)
            button(i)->setEnabled(m_wasEnabled[i]);
    }
    RunningState(const RunningState&) = delete;
    RunningState& operator=(const RunningState&) = delete;

    // False when the runner was deleted while the rows ran.
    bool alive() const { return !m_dialog.isNull(); }

private:
    static constexpr int kButtons = 6;
    QPushButton* button(int i) const
    {
        // The order here fixes which m_wasEnabled slot belongs to which button; Stop is not listed
        // because the guard sets it itself.
        QPushButton* const buttons[kButtons] = {
            m_dialog->m_buttonOpen, m_dialog->m_buttonRestart,  m_dialog->m_buttonGo,
            m_dialog->m_buttonStep, m_dialog->m_buttonContinue, m_dialog->m_buttonRun};
        return buttons[i];
    }

    QPointer<nyDialogScript> m_dialog;
    bool m_wasEnabled[kButtons] = {};
};

nyDialogScript::nyDialogScript(QWidget* parent) : QDialog(parent)
{
    nyInitResources();
    setupUi(this);
    m_currentIcon = icon16(kCurrentIcon);
    m_emptyIcon = icon16(kEmptyIcon);
    setRunButtons(false, false, false, false, false);
    m_failed = false;
    m_active = false;
    m_lineStatus->setText("Press Open button");

    // pressed(), not clicked(): the buttons act as soon as they go down.
    connect(m_buttonOpen, &QPushButton::pressed, this, &nyDialogScript::onButtonOpen);
    connect(m_buttonRestart, &QPushButton::pressed, this, &nyDialogScript::onButtonRestart);
    connect(m_buttonGo, &QPushButton::pressed, this, &nyDialogScript::onButtonGo);
    connect(m_buttonStep, &QPushButton::pressed, this, &nyDialogScript::onButtonStep);
    connect(m_buttonContinue, &QPushButton::pressed, this, &nyDialogScript::onButtonContinue);
    connect(m_buttonRun, &QPushButton::pressed, this, &nyDialogScript::onButtonRun);
    connect(m_buttonStop, &QPushButton::pressed, this, &nyDialogScript::onButtonStop);
    m_buttonStop->setEnabled(false);
    // Resizes of the button row reach eventFilter, which refits the run button icons.
    layoutWidget->installEventFilter(this);
    // A message longer than the narrow status line shows its beginning, and whole as a tip.
    connect(m_lineStatus, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Scrolls back to the text's start, since setText leaves the cursor at the end.
        m_lineStatus->setCursorPosition(0);
        m_lineStatus->setToolTip(text);
    });
    connect(m_listScript, &QListWidget::currentRowChanged, this, &nyDialogScript::onListRow);
}

void nyDialogScript::setRunButtons(bool restart, bool go, bool step, bool cont, bool run)
{
    m_buttonRestart->setEnabled(restart);
    m_buttonGo->setEnabled(go);
    m_buttonStep->setEnabled(step);
    m_buttonContinue->setEnabled(cont);
    m_buttonRun->setEnabled(run);
}

void nyDialogScript::resetToEmpty()
{
    m_lines.clear();
    m_currentRow = -1;
    m_selectedRow = -1;
    m_failed = false;
    m_active = false;
    m_lineFileName->clear();
    setRunButtons(false, false, false, false, false);
    m_lineStatus->setText("Press Open button");
}

void nyDialogScript::setRowMarked(int row, bool marked)
{
    QListWidgetItem* item = m_listScript->item(row);
    if (!item)
        return;
    item->setIcon(marked ? m_currentIcon : m_emptyIcon);
    item->setData(kMarkedRole, marked);
}

void nyDialogScript::markCurrentRow()
{
    for (int i = 0; i < m_listScript->count(); ++i)
        setRowMarked(i, i == m_currentRow);
}

QString nyDialogScript::evaluateRow(int row) const
{
    nyKLDScriptManager* manager = nyKLDScriptManager::instance();
    if (!manager)
        return "Script execute error";
    // The refusal counter is sampled before the call; a rise together with an empty message means
    // the manager refused this row.
    const int refusals = manager->refusalCount();
    const QString message = manager->evaluate(m_lines.at(row), m_fileName);
    // A line whose command found nothing to act on is no success: the run stops there.
    if (message.isEmpty() && manager->refusalCount() != refusals)
        return QString("Line %1 refused, %2: %3")
            .arg(row + 1)
            .arg(manager->lastRefusal(), m_lines.at(row).left(200));
    return message;
}

void nyDialogScript::onButtonOpen()
{
    if (m_running)
        return;
    // The rows and the list go together: a cancelled or unreadable file leaves no script behind
    // that the run buttons could act on.
    m_listScript->clear();
    resetToEmpty();

    // Starts in data/log/, relative to the working directory, when that folder exists; otherwise
    // an empty start folder is passed.
    const QString startFolder = QDir("data/log/").exists() ? QString("data/log/") : QString();
    m_fileName = nyDialogs::getOpenFileName(this, tr("Open Script File"), startFolder,
                                            tr("Qt JavaScript Files (*.js);;IAll Files (*.*)"));
    if (m_fileName.isEmpty())
        return;
    QFile file(m_fileName);
    const QByteArray bytes = openRegularFile(file) ? file.readAll() : QByteArray();
    // A NUL byte makes it no text file: treated like one that does not open, and named.
    if (!file.isOpen() || bytes.contains('\0')) {
        m_lineStatus->setText("Cannot read " + QDir::toNativeSeparators(m_fileName) +
                              (file.isOpen() ? QStringLiteral(": it holds a NUL byte")
                                             : QStringLiteral(": it does not open")));
        m_fileName.clear();
        return;
    }
    // The script log is UTF-8 now, 8-bit in older logs; lines may end in CR, LF or CR LF.
    const QString text = nyScriptLog::decodeText(bytes);
    // Splitting on each CR or LF alone and skipping empty parts turns CR LF into one break and
    // drops blank lines, so row numbers count only non-empty lines.
    m_lines = text.split(QRegularExpression("[\r\n]"), Qt::SkipEmptyParts);
    // One insertion of all rows (the list lays itself out once), every row sharing one icon.
    m_listScript->addItems(m_lines);
    for (int i = 0; i < m_lines.size(); ++i) {
        QListWidgetItem* item = m_listScript->item(i);
        item->setIcon(i == 0 ? m_currentIcon : m_emptyIcon);
        item->setData(kMarkedRole, i == 0);
    }

    m_lineFileName->setText(m_fileName);
    m_failed = false;
    m_selectedRow = -1;
    m_listScript->setCurrentRow(-1);
    if (m_lines.isEmpty()) {
        // Nothing to run: finished at once, with nothing that Step could run past.
        m_currentRow = -1;
        m_active = false;
        setRunButtons(false, false, false, false, false);
        m_lineStatus->setText("Script executed successfully");
        return;
    }
    // Step, Continue and Run are on; Restart and Go stay off until a run or a row choice enables
    // them.
    setRunButtons(false, false, true, true, true);
    m_active = true;
    m_lineStatus->setText("Now you can Run or Debug (step by step) script");
    m_currentRow = 0;
}

void nyDialogScript::runLines(int first, int last)
{
    if (m_running)
        return;
    m_failed = false;
    QString message;
    // r ends as the row to continue from: the failing row, or last when every row passed. Example:
    // first 2 and last 5 with row 3 failing gives r 3; with no failure r is 5.
    int r = first;
    {
        RunningState running(this);
        for (int i = first; i < last; ++i) {
            r = i;
            message = evaluateRow(i);
            // The dialog may be gone once events have been processed; returning at once avoids
            // touching its members.
            if (!running.alive())
                return;
            if (!message.isEmpty())
                break;
            r = last;
        }
    }
    // The view shows what the rows changed, also when one of them failed half-way.
    nyUndoSteps::repaintWithView();

    if (message.isEmpty()) {
        m_failed = false;
        m_lineStatus->setText("Script executed successfully");
        m_selectedRow = -1;
        m_listScript->setCurrentRow(-1);
        // A Go that stopped short of the end leaves r as the next row, so Step and Continue stay
        // usable; reaching the end finishes the script.
        if (r < m_lines.size()) {
            m_currentRow = r;
            m_buttonStep->setEnabled(true);
            m_buttonContinue->setEnabled(true);
        } else {
            m_currentRow = -1;
            m_buttonStep->setEnabled(false);
            m_buttonContinue->setEnabled(false);
            m_active = false;
        }
    } else {
        // On failure the failing row stays current and marked, and Go, Step and Continue go off,
        // leaving Restart (enabled below) as the only run button on.
        m_failed = true;
        m_lineStatus->setText(message);
        m_currentRow = r;
        m_buttonGo->setEnabled(false);
        m_buttonStep->setEnabled(false);
        m_buttonContinue->setEnabled(false);
    }

    markCurrentRow();
    m_buttonRun->setEnabled(false);
    m_buttonRestart->setEnabled(true);
}

void nyDialogScript::onButtonStep()
{
    // No step while rows run or once the script has finished (current row -1).
    if (m_running || m_currentRow < 0 || m_currentRow >= m_lines.size())
        return;
    m_buttonRun->setEnabled(false);
    m_failed = false;
    QString message;
    {
        RunningState running(this);
        message = evaluateRow(m_currentRow);
        if (!running.alive())
            return;
    }
    nyUndoSteps::repaintWithView();
    if (message.isEmpty()) {
        m_lineStatus->setText("You can continue debug by line");
        setRowMarked(m_currentRow, false);
        ++m_currentRow;
        if (m_currentRow < m_lines.size()) {
            m_listScript->setCurrentRow(m_currentRow); // calls onListRow
            setRowMarked(m_currentRow, true);
            m_buttonGo->setEnabled(m_selectedRow > m_currentRow);
            m_buttonContinue->setEnabled(true);
        } else {
            m_currentRow = -1;
            m_listScript->setCurrentRow(-1);
            m_lineStatus->setText("Script executed successfully");
            // Keeps Restart as it is and switches the other run buttons off; Restart is enabled
            // again below.
            setRunButtons(m_buttonRestart->isEnabled(), false, false, false, false);
            m_active = false;
        }
    } else {
        m_failed = true;
        m_lineStatus->setText(message);
        m_buttonGo->setEnabled(false);
        m_buttonStep->setEnabled(false);
        m_buttonContinue->setEnabled(false);
    }
    m_buttonRestart->setEnabled(true);
    m_buttonRun->setEnabled(false);
}

void nyDialogScript::onButtonRestart()
{
    if (m_running || m_lines.isEmpty())
        return;
    // Back to row 0 without re-reading the file; nothing here undoes what earlier rows changed.
    m_currentRow = 0;
    markCurrentRow();
    m_listScript->scrollToItem(m_listScript->item(0));
    m_failed = false;
    m_active = true;
    m_buttonRestart->setEnabled(false);
    m_selectedRow = -1;
    m_listScript->setCurrentRow(-1);
    m_buttonGo->setEnabled(false);
    m_buttonStep->setEnabled(true);
    m_buttonContinue->setEnabled(true);
    m_buttonRun->setEnabled(true);
}

void nyDialogScript::onButtonGo()
{
    // Go needs a target past the current row and no further than one past the last row, and
    // runLines stops before the target. Example: current 2 and selected 5 run rows 2, 3 and 4 and
    // leave row 5 current.
    if (m_currentRow < 0 || m_selectedRow <= m_currentRow || m_selectedRow > m_lines.size())
        return;
    runLines(m_currentRow, m_selectedRow);
}

void nyDialogScript::onButtonContinue()
{
    if (m_currentRow < 0)
        return;
    runLines(m_currentRow, m_lines.size());
}

void nyDialogScript::onButtonRun()
{
    // Always starts from row 0, whatever row is current.
    runLines(0, m_lines.size());
}

void nyDialogScript::onButtonStop()
{
    if (!m_running)
        return;
    // The stop itself happens in the manager; the runner only forwards the request.
    if (nyKLDScriptManager* manager = nyKLDScriptManager::instance())
        manager->stop();
}

bool nyDialogScript::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == layoutWidget && event->type() == QEvent::Resize)
        fitRunButtonIcons();
    if (m_running && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        onButtonStop();
        // The event is consumed, so the Escape reaches neither its target widget nor the dialog's
        // own handling.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void nyDialogScript::keyPressEvent(QKeyEvent* event)
{
    // Escape never goes to QDialog::keyPressEvent, which would reject the dialog; when no script
    // runs, onButtonStop does nothing.
    if (event->key() == Qt::Key_Escape) {
        onButtonStop();
        return;
    }
    QDialog::keyPressEvent(event);
}

void nyDialogScript::fitRunButtonIcons()
{
    // The buttons share the row; each keeps a frame of about 10 pixels around its icon.
    QPushButton* const buttons[] = {m_buttonRestart,  m_buttonGo,  m_buttonStep,
                                    m_buttonContinue, m_buttonRun, m_buttonStop};
    const int count = int(std::size(buttons));
    const int spacing = horizontalLayout->spacing();
    // Example: a 300 pixel row with spacing 6 gives (300 - 30) / 6 = 45 per button and icons of
    // 32; at 150 pixels, 20 per button clamps up to 16.
    const int perButton = (layoutWidget->width() - spacing * (count - 1)) / count;
    const int side = std::clamp(perButton - 10, 16, 32);
    for (QPushButton* button : buttons)
        button->setIconSize(QSize(side, side));
}

void nyDialogScript::onListRow(int row)
{
    // The choice is kept even while rows run, but the buttons are left to the running guard.
    m_selectedRow = row;
    if (m_running)
        return;
    m_buttonGo->setEnabled(false);
    // Go comes on only when a script is loaded, unfinished and not failed, and the chosen row lies
    // after the current one.
    if (!m_failed && m_active && m_currentRow < row)
        m_buttonGo->setEnabled(true);
}
