#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVector>

// Rules of the window's camera, histogram and manual actions, shared by the slots and tests.

// The name a camera file is written and read under: ".cam" appended unless the name already
// ends in "cam" in any letter case.
QString cameraFileName(const QString& chosen);
// Camera files last modified before this date may not load properly; the user is asked first.
QDate oldCameraFileDate();

// The force file of a hole in the data folder:
// "<data>/gaps_TEST/Forces_histograms/forces_in_hole_<hole>.txt".
QString forceHistogramFolder(const QString& dataPath);
QString forceHistogramFile(const QString& dataPath, int hole);
// The force values of a force file's bytes: the text up to the first zero byte, cut at every
// tab and blank (empty pieces included); a piece that is not a finite number counts as 0.
QVector<float> parseForceHistogram(const QByteArray& bytes);
// "Distribution of forces", then "in fastener #<n>" when fastener >= 0, then " (Hole#<hole>)".
QString forceHistogramTitle(int hole, int fastener);

// The user manual under the program's folder: "<folder>/help/Simulator_user_manual.pdf".
QString userManualPath();
