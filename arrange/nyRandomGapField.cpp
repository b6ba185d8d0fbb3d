#include "arrange/nyRandomGapField.h"

#include "core/nyRandom.h"

#include <cmath>

void randomGapField(void* context, QVector<nyV3d> points, float alpha, float beta,
                    float amplitude, QVector<float>& values, int unused)
{
    Q_UNUSED(context);
    Q_UNUSED(unused);
    randomGapField(std::move(points), alpha, beta, amplitude, values, randomDraw);
}

void randomGapField(QVector<nyV3d> points, float alpha, float beta, float amplitude,
                    QVector<float>& values, const std::function<int()>& draw)
{
    values.clear();
    const int n = points.size();

    // Shift K = min(c / alpha^2, c / beta^2), c = 4.712389 / sqrt 2; 1e-5 when both are 0.
    const float c = 4.712389f / std::sqrt(2.0f);
    const float kA = c / (alpha * alpha);
    const float kB = c / (beta * beta);
    float shift = kA <= kB ? kA : kB;
    if (shift > 3.4e38f)
        shift = float(1e-5);

    std::vector<float> sums(size_t(n), 0.0f);
    for (int h = 0; h < RANDOM_GAP_HARMONICS; ++h) {
        // The order of the draws is part of the field: sign, amplitude, kx, ky.
        const float u1 = float(double(draw() - 1) / 32767.0);
        const float sign = u1 < 0.5f ? -1.0f : 1.0f;
        // A draw of 0 leaves u2 negative even after the nudge, and its logarithm would make
        // the whole field NaN: such a draw is replaced by the next one.
        float u2 = 0.0f;
        do {
            u2 = float(double(draw() - 1) / 32767.0);
            if (double(u2) < 1e-8)
                u2 = float(double(u2) + 1e-8);
        } while (!(u2 > 0.0f));
        // a_h = s sqrt(-ln u2)
        const float a = sign * std::sqrt(-std::log(u2));
        const float kx = gaussianRandom(0.0f, 1.0f, draw) * alpha;
        const float ky = gaussianRandom(0.0f, 1.0f, draw) * beta;
        for (int i = 0; i < n; ++i) {
            // phi = ky (y + K) + kx (x + K); v = (sin phi + cos phi) a_h
            const nyV3d& p = points.at(i);
            const float phi = ky * (p.y + shift) + kx * (p.x + shift);
            const float v = (std::sin(phi) + std::cos(phi)) * a;
            sums[size_t(i)] = h == 0 ? v : sums[size_t(i)] + v;
        }
    }

    // f = (amplitude * 0.3882) / sqrt 200
    const float f = float(double(amplitude) * 0.3882) / std::sqrt(float(RANDOM_GAP_HARMONICS));
    values.reserve(n);
    for (int i = 0; i < n; ++i)
        values.append(f * sums[size_t(i)]);
}
