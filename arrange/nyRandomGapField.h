#pragma once

#include "core/nyV3d.h"

#include <QVector>

#include <functional>

// Number of plane waves of a random gap field.
constexpr int RANDOM_GAP_HARMONICS = 200;
// Uniform draws one field consumes: per harmonic two for sign and amplitude, twelve for each of
// the two wave numbers; one more for each amplitude draw of 0, which is drawn again.
constexpr int RANDOM_GAP_DRAWS = RANDOM_GAP_HARMONICS * 26;

// A random, spatially smooth field over points: the sum of 200 plane waves with random
// directions, wave numbers (standard deviation alpha along x, beta along y; z does not enter)
// and amplitudes, scaled to amplitude. values is emptied and gets one value per point, in point
// order. The draws come from the program's shared generator; context and the trailing integer
// are not read. An amplitude draw of 0 (u2 not positive) is drawn again, so every value is
// finite for finite inputs.
void randomGapField(void* context, QVector<nyV3d> points, float alpha, float beta,
                    float amplitude, QVector<float>& values, int unused = 0);
// As above with the draws (each 0 to 32767) taken from draw.
void randomGapField(QVector<nyV3d> points, float alpha, float beta, float amplitude,
                    QVector<float>& values, const std::function<int()>& draw);
