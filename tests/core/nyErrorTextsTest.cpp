/*
 * Checks the error text helpers. errorCodeText maps program codes to fixed texts, and
 * fileErrorMessage builds file messages from a code and the global currentFileName, keeping some
 * of them in the global lastFileError. showErrorLog shows a code's text in a critical box under
 * the main window. The test reads the shown boxes back from the dialogs object's m_shown list and,
 * through the subclass here, their parents.
 */
#include "core/nyErrorTexts.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace {
// Restores the two file-error globals, which every test here changes.
class ErrorTextsTest : public ::testing::Test
{
protected:
    // Clears both globals so that each test starts without a file name or a last error. TearDown
    // repeats this so that later tests in the binary see them cleared too.
    void SetUp() override
    {
        currentFileName.clear();
        lastFileError.clear();
    }
    void TearDown() override { SetUp(); }
};

// Scripted dialogs that also remember the parent of each message box.
class ParentRecordingDialogs : public nyScriptedDialogs
{
public:
    // Records the parent first, then delegates, so the scripted answer and the m_shown entry are
    // the same as without the override.
    QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget* parent,
                                        const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override
    {
        m_parents.append(parent);
        return nyScriptedDialogs::message(icon, parent, title, text, buttons, defaultButton);
    }
    QList<QWidget*> m_parents;
};
} // namespace

TEST_F(ErrorTextsTest, ProgramErrorCodeTable)
{
    // Text expected for every code that has no entry of its own.
    const QString none = "Error message is not implemented yet";
    const struct
    {
        int code;
        const char* text;
    } table[] = {
        {1, "Cannot open file"},
        {2, "File format error"},
        {3, "File format: wrong indices"},
        {100, "Nastran couldn't be started "},
        {101, "Path to Nastran file isn't set"},
        {102, "nastran.exe is not present in filename "},
        {103, "Nastran returns general error"},
        {104, "Cannot  read Nastran results"},
        {105, "Nastran error with fixed part"},
        {106, "Inverse matrix error "},
        {107, "Model has ill-conditioned matrix"},
        {108, "Flexibility matrix not positive defined"},
        {109, "Flexibility matrix partly calculated"},
        {110, "Cannot  rename file"},
        {124, "Cannot  find normals for calcNet"},
        {125, "Junction area is not found"},
        {127, "Cannot  find displacement for plane"},
        {130, "Current gap is less then required"},
        {131, "Too less empty free positions with apropriate size"},
        {132, "Required gap is unreachable with provided parameters"},
        {133, "Auto arrange is interrupted by user"},
        {153, "The method works only for 2 parts"},
        {154, "Does not work with fixed parts"},
        {155, "Not enough defaut fasteners"},
        {156, "Error with cloud of gaps: check folder and files"},
    };
    for (const auto& row : table)
        EXPECT_EQ(errorCodeText(row.code), QString(row.text)) << row.code;
    // Every code between and around the table's entries without a text of its own.
    for (int code = -2; code <= 160; ++code) {
        bool listed = false;
        for (const auto& row : table)
            listed = listed || row.code == code;
        if (!listed) {
            EXPECT_EQ(errorCodeText(code), none) << code;
        }
    }
}

TEST_F(ErrorTextsTest, FileErrorMessagesWithAFileName)
{
    // setLastFailedFileName stores the path in currentFileName, which later messages append.
    setLastFailedFileName("C:/p/a.nyr");
    EXPECT_EQ(currentFileName, "C:/p/a.nyr");
    const QString path = "C:/p/a.nyr";
    const struct
    {
        int code;
        QString message;
    } table[] = {
        {0, "OK"},
        {1, "Cannot open file " + path},
        {2, "No memory"},
        {3, "File read error. Possibly corrupted " + path},
        {4, "Invalid file format " + path},
        {5, "Compression is not supported " + path},
        {6, "Supported only 24 bpp bitmaps " + path},
        {7, "Cannot create DirectX object"},
        {8, "Cannot create DirectX texture"},
        {9, "Junction map file has a wrong format " + path},
        {10, "File is invalid:  " + path}, // the text's own blank and the separating one
        {11, "Cannot read fastenig installed file " + path},
        {12, "Cannot create file " + path},
        {13, "Cannot read fastening library file " + path},
        {14, "Cannot write fastening library file " + path},
        {15, "Read error: initial gap file"},
        {16, "Error loading DLL file " + path},
        {17, "Too long path! Change file location to more short full path " + path},
        {18, ""},
        {19, " " + path},
        {20, " " + path},
        {21, ""},
        {28, ""},
    };
    for (const auto& row : table) {
        // Resetting before each code shows whether that code's message replaced lastFileError or
        // left it alone.
        lastFileError = "before";
        EXPECT_EQ(fileErrorMessage(row.code), row.message) << row.code;
        // Only a message that names the file is kept as the last file error.
        const bool named = row.message.endsWith(path);
        EXPECT_EQ(lastFileError, named ? row.message : QString("before")) << row.code;
    }
    // Codes 21 to 28 all give an empty message.
    for (int code = 21; code <= 28; ++code)
        EXPECT_TRUE(fileErrorMessage(code).isEmpty()) << code;
}

TEST_F(ErrorTextsTest, FileErrorEdgeCases)
{
    // Without a file name the blank still follows the text.
    EXPECT_EQ(fileErrorMessage(1), "Cannot open file ");
    EXPECT_EQ(lastFileError, "Cannot open file ");

    // Codes outside 0..28 give nothing and leave the last message alone.
    currentFileName = "x.dat";
    EXPECT_TRUE(fileErrorMessage(29).isEmpty());
    EXPECT_TRUE(fileErrorMessage(-1).isEmpty());
    EXPECT_EQ(lastFileError, "Cannot open file ");

    // A message composed later names the file that failed last.
    currentFileName = "first.dat";
    // Only the name held when the message is built matters; the earlier one leaves no trace.
    currentFileName = "second.dat";
    EXPECT_EQ(fileErrorMessage(12), "Cannot create file second.dat");
}

TEST_F(ErrorTextsTest, ShowErrorLogGoesToTheMainWindowOnly)
{
    nyRecordingServices services;
    ParentRecordingDialogs dialogs;

    // Before a main window exists nothing is shown.
    showErrorLog(1);
    EXPECT_TRUE(dialogs.m_shown.isEmpty());

    QWidget window;
    services.m_mainWindow = &window;
    showErrorLog(106);
    // Code 129 falls back to the default text, as the code table test expects.
    showErrorLog(129); // the project reader's code, which has no text
    ASSERT_EQ(dialogs.m_shown.size(), 2);
    EXPECT_EQ(dialogs.m_shown[0].kind, "critical");
    EXPECT_EQ(dialogs.m_shown[0].title, "Error log");
    EXPECT_EQ(dialogs.m_shown[0].text, "Inverse matrix error ");
    EXPECT_EQ(dialogs.m_shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(dialogs.m_shown[1].text, "Error message is not implemented yet");
    // Both boxes are parented to the window set in services.m_mainWindow.
    EXPECT_EQ(dialogs.m_parents, QList<QWidget*>({&window, &window}));
}
