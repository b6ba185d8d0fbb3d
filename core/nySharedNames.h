#pragma once

#include <QString>
#include <QVector>

class QTreeWidgetItem;

// Names and strings that several subsystems share. All are constant except the monitor
// quantity item vectors, which the workspace dock fills.

// Names of the monitor-point types, indexed by type code (MP_NODE 0 to MP_BEAM 5).
extern const QString monitorPointTypeNames[6];
// Values of keyword fields of bulk-data cards; index 0 is the empty value.
extern const QString bdfKeywordValues[5];
// Bulk-data card names by card kind: properties 0-6, then points, materials, elements and
// coordinate systems.
extern const QString bdfCardNames[31];

// Background colours of the Calculate button, each shown with its icon: grey with
// ":tb_calc_grey.png" (results up to date), green with ":tb_calc_green.png" (pending, also
// the initial look), pink with ":tb_calc_red.png" (running, or results stale at once).
extern const QString styleSheetGrey;
extern const QString styleSheetGreen;
extern const QString styleSheetPink;

// Put between the arguments of the script lines that the undo commands write.
extern const QString scriptArgumentSeparator;

// Per monitor-point type code (0 to 5), the workspace tree items of that type's result-quantity
// check boxes in quantity order; the items belong to the workspace tree.
extern QVector<QTreeWidgetItem*> monitorQuantityItems[6];
