#pragma once

#include <QtGlobal>

// The project's stencil interpolation settings (the "Interpolation" page of the Customize
// dialog), as the preparation of a stencil reads them from the current scene.
struct nyStgInterpolationSettings
{
    // 0 linear, 1 trigonometric, 2 spline.
    int interpolationType = 0;
    // Number of harmonics of the trigonometric side polynomials.
    int trigDegree = 4;
    // Samples per segment when a side is resampled for the spline mode.
    int splineGridFactor = 5000;
    // 1: natural end conditions of the side splines; 0: zero end slopes.
    quint8 naturalSpline = 1;
    // 1: the first and last point of a side are left out of its spline.
    quint8 excludeBoundPoints = 0;
};
