#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class nyNetScene;

// The fastener-set list "__slavesList.txt" of the batch tests, and what the verifications over
// a gap cloud reach of the main window.

// Reads "__slavesList.txt" in folder: the bytes before the first zero byte as Latin-1 text,
// split at every CR and LF, empty lines dropped, into lines. removeAll tells whether the first
// line asked to remove every fastening first ("no" or "No" anywhere in it); that line is then
// dropped. False, leaving lines and removeAll as they were, when the file cannot be opened.
bool readSlavesListFile(const QString& folder, QStringList& lines, bool& removeAll);

// The hole indices of a fastener-set line: fields split at commas, blanks, semicolons and tabs;
// fields that are not decimal integers left out, and each number kept once, in order.
QVector<int> slavesListLineHoles(const QString& line);

// Installs the default fastener of every hole of line k of lines at the end of the current
// stage, skipping negative holes and holes not below the hole count. False at once when an
// installation fails (an occupied hole, no library entry); the fasteners installed before
// stay. True when every hole was installed or skipped; an index k outside lines installs
// nothing.
bool installSlavesListLine(const QStringList& lines, int k, nyNetScene* scene);

// The hole indices of an installation-order file: decimal integers, optionally signed,
// separated by white space; reading ends at the first token that is not an integer. False
// (holes then empty) when it is no regular file, cannot be read or holds a zero byte.
bool readInstallationOrder(const QString& path, QVector<int>& holes);

// The main window's operations that the verifications use. With a window they are its own;
// without one they act on the model alone, so that the runs work without a window.
namespace nyVerifyWindow {
// nyWinMain::readSlavesList; without a window the file is read the same way and a "no" line
// removes the fastenings through removeFastenings.
void readSlavesList(const QString& folder, QStringList& lines, int& count);
// nyWinMain::onActionRemoveFastenings; without a window the same undo command is pushed
// through the undo-window access.
void removeFastenings();
// nyWinMain::onActionCalculate; without a window the scene's nets are solved. False when a
// solve failed.
bool calculate(nyNetScene* scene);
// nyWinMain::chooseDefaultFasteners for every hole; without a window: true when every hole
// has a default fastener, else after the default-fasteners dialog whether every hole has one.
bool chooseDefaultFasteners(nyNetScene* scene);
// The view's updateGL; nothing without a window.
void redrawView();
} // namespace nyVerifyWindow
