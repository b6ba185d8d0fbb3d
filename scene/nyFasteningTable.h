#pragma once

#include <QByteArray>
#include <QString>

class nyNetScene;

// The fastening table exported for spreadsheets: semicolon-separated UTF-8 text with CR LF
// line ends, so that every name reads back as it is (a name holding ";", a quote, a line end or
// blanks at its ends is one field in double quotes, its quotes doubled). A header with the fixture count of the current stage and the hole count, then one
// block per part: each fixture name installed (rivets, fasteners, drills) in a hole whose
// fixture pierces the part, with those holes, then the empty holes through the part.
QByteArray fasteningTableText(const nyNetScene& scene);

// Replaces path by fasteningTableText; false, the old file kept, when it cannot be written.
bool writeFasteningTable(const nyNetScene& scene, const QString& path);
