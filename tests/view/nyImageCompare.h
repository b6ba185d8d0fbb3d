#pragma once

#include <QColor>
#include <QImage>

#include <cstdlib>

// Whether two colours differ by more than tolerance in a channel.
inline bool coloursDiffer(const QColor& p, const QColor& q, int tolerance)
{
    return std::abs(p.red() - q.red()) > tolerance || std::abs(p.green() - q.green()) > tolerance ||
           std::abs(p.blue() - q.blue()) > tolerance;
}

// Pixels of two images of one size whose colours differ by more than tolerance in a channel,
// leaving out those where skip(x, y) says true.
template <typename Skip>
int differingPixels(const QImage& a, const QImage& b, int tolerance, Skip skip)
{
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (coloursDiffer(QColor(a.pixel(x, y)), QColor(b.pixel(x, y)), tolerance) &&
                !skip(x, y))
                ++differing;
    return differing;
}

inline int differingPixels(const QImage& a, const QImage& b, int tolerance)
{
    return differingPixels(a, b, tolerance, [](int, int) { return false; });
}
