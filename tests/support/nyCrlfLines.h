#pragma once

#include <QString>
#include <QStringList>

// The lines of a text file whose every line, the last one too, ends with CR LF; a line end
// without CR, or a last line without an end, fails the calling test. "<missing>" alone when the
// file cannot be read.
QStringList crlfLines(const QString& fileName);
