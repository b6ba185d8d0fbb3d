#pragma once

#include "core/nyV3d.h"
#include "gaps/nyStgInterpolationSettings.h"

#include <QVector>
#include <memory>

// One side of a stencil's region resampled as a polyline with a gap at every sample, for the
// spline interpolation.
class nyStgSideCurve
{
public:
    // Resamples the side points P_0..P_(p-1) with gaps y_i, with the settings' samples per
    // segment g (at least 1) and spline options. No samples with fewer than two points. Two
    // points: a linear run through their midpoint, 2g + 1 samples, logged as a note. Three or
    // more: a cubic spline through all points (or, with the bound points excluded, through
    // P_1..P_(p-2) only, extrapolated over the first and last segment), natural or with zero end
    // slopes, sampled g times per segment, (p - 1) g + 1 samples; a spline that cannot be built
    // logs "Error occurs during spline interpolation" and leaves no samples.
    void build(const QVector<nyV3d>& points, const QVector<float>& gaps,
               const nyStgInterpolationSettings& settings);

    // Sample positions.
    QVector<nyV3d> samples;
    // Gap at each sample; same length as samples.
    QVector<float> values;
};

// The two side curves of a stencil's region: the first through the points named A or C, the
// second through those named B or D. Sample j of both curves forms rung j, across which a gap
// is interpolated.
class nyStgSideCurvePair
{
public:
    // Builds both curves; the pair gets no curves (both null) when a side has fewer than two
    // points or gaps, or when either curve ends up without samples.
    void build(const QVector<nyV3d>& firstPoints, const QVector<float>& firstGaps,
               const QVector<nyV3d>& secondPoints, const QVector<float>& secondGaps,
               const nyStgInterpolationSettings& settings);

    // True when both curves exist with samples.
    bool hasCurves() const;

    // The gap at position p along the rung whose line is nearest to p (a later rung only when
    // strictly nearer): gA + (gB - gA) t, t the unclamped parameter of p's foot point on the
    // rung. 0 when either curve has no samples. Rungs pair samples by index, up to the shorter
    // curve.
    float interpolate(const nyV3d& p) const;

    // Curve of the points named A or C; owned, null when none.
    std::unique_ptr<nyStgSideCurve> first;
    // Curve of the points named B or D; owned, null when none.
    std::unique_ptr<nyStgSideCurve> second;
};
