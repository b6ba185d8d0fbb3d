#pragma once

#include <QString>

class QImage;

// Writes image to path through the atomic file helper, so that a failed write (a full disk,
// a missing folder, an unknown format) keeps the old file whole. format is the writer's format
// name ("PNG", "BMP"); null takes it from the file name's suffix. quality as QImageWriter
// takes it (-1 the default). False when nothing was written.
bool writeImageAtomically(const QImage& image, const QString& path, const char* format,
                          int quality = -1);
