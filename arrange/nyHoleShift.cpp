/*
 * Gives each hole that lies on the nets a shift in its surface plane. Per hole, four values are
 * drawn: normal with spread d/3, uniform in ±d, or fixed. Their differences become a vector along
 * the tangent t and along n × t of the hole's first net node. When all holes are done, the scene
 * is marked for recomputation and the count of shifted holes is returned.
 */
#include "arrange/nyHoleShift.h"

#include "core/nyAppServices.h"
#include "core/nyRandom.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

#include <cmath>

int generateHoleShifts(nyNetScene& scene, nyHoleShiftMode mode, double diameter)
{
    nyAppServices& services = nyAppServices::instance();
    seedRandomFromTime();
    const int holes = scene.m_holes.size();
    services.progress(0, 0);

    const double r2 = std::sqrt(2.0);
    // Half-width of one draw: two draws differ by at most diameter / sqrt(2).
    const float d = float(double(float(diameter) * 0.5f) / r2);
    // Diameter 2 gives d = 1/√2 ≈ 0.707, so uniform draws lie in [-0.707, 0.707].
    const float lo = 0.0f - d;
    const float hi = d + 0.0f;
    const auto uniformDraw = [lo, hi]() {
        // A draw of 1 maps to lo and one of 32768 maps to hi.
        return float(randomDraw() - 1) / 32767.0f * (hi - lo) + lo;
    };
    // The draws carry over to a hole whose mode draws nothing.
    float e = 0.0f, f = 0.0f, c = 0.0f, g = 0.0f;
    int shifted = 0;
    for (int i = 0; i < holes; ++i) {
        // 256·i / holes runs from 0 to 255 over the loop.
        services.progress(2, int(256u * unsigned(i) / unsigned(holes)));
        if (mode == HOLE_SHIFT_NORMAL) {
            // A standard deviation of d/3 keeps nearly all normal draws within ±d.
            const float s = d / 3.0f;
            e = gaussianRandom(0.0f, s);
            f = gaussianRandom(0.0f, s);
            c = gaussianRandom(0.0f, s);
            g = gaussianRandom(0.0f, s);
        } else if (mode == HOLE_SHIFT_UNIFORM) {
            e = uniformDraw();
            f = uniformDraw();
            c = uniformDraw();
            g = uniformDraw();
        } else {
            // In fixed mode u = w = -diameter/√2, so every hole is shifted by -(diameter/√2)(t + n
            // × t).
            e = f = float(diameter / r2);
            c = g = 0.0f;
        }

        // The frame: a hole off the nets has none and keeps the shift it had.
        nyHoleTerm* hole = scene.m_holes.at(i);
        if (hole->netComplexNodes.isEmpty())
            continue;
        const int complex = hole->netComplexNodes.first();
        // The size check guarantees that net node 0 exists for the fallback below.
        if (complex < 0 || complex >= scene.m_complexNodes.size() || scene.m_netNodes.size() == 0)
            continue;
        const nyComplexNode node = scene.complexNode(complex);
        int netNode = node.m_nodes.isEmpty() ? -1 : node.m_nodes.first();
        // A complex node without a valid first net node takes the frame of net node 0.
        if (netNode < 0 || netNode >= scene.m_netNodes.size())
            netNode = 0;
        const nyV3d n = scene.m_netNodes.at(netNode).m_normal;
        const nyV3d t = scene.m_netNodes.at(netNode).m_tangent;

        // shift = u t + w (n x t)
        const float u = c - e;
        const float w = g - f;
        hole->shift.x = w * (n.y * t.z - n.z * t.y) + u * t.x;
        hole->shift.y = u * t.y + w * (n.z * t.x - n.x * t.z);
        hole->shift.z = u * t.z + w * (n.x * t.y - n.y * t.x);
        ++shifted;
    }
    services.progress(1, 0);
    scene.setNeedsComputation(true, false);
    return shifted;
}
