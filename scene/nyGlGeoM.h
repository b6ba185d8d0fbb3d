#pragma once

#include "core/nyMatrix4.h"
#include "scene/nyGlGeo.h"

// A drawable with a model matrix applied around drawing and picking.
class nyGlGeoM : public nyGlGeo
{
    Q_OBJECT
public:
    explicit nyGlGeoM(int drawFlags);

    // Draws the base arrays under the model matrix.
    void draw() override;
    // Nearest hit among the first eight hits of all triangles, main and second surface, mapped
    // by the model matrix; back faces count. hit is in the mapped (world) coordinates, triangle
    // gets the unmapped cache record.
    bool pick(const nyV3d& rayStart, const nyV3d& rayDirection, nyV3d& hit,
              nyGlPickTriangle** triangle) override;

    // Column-major; identity at construction.
    nyMatrix4Float m_modelMatrix;
};
