#pragma once

#include "core/nyLogType.h"
#include "core/nyV3d.h"
#include "view/nyGlCamera.h"

#include <QColor>
#include <QGLWidget>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>

#include <memory>

class nyGlAxesTriad;
class nyGlLine2d;
class nyNetScene;

// What a left click in the view does.
enum nyGlMouseClickMode : int {
    CLICK_MODE_SELECT_RECT = 1,  // drag a rubber band, report the rectangle
    CLICK_MODE_IDLE = 5,         // nothing
    CLICK_MODE_SELECT_NODE = 12, // hover pick; click selects the hole or fixture
    CLICK_MODE_CLICK_GEO = 13,   // hover pick; click reports the ray under the cursor
};

// The three-dimensional view: paints the current scene through its camera, navigates with the
// right button (turn or pan) and the wheel (zoom about the cursor) and turns left clicks and
// hovering into picks, reported as signals. It never changes the model.
class nyGlWidget : public QGLWidget
{
    Q_OBJECT
public:
    // A view with multisampling and a compatibility context, looking at the origin from +z.
    explicit nyGlWidget(QWidget* parent = nullptr);
    // Deletes the scene it still holds.
    ~nyGlWidget() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The current scene; null when no project is open (also after the scene was deleted).
    nyNetScene* scene() const;
    // Makes scene current (null for none). The previous scene is not deleted: whoever replaces
    // it releases it; the view deletes only the scene it holds when it is destroyed.
    void setScene(nyNetScene* scene);

    // The view's camera.
    nyGlCamera& camera() { return m_camera; }
    const nyGlCamera& camera() const { return m_camera; }
    // The axes triad.
    nyGlAxesTriad* triad() const { return m_triad.get(); }

    // Wheel zoom step from the settings slider value c (3 .. 100; 12 and anything outside give
    // 0.9).
    void setWheelZoomSpeed(int c);
    // The wheel factor setWheelZoomSpeed gives for slider value c.
    static double wheelFactorForSpeed(int c);
    // Diffuse intensity of the light, clamped to 0 .. 1; repaints.
    void setLightBrightness(float brightness);
    float lightBrightness() const { return m_lightBrightness; }
    // GL clear colour; repaints.
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return m_backgroundColor; }
    // Looks along a preset direction (0 oblique, 1 .. 6 along the axes, others keep the
    // direction) and fits the scene box; repaints.
    void setViewPreset(int preset);
    // With a scene: the visible scene box becomes the camera's and is fitted; repaints.
    void zoomFit();
    // The ray under window pixel (x, y): start on the near plane and unit direction.
    void pickRay(float x, float y, nyV3d& start, nyV3d& direction);
    // Moves the camera so that its picture shifts by (-dx, -dy) pixels.
    void panByPixels(int dx, int dy);
    // Starts 2-D overlay drawing in window pixels counted from the top left: identity
    // projection and a pixel-to-NDC modelview, both pushed, depth and lighting attributes
    // pushed, depth test and lighting off. The caller pops attributes and both matrices and
    // enables the depth test again (endOverlay2d).
    void beginOverlay2d();
    // Ends overlay drawing: pops the attributes and both matrices, enables the depth test.
    void endOverlay2d();
    // Saves the frame (no alpha) as "shot.png" in the current folder; false when it cannot be
    // written, the old shot then unchanged.
    bool saveShot();
    // Writes frame as "shot.png" in the current folder, as saveShot does after its grab.
    static bool writeShot(const QImage& frame);
    // The frame as the view shows it, without alpha.
    QImage grabFrame();

    // Accessors of the display state for the main window and the tool bars.

    int clickMode() const { return m_clickMode; }
    void setClickMode(int mode) { m_clickMode = static_cast<nyGlMouseClickMode>(mode); }
    int navigationMode() const { return m_navigationMode; }
    void setNavigationMode(int mode) { m_navigationMode = mode; }
    bool reverseWheel() const { return m_reverseWheel; }
    void setReverseWheel(bool reverse) { m_reverseWheel = reverse; }
    double wheelFactor() const { return m_wheelFactor; }
    bool isSolid() const { return m_solid; }
    bool isLighting() const { return m_lighting; }
    bool separateJunction() const { return m_separateJunction; }

    // Display state read and written by the main window, the tool bars and the scene drawing.

    // Triad parts drawn; mouse events go to the triad first. Set together.
    bool m_triadShown = false;
    bool m_triadInteractive = false;
    // Right-button drag: 0 turn, 1 pan.
    int m_navigationMode = 0;
    // Reverses the wheel zoom direction.
    bool m_reverseWheel = false;
    // Zoom step of one wheel event.
    double m_wheelFactor = 0.9;
    // Scene faces drawn (the "Solid/wire" action).
    bool m_solid = true;
    // Light 0 diffuse (true) or ambient only.
    bool m_lighting = true;
    // Results shown as balls.
    bool m_balls = false;
    // What a left click does.
    nyGlMouseClickMode m_clickMode = CLICK_MODE_IDLE;
    // Result vectors shown.
    bool m_vectors = false;
    // The junction area is drawn without depth writes.
    bool m_separateJunction = false;
    // Initial check marks of the tool bar's solid/wire and lighting actions.
    bool m_solidActionChecked = true;
    bool m_lightingActionChecked = true;

    // State of the mouse handling, readable for the drawing and tests.

    // Last mouse position seen by a handler, widget pixels.
    QPoint m_mousePosition;
    // A rubber band is being dragged; its corners in widget pixels.
    bool m_rubberBandActive = false;
    float m_rubberBandStart[2] = {0.0f, 0.0f};
    float m_rubberBandEnd[2] = {0.0f, 0.0f};
    // What the cursor is over: a hole index, 10000 + a stage position, -1 nothing.
    int m_hoveredIndex = -1;

signals:
    // Left press in click mode 13 (or with the point-explore tool): the ray under the cursor.
    void clickGeo(nyV3d& start, nyV3d& ray);
    // Left press in click mode 12 over a hole or fixture.
    void selectNode(int nodeIndex);
    // Right press in click mode 12 over a hole or fixture.
    void selectFast(int nodeIndex);
    // Mouse moved without buttons in click mode 12 or 13: what is under the cursor (-1 none).
    void highlightNode(int nodeIndex);
    // Left release ending a rubber band: its corners as dragged, widget pixels.
    void selectRect(float xs, float ys, float xe, float ye);
    // Progress and log messages of the finite-element model loader.
    void sigLoadingStart();
    void sigLoadingStop();
    void sigLoadingSet(int procent);
    void sigAddLogString(QString str, nyLogType logType);

public slots:
    // Toggles the light between diffuse and ambient only; repaints.
    void onActionLighting();
    // Toggles the result vectors; repaints.
    void onActionVectorVis();
    // With a scene: its visible box becomes the camera's scene box (no repaint).
    void onPartVisibilityChanged();

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // Light 0 colours for the lighting flag and brightness.
    void applyLight();
    // The pick ray in double precision.
    void pickRayDouble(double x, double y, nyV3dDouble& start, nyV3dDouble& direction) const;
    // Window point under (x, y) on the target plane, in eye coordinates.
    nyV3dDouble targetPlaneInEye(int x, int y) const;

    QPointer<nyNetScene> m_scene;
    nyGlCamera m_camera;
    std::unique_ptr<nyGlAxesTriad> m_triad;
    float m_lightBrightness = 1.0f;
    QColor m_backgroundColor{0, 0, 255};
    // Eye when a pan started; rotation: last cursor point in eye coordinates; pan: last
    // cursor point on the target plane minus the saved eye.
    nyV3dDouble m_savedEye{0.0, 0.0, 0.0};
    nyV3dDouble m_dragPoint{0.0, 0.0, 0.0};
    std::unique_ptr<nyGlLine2d> m_bandLine;
};
