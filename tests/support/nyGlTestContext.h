#pragma once

#include <QColor>
#include <memory>

class QGLWidget;

// A current GL context with a compatibility profile (the view draws with the fixed-function
// pipeline), backed by a hidden-off-screen-sized QGLWidget. Only for tests labelled "gl", which
// run under Xvfb.
class nyGlTestContext
{
public:
    explicit nyGlTestContext(int width = 64, int height = 64);
    ~nyGlTestContext();

    // True when the context exists and is current.
    bool isValid() const;
    // Makes the context current again.
    void makeCurrent();
    // Sets an orthographic projection of [-1,1]^2 with identity model-view and clears to colour.
    void resetFrame(const QColor& clear);
    // The colour of the pixel (x, y), counted from the bottom left, in the back buffer.
    QColor pixel(int x, int y) const;

    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    std::unique_ptr<QGLWidget> m_widget;
    int m_width;
    int m_height;
};
