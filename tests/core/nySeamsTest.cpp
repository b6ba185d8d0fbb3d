/*
 * Checks the seams through which the model reaches the application and its dialogs. nyAppServices
 * answers with empty defaults until a nyRecordingServices object exists, then forwards every call
 * to it for that object's lifetime. nyDialogs functions take their answers from a
 * nyScriptedDialogs queue in call order, and the provider records each dialog's kind, title and
 * text.
 */
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"

#include <gtest/gtest.h>

TEST(AppServicesSeam, DefaultsDoNothingAndRecordingDoubleRecords)
{
    // Without an installed implementation the model's calls are harmless no-ops.
    nyAppServices::instance().progress(0, 0);
    EXPECT_TRUE(nyAppServices::instance().dataPath().isEmpty());
    EXPECT_EQ(nyAppServices::instance().mainWindow(), nullptr);
    {
        // Constructing the double installs it for this block only; once it is destroyed, dataPath
        // is empty again.
        nyRecordingServices rec;
        rec.m_dataPath = "/data";
        nyAppServices::instance().progress(0, 0);
        nyAppServices::instance().progress(2, 255);
        nyAppServices::instance().setCalcState(1);
        nyAppServices::instance().refreshTree("fillStageTree");
        // The double records the exit and its code instead of ending the test process, so the
        // checks below still run.
        nyAppServices::instance().exitProcess(0);
        EXPECT_EQ(rec.m_calls, QStringList({"progress 0 0", "progress 2 255", "calcState 1",
                                            "tree fillStageTree", "exit 0"}));
        EXPECT_EQ(nyAppServices::instance().dataPath(), "/data");
        EXPECT_EQ(rec.m_exitCode, 0);
    }
    EXPECT_TRUE(nyAppServices::instance().dataPath().isEmpty());
}

TEST(DialogsSeam, ScriptedProviderRecordsAndAnswers)
{
    nyScriptedDialogs dialogs;
    // Answers are consumed in call order: the first goes to question, the second to
    // getSaveFileName.
    dialogs.answer(QMessageBox::Save);
    dialogs.answer(QString("/tmp/a.nyr"));
    EXPECT_EQ(nyDialogs::question(nullptr, "SIMULATOR", "close?",
                                  QMessageBox::Save | QMessageBox::Close | QMessageBox::Cancel),
              QMessageBox::Save);
    EXPECT_EQ(nyDialogs::getSaveFileName(nullptr, "Save Project File As..."), "/tmp/a.nyr");
    ASSERT_EQ(dialogs.m_shown.size(), 2);
    EXPECT_EQ(dialogs.m_shown[0].kind, "question");
    EXPECT_EQ(dialogs.m_shown[0].title, "SIMULATOR");
    EXPECT_EQ(dialogs.m_shown[0].text, "close?");
    EXPECT_EQ(dialogs.m_shown[1].title, "Save Project File As...");
}

TEST(DialogsSeam, EmptyQueueAnswersLikeCancel)
{
    nyScriptedDialogs dialogs;
    // With nothing queued, each dialog gives a refusing answer: No, Ok, getInt's initial 7 with ok
    // cleared, an empty path, and index 2, the Cancel button.
    EXPECT_EQ(nyDialogs::question(nullptr, "t", "q"), QMessageBox::No);
    EXPECT_EQ(nyDialogs::critical(nullptr, "Error log", "bad"), QMessageBox::Ok);
    bool ok = true;
    EXPECT_EQ(nyDialogs::getInt(nullptr, "t", "n", 7, 0, 10, 1, &ok), 7);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(nyDialogs::getOpenFileName(nullptr, "open").isEmpty());
    EXPECT_EQ(nyDialogs::messageWithButtons(QMessageBox::Question, nullptr, "t", "q",
                                            {"Save", "Close", "Cancel"}, 0, 2),
              2);
}
