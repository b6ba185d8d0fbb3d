/*
 * Maps a fraction to an opaque colour by picking the quarter of [0, 1] that holds x and blending
 * that quarter's two end colours.
 */
#include "core/nyColorScale.h"

namespace {
struct Rgb
{
    float r, g, b;
};

// Each channel from * (1 - t) + to * t in single precision, truncated toward zero.
quint32 blend(const Rgb& from, const Rgb& to, float t)
{
    // Example: x = 0.375 lies in the cyan-green quarter with t = 0.5, giving red 0, green 255,
    // blue 127.5 truncated to 127.
    const quint32 r = quint32(from.r * (1.0f - t) + to.r * t);
    const quint32 g = quint32(from.g * (1.0f - t) + to.g * t);
    const quint32 b = quint32(from.b * (1.0f - t) + to.b * t);
    return 0xff000000u | (r << 16) | (g << 8) | b;
}
} // namespace

quint32 scaleColor(float x)
{
    const Rgb blue{0, 0, 255}, cyan{0, 255, 255}, green{0, 255, 0}, yellow{255, 255, 0},
        red{255, 0, 0};
    // Keeps the blend inside 0..255.
    if (!(x >= 0.0f))
        x = 0.0f;
    if (x > 1.0f)
        x = 1.0f;
    // x is now in [0, 1]; NaN went to 0 because it fails x >= 0, and x = 1 reaches the last blend
    // with t = 1, pure red.
    if (x < 0.25f)
        return blend(blue, cyan, 4.0f * x);
    if (x < 0.5f)
        return blend(cyan, green, 4.0f * (x - 0.25f));
    if (x < 0.75f)
        return blend(green, yellow, 4.0f * (x - 0.5f));
    return blend(yellow, red, 4.0f * (x - 0.75f));
}
