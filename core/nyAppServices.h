#pragma once

#include <QString>

class QWidget;

// What the model asks of the window. The model code calls these and never the window directly,
// so that it builds and runs without one. The defaults do nothing; the main window installs the
// real implementation at start-up, tests install a recording one.
class nyAppServices
{
public:
    virtual ~nyAppServices();

    // Progress of a long operation: phase 0 start, 2 set value (0..255), 1 stop.
    virtual void progress(int phase, int value) {}
    // Progress of project loading, same phases as progress().
    virtual void loadingProgress(int phase, int value) {}
    // Repaints the window at once, processing pending events for up to 50 ms.
    virtual void repaintNow() {}
    // Shows a calculation state (0 up to date, 1 pending, 2 running) on the Calculate button.
    virtual void setCalcState(int state) {}
    // Puts an icon (resource path) on the Calculate button instead of a state.
    virtual void setCalcIcon(const QString& iconPath) {}
    // Rebuilds one workspace tree; the names are those of the workspace's fill operations
    // ("fillStageTree", "fillFastenerTree", "fillHoleTree", ...).
    virtual void refreshTree(const QString& treeName) {}
    // The main window's data folder (no trailing "/"), empty without a window.
    virtual QString dataPath() const { return QString(); }
    // The file name (without folder) of the project opened last.
    virtual QString projectFileName() const { return QString(); }
    // The main window, parent of every message box; null without one.
    virtual QWidget* mainWindow() const { return nullptr; }
    // Makes the view's GL context current, so that textures made while a project loads belong
    // to it; false when there is no view (the textures are then uploaded when first drawn).
    virtual bool makeViewContextCurrent() { return false; }
    // The main window's temp folder (no trailing "/"), home of the script logs; empty without a
    // window.
    virtual QString tempPath() const { return QString(); }
    // Whether opening a project starts a new script log; the script command that opens a
    // project clears it for the duration of its call. Without a window: always false.
    virtual bool scriptLogRecording() const { return false; }
    virtual void setScriptLogRecording(bool on) {}
    // Ends the process with the code; settings are synced before.
    virtual void exitProcess(int code);

    // The installed services; a default no-op object before any install.
    static nyAppServices& instance();
    // Installs services (not owned); null restores the no-op default.
    static void install(nyAppServices* services);
};
