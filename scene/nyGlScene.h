#pragma once

#include "core/nyBoundingBox.h"
#include "core/nyV3d.h"
#include "scene/nyFastenerHoleLink.h"
#include "scene/nyFixtureGlyphSet.h"
#include "scene/nyFixtureLibrary.h"
#include "scene/nyFixtureType.h"
#include "scene/nyGlGeo.h"
#include "scene/nyProjectDescription.h"
#include "scene/nySelectionMode.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QRgb>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>
#include <utility>

class QFont;
class QFontMetrics;
class QLabel;
class nyFixtureBatch;
class nyGlCamera;
class nyGlGeoLine;
class nyGlSphere;
class nyGlStl;
class nyGlWidget;
class nyHoleGlyphBatch;
class nyHoleTerm;
class nyMonitorPointBase;
class nyOperationStage;
class nyThroughConnectionTerm;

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

    // Installed-fixtures files and fixture-library loading.

    // Writes the current stage's fixtures as a fixture list file, replacing it only once
    // complete. False without a current stage or when the file cannot be written
    // (currentFileName = path).
    bool saveInstalledFixtures(const QString& path);
    // Adds the fixtures of a fixture list file to the current stage; a rivet, fastener or
    // drill goes into the hole of its holeIndex, replacing (and logging) what the hole held,
    // and is dropped when there is no such hole. One "Warning" box follows replacements. False
    // without a current stage, when the file cannot be opened (currentFileName = path) or read,
    // on a wrong header, on a non-zero count without holes or on a bad record; the fixtures read
    // before stay. The caller re-attaches the holes afterwards.
    bool loadInstalledFixtures(const QString& path);
    // Whether loadInstalledFixtures could read every record of the file (holes aside); the
    // scene is not changed.
    static bool installedFixturesReadable(const QString& path);
    // Loads the glyph models, builds the hole glyphs and reads "fixlib.dat" from the folder of
    // the project file, else the built-in library. Starts hover picking. False when the glyphs
    // or both libraries fail.
    bool loadFixtureLibrary(const QString& projectPath);

    // Files an opening could not read and went on without.

    // Notes a file the opening could not read (missing, damaged, no regular file) and what it
    // used instead. With keepAside, a save, which rewrites the file, first copies it under
    // unreadCopyName(path), so that no save destroys it.
    void noteUnreadFile(const QString& path, const QString& instead, bool keepAside);
    // One warning box naming every noted file and what was used instead; nothing when none.
    void reportUnreadFiles();
    // Copies every noted file that a save would rewrite, and that is still a regular file,
    // under its unread-copy name; each is copied once. Only the files of folder (ending in "/")
    // when it is given: a save into another folder rewrites none of the others. False, with
    // failed the first file that could not be copied, when a copy could not be written.
    bool keepUnreadFilesAside(QString& failed, const QString& folder = QString());
    // The name an unread file is kept under: the path followed by ".unread", or by ".unread2",
    // ".unread3", ... when that name is taken.
    static QString unreadCopyName(const QString& path);
    struct UnreadFile
    {
        QString path;
        QString instead;
        bool keepAside = false;
    };
    QVector<UnreadFile> m_unreadFiles;

    // Appends a stage; the scene owns it.
    void appendStage(nyOperationStage* stage);
    // box = the cached scene box.
    void boundingBox(nyBoundingBox& box) override;
    // box = the union of the boxes of the visible part meshes; empty when none is shown.
    void visibleBoundingBox(nyBoundingBox& box) override;
    // Draws the whole scene in its fixed order: part meshes from the highest index down, edge
    // lines, the current stage's fixtures, hole glyphs, net nodes, grid, projected points,
    // monitor points, test markers (with the view's balls flag), stencil points and highlight
    // markers, then the window-pixel overlay. Needs a current GL context.
    void draw() override;
    // Draws the glyphs of the current stage's fixtures (list position = stage position) and
    // returns the colour range of the fixture colouring: (0, 0) when neither colouring by
    // diameter nor by tension is on.
    std::pair<float, float> drawStageFixtures(const QList<nyThroughConnectionTerm*>& fixtures);
    // Draws the marker sphere at every shown monitor point; -1 without a marker sphere, else 0.
    int drawMonitorPoints();
    // Markers of the project model; nothing here.
    virtual void drawNetNodes() {}
    virtual void drawCoordinateGrid() {}
    virtual void drawProjectedPoints() {}
    virtual void drawStencilPoints(int stencil) { Q_UNUSED(stencil); }
    // drawStencilPoints for every stencil whose shown flag is set, in stencil order.
    virtual void drawShownStencils() {}
    // Gives the grid colour to the coordinate grid (the project model has one).
    virtual void applyGridColor() {}
    // Gives the grid colour to every part edge line (blue first, then the grid colour).
    void applyGridColorToPartLines();
    // Rebuilds every part edge line as an 8-sided tube of radius 10 x width and recolours it.
    void rebuildGridLines(float width);
    // The default colour of part i (0 .. MAX_PARTS - 1).
    static QRgb defaultPartColor(int i);
    // Gives every value label the label font and the font colour (on white) and sizes it to
    // its text.
    void applyLabelStyle();
    // Monitor-point labels.

    // Appends to m_monitorLabels one value label (white background, the label font) on the
    // view per monitor point; nothing without a view.
    void createMonitorLabels();
    // Places the value labels for this frame (the last step of the draw): the fixture labels
    // while "Display info" is on (rebuilt when the stage's fixture count changed, deleted when
    // off), the monitor labels while "Monitor points" is on (hidden when off) and the
    // measurement label of the point-explore tool.
    void placeValueLabels();
    // Saves what the view shows, with the result legend and the shown value labels painted on
    // top, under folder + "/screenshots/": asks for the name without a gap file name, else
    // names it after the gap file. Nothing when the dialog is cancelled. False when the image
    // could not be written (an older file of that name is then unchanged); true when it was,
    // or when the dialog was cancelled.
    bool saveScreenshot(const QString& folder, const QString& gapFileName);

    // Side files of the project.

    // The side-file names of a project file path: [0] its base name (file name without the
    // four-character extension), then in its folder the installed-fixtures file, the fastening
    // map, the fastener-hole links and the stages file.
    static QStringList sideFileNames(const QString& projectFilePath);
    // The first hole whose sub-area and block position (index) are these; null when none.
    nyHoleTerm* findHole(int subArea, int blockPosition) const;

    // Picking and rectangle selection.

    // Pick index of a fixture: 10000 plus its position in the current stage; a hole is
    // reported by its hole index.
    static constexpr int FIXTURE_PICK_BASE = 10000;
    // What lies under the ray (display frame): the first fixture of the current stage, in stage
    // order, whose glyph or tube is hit; else, among the first 16 hole-glyph hits (hole order,
    // then pierced-part order), the one nearest to origin. index gets the pick index; false,
    // index untouched, when nothing is hit or there is no current stage.
    bool pickHoleOrFixture(const nyV3d& origin, const nyV3d& direction, int& index);
    // Nearest hit of the ray (display frame) on a visible part mesh: point and, when given,
    // normal (the hit triangle's) in the model frame, part its index. False, nothing written,
    // when no visible part is hit.
    bool pickPart(const nyV3d& origin, const nyV3d& direction, nyV3d& point, int& part,
                  nyV3d* normal = nullptr);
    // indices = what the window rectangle with corners (x1, y1), (x2, y2) (pixels, y down)
    // holds in the scene's selection mode, seen through camera: hole indices of holes with a
    // glyph vertex strictly inside, or the stage positions of the group's fixtures whose
    // segment touches it. The viewport is the camera's (origin 0, 0). Always true.
    bool selectInRectangle(float x1, float y1, float x2, float y2, const nyGlCamera& camera,
                           QList<int>& indices);
    // The holes whose selected flag is set, in hole order.
    QList<nyHoleTerm*> selectedHoles() const;
    // The selected fixtures of the current stage of a selection-mode kind (FFE, probe or clamp
    // group; any other value: every kind), in stage order.
    QList<nyThroughConnectionTerm*> selectedFixturesOfKind(int kind) const;
    // Appends (without clearing) the index of every hole whose size is within 1e-5 of hole
    // i's, i included; nothing for an i that names no hole. Always true.
    bool holesOfSameSize(int i, QList<int>& list) const;
    // list = the positions of the current stage's fixtures like fixture i: probes for a
    // probe; same type, diameter, forces and rigidity for a rivet, fastener or drill; equal
    // per-part forces for a clamp; none for a black fix or a position out of range. Always
    // true.
    bool similarFixtures(int i, QList<int>& list) const;

    // Fastener-hole links and default fasteners.

    // Appends one link per hole size (sizes within 1e-5 of a link's smallest size join it),
    // sets each hole's default fastener name from its link and a visibility flag per link.
    void buildFastenerHoleLinks();
    // Enters a hole of m_holes in the link of its size, appending a link with no fastener
    // name when there is none, and sets the hole's default fastener name from the link.
    void linkHole(nyHoleTerm* hole);
    // Removes the hole from the link of its size (clearing its default fastener name); a link
    // left without holes is removed with its visibility flag.
    void unlinkHole(nyHoleTerm* hole);
    // After a hole of m_holes took new values that may have changed its size from oldSize: it
    // moves to the link of its new size only when that is another link, so that a hole that
    // keeps its size keeps its link and the link's default fastener (the only hole of a size
    // would take its link away with it); either way its default fastener name is its link's.
    void relinkHole(nyHoleTerm* hole, float oldSize);
    // The first link whose size differs from size by less than 1e-5; -1 when none.
    int fastenerHoleLinkIndex(float size) const;
    // The fastener name of link i (may be empty); empty for an i that names no link.
    QString linkFastenerName(int i) const;
    // Every hole of every link gets the link's fastener name as its default fastener name.
    void applyDefaultFastenerNames();
    // True when every link names a fixture-library entry and the links hold as many hole
    // indices as there are holes (with no link: true only when there is no hole).
    bool hasDefaultFasteners() const;
    // Writes the links that name a fastener to linksPath; an empty linksPath becomes
    // projectPath without its extension followed by "_fastHole.dat" and is recorded in the
    // project description. 0 written, 12 when the file cannot be written (currentFileName
    // names it).
    int saveFastenerHoleLinks(const QString& projectPath, const QString& linksPath);
    // Applies the fastener names of a links file to the links of their sizes and to their
    // holes. 0 done, 1 no path or the file cannot be opened, 4 no text line or fewer link
    // lines than the file announces (the names read so far stay applied).
    int loadFastenerHoleLinks(const QString& linksPath);

    // Holes and installed fixtures. The installed fixtures are those of the current stage; every
    // operation on them fails (false, -1, null or nothing) without a current stage or with a
    // position outside the stage.

    // Hole i; null when i is outside the hole list.
    nyHoleTerm* hole(int i) const;
    // Position of the hole in m_holes; -1 when absent.
    int holeIndex(const nyHoleTerm* hole) const;
    QVector<int> holeIndices(const QList<nyHoleTerm*>& holes) const;
    int stageFixtureCount() const;
    nyThroughConnectionTerm* stageFixture(int i) const;
    // Puts term at position i of the current stage; the fixture that was there is not deleted
    // (the caller takes it back).
    void setStageFixture(int i, nyThroughConnectionTerm* term);
    // Position of the fixture in the current stage; -1 when absent.
    int stageFixtureIndex(const nyThroughConnectionTerm* fixture) const;
    QVector<int> fixtureIndices(const QList<nyThroughConnectionTerm*>& fixtures) const;
    // First stage position whose fixture isEqual to term; -1 when none.
    int equalStageFixtureIndex(const nyThroughConnectionTerm* term) const;
    // First hole, in hole order, that lists the complex node; null when none.
    nyHoleTerm* holeOfComplexNode(int complexNode) const;
    nyHoleTerm* firstHoleOfSubArea(int subArea) const;
    void sortHolePartLists();
    // Stage positions of the fasteners whose hole size is within 1e-6 of diameter.
    QVector<int> fastenersInHolesOfDiameter(float diameter) const;
    QVector<int> fastenersNamed(const QString& name) const;
    // Installs a copy of a rivet, fastener or drill prototype into an empty hole and appends it
    // to the current stage. False, changing nothing, for a bad hole index, an occupied hole, a
    // prototype of another kind or no current stage.
    bool installFixture(const nyThroughConnectionTerm* prototype, int holeIndex);
    // Installs the hole's default fastener (its library entry, else a default fastener) with
    // position number position. Same refusals as installFixture.
    bool installDefaultFastener(int position, int holeIndex);
    // Fills an empty hole with its default fastener (on) or empties it (off). False for a bad
    // hole index, for off on an empty hole and without a current stage.
    bool setHoleFastened(int holeIndex, bool on);
    // Inserts a copy of term at position: a hole into m_holes, a fixture into the current stage
    // (a rivet, fastener or drill also into the hole named by its holeIndex, keeping its own
    // places while it is on that hole's parts, else seated there).
    bool insertTerm(const nyThroughConnectionTerm* term, int position);
    // Seats a rivet, fastener or drill in the hole its holeIndex names, as inserting it there
    // does: the hole's part stack, normal and force direction, and the hole points to it. A
    // drill already on the hole's parts keeps its per-part forces. False for no such hole.
    bool seatInOwnHole(nyFixtureTerm* fixture);
    // Appends a copy of term, renamed with its kind and number, to m_holes or to the current
    // stage. False for a fixture without a current stage.
    bool addTerm(const nyThroughConnectionTerm* term);
    // Removes and deletes fixture i of the current stage, emptying its hole; show puts the
    // stale-results mark on the Calculate button at once.
    bool removeStageFixture(int i, bool show);
    // Removes the first stage fixture matching term in kind, name, position and placement;
    // holes are left as they are.
    bool removeEqualFixture(const nyThroughConnectionTerm* term);
    // Removes the first fastener named name from the current stage, emptying its hole.
    bool removeFastenerNamed(const QString& name);
    // Sets the normal force of the fastener at position i along its own normal.
    bool setFastenerForce(int i, float force);
    // Deletes a hole that holds no rivet, fastener or drill of any stage; later holes move
    // down one index, and so do the hole indices of every stage's fixtures and hole records
    // (a record of the deleted hole is left naming none, -1).
    bool deleteHole(nyHoleTerm* hole);
    // Adds step to every hole index at or above first in every stage: the holeIndex of its
    // rivets, fasteners and drills and the hole of its displacement and clearance records.
    void shiftStageHoleIndices(int first, int step);
    // Rebuilds every hole's installedFixture from the holeIndex values of the current stage.
    void attachStageFixturesToHoles();
    // The index that hole fileIndex of the project's own files (numbered as the fastening map
    // lists the holes) has now: the same while no hole was deleted at load, else its index
    // after the deletions, -1 for a deleted hole (m_loadedHoleIndices).
    int holeIndexAfterLoad(int fileIndex) const;
    // Moves the fixtures of a stage read from the project's stages file to the present hole
    // numbering; a fixture of a hole deleted at load is removed with a log line. The stage
    // must not be a stage of the scene yet.
    void rebindLoadedStageFixtures(nyOperationStage* stage) const;
    // Extremes of the diameters, and of the forces, of the current stage's rivets, fasteners
    // and black fixes; (3.4e38, -3.4e38) when there are none.
    void fixtureDiameterRange(float& min, float& max) const;
    void fixtureForceRange(float& min, float& max) const;
    // The longest vector between the entry points of the two holes on a part they share;
    // (3.4e36, 3.4e36, 3.4e36) when no shared part gives a non-zero one.
    nyV3d holeDistance(int i, int j) const;
    // Moves the point on part, and its glyph, of every selected hole by distance along the
    // hole's normal (moveHoles).
    void moveSelectedHoles(int part, float distance);
    // The same for the holes listed by index, whatever is selected (no warning; indices that
    // name no hole are passed over): the hole's entry and exit point on the part, its pivot
    // position when the part is its pivot part, and its glyph, and so the part's points of the
    // rivets, fasteners and drills of every stage seated in it. The indices of the holes that
    // moved: those that pierce part, in the order given; none for a distance below 1e-5.
    QVector<int> moveHoles(const QVector<int>& holes, int part, float distance);
    // Shapes one cone glyph per pierced part of every hole and the two marker spheres to the
    // scene size times scale.
    void buildHoleGlyphs(float scale);

    // Result colouring of parts, holes and vectors. Parts are painted on demand (after a
    // calculation, a partner change or a colour-mode change); hole colouring and vectors are
    // recomputed every frame.

    // Appends partner to part's shown partners unless it is listed; the pair count grows when
    // appended. Nothing for a part index outside the parts.
    void addShownPartner(int part, int partner);
    // Removes the first entry equal to partner; false when absent. When removed the pair count
    // drops and the part's junction area takes its part colour again.
    bool removeShownPartner(int part, int partner);
    // Every part mesh with junction-area colours gets its part colour on all of them.
    void resetPartColors();
    // Paints the junction area of part by the displayed quantity between it and partners (or
    // with the part colour when colouring is off), stores the fixtures' result values and
    // re-sends the mesh texture. False, nothing done, for a part index outside the parts.
    bool paintPartResults(int part, const QVector<qint32>& partners);
    // paintPartResults for every part with partners, in part order, then the Probe tree is
    // refilled so that it shows the new probe values.
    void repaintPartResults();
    // Writes the result value at every fixture of the current stage that pierces part: the
    // pressure field of rivets, fasteners and drills, the result of clamps and probes.
    void fixtureValuesOnPart(int part, const QVector<qint32>& partners);
    // (min, max) of the hole values by the hole colour-by over the shown parts; (0, 0) when
    // there are none; a range narrower than 1e-5 is widened to 1e-5.
    std::pair<float, float> holeColorRange() const;
    // Hole glyphs coloured by eccentricity or tangential gap, with the hole legend (3
    // decimals); nothing while the hole colour-by is 3. Needs a current GL context.
    void drawHoleColoring();
    // Result vectors of the current net's computed nodes as window-pixel arrows; call inside
    // the 2-D overlay.
    void drawResultVectors();
    // Paints the vertical legend image with six values from hi (top) down to lo (bottom) with
    // the given decimals into the legend label, shows it and hides the result legend label.
    void paintLegend(float lo, float hi, int decimals);
    // The colouring range and bound of a result quantity by the range mode (global, local,
    // user), widened to at least 1e-4. False without a project model (lo = 0, hi = 1e-4).
    bool resultRange(int quantity, float& lo, float& hi, float& bound) const;

    // Result balls: each operation replaces the test markers by its own balls.

    // One ball per computed net node of the current net on a part with partners, coloured by
    // the displayed quantity; none when enable is false or colouring is off.
    void showNodeBalls(bool enable);
    // One ball per hole (allHoles) or per empty hole on a part with partners; returns the
    // range used, (0, 0) when colouring is off or there is no current net.
    std::pair<float, float> showHoleBalls(bool allHoles);
    // One ball per hole holding a fastener, coloured by its entry of forces (one per hole);
    // warns and changes nothing when the forces are missing, the balls are off or the counts
    // differ.
    void showForceBalls(const QVector<float>& forces);
    // The per-hole forces that the "Mean force" (quantity 12) or "Max force" (13) display
    // shows: those of the current net, the net that the force loading and the force runs fill
    // and the other result displays show; empty without nets.
    QVector<float> shownHoleForces(int quantity) const;
    // One ball per computed node of one side of the current net, coloured by log10(1 + F) of
    // its contact force; lo and hi receive the range. Notes and changes nothing when the balls
    // are off or no node forces were computed.
    void showNodeForces(float& lo, float& hi);
    // Geodesic distances from a quadrangle the user enters, one ball per quadrangle of the
    // first part; lo and hi receive the range.
    void showGeodesicDistance(float& lo, float& hi);

    // Stages.

    // Makes stage i current (-1: none) and marks the model changed; the holes are not
    // re-attached.
    void setCurrentStage(int i);
    // Appends an empty stage over every part, makes it current and returns it (owned by the
    // scene).
    nyOperationStage* createStage(const QString& name);
    // Deletes stage i; the first stage (or none) becomes current and the holes are re-attached.
    // Nothing for an index outside the list.
    void deleteStage(int i);
    // Appends a copy of stage i (name, fixtures, parts and gravity), not current. Nothing for
    // an index outside the list.
    void copyStage(int i);

    // Moves label to window point (x, y), sized to text in the label font, and sets its text.
    void placeLabel(QLabel* label, double x, double y, const QString& text) const;

protected:
    // What the model adds to the changes above; the project model overrides these with its
    // needs-computation flag, stencil and computed forces.

    // Marks the model changed: the pending state, or the stale-results mark with show.
    virtual void markModelChanged(bool show);
    // Called before the fixture at stage position i leaves the stage.
    virtual void fixtureLeavingStage(int i);
    // The force of the fixture at stage position i for the colour range.
    virtual float fixtureRangeForce(int i) const;

public:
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
    // Per hole index as the fastening map numbered the holes (the numbering of the project's
    // fixture and stages files), its index after the holes that lie on no net were deleted at
    // load, -1 for a deleted hole; empty when none was deleted. The opening clears it once
    // the fixtures are read.
    QVector<int> m_loadedHoleIndices;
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
    // The current stage's fixtures as one mesh (made by the first frame that can use it).
    std::shared_ptr<nyFixtureBatch> m_fixtureBatch;
    // The shown hole glyphs as one mesh (made by the first frame).
    std::shared_ptr<nyHoleGlyphBatch> m_holeGlyphBatch;
    // The project's monitor points; owned.
    QVector<nyMonitorPointBase*> m_monitorPoints;
    // Per part, the partners whose contact results are painted on it.
    nyPartPartners m_shownPartners[MAX_PARTS];
    // Number of partner entries over all parts.
    int m_shownPartnerCount = 0;
    // Set when the fixture library and glyph models are loaded; hover picking waits for it.
    bool m_pickingReady = false;
    // Set by the workspace once its trees show the project; hole glyphs wait for it.
    bool m_treesFilled = false;

    // Display settings.

    // View the scene draws into; parent of the labels; not owned.
    nyGlWidget* m_view = nullptr;
    // Displayed result quantity, 0 .. RESULT_QUANTITY_COUNT - 1.
    int m_resultQuantity = 0;
    // Colour mode of the results: 0 none, 1 rainbow, 2 binary about the user bound.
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
    // The file the initial-gap stencils were last written to by an interpolation; empty until
    // then.
    QString m_stencilFileName;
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
    // Font of the value labels; owned.
    QFont* m_labelFont = nullptr;
    // Font of the colour legend's values.
    QFont m_legendFont{QStringLiteral("Arial"), 14, QFont::Bold};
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
    // Check marks of the workspace's Monitor tab for the monitor labels: per point position,
    // and per point type the name (field 0), position (1) and component c (2 + c). Unset:
    // checked.
    std::function<bool(int point)> m_monitorPointChecked;
    std::function<bool(int type, int field)> m_monitorLabelChecked;
    // Test-view markers and picked initial-gap point markers; emptied by the test-view
    // clearing and at destruction.
    QList<nyGlGeo*> m_testViewGeos;
    QList<nyGlGeo*> m_gapPointMarkers;
    // Spheres drawn at result balls and at projected points; owned, null until the hole glyphs
    // are built.
    nyGlSphere* m_ballMarker = nullptr;
    nyGlSphere* m_pointMarker = nullptr;
};
