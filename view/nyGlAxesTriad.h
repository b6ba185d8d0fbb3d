#pragma once

#include "core/nyV3d.h"
#include "view/nyGlCamera.h"

class QMouseEvent;
class nyGlCone;
class nyGlLine;
class nyGlPie;
class nyGlQuad2d;
class nyGlSphere;
class nyGlWidget;

// The axis symbol in the top-right 150 x 150 pixel corner of the view. It turns with the view
// camera and is a control: the centre ball fits the view, dragging an arrow slides the view
// along that world axis, dragging a quarter disc turns the scene about the axis normal to it.
// Index 0 is world +x (red), 1 world +z (green), 2 world +y (blue); disc k lies normal to the
// axis of arrow (k + 2) mod 3 and takes its colour.
class nyGlAxesTriad
{
public:
    // Corner size in pixels.
    static constexpr int CORNER = 150;

    explicit nyGlAxesTriad(nyGlWidget* owner);
    ~nyGlAxesTriad();
    nyGlAxesTriad(const nyGlAxesTriad&) = delete;
    nyGlAxesTriad& operator=(const nyGlAxesTriad&) = delete;

    // Rebuilds arrows, heads, ball and discs for size s when it changed; the letters are made
    // anew on every call.
    void setSize(float size);
    float size() const { return m_size; }
    // Draws into the corner (parts only when shown); leaves blending on, the viewport on the
    // whole widget and depth test and lighting on. Needs the owner's GL context current.
    void draw(bool shown);
    // Hover, press, drag and release of the owner's mouse events; afterwards dragMode() tells
    // whether the triad took the event.
    void handleMouse(QMouseEvent* event);
    // 0 idle, 1 sliding along an axis, 2 turning about an axis.
    int dragMode() const { return m_dragMode; }

    // State readable by tests.
    int hoveredArrow() const { return m_hoveredArrow; }
    int hoveredDisc() const { return m_hoveredDisc; }
    bool ballHovered() const { return m_ballHovered == 1; }
    const nyGlCamera& triadCamera() const { return m_camera; }
    nyGlLine* arrow(int k) const { return m_arrows[k]; }
    nyGlCone* head(int k) const { return m_heads[k]; }
    nyGlSphere* ball() const { return m_ball; }
    nyGlPie* disc(int k) const { return m_discs[k]; }
    nyGlQuad2d* letter(int k) const { return m_letters[k]; }
    // The corner viewport for a widget of width w and height h.
    static nyViewport cornerViewport(int w, int h);
    // World direction of arrow k.
    static nyV3d axis(int k);

private:
    // Colours the arrows, heads and ball as when nothing is hovered.
    void resetColors();

    nyGlWidget* m_owner;
    nyGlLine* m_arrows[3] = {};
    nyGlCone* m_heads[3] = {};
    nyGlSphere* m_ball = nullptr;
    nyGlPie* m_discs[3] = {};
    int m_dragMode = 0;
    int m_hoveredArrow = -1;
    int m_hoveredDisc = -1;
    int m_ballHovered = -1;
    nyGlCamera m_pressCamera;
    double m_turnStart = 0.0;
    float m_turnPoints[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    float m_size = 0.0f;
    nyGlQuad2d* m_letters[3] = {};
    nyGlCamera m_camera;
    nyV3dDouble m_slideStart{0.0, 0.0, 0.0};
    nyV3dDouble m_slideOffset{0.0, 0.0, 0.0};
    // Hit point on the hovered disc.
    nyV3d m_discHit{0.0f, 0.0f, 0.0f};
};
