#pragma once

#include <QString>

// The two message vocabularies of failures: program error codes (files 1-3, external
// finite-element run 100-110, nets 124-127, arrangement 130-133, gap methods 153-156) and
// file-error codes 0-28, whose messages usually name the file that failed last.

// Number of file-error codes (0 to 28).
constexpr int fileErrorCodeCount = 29;

// Texts of the file-error codes, indexed by code.
extern const QString fileErrorTexts[fileErrorCodeCount];
// The path of the file whose reading or writing failed last; set by the failing reader or
// writer, never cleared.
extern QString currentFileName;
// The last message that fileErrorMessage composed with a file name.
extern QString lastFileError;

// The text of a program error code; "Error message is not implemented yet" for a code without
// a text of its own.
QString errorCodeText(int code);
// The message of a file-error code: for the codes that name a file, the code's text, a blank
// and currentFileName (also kept in lastFileError); the bare text for the others; empty for a
// code outside 0 to 28.
QString fileErrorMessage(int code);
// currentFileName = name.
void setLastFailedFileName(const QString& name);
// A critical message box titled "Error log" with errorCodeText(code) and an Ok button, parented
// to the main window; nothing when there is no main window.
void showErrorLog(int code);

// Number of result codes of the text-gap readers (0 to 7).
constexpr int gapTextResultCount = 8;
// Texts of the result codes of the text-gap readers (initial-gap text files and the fastening
// map), indexed by code.
extern const QString gapTextResultTexts[gapTextResultCount];
// The text of a text-gap reader's result code; empty for a code outside 0 to 7.
QString gapTextResultText(int code);
