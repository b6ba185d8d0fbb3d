#pragma once

#include <QVector>

class nyCalcNet;
class nyComplexNodeTable;

// Flat lists of the gaps (and, in 3-D, the tangential slips) of the contact pairs of one net,
// for the gap statistics of the batch verifications and the probability arrangement. Both walk
// the net's complex nodes in order and their pairs in order, taking only the trial nodes when
// the scene restricts the verification to them. The current gaps are taken as they are, -1
// where none is computed.

// Appends (without emptying the list) the current gap of every pair whose two nodes both
// belong to parts other than excludedPart.
void collectNetGaps(const nyCalcNet& net, QVector<float>& list, int excludedPart);
// The same over a copy of the model's complex-node table (a cloud member's own solution).
void collectNetGaps(const nyCalcNet& net, const nyComplexNodeTable& nodes, QVector<float>& list,
                    int excludedPart);

// Empties both lists, then appends the current gap of every pair whose two nodes both have a
// known part, and, when the scene computes in 3-D and the pair's first node has three degrees
// of freedom, the stack's largest tangential slip to slips (once per such pair, so that the two
// lists run in step over 3-D stacks).
void collectNetGapsAndSlips(const nyCalcNet& net, QVector<float>& gaps, QVector<float>& slips);
