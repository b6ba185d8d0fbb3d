#pragma once

#include <QString>

class nyGlWidget;
class nyWinMain;

// What the Customize pages ask of the main window besides the open project: the view, the data
// and temp folders, the OpenMP thread count, the tool bars, the colour legend and the result
// balls. The window's host forwards to nyWinMain; tests use their own, so that the pages run
// without a window (and without a GL view offscreen).
class nyCustomizeHost
{
public:
    virtual ~nyCustomizeHost();

    // The 3-D view; null when there is none.
    virtual nyGlWidget* view() const { return nullptr; }
    // Repaints the view.
    virtual void repaint() {}
    // The main window's data and temp folders.
    virtual QString dataPath() const { return QString(); }
    virtual QString tempPath() const { return QString(); }
    // Makes path the main window's temp folder.
    virtual void setTempPath(const QString& path) {}
    // The thread count the window applies when it opens a project.
    virtual int numThreads() const { return 1; }
    virtual void setNumThreads(int n) {}
    // Redraws the colour legend from the scene's legend settings and shows or hides it.
    virtual void redrawLegend(bool visible) {}
    // Visibility of the main tool bar and of the view tool bar.
    virtual bool mainToolBarVisible() const { return false; }
    virtual void setMainToolBarVisible(bool visible) {}
    virtual bool viewToolBarVisible() const { return false; }
    virtual void setViewToolBarVisible(bool visible) {}
    // The result balls of the view (the balls flag) and their redrawing for the displayed
    // quantity: node balls (or clearing them), hole balls (holesMode for visualisation mode 1),
    // force balls from the base net's list of quantity 12 (mean) or 13 (maximum).
    virtual bool resultBallsShown() const { return false; }
    virtual void showNodeBalls(bool enabled) {}
    virtual void showHoleBalls(bool holesMode) {}
    virtual void showForceBalls(int quantity) {}
};

// The host of the running program: everything goes to the main window and its view.
class nyCustomizeWindowHost : public nyCustomizeHost
{
public:
    explicit nyCustomizeWindowHost(nyWinMain* window) : m_window(window) {}

    nyGlWidget* view() const override;
    void repaint() override;
    QString dataPath() const override;
    QString tempPath() const override;
    void setTempPath(const QString& path) override;
    int numThreads() const override;
    void setNumThreads(int n) override;
    void redrawLegend(bool visible) override;
    bool mainToolBarVisible() const override;
    void setMainToolBarVisible(bool visible) override;
    bool viewToolBarVisible() const override;
    void setViewToolBarVisible(bool visible) override;
    bool resultBallsShown() const override;
    void showNodeBalls(bool enabled) override;
    void showHoleBalls(bool holesMode) override;
    void showForceBalls(int quantity) override;

private:
    nyWinMain* m_window = nullptr;
};
