/*
 * Decides which gap loading modes to offer, based on the letters in the stencils' master point
 * names. scanStgMasterNames sets the flags, stgOfferedModes turns them into mode numbers, and the
 * text functions give the question to show. A caller runs the scan first and passes its result to
 * the others.
 */
#include "gaps/nyStgModeChoice.h"

#include "gaps/nyGapStencil.h"

nyStgModeChoice scanStgMasterNames(const QVector<nyGapStencil*>& stencils)
{
    nyStgModeChoice choice;
    for (int s = 0; s < stencils.size(); ++s) {
        const nyGapStencil* stencil = stencils.at(s);
        if (!stencil)
            continue;
        for (int i = 0; i < stencil->m_masterPoints.size(); ++i) {
            const QString name = stencil->masterPoint(i).name;
            // An A anywhere in the name counts, so "PA2" sets hasA while a lowercase "a" does not.
            // Names are never checked for B or D.
            if (name.contains(QLatin1Char('A'), Qt::CaseSensitive)) {
                choice.hasA = true;
                // Overwritten on each hit, so the last such stencil wins: with A points in
                // stencils 1 and 4, it ends as 4.
                choice.abStencil = s;
            }
            if (name.contains(QLatin1Char('C'), Qt::CaseSensitive))
                choice.hasC = true;
        }
    }
    return choice;
}

QVector<int> stgOfferedModes(const nyStgModeChoice& choice)
{
    // Mode 0 is always offered first. For example, hasA alone gives {0, 1}, and both flags give
    // {0, 1, 2, 3, 4}.
    QVector<int> modes{0};
    if (choice.hasA)
        modes << 1;
    if (choice.hasC)
        modes << 2;
    if (choice.hasA && choice.hasC)
        modes << 3 << 4;
    return modes;
}

QString stgModeQuestionText(const nyStgModeChoice& choice)
{
    // hasC alone picks the four-letter wording, even when no A point exists.
    return choice.hasC ? QStringLiteral("There are A, B, C and D points in stg template.")
                       : QStringLiteral("There are A and B points in stg template.");
}

QString stgModeInformativeText()
{
    return QStringLiteral("Please, choose the loading mode:");
}

QString stgModeDetailedText()
{
    return QStringLiteral(
        "Information about the required file format:\r\n"
        "Standard mode: each line contains one gap; the order of values should match the order "
        "of all STG master points\r\n"
        "Auto A/B: every two lines contain one gap; the first line corresponds to \"A\" points, "
        "second - to \"B\" points\r\n"
        "Auto C/D: every two lines contain one gap; the first line corresponds to \"C\" points, "
        "second - to \"D\" points\r\n"
        "Auto A/B/C/D: every four lines contain one gap; the first line corresponds to \"A\" "
        "points, second - to \"B\" points,\r\n"
        "third and fourth - to \"C\" and \"D\" (reminder: number of master D points should "
        "match to the points in stg template)\r\n"
        "Mix A/B and C/D: two files required, one in \"Auto A/B loading\" format and other in "
        "\"Auto C/D loading\" format, the numers of gaps shoutd be the same\r\n"
        "\r\n"
        "Reminder: outside the designated area the initial gap values will NOT change");
}
