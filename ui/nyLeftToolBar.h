#pragma once

#include <QHash>
#include <QString>
#include <QToolBar>

class QAction;

class nyWinMain;

// The view tool bar at the left edge of the main window: camera and display controls of the
// 3-D view and the batch commands on the initial gap.
class nyLeftToolBar : public QToolBar
{
    Q_OBJECT
public:
    explicit nyLeftToolBar(nyWinMain* mainWindow);

    // The action with this text; null when none.
    QAction* action(const QString& text) const { return m_actions.value(text); }

public slots:
    // Enables the actions once a project is open.
    void onNewScene();

private:
    nyWinMain* m_mainWindow;
    QHash<QString, QAction*> m_actions;
};
