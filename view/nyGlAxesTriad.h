#pragma once

class QMouseEvent;
class nyGlWidget;

// The axis symbol in the corner of the view. For now it draws nothing and takes no mouse
// input: it only keeps its size, so that the view can hold it, size it and ask whether it
// is dragging.
class nyGlAxesTriad
{
public:
    explicit nyGlAxesTriad(nyGlWidget* owner) : m_owner(owner) {}

    // Stores the size of the symbol.
    void setSize(float size) { m_size = size; }
    float size() const { return m_size; }
    // Draws the symbol when shown; nothing yet.
    void draw(bool shown) {}
    // Takes a mouse event of the view; nothing yet.
    void handleMouse(QMouseEvent* event) {}
    // 0 idle, 1 sliding along an axis, 2 turning about an axis; the view stops its own
    // handling of a mouse event while this is not 0.
    int dragMode() const { return m_dragMode; }

private:
    nyGlWidget* m_owner = nullptr;
    float m_size = 0.0f;
    int m_dragMode = 0;
};
