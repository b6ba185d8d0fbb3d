#pragma once

#include <QDialog>

class QCheckBox;
class nyCustomizeHost;

// The "Toolbars" page of the Customize dialog: shows or hides the main and the view tool bar
// at once. The window keeps their state with its own layout.
class nyCustomizeToolbars : public QDialog
{
    Q_OBJECT
public:
    explicit nyCustomizeToolbars(nyCustomizeHost& host, QWidget* parent = nullptr);

    QCheckBox* m_checkMain = nullptr;
    QCheckBox* m_checkCamera = nullptr;

public slots:
    void onSignalShowMain(int state);
    void onSignalShowCamera(int state);

private:
    nyCustomizeHost& m_host;
};
