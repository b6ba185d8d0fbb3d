#pragma once

#include "scene/nyGlGeo.h"

class nyGlWidget;

// A circle in window pixels drawn as a 2-D overlay of its view (the view's pick marker).
class nyGlCircle2d : public nyGlGeo
{
public:
    nyGlCircle2d(int drawFlags, nyGlWidget* widget) : nyGlGeo(drawFlags), m_widget(widget) {}

    // Allocates 32 vertices and 32 edges and writes the closed ring of radius m_radius at z = 1
    // coloured m_color; false when the edges cannot be allocated (no capability bit 1).
    bool build();
    // Draws the ring centred on m_position in window pixels over the scene; nothing without a
    // view.
    void draw() override;

    float m_position[2] = {0.0f, 0.0f};
    float m_radius = 5.0f;
    QColor m_color = QColor(255, 0, 0);
    // The owner view; not owned.
    nyGlWidget* m_widget = nullptr;
};
