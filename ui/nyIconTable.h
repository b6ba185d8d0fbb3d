#pragma once

#include <QPixmap>
#include <QString>

// Number of entries of the icon table.
constexpr int ICON_TABLE_SIZE = 103;

// The resource paths of the icons that the tool bars, the workspace, the dialogs and the script
// runner share, by index (":ico_fastenings.png" = 0 ... ":tb_gap_arrows.png" = 102).
extern const char* const nyIconTable[ICON_TABLE_SIZE];

// The icon at index as a pixmap: a transparent 16 x 16 (32 x 32) pixmap into which the image
// is then loaded, keeping the image's own size. A failed load or an index outside the table
// leaves the transparent pixmap; nothing is reported.
QPixmap loadIcon16(int index);
QPixmap loadIcon32(int index);

// Index of a resource path in the icon table; -1 when it is not there.
int iconTableIndex(const QString& path);
