#pragma once

#include <QDockWidget>

// The workspace dock beside the 3-D view.
class nyWinWork : public QDockWidget
{
    Q_OBJECT
public:
    explicit nyWinWork(QWidget* parent);

public slots:
    void onNotifyNewScene();
};
