#pragma once

#include <QPointer>
#include <QToolBar>

// A tool bar of the main window with a second bar (its twin) for the actions that do not fit
// on it at the start size. The main window places the twin; the two show and hide together,
// and the twin goes with this bar.
class nyTwinToolBar : public QToolBar
{
public:
    // mainWindow: the parent of both bars; twinTitle: the twin's window title and object name.
    nyTwinToolBar(QWidget* mainWindow, const QString& twinTitle);
    ~nyTwinToolBar() override;

    // Shows or hides both bars.
    void setVisible(bool visible) override;

protected:
    // A child of the main window, not of this bar; null once the main window deleted it.
    QPointer<QToolBar> m_twin;
};
