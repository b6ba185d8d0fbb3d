#pragma once

#include "core/nyBoundingBox.h"
#include "scene/nyFastenerHoleLink.h"
#include "scene/nyFixtureGlyphSet.h"
#include "scene/nyFixtureLibrary.h"
#include "scene/nyFixtureType.h"
#include "scene/nyGlGeo.h"
#include "scene/nyProjectDescription.h"
#include "scene/nySelectionMode.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QVector>

class QFont;
class QFontMetrics;
class QLabel;
class nyGlGeoLine;
class nyGlSphere;
class nyGlStl;
class nyGlWidget;
class nyHoleTerm;
class nyMonitorPointBase;
class nyOperationStage;

// Per part, the partner parts whose contact results are painted on it.
struct nyPartPartners
{
    qint32 part = 0;
    QVector<qint32> partners;
};

// The edge lines of one part, read from its ".lef" twin.
struct nyPartLine
{
    qint32 part = 0;
    nyGlGeoLine* line = nullptr;
};

// Number of monitor-point kinds (node, 3-D, 2-D, rod, bar, beam).
constexpr int MONITOR_KIND_COUNT = 6;
// Number of result quantities the view can show.
constexpr int RESULT_QUANTITY_COUNT = 16;

// The drawable root of one open project: the project description, the part meshes and their
// edge lines, holes, stages with their fixtures, the fixture library, the fastener-hole links,
// the glyph models, monitor points and labels, and the display settings that the view, the
// workspace and the Customize dialog read and change. Only the project model derived from it is
// instantiated.
class nyGlScene : public nyGlGeo
{
    Q_OBJECT
public:
    // An empty scene with the default settings; its labels are children of view (none without
    // a view).
    explicit nyGlScene(nyGlWidget* view);
    // Releases the meshes, markers, library, edge lines, holes, stages, fonts, labels, links,
    // glyphs and monitor points.
    ~nyGlScene() override;

    // The full path of the open project file.
    QString projectPath() const { return m_projectPath; }
    // Appends a stage; the scene owns it.
    void appendStage(nyOperationStage* stage);
    // box = the cached scene box.
    void boundingBox(nyBoundingBox& box) override;
    // box = the union of the boxes of the visible part meshes; empty when none is shown.
    void visibleBoundingBox(nyBoundingBox& box) override;
    // Draws the visible part meshes and their edge lines; needs a current GL context.
    void draw() override;
    // The default colour of part i (0 .. MAX_PARTS - 1).
    static QRgb defaultPartColor(int i);
    // Monitor-point labels.

    // Appends to m_monitorLabels one value label (white background, the label font) on the
    // view per monitor point; nothing without a view.
    void createMonitorLabels();

    // Project and model data.

    nyProjectDescription m_project;
    // Full path of the open project file, set by the main window after loading.
    QString m_projectPath;
    // Display mesh of each part, index = part index; owned, null when none.
    nyGlStl* m_partMeshes[MAX_PARTS];
    bool m_partVisible[MAX_PARTS];
    QRgb m_partColors[MAX_PARTS];
    // Edge lines of parts; the lines are owned.
    QList<nyPartLine> m_partLines;
    // Box of the part meshes and edge lines, grown only while they are loaded.
    nyBoundingBox m_sceneBox;
    // All holes; the index is the hole index of fixtures, stages and files. Owned.
    QVector<nyHoleTerm*> m_holes;
    // The sequential stages; owned (and through them the installed fixtures).
    QVector<nyOperationStage*> m_stages;
    // Index of the current stage, whose fixtures are the installed ones; -1 none.
    int m_currentStage = -1;
    nyFixtureLibrary m_fixtureLibrary;
    // One link per hole diameter.
    QVector<nyFastenerHoleLink> m_fastenerHoleLinks;
    // Per link: the holes of that diameter are shown.
    QVector<bool> m_linkVisible;
    nyFixtureGlyphSet m_glyphs;
    // The project's monitor points; owned.
    QVector<nyMonitorPointBase*> m_monitorPoints;
    // Per part, the partners whose contact results are painted on it.
    nyPartPartners m_shownPartners[MAX_PARTS];
    // Number of partner entries over all parts.
    int m_shownPartnerCount = 0;
    // Set when the fixture library and glyph models are loaded; hover picking waits for it.
    bool m_pickingReady = false;

    // Display settings.

    // View the scene draws into; parent of the labels; not owned.
    nyGlWidget* m_view = nullptr;
    // Displayed result quantity, 0 .. RESULT_QUANTITY_COUNT - 1.
    int m_resultQuantity = 0;
    // 0 no result texture, 1 rainbow texture.
    int m_textureMode = 0;
    // Result range: 0 global, 1 local, 2 user.
    int m_rangeMode = 2;
    // User range minimum, maximum and bound per result quantity.
    float m_userMin[RESULT_QUANTITY_COUNT];
    float m_userMax[RESULT_QUANTITY_COUNT];
    float m_userBound[RESULT_QUANTITY_COUNT];
    // 0 "Nodes", 1 "Holes", 2 "Empty holes".
    int m_visualizationMode = 0;
    nySelectionMode m_selectionMode = SELECTION_MODE_SINGLE;
    nyEditTool m_editTool = EDIT_TOOL_NONE;
    // Terms of each type code shown.
    bool m_kindVisible[FIXTURE_TYPE_COUNT];
    // Monitor points of each kind shown.
    bool m_monitorKindVisible[MONITOR_KIND_COUNT];
    bool m_colorByDiameter = false;
    bool m_colorByTension = false;
    // Hole colouring: 0 residual eccentricity, 1 initial eccentricity, 2 initial tangential
    // gap, 3 none.
    int m_holeColorMode = 3;
    bool m_showGapLegend = false;
    bool m_legendInPercent = false;
    bool m_logarithmicScale = false;
    // Digits of displayed values.
    int m_digits = 2;
    bool m_showBestFit = false;
    bool m_showFasteningInfo = false;
    bool m_showMonitorPoints = false;
    // Index of the computation net drawn; -1 none.
    int m_shownNet = -1;
    bool m_showGrid = false;
    bool m_showProjectedPoints = false;
    // Fixture glyph scale ("FastScale") and hole glyph size ("HoleScale").
    float m_fastScale = 0.6f;
    float m_glyphSize = 0.6f;
    // Stencil-point ball scale (20 times 0.6).
    float m_stgBallScale = 12.0f;
    float m_netNodeScale = 0.6f;
    float m_vectorWidth = 2.0f;
    // Selection box scale.
    float m_boxScale = 1.0f;
    // Number of terms of the random gap generation, held in a float.
    float m_randomGapTerms = 200.0f;
    // Colour of label texts.
    QRgb m_fontColor = 0;
    // Coordinate-grid and part edge lines.
    QColor m_gridColor{0, 0, 255};
    // Computation-net drawing.
    QColor m_netColor{255, 0, 0};
    // Main font of the labels and its metrics; owned.
    QFont* m_mainFont = nullptr;
    QFontMetrics* m_mainFontMetrics = nullptr;
    // Font of legend and value texts; owned.
    QFont* m_labelFont = nullptr;
    // The labels are children of the view and owned by the scene; each is tracked so that a
    // view destroyed first leaves no dangling label behind.
    // Shows m_exploreText.
    QPointer<QLabel> m_valueLabel;
    // Point-explore text and its label position, set by the view.
    QString m_exploreText;
    float m_exploreLabelPos[2] = {0.0f, 0.0f};
    // Gap colour legend image and its values.
    QPointer<QLabel> m_legendImageLabel;
    QPointer<QLabel> m_legendTextLabel;
    // One value label per monitor point; labels of the fastening information.
    QList<QPointer<QLabel>> m_monitorLabels;
    QList<QPointer<QLabel>> m_infoLabels;
    // Test-view markers and picked initial-gap point markers; emptied by the test-view
    // clearing and at destruction.
    QList<nyGlGeo*> m_testViewGeos;
    QList<nyGlGeo*> m_gapPointMarkers;
    // Spheres drawn at result balls and at projected points; owned, null until the hole glyphs
    // are built.
    nyGlSphere* m_ballMarker = nullptr;
    nyGlSphere* m_pointMarker = nullptr;
};
