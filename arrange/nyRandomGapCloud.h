#pragma once

#include "core/nyV3d.h"

#include <QString>
#include <QVector>

#include <functional>

class nyCalcNet;
class nyNetModel;

// The model plane the random field is laid on: the first two coordinates after the swap.
enum nyGapSlotAxes
{
    GAP_AXES_XY = 0, // (x, y, z) unchanged
    GAP_AXES_XZ = 1, // (x, z, y)
    GAP_AXES_YZ = 2  // (y, z, x)
};

// What the random gap generator is asked to do: the slot (upper and lower part), the field's
// roughness and amplitude, single gap or cloud, and how the points are laid on the field.
struct nyGapSlotSettings
{
    int upPart = -1;
    int lowPart = -1;
    float alpha = 0.0f;
    float beta = 0.0f;
    // mm
    float amplitude = 0.0f;
    // Add the field to the slot's current initial gap instead of replacing it.
    bool addToInitial = false;
    // Number of fields (1 for a single gap).
    int tests = 1;
    bool cloud = false;
    // Alpha = Beta: the folder name leaves Beta out.
    bool isotropic = true;
    nyGapSlotAxes axes = GAP_AXES_XY;
    // Shear angles along the first and second coordinate, degrees.
    double angle1 = 0.0;
    double angle2 = 0.0;
    // The scene's number of random-gap terms; recorded in the folder name when not 200.
    float terms = 200.0f;
};

// A part name inside a folder name: "/" and "\\" become "_"; refused is set (never cleared)
// when the name holds "..".
QString safePartName(QString name, bool& refused);

// Name (without folder) of the cloud folder of a slot: "randGap_<up>_<low>_g=<amplitude>_a=
// <alpha>[_b=<beta>]_" with up to two trailing zeros dropped before each "_", then "n = <tests>"
// and "_niter=<terms>" when the terms are not 200. A "/" or "\" in a part name becomes "_"; a
// part name holding ".." is refused and the result is empty.
QString gapCloudFolderName(const QString& upName, const QString& lowName,
                           const nyGapSlotSettings& settings);

// Appends, for every complex node of the current net with a pair joining the slot's parts (in
// the net's order), the position of its node on the lower-numbered slot part, laid on the field
// plane and sheared, to points, and that pair's initial gap to gaps. False (lists untouched)
// when there is none.
bool collectSlotPoints(const nyNetModel& model, const nyGapSlotSettings& settings,
                       QVector<nyV3d>& points, QVector<float>& gaps);

// Generates one random initial gap of the slot (single gap: kept in the model, marked pending,
// then calculate is run when given) or a cloud of settings.tests gap files and net gap texts in
// a folder under "<data folder>/gaps_TEST/" (the model's initial gaps restored afterwards).
// The generator is seeded from the time of day. False, nothing made, when settings.tests is
// below 1; false when the slot has no point on the current net or the folder name is refused, and when a file of the cloud cannot be written: the cloud
// stops there (the model's initial gaps restored) and unwritten, when given, names the file.
bool generateGapCloud(nyNetModel& model, const nyGapSlotSettings& settings,
                      const std::function<void()>& calculate = std::function<void()>(),
                      QString* unwritten = nullptr);

// Writes test i of a cloud: the model's initial gaps of all complex nodes as binName and the
// net's initial gaps as its gap text named after textBase. The name of the file that could not
// be written, empty when both were.
QString writeCloudTest(const nyNetModel& model, const nyCalcNet& net, const QString& binName,
                       const QString& textBase);

// The end of a generator run that put one gap field into the model and keeps it there: the
// model waits for a computation (the Calculate button shows it) and calculate runs when given.
void keepGeneratedGap(nyNetModel& model, const std::function<void()>& calculate);
