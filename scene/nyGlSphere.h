#pragma once

#include "scene/nyGlGeoM.h"

// A UV sphere about its local origin with the polar axis along y (markers and result balls).
class nyGlSphere : public nyGlGeoM
{
    Q_OBJECT
public:
    explicit nyGlSphere(int drawFlags = DRAW_TRIANGLES);

    // Allocates and builds slices * (slices / 2 + 1) vertices and slices * (slices / 2) * 2
    // triangles; fewer than 4 slices give 4 slices and 2 stacks. False when the triangles
    // cannot be allocated (no capability bit 0) or memory runs out.
    bool build(float radius, int slices);
    // Moves the built vertices to the new radius, leaving normals, colours and the pick cache;
    // false when the sphere is not built.
    bool setRadius(float radius);

    float m_radius = 1.0f;
    int m_slices = 0;
    int m_stacks = 0;

private:
    void writePositions();
};
