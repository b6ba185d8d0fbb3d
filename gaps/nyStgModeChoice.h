#pragma once

#include <QString>
#include <QVector>

class nyGapStencil;

// The choice of the loading mode of measured stg gaps: which modes the stencils' master point
// names allow and the question that offers them.

struct nyStgModeChoice
{
    // Some master point name contains "A" (resp. "C"), letter case counting.
    bool hasA = false;
    bool hasC = false;
    // Position in the stencil list of the last stencil with an "A" master point; 0 when none.
    int abStencil = 0;
};

// Scans the master points of every stencil.
nyStgModeChoice scanStgMasterNames(const QVector<nyGapStencil*>& stencils);
// True when the user must be asked (an "A" or a "C" point exists); else the mode is 0.
inline bool stgModeNeedsQuestion(const nyStgModeChoice& choice)
{
    return choice.hasA || choice.hasC;
}
// The modes offered, in button order: 0, 1 with "A" points, 2 with "C" points, 3 and 4 with
// both.
QVector<int> stgOfferedModes(const nyStgModeChoice& choice);
// The question's text, informative text and detailed text (the file formats).
QString stgModeQuestionText(const nyStgModeChoice& choice);
QString stgModeInformativeText();
QString stgModeDetailedText();
