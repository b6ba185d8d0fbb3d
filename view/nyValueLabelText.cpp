/*
 * Builds the text of on-screen value labels for fixtures and monitor points, and chooses
 * screenshot file names and image formats. fixtureLabelText prints the points, normal and sign
 * that fixtureLabelPlace put into an nyFixtureLabelPlace. Label text is built by appending
 * optional pieces chosen by flag bits or a filter. The screenshot helpers chain:
 * freeScreenshotFileName starts at screenshotCount and tries screenshotFileName for rising
 * numbers.
 */
#include "view/nyValueLabelText.h"

#include "core/nyDisplayFrame.h"
#include "core/nyRunFiles.h"
#include "nets/nyMonitorPointBase.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyProbeTerm.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

// A stored result at or beyond this (in float) means "not computed".
constexpr float NO_VALUE = 3.4e38f;

// Formats the three components with one printf-style format holding three float conversions, cast
// to double for the variadic call.
QString triple(const char* format, const nyV3d& v)
{
    return QString::asprintf(format, double(v.x), double(v.y), double(v.z));
}

QString forceVector(const nyV3d& f)
{
    return triple(" ForceX=%5.2f ForceY=%5.2f ForceZ=%5.2f", f);
}

} // namespace

QString labelQuantityName(int quantity)
{
    // Indices 0 to 11 map to the table in order; any other, such as -1 or 12, gets the generic
    // name.
    static const char* const names[12] = {"Gap",    "InGap",  "RelTangDisp", "DisplX",
                                          "DisplY", "DisplZ", "DisplN",      "DisplAbs",
                                          "DisplT", "Pressure", "Force T",   "Force N"};
    if (quantity >= 0 && quantity < 12)
        return QString::fromLatin1(names[quantity]);
    return QStringLiteral("Value");
}

bool fixtureLabelPlace(const nyThroughConnectionTerm& fixture, const QVector<nyHoleTerm*>& holes,
                       nyFixtureLabelPlace& place)
{
    if (fixture.isFastenerKind()) {
        const auto* inHole = dynamic_cast<const nyFixtureTerm*>(&fixture);
        if (!inHole || inHole->holeIndex < 0 || inHole->holeIndex >= holes.size())
            return false;
        const nyHoleTerm* hole = holes.at(inHole->holeIndex);
        if (!hole || hole->posStart.isEmpty())
            return false;
        place.anchor = hole->posStart.first();
        // QVector::value falls back to the anchor when displayPartIndex is outside posStart, so
        // the reported point is never read past the end.
        place.position = hole->posStart.value(fixture.displayPartIndex, place.anchor);
        // Hole normals live in the display frame, fixture points in the model frame.
        place.normal = toModelFrame(hole->normal);
        place.sign = 1.0f;
        // The sign compares the fixture's own axis, first entry minus last exit, with the hole
        // normal; when the fixture lacks those points it stays +1.
        const int last = fixture.posStart.size() - 1;
        if (last >= 0 && last < fixture.posEnd.size() &&
            dot(place.normal, fixture.posStart.first() - fixture.posEnd.at(last)) < 0.0f)
            place.sign = -1.0f;
        return true;
    }
    if (fixture.posStart.isEmpty())
        return false;
    place.anchor = fixture.posStart.first();
    place.position = fixture.posStart.value(fixture.displayPartIndex, place.anchor);
    place.normal = fixture.normal;
    place.sign = 0.0f;
    return true;
}

QString fixtureLabelText(const nyThroughConnectionTerm& fixture, const nyFixtureLabelPlace& place,
                         const nyFixtureLabelContext& context)
{
    const int flags = int(fixture.fieldMask);
    const float a = place.sign;
    const QString quantity = labelQuantityName(context.quantity);
    QString text;

    // Probe results at or beyond ±NO_VALUE add nothing; others print with six decimals and no
    // leading space.
    if (const auto* probe = dynamic_cast<const nyProbeTerm*>(&fixture)) {
        if (probe->result > -NO_VALUE && probe->result < NO_VALUE)
            text += quantity + QLatin1Char('=') + QString::number(double(probe->result), 'f', 6);
    }

    // For fasteners the sign from fixtureLabelPlace scales the drill's part forces, the normal
    // force and the force vector, so one whose axis runs against its hole normal reports them
    // negated.
    if (fixture.isFastenerKind()) {
        if (const auto* inHole = dynamic_cast<const nyFixtureTerm*>(&fixture)) {
            if (flags & LABEL_NORMAL_FORCE) {
                if (const auto* drill = dynamic_cast<const nyDrillTerm*>(&fixture)) {
                    text += QStringLiteral(" ForceN=");
                    for (float f : drill->partForces)
                        text += QString::number(double(a * f), 'f', 2) + QStringLiteral("; ");
                } else if (context.stiffness != 0.0f) {
                    // With a stiffness set, the reading is clamped at 0 and truncated to an
                    // integer with no leading space: 12.7 prints as F=12.
                    const double reading = std::max(0.0, context.probeReading);
                    text += QStringLiteral("F=%1").arg(static_cast<long long>(reading));
                } else {
                    text += QString::asprintf(" ForceN=%5.2f", double(a * inHole->forceN));
                }
            }
            if (flags & LABEL_FORCE_VECTOR)
                text += forceVector(a * nyV3d{inHole->forceX, inHole->forceY, inHole->forceZ});
            if (flags & LABEL_RESULT)
                text += quantity + QLatin1Char('=') +
                        QString::number(double(inHole->pressure), 'f', 6);
        }
    }

    // Clamp forces print as magnitudes, each followed by "; ", and are not scaled by the sign.
    if (const auto* clamp = dynamic_cast<const nyClampTerm*>(&fixture)) {
        if (flags & LABEL_CLAMP_FORCES) {
            text += QStringLiteral(" ForceN=");
            for (const nyV3d& f : clamp->forces)
                text += QString::number(double(length(f)), 'f', 2) + QStringLiteral("; ");
        }
        if (flags & LABEL_FORCE_VECTOR)
            for (const nyV3d& f : clamp->forces)
                text += forceVector(f);
    }

    // Position, normal and name come last, in that order, for every fixture kind.
    if (flags & LABEL_POSITION)
        text += triple(" Pos=(%5.2f %5.2f %5.2f)", place.position);
    if (flags & LABEL_NORMAL)
        text += triple(" Normal=(%5.2f %5.2f %5.2f)", place.normal);
    if (flags & LABEL_NAME)
        text += QStringLiteral(" Name=") + fixture.name;
    return text;
}

QString monitorLabelText(const nyMonitorPointBase& point, const nyMonitorLabelFilter& checked)
{
    const auto ticked = [&checked, &point](int field) {
        return !checked || checked(point.m_type, field);
    };
    QString text;
    if (ticked(0))
        text += point.m_name;
    if (ticked(1))
        text += triple(" Pos=(%5.2f %5.2f %5.2f)", point.m_position);
    // Only components present both in m_values and within m_valueCount are printed, so a short
    // value list is never read past its end.
    const int count = std::min(int(point.m_values.size()), int(point.m_valueCount));
    for (int c = 0; c < count; ++c)
        if (ticked(2 + c))
            text += QStringLiteral("  ") + monitorPointComponentName(point.m_type, c) +
                    QLatin1Char('=') + QString::number(double(point.m_values[size_t(c)]), 'g', 6);
    return text;
}

QString labelStyleSheet(QRgb color)
{
    // QColor::name gives #rrggbb, dropping the alpha of color.
    return QStringLiteral("QLabel { background-color : white ; color : ") +
           QColor(color).name() + QStringLiteral(" }");
}

int screenshotCount(const QString& folder)
{
    int count = 0;
    // Hidden and system entries count too, and the test is a case-sensitive substring: "a.png.bak"
    // counts, "A.PNG" does not.
    const QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        if (name.contains(QLatin1String(".png"), Qt::CaseSensitive))
            ++count;
    return count;
}

QString screenshotFileName(int count, const QString& gapFileName)
{
    QString number = QString::number(count);
    // Only one-digit numbers are padded: 7 gives "07", 123 stays "123".
    if (number.size() == 1)
        number.prepend(QLatin1Char('0'));
    if (gapFileName.isEmpty())
        return QStringLiteral("scrsht") + number + QStringLiteral(".png");
    QString base = gapFileName;
    // Every ".bin" is removed wherever it occurs: "run.BIN" with count 7 gives "run_scrsht07.png".
    base.remove(QStringLiteral(".bin"), Qt::CaseInsensitive);
    return base + QStringLiteral("_scrsht") + number + QStringLiteral(".png");
}

QString freeScreenshotFileName(const QString& folder, const QString& gapFileName)
{
    const QStringList held = nyRunFiles::newFilesIn(folder);
    const QDir dir(folder);
    // The loop has no bound and ends at the first number whose name is neither in held nor on
    // disk.
    for (int count = screenshotCount(folder);; ++count) {
        const QString name = screenshotFileName(count, gapFileName);
        if (!held.contains(name) && !QFileInfo::exists(dir.filePath(name)))
            return name;
    }
}

const char* screenshotFormat(const QString& path)
{
    // ".bmp" is tested first, and both tests are case-sensitive: "x.PNG" gives null.
    if (path.contains(QLatin1String(".bmp")))
        return "BMP";
    if (path.contains(QLatin1String(".png")))
        return "PNG";
    return nullptr;
}
