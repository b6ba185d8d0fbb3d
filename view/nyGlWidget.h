#pragma once

#include "core/nyV3d.h"
#include "view/nyGlCamera.h"

#include <QColor>
#include <QGLWidget>

class nyNetScene;

// Stand-in for the three-dimensional view: the camera and the overlay start that the
// screen-space drawables use, and the scene, signals, flags and setters that the main window
// uses. It draws the scene's part meshes in a fixed oblique parallel view fitted to them. The
// full view replaces this file.
class nyGlWidget : public QGLWidget
{
    Q_OBJECT
public:
    explicit nyGlWidget(QWidget* parent = nullptr);
    // Deletes the scene it still holds.
    ~nyGlWidget() override;

    // The view's camera.
    nyGlCamera& camera() { return m_camera; }
    const nyGlCamera& camera() const { return m_camera; }

    // Starts 2-D overlay drawing in window pixels counted from the top left: identity
    // projection and a pixel-to-NDC modelview, both pushed, depth and lighting attributes
    // pushed, depth test and lighting off. The caller pops attributes and both matrices and
    // enables the depth test again.
    void beginOverlay2d();

    // The current scene (null without a project); the view deletes the scene it holds when it
    // is destroyed. setScene does not delete the previous one.
    nyNetScene* scene() const { return m_scene; }
    void setScene(nyNetScene* scene) { m_scene = scene; }
    // What a left click does: 1 rubber band, 5 idle, 12 node selection, 13 ray clicks.
    int clickMode() const { return m_clickMode; }
    void setClickMode(int mode) { m_clickMode = mode; }
    // Right-button navigation: 0 rotate, 1 pan.
    int navigationMode() const { return m_navigationMode; }
    void setNavigationMode(int mode) { m_navigationMode = mode; }
    bool reverseWheel() const { return m_reverseWheel; }
    void setReverseWheel(bool reverse) { m_reverseWheel = reverse; }
    // Zoom step of one wheel event.
    double wheelFactor() const { return m_wheelFactor; }
    // Wheel factor from a slider value c: 0.97 for 3, 0.5 for 100, 0.9 for 12 or any c outside
    // 3 to 100, else a quadratic through those points.
    void setWheelZoomSpeed(int c);
    QColor backgroundColor() const { return m_backgroundColor; }
    // Stores the colour, makes it the clear colour and repaints.
    void setBackgroundColor(const QColor& colour);
    // Scene faces drawn (true) or wire only; lighting on; separate junction area.
    bool isSolid() const { return m_solid; }
    bool isLighting() const { return m_lighting; }
    bool separateJunction() const { return m_separateJunction; }
    // Fits the view to the visible part meshes and repaints; nothing without a scene.
    void zoomFit();

    QSize sizeHint() const override { return QSize(400, 400); }
    QSize minimumSizeHint() const override { return QSize(50, 50); }

public slots:
    // Lighting on or off; repaints.
    void onActionLighting();
    // Vector display on or off; repaints.
    void onActionVectorVis();

signals:
    void highlightNode(int nodeIndex);
    void selectNode(int nodeIndex);
    void selectFast(int nodeIndex);
    void selectRect(float xs, float ys, float xe, float ye);
    void clickGeo(nyV3d& start, nyV3d& ray);

protected:
    void initializeGL() override;
    void resizeGL(int width, int height) override;
    void paintGL() override;

private:
    nyGlCamera m_camera;
    nyNetScene* m_scene = nullptr;
    int m_clickMode = 5;
    int m_navigationMode = 0;
    bool m_reverseWheel = false;
    double m_wheelFactor = 0.9;
    QColor m_backgroundColor = QColor(0, 0, 255);
    bool m_solid = true;
    bool m_lighting = true;
    bool m_vectors = false;
    bool m_separateJunction = false;
    // Centre and half extent of the fitted box, display frame.
    double m_fitCentre[3] = {0, 0, 0};
    double m_fitRadius = 1.0;
};
