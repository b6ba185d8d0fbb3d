/*
 * Turns numeric failure codes into the texts users see. Program error codes are looked up in a
 * switch. File-error and gap-reader codes index fixed tables. File-error messages can append the
 * name that setLastFailedFileName stored, so a failing reader sets that name before its message is
 * built. showErrorLog sends a program error's text through the replaceable nyDialogs provider, so
 * tests can answer it without a real window.
 */
#include "core/nyErrorTexts.h"

#include "core/nyAppServices.h"
#include "core/nyDialogs.h"

#include <QMessageBox>

// The texts are shown to users as they are, odd spellings and spacing included.
const QString fileErrorTexts[fileErrorCodeCount] = {
    /* 0 */ "OK",
    /* 1 */ "Cannot open file",
    /* 2 */ "No memory",
    /* 3 */ "File read error. Possibly corrupted",
    /* 4 */ "Invalid file format",
    /* 5 */ "Compression is not supported",
    /* 6 */ "Supported only 24 bpp bitmaps",
    /* 7 */ "Cannot create DirectX object",
    /* 8 */ "Cannot create DirectX texture",
    /* 9 */ "Junction map file has a wrong format",
    /* 10 */ "File is invalid: ",
    /* 11 */ "Cannot read fastenig installed file",
    /* 12 */ "Cannot create file",
    /* 13 */ "Cannot read fastening library file",
    /* 14 */ "Cannot write fastening library file",
    /* 15 */ "Read error: initial gap file",
    /* 16 */ "Error loading DLL file",
    /* 17 */ "Too long path! Change file location to more short full path",
    /* 18 to 28 have no text */
};

// Shared by every reader and writer and overwritten by each failure. fileErrorMessage reads it at
// call time, so calling it before the current failure's name is set shows the previous file's
// name.
QString currentFileName;
QString lastFileError;

// Only the listed codes have texts of their own. Any other code gets the default text, for example
// 4, 111 or a negative code.
QString errorCodeText(int code)
{
    switch (code) {
    case 1:
        return "Cannot open file";
    case 2:
        return "File format error";
    case 3:
        return "File format: wrong indices";
    case 100:
        return "Nastran couldn't be started ";
    case 101:
        return "Path to Nastran file isn't set";
    case 102:
        return "nastran.exe is not present in filename ";
    case 103:
        return "Nastran returns general error";
    case 104:
        return "Cannot  read Nastran results";
    case 105:
        return "Nastran error with fixed part";
    case 106:
        return "Inverse matrix error ";
    case 107:
        return "Model has ill-conditioned matrix";
    case 108:
        return "Flexibility matrix not positive defined";
    case 109:
        return "Flexibility matrix partly calculated";
    case 110:
        return "Cannot  rename file";
    case 124:
        return "Cannot  find normals for calcNet";
    case 125:
        return "Junction area is not found";
    case 127:
        return "Cannot  find displacement for plane";
    case 130:
        return "Current gap is less then required";
    case 131:
        return "Too less empty free positions with apropriate size";
    case 132:
        return "Required gap is unreachable with provided parameters";
    case 133:
        return "Auto arrange is interrupted by user";
    case 153:
        return "The method works only for 2 parts";
    case 154:
        return "Does not work with fixed parts";
    case 155:
        return "Not enough defaut fasteners";
    case 156:
        return "Error with cloud of gaps: check folder and files";
    default:
        return "Error message is not implemented yet";
    }
}

namespace {
// Whether the message of a file-error code names the file.
bool namesFile(int code)
{
    // Only these codes get the file name appended by fileErrorMessage; every other code in range
    // returns its table text unchanged.
    switch (code) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:
    case 19:
    case 20:
        return true;
    default:
        return false;
    }
}
} // namespace

QString fileErrorMessage(int code)
{
    // Guards the table index, so a code outside 0 to 28 yields an empty string rather than reading
    // past the array.
    if (code < 0 || code >= fileErrorCodeCount)
        return QString();
    if (!namesFile(code))
        return fileErrorTexts[code];
    // For example, code 1 with currentFileName "/p/a.txt" gives "Cannot open file /p/a.txt", which
    // is also kept in lastFileError. Code 2 returns "No memory" and leaves lastFileError as it
    // was.
    lastFileError = fileErrorTexts[code] + " " + currentFileName;
    return lastFileError;
}

void setLastFailedFileName(const QString& name)
{
    currentFileName = name;
}

void showErrorLog(int code)
{
    QWidget* mainWindow = nyAppServices::instance().mainWindow();
    // When no main window is registered, the error is dropped without any message or log.
    if (!mainWindow)
        return;
    nyDialogs::critical(mainWindow, "Error log", errorCodeText(code), QMessageBox::Ok);
}

const QString gapTextResultTexts[gapTextResultCount] = {
    /* 0 */ "OK",
    /* 1 */ "Cannot open file",
    /* 2 */ "No memory",
    /* 3 */ "Format error",
    /* 4 */ "Corrupted file",
    /* 5 */ "Number of files is not enough",
    /* 6 */ "File doesn't exist",
    /* 7 */ "Node doesn't exist",
};

QString gapTextResultText(int code)
{
    // The same bounds check as fileErrorMessage, here over the eight gap-reader result codes.
    if (code < 0 || code >= gapTextResultCount)
        return QString();
    return gapTextResultTexts[code];
}
