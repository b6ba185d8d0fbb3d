#pragma once

#include "ui/nyTwinToolBar.h"

#include <QHash>
#include <QString>

#include <functional>

class QAction;
class QActionGroup;
class nyNetScene;
class nyWinMain;

// The batch runs over a gap cloud that the view tool bar starts; by default the scene's own.
struct nyGapCloudRuns
{
    std::function<void(nyNetScene*)> readSettings;
    std::function<bool(nyNetScene*, const QString& folder, bool perHole)> verify;
    std::function<bool(nyNetScene*, const QString& folder)> verifyByOrder;
    std::function<void(nyNetScene*, const QString& folder, const QString& tableFile, float delta)>
        forces;
};

// The view tool bar at the left edge of the main window: navigation mode, view presets, camera
// files, projection, zoom to fit, result textures, balls, vectors and scale ranges, fixture
// information and monitor points, and three batch commands on the initial gap (interpolation
// from the stencils, verification and forces over a gap cloud). The view's actions (navigation,
// camera) are on this bar, the result actions from "No texture" on on a second bar
// (resultColumn) that the main window places in a column beside it, so that every button shows
// at the start size; the two show and hide together.
class nyLeftToolBar : public nyTwinToolBar
{
    Q_OBJECT
public:
    // Builds the bar with every action disabled ("Camera rotate" and "No texture" checked).
    explicit nyLeftToolBar(nyWinMain* mainWindow);

    // The second column: the result textures, balls, vectors, ranges, fixture information,
    // monitor points and the gap-cloud commands.
    QToolBar* resultColumn() const { return m_twin; }

    // The action with this text; null when none.
    QAction* action(const QString& text) const { return m_actions.value(text); }
    // Every action in bar order.
    const QList<QAction*>& actionList() const { return m_actionList; }
    QActionGroup* navigationGroup() const { return m_groupNavigation; }
    QActionGroup* presetGroup() const { return m_groupPreset; }
    // Replaces the batch runs (tests record them instead of running them).
    void setGapCloudRuns(const nyGapCloudRuns& runs) { m_runs = runs; }

public slots:
    // Enables the actions once a project is open; checks "User scale range" and unchecks
    // "Display info".
    void onNewScene();
    // With a scene: shows or hides the fixture information labels and repaints the view.
    void onActionFasteningInfo();
    // With a scene: shows or hides the monitor points and repaints the view.
    void onActionMonitorPoints();
    // Interpolates the initial gap from the stencils and writes them to a stencil file the
    // first time.
    void onActionInterpInitGap();
    // Verifies the installed arrangement over a gap cloud (or over each sub-folder of a folder
    // named "gapsToVerify").
    void onActionVerifyGapArrange();
    // Calculates the fastener forces over a gap cloud for a required gap.
    void onActionCalcForces();
    // Coarse-model coupling: calculates first when the results are stale, then runs the
    // external solver on the contact version of the coupling's run deck.
    void onActionRunCFEM();

private:
    QAction* addBarAction(const char* text, const char* icon, const char* shortcut, bool checkable,
                          bool checked, QActionGroup* group);
    void repaintView();
    void refreshStageAndFastenerTrees();
    // The data folder followed by sub (created with its parents when missing).
    QString ensureDataFolder(const QString& sub) const;

    nyWinMain* m_mainWindow;
    QToolBar* m_fillBar = this; // the bar that addBarAction fills
    QHash<QString, QAction*> m_actions;
    QList<QAction*> m_actionList;
    QActionGroup* m_groupNavigation = nullptr;
    QActionGroup* m_groupPreset = nullptr;
    nyGapCloudRuns m_runs;
};
