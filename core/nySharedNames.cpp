/*
 * Defines the constants and the one mutable table declared in the header. Each array's length must
 * match its extern declaration (6, 5 and 31), and the position of each entry is the index that
 * users of the array look up.
 */
#include "core/nySharedNames.h"

const QString monitorPointTypeNames[] = {"MP_NODE", "MP_3D",  "MP_2D",
                                         "MP_ROD",  "MP_BAR", "MP_BEAM"};

const QString bdfKeywordValues[] = {"", "NO", "YES", "YESA", "THRU"};

// Properties 0-6, points 7-8, materials 9-12, elements 13-24, coordinate systems 25-30.
const QString bdfCardNames[] = {
    "PSOLID", "PSHELL", "PROD",   "PBAR",   "PBEAM",  "PFAST",  "PBUSH",  "GRID",
    "SPOINT", "MAT1",   "MAT2",   "MAT8",   "MAT9",   "CTRIA3", "CTRIA6", "CQUAD4",
    "CQUAD8", "CROD",   "CBAR",   "CBEAM",  "CFAST",  "CBUSH",  "CTETRA", "CHEXA",
    "CPENTA", "CORD1C", "CORD1R", "CORD1S", "CORD2C", "CORD2R", "CORD2S",
};

const QString styleSheetGrey = "background-color: rgb(196, 196, 196);";
const QString styleSheetGreen = "background-color: rgb(181, 230, 29);";
const QString styleSheetPink = "background-color: rgb(255, 174, 201);";

const QString scriptArgumentSeparator = ", ";

// Each of the six vectors starts empty at program start and holds items only once the workspace
// dock fills it.
QVector<QTreeWidgetItem*> monitorQuantityItems[6];
