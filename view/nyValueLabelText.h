#pragma once

#include "core/nyV3d.h"

#include <QRgb>
#include <QString>
#include <QVector>

#include <functional>

class nyHoleTerm;
class nyMonitorPointBase;
class nyThroughConnectionTerm;

// What a fixture's value label shows besides the fixture's own fields.
enum nyLabelFlag : int {
    LABEL_NORMAL_FORCE = 0x08,
    LABEL_POSITION = 0x10,
    LABEL_NORMAL = 0x20,
    LABEL_NAME = 0x40,
    LABEL_CLAMP_FORCES = 0x200,
    LABEL_FORCE_VECTOR = 0x400,
    LABEL_RESULT = 0x800,
};

// Where a fixture's label sits and what it reports, in model coordinates.
struct nyFixtureLabelPlace
{
    // The point the label is drawn at (first entry point of the hole or of the fixture).
    nyV3d anchor{0.0f, 0.0f, 0.0f};
    // The entry point on the fixture's displayed part.
    nyV3d position{0.0f, 0.0f, 0.0f};
    nyV3d normal{0.0f, 0.0f, 0.0f};
    // -1 when the fixture's axis runs against the hole normal, +1 along it, 0 off a hole.
    float sign = 0.0f;
};

// The scene values a fixture's label text reads.
struct nyFixtureLabelContext
{
    int quantity = 0;
    float stiffness = 0.0f;
    // The fastener's computed force reading (used with a stiffness).
    double probeReading = 0.0;
};

// Label name of a result quantity ("Gap", "InGap", ... "Force N"); "Value" for the quantities
// without a name of their own.
QString labelQuantityName(int quantity);

// Anchor, reported point, normal and sign of a fixture's label. Rivets, fasteners and drills
// report their hole's entry point (hole normals are held in the display frame and are turned
// back into the model frame). False when a fixture in a hole names no hole or a term has no
// entry point: it gets no label.
bool fixtureLabelPlace(const nyThroughConnectionTerm& fixture, const QVector<nyHoleTerm*>& holes,
                       nyFixtureLabelPlace& place);

// The text of a fixture's value label by its label flags (nyThroughConnectionTerm::fieldMask).
QString fixtureLabelText(const nyThroughConnectionTerm& fixture, const nyFixtureLabelPlace& place,
                         const nyFixtureLabelContext& context);

// Which parts of a monitor label are ticked: field 0 the name, 1 the position, 2 + c result
// component c. Unset: everything.
using nyMonitorLabelFilter = std::function<bool(int type, int field)>;

// The text of a monitor point's label.
QString monitorLabelText(const nyMonitorPointBase& point, const nyMonitorLabelFilter& checked);

// The style sheet of a value label with text colour color.
QString labelStyleSheet(QRgb color);

// The number of screenshots already in folder: entries whose name contains ".png".
int screenshotCount(const QString& folder);
// The screenshot file name for count existing ones: "scrsht" NN ".png" without a gap file,
// else the gap file name without any ".bin" (any case) + "_scrsht" NN ".png".
QString screenshotFileName(int count, const QString& gapFileName);
// The screenshot file name to write into folder: the number is the count of screenshots there,
// raised past every name already taken (a picture the user deleted lowers the count, and an
// earlier run's picture must not be replaced), counting the files the current run holds back.
QString freeScreenshotFileName(const QString& folder, const QString& gapFileName);
// "BMP" when path contains ".bmp", "PNG" when it contains ".png", else null (the writer
// decides by the file name).
const char* screenshotFormat(const QString& path);
