#include "ui/nyDialogScript.h"

#include "commands/nyScriptManager.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"

#include <QScriptEngine>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A runner with a manager and scripted dialogs, loading files from a temporary folder.
class nyDialogScriptTest : public ::testing::Test
{
protected:
    void SetUp() override { m_dialog.show(); }

    // Writes bytes as a script file and opens it through the Open button.
    void open(const QByteArray& bytes, const QString& name = "run.js")
    {
        ASSERT_TRUE(m_dir.write(name, bytes));
        m_dialogs.answer(m_dir.file(name));
        press(m_dialog.m_buttonOpen);
    }

    static void press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Which of Restart, Go, Step, Continue, Run are enabled, as "RGSCU" letters or "-".
    QString buttons() const
    {
        QString s;
        s += m_dialog.m_buttonRestart->isEnabled() ? 'R' : '-';
        s += m_dialog.m_buttonGo->isEnabled() ? 'G' : '-';
        s += m_dialog.m_buttonStep->isEnabled() ? 'S' : '-';
        s += m_dialog.m_buttonContinue->isEnabled() ? 'C' : '-';
        s += m_dialog.m_buttonRun->isEnabled() ? 'U' : '-';
        return s;
    }

    // The rows that carry the marker; at most one.
    QList<int> markedRows() const
    {
        QList<int> rows;
        for (int i = 0; i < m_dialog.m_listScript->count(); ++i)
            if (m_dialog.m_listScript->item(i)->data(nyDialogScript::kMarkedRole).toBool())
                rows << i;
        return rows;
    }

    QString status() const { return m_dialog.m_lineStatus->text(); }
    double variable(const char* name) const
    {
        return m_manager.engine()->globalObject().property(name).toNumber();
    }

    nyTestDir m_dir;
    nyScriptedDialogs m_dialogs;
    nyKLDScriptManager m_manager;
    nyDialogScript m_dialog;
};

// n counts the rows that ran. A row's value is read as a result code, so the rows that count
// call a function without a value.
const QByteArray kFiveRows =
    "// header\r\nvar n = 0; function inc() { n = n + 1; }\r\ninc();\r\ninc();\r\ninc();\r\n";

TEST_F(nyDialogScriptTest, StartsEmpty)
{
    EXPECT_EQ(m_dialog.windowTitle(), "Script");
    EXPECT_EQ(m_dialog.size(), QSize(348, 516));
    EXPECT_EQ(buttons().toStdString(), "-----");
    EXPECT_TRUE(m_dialog.m_buttonOpen->isEnabled());
    EXPECT_EQ(status().toStdString(), "Press Open button");
    EXPECT_EQ(m_dialog.m_buttonOpen->toolTip(), "Open script");
    EXPECT_EQ(m_dialog.m_buttonRun->statusTip(), "Run");
    EXPECT_FALSE(m_dialog.m_buttonRun->icon().isNull());
}

TEST_F(nyDialogScriptTest, LineEndsGiveEqualRows)
{
    const QByteArray files[] = {
        "var a = 1;\r\nvar b = 2;\r\n\r\n   \r\nvar c = 3;",
        "var a = 1;\nvar b = 2;\n\n   \nvar c = 3;\n",
        "var a = 1;\rvar b = 2;\r\r   \rvar c = 3;\r",
    };
    const QStringList expected = {"var a = 1;", "var b = 2;", "   ", "var c = 3;"};
    for (const QByteArray& bytes : files) {
        open(bytes);
        EXPECT_EQ(m_dialog.lines(), expected);
        ASSERT_EQ(m_dialog.m_listScript->count(), 4);
        EXPECT_EQ(m_dialog.m_listScript->item(2)->text(), "   ");
        EXPECT_EQ(markedRows(), QList<int>{0});
        EXPECT_EQ(buttons().toStdString(), "--SCU");
        EXPECT_EQ(status().toStdString(), "Now you can Run or Debug (step by step) script");
        EXPECT_EQ(m_dialog.m_lineFileName->text(), m_dir.file("run.js"));
        EXPECT_EQ(m_dialogs.m_shown.last().title, "Open Script File");
    }
    // The line of blanks runs like any other row.
    press(m_dialog.m_buttonRun);
    EXPECT_EQ(status().toStdString(), "Script executed successfully");
    EXPECT_EQ(variable("c"), 3.0);
}

TEST_F(nyDialogScriptTest, RunStopsAtTheFailingRow)
{
    open("var n = 0; function inc() { n = n + 1; }\ninc();\nDeleteFFE('x');\ninc();\n");
    press(m_dialog.m_buttonRun);
    EXPECT_EQ(status().toStdString(), "First argument has invalid type");
    EXPECT_EQ(markedRows(), QList<int>{2});
    EXPECT_EQ(m_dialog.currentRow(), 2);
    EXPECT_EQ(buttons().toStdString(), "R----"); // Open and Restart only
    EXPECT_EQ(variable("n"), 1.0);
    // Choosing a later row does not enable Go in the failed state.
    m_dialog.m_listScript->setCurrentRow(3);
    EXPECT_EQ(buttons().toStdString(), "R----");
}

TEST_F(nyDialogScriptTest, SyntaxErrorNamesTheFile)
{
    open("var ok = 1;\nnotDefined();\n", "broken.js");
    press(m_dialog.m_buttonRun);
    EXPECT_EQ(status(), "Syntax error: file = " + m_dir.file("broken.js") + ", line number = 1");
    EXPECT_EQ(markedRows(), QList<int>{1});
}

TEST_F(nyDialogScriptTest, StepMarksEachRowAndEndsInSuccess)
{
    open(kFiveRows);
    for (int row = 1; row <= 4; ++row) {
        press(m_dialog.m_buttonStep);
        EXPECT_EQ(markedRows(), QList<int>{row});
        EXPECT_EQ(status().toStdString(), "You can continue debug by line");
        EXPECT_EQ(buttons().toStdString(), "R-SC-");
    }
    press(m_dialog.m_buttonStep);
    EXPECT_EQ(status().toStdString(), "Script executed successfully");
    EXPECT_TRUE(markedRows().isEmpty());
    EXPECT_EQ(buttons().toStdString(), "R----");
    EXPECT_EQ(variable("n"), 3.0);
    // Step stays off: nothing runs past the end.
    press(m_dialog.m_buttonStep);
    EXPECT_EQ(variable("n"), 3.0);
}

TEST_F(nyDialogScriptTest, GoRunsUpToTheChosenRow)
{
    open(kFiveRows);
    press(m_dialog.m_buttonStep); // marked row 1
    // A row at or before the marked one leaves Go off.
    m_dialog.m_listScript->setCurrentRow(0);
    EXPECT_FALSE(m_dialog.m_buttonGo->isEnabled());
    m_dialog.m_listScript->setCurrentRow(1);
    EXPECT_FALSE(m_dialog.m_buttonGo->isEnabled());
    m_dialog.m_listScript->setCurrentRow(3);
    EXPECT_TRUE(m_dialog.m_buttonGo->isEnabled());
    press(m_dialog.m_buttonGo); // runs rows 1 and 2
    EXPECT_EQ(status().toStdString(), "Script executed successfully");
    EXPECT_EQ(markedRows(), QList<int>{3});
    EXPECT_EQ(variable("n"), 1.0);
    EXPECT_EQ(buttons().toStdString(), "R-SC-");
    EXPECT_EQ(m_dialog.m_listScript->currentRow(), -1);

    press(m_dialog.m_buttonContinue);
    EXPECT_EQ(variable("n"), 3.0);
    EXPECT_TRUE(markedRows().isEmpty());
    EXPECT_EQ(buttons().toStdString(), "R----");
}

TEST_F(nyDialogScriptTest, RestartAfterARunKeepsItsEffects)
{
    open(kFiveRows);
    press(m_dialog.m_buttonRun);
    EXPECT_EQ(variable("n"), 3.0);
    EXPECT_TRUE(markedRows().isEmpty());
    press(m_dialog.m_buttonRestart);
    EXPECT_EQ(markedRows(), QList<int>{0});
    EXPECT_EQ(buttons().toStdString(), "--SCU");
    EXPECT_EQ(status().toStdString(), "Script executed successfully"); // kept
    EXPECT_EQ(variable("n"), 3.0);
    // Restart also leaves the failed state.
    m_manager.evaluate("n = 0;", "x.js");
    open("inc();\nDeleteFFE();\n");
    press(m_dialog.m_buttonRun);
    EXPECT_EQ(status().toStdString(), "Command arguments count is invalid");
    press(m_dialog.m_buttonRestart);
    EXPECT_EQ(buttons().toStdString(), "--SCU");
    press(m_dialog.m_buttonStep);
    EXPECT_EQ(variable("n"), 2.0);
}

TEST_F(nyDialogScriptTest, CancelledOrUnreadableOpenEmptiesTheRunner)
{
    open(kFiveRows);
    press(m_dialog.m_buttonStep);
    // Cancelled: no answer queued.
    press(m_dialog.m_buttonOpen);
    EXPECT_EQ(m_dialog.m_listScript->count(), 0);
    EXPECT_TRUE(m_dialog.lines().isEmpty());
    EXPECT_EQ(buttons().toStdString(), "-----");
    EXPECT_EQ(status().toStdString(), "Press Open button");
    EXPECT_TRUE(m_dialog.m_lineFileName->text().isEmpty());

    open(kFiveRows);
    m_dialogs.answer(m_dir.file("missing.js"));
    press(m_dialog.m_buttonOpen);
    EXPECT_EQ(m_dialog.m_listScript->count(), 0);
    EXPECT_EQ(buttons().toStdString(), "-----");
    press(m_dialog.m_buttonRun); // disabled: nothing runs
    EXPECT_EQ(variable("n"), 0.0);
    EXPECT_EQ(status().toStdString(),
              ("Cannot read " + m_dir.file("missing.js") + ": it does not open").toStdString());

    // A NUL byte makes it no text file; the status line names it.
    open(QByteArray("var z = 1;\n\0\ninc();\n", 20), "nul.js");
    EXPECT_EQ(m_dialog.m_listScript->count(), 0);
    EXPECT_EQ(buttons().toStdString(), "-----");
    EXPECT_EQ(status().toStdString(),
              ("Cannot read " + m_dir.file("nul.js") + ": it holds a NUL byte").toStdString());
}

TEST_F(nyDialogScriptTest, FileWithoutRowsIsFinishedAtOnce)
{
    open("\r\n\n\r");
    EXPECT_EQ(m_dialog.m_listScript->count(), 0);
    EXPECT_EQ(buttons().toStdString(), "-----");
    EXPECT_EQ(status().toStdString(), "Script executed successfully");
    EXPECT_EQ(m_dialog.currentRow(), -1);
    // Even called directly, nothing steps past the end.
    m_dialog.onButtonStep();
    m_dialog.onButtonRestart();
    EXPECT_EQ(buttons().toStdString(), "-----");
}

// A row that loops far longer than the tests wait: it ends only when stopped.
const QByteArray kEndlessRows =
    "var n = 0;\nwhile (n < 3e8) { n = n + 1; }\nvar after = 1;\n";

TEST_F(nyDialogScriptTest, StopEndsAnEndlessRow)
{
    open(kEndlessRows, "endless.js");
    QString whileRunning;
    QTimer::singleShot(100, [&] {
        // Only Stop acts while the row runs.
        whileRunning = buttons() + (m_dialog.m_buttonOpen->isEnabled() ? "O" : "-")
                       + (m_dialog.m_buttonStop->isEnabled() ? "X" : "-");
        press(m_dialog.m_buttonStop);
    });
    press(m_dialog.m_buttonRun);
    EXPECT_EQ(whileRunning.toStdString(), "------X");
    EXPECT_EQ(status(), "Script stopped by the user: file = " + m_dir.file("endless.js"));
    // The narrow status line shows the message's beginning; the tip holds all of it.
    EXPECT_EQ(m_dialog.m_lineStatus->cursorPosition(), 0);
    EXPECT_EQ(m_dialog.m_lineStatus->toolTip(), status());
    EXPECT_EQ(markedRows(), QList<int>{1});
    EXPECT_EQ(buttons().toStdString(), "R----"); // failed at the stopped row
    EXPECT_TRUE(m_dialog.m_buttonOpen->isEnabled());
    EXPECT_FALSE(m_dialog.m_buttonStop->isEnabled());
    EXPECT_FALSE(m_dialog.isRunning());
    EXPECT_LT(variable("n"), 3e8);
    EXPECT_NE(variable("after"), 1.0); // the row after the stopped one never ran

    // Restart and a run without the loop work as before.
    press(m_dialog.m_buttonRestart);
    press(m_dialog.m_buttonStep);
    EXPECT_EQ(status().toStdString(), "You can continue debug by line");
}

TEST_F(nyDialogScriptTest, EscapeAnywhereStopsAStepAndKeepsTheRunner)
{
    open(kEndlessRows, "endless.js");
    press(m_dialog.m_buttonStep);
    ASSERT_EQ(markedRows(), QList<int>{1});
    // Escape typed into another window of the program reaches the runner.
    QWidget elsewhere;
    elsewhere.show();
    QTimer::singleShot(100, [&] { QTest::keyClick(&elsewhere, Qt::Key_Escape); });
    press(m_dialog.m_buttonStep);
    EXPECT_TRUE(status().startsWith("Script stopped by the user")) << status().toStdString();
    EXPECT_EQ(markedRows(), QList<int>{1});
    EXPECT_EQ(buttons().toStdString(), "R----");
    // Escape never hides the runner, running or not.
    QTest::keyClick(m_dialog.m_listScript, Qt::Key_Escape);
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ(status().toStdString().rfind("Script stopped by the user", 0), 0u);
}

TEST_F(nyDialogScriptTest, EveryButtonShowsWholeInANarrowDock)
{
    QPushButton* const buttons[] = {m_dialog.m_buttonOpen,  m_dialog.m_buttonRestart,
                                    m_dialog.m_buttonGo,    m_dialog.m_buttonStep,
                                    m_dialog.m_buttonContinue, m_dialog.m_buttonRun,
                                    m_dialog.m_buttonStop};
    for (const int width : {348, 250, 200}) {
        m_dialog.resize(width, 516);
        QApplication::processEvents();
        for (QPushButton* b : buttons) {
            const QRect inDialog(b->mapTo(&m_dialog, QPoint(0, 0)), b->size());
            EXPECT_LE(inDialog.right(), m_dialog.width() - 1) << width << " " << b->toolTip().toStdString();
            EXPECT_GE(b->width(), b->iconSize().width() + 8) << width << " " << b->toolTip().toStdString();
        }
        // The icons keep their full size where there is room.
        if (width == 348)
            EXPECT_EQ(m_dialog.m_buttonRun->iconSize(), QSize(32, 32));
        EXPECT_GE(m_dialog.m_buttonRun->iconSize().width(), 16);
    }
}

TEST(nyDialogScript, RowsFailWithoutAManager)
{
    ASSERT_EQ(nyKLDScriptManager::instance(), nullptr);
    nyTestDir dir;
    ASSERT_TRUE(dir.write("a.js", "var q = 1;\n"));
    nyScriptedDialogs dialogs;
    dialogs.answer(dir.file("a.js"));
    nyDialogScript dialog;
    dialog.onButtonOpen();
    dialog.onButtonRun();
    EXPECT_EQ(dialog.m_lineStatus->text(), "Script execute error");
}

} // namespace
