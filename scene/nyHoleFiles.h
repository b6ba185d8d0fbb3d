#pragma once

#include <QByteArray>
#include <QString>

class nyNetScene;

// The node ids of the holes on the current net: for every hole in hole order, with its complex
// node of that net, the finite-element ids of each consecutive pair of stacked nodes (one pair
// less than the parts the hole pierces), each id followed by a blank; no line ends. Holes
// without a complex node on the net, and pairs with a missing node, add nothing.
QByteArray holeNodeIdText(const nyNetScene& scene);

// Reads a tangential-gap file line by line, each line cut at blanks and tabs. The model holds no
// tangential hole gaps, so nothing is kept: the number of lines of at least eight fields; -1
// when the file cannot be read.
int readTangentialGapFile(const QString& path);
