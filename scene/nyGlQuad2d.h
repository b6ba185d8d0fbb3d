#pragma once

#include "scene/nyGlGeo.h"

#include <QString>

class nyGlWidget;

// A textured square drawn in window pixels (the letters of the view's axes triad): as large as
// its image, 10 x 10 pixels without one.
class nyGlQuad2d : public nyGlGeo
{
public:
    explicit nyGlQuad2d(int drawFlags) : nyGlGeo(drawFlags) {}

    // Stores the view, makes the texture from the image file (opaque black becomes transparent)
    // and builds the quad at the image's width; true also when the image does not load (the quad is then
    // untextured), false only when the arrays cannot be allocated. Needs a current GL context
    // when the image loads.
    bool loadImage(nyGlWidget* widget, const QString& fileName);
    // Builds the quad's 4 vertices, 2 triangles and texture coordinates, m_size pixels wide.
    bool buildQuad();
    // Draws the quad with its top left corner at m_position, window pixels from the top left;
    // nothing without a view or with an empty GL viewport.
    void draw() override;

    float m_position[2] = {0.0f, 0.0f};
    float m_size = 10.0f;
    // The owner view; not owned.
    nyGlWidget* m_widget = nullptr;
};
