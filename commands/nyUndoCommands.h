#pragma once

#include "commands/nyUndoWindow.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFastenerHoleLink.h"
#include "scene/nyHoleTerm.h"

#include <QUndoCommand>
#include <QVector>

#include <memory>
#include <optional>
#include <vector>

class nyFixtureTerm;
class nyThroughConnectionTerm;

// The undoable changes of installed fixtures, holes and the selection. Each is pushed on the
// main window's undo stack, which runs redo at once. A command holds no pointer to the scene:
// redo and undo find the scene, the tool bar, the workspace and the script log through
// nyUndoWindow when they run, and do nothing without an open project. Every redo and undo
// writes the script line that repeats or reverses it. A command acts on the stage that was
// current when it was first done (nyUndoSteps::StageScope). A command owns the term copies it
// keeps; the scene operations copy what they are given.

// Adds a clamp or a probe at a picked net node.
class nyCommandAddClampProbe : public QUndoCommand
{
public:
    // kind is FIXTURE_CLAMP or FIXTURE_PROBE; node is a scene net-node index picked on net.
    nyCommandAddClampProbe(int kind, int net, int node);
    ~nyCommandAddClampProbe() override;
    void undo() override;
    void redo() override;

    int stagePosition() const { return m_stagePosition; }

private:
    nyUndoSteps::StageBinding m_stage; // the stage it acts on
    int m_kind;
    nyClampTerm m_record;
    int m_stagePosition = -1;
    int m_netNode;
    int m_net;
};

// Selects or deselects holes (SELECTION_MODE_HOLE_GROUP) or fixtures of the current stage.
class nyCommandSelectSet : public QUndoCommand
{
public:
    nyCommandSelectSet(const QVector<int>& indices, int mode, bool select);
    ~nyCommandSelectSet() override;
    void undo() override;
    void redo() override;

private:
    nyUndoSteps::StageBinding m_stage; // the stage it acts on
    QVector<int> m_indices;
    QVector<bool> m_oldStates;
    int m_mode;
    bool m_select;
};

// Installs a copy of a library rivet, fastener or drill into one hole.
class nyCommandAddFFE : public QUndoCommand
{
public:
    nyCommandAddFFE(const nyFixtureTerm* prototype, int holeIndex, int libraryIndex);
    ~nyCommandAddFFE() override;
    void undo() override;
    void redo() override;

    int stagePosition() const { return m_stagePosition; }

private:
    nyUndoSteps::StageBinding m_stage; // the stage it acts on
    nyDrillTerm m_record; // holds any hole kind; its type code is the prototype's
    int m_holeIndex;
    int m_stagePosition = -1;
    int m_libraryIndex;
};

// Fills every selected empty hole: with the prototype, or for a fastener prototype with each
// hole's default fastener from the library.
class nyCommandAddFFEToSelected : public QUndoCommand
{
public:
    // Without a prototype, a default fastener.
    explicit nyCommandAddFFEToSelected(const nyFixtureTerm* prototype);
    ~nyCommandAddFFEToSelected() override;
    void undo() override;
    void redo() override;

    const QVector<int>& holeIndices() const { return m_holeIndices; }

private:
    nyUndoSteps::StageBinding m_stage; // the stage it acts on
    nyDrillTerm m_record;
    QVector<int> m_holeIndices;
};

// Installs each listed hole's default fastener (the automatic arrangement's step).
class nyCommandAddFFEToSet : public QUndoCommand
{
public:
    explicit nyCommandAddFFEToSet(const QVector<int>& holeIndices);
    ~nyCommandAddFFEToSet() override;
    void undo() override;
    void redo() override;

private:
    nyUndoSteps::StageBinding m_stage; // the stage it acts on
    QVector<int> m_holeIndices;
};

// Deletes one hole or one fixture of the current stage.
class nyCommandDelFixture : public QUndoCommand
{
public:
    explicit nyCommandDelFixture(nyThroughConnectionTerm* term);
    ~nyCommandDelFixture() override;
    void undo() override;
    void redo() override;

private:
    // The stage's fixture or the hole at m_position when it is of the copy's kind; else null.
    nyThroughConnectionTerm* placed(const nyNetScene* scene) const;

    nyUndoSteps::StageBinding m_stage; // the stage it acts on
    std::unique_ptr<nyThroughConnectionTerm> m_copy;
    int m_position = -1;    // its stage position, or for a hole its hole index
    bool m_removed = false; // the last redo removed the term
    nyUndoSteps::LinksBefore m_linksBefore; // a hole's links before the last redo
};

// Deletes the fixtures at a set of stage positions.
class nyCommandDelFixtureSet : public QUndoCommand
{
public:
    explicit nyCommandDelFixtureSet(const QVector<int>& positions);
    ~nyCommandDelFixtureSet() override;
    void undo() override;
    void redo() override;

    const QVector<int>& indices() const { return m_indices; }

private:
    nyUndoSteps::StageBinding m_stage; // the stage it acts on
    QVector<int> m_indices;
    QVector<nyThroughConnectionTerm*> m_copies; // owned, ascending position
    QVector<int> m_copyPositions;               // the stage position of each copy
};

// Deletes a set of holes.
class nyCommandDelHolesSet : public QUndoCommand
{
public:
    explicit nyCommandDelHolesSet(const QVector<int>& holeIndices);
    ~nyCommandDelHolesSet() override;
    void undo() override;
    void redo() override;

private:
    nyUndoSteps::StageBinding m_stage; // the stage it acts on
    QVector<int> m_indices;
    QVector<nyThroughConnectionTerm*> m_copies; // owned: the holes the last redo deleted
    QVector<int> m_copyIndices;                 // their hole indices, ascending
    nyUndoSteps::LinksBefore m_linksBefore;     // the links before the last redo
};

// The places a move of holes changes, taken at one moment: the part-stack points of the holes
// and of the rivets, fasteners and drills of every stage seated in them, and the holes' glyph
// placements. Put back, they give that moment's places exactly (a move and its reverse need not
// meet in floating point).
struct nyHoleMovePlaces
{
    struct Places
    {
        QVector<nyV3d> start, end;
        nyV3d pivot;
        QVector<nyMatrix4Float> glyphs;
        bool operator==(const Places& o) const;
    };
    QVector<int> holes;
    QVector<QPair<int, int>> fixtures; // stage index and position of each seated fixture
    QVector<Places> places;            // the holes', then the fixtures', in that order

    // The places of holes and of the fixtures seated in them now.
    static nyHoleMovePlaces take(const QVector<int>& holes);
    // The same terms' places now.
    QVector<Places> placesNow() const;
    // Gives the terms the places taken.
    void putBack() const;

private:
    QVector<nyThroughConnectionTerm*> terms() const;
};

// Moves the point on one part, and its glyph, of a set of holes along their normals, with the
// fixtures seated in them (Customize > Holes, "Move"; nyGlScene::moveHoles). Undo puts back the
// places they had, exactly; its script line says it is an undo, so that a replay puts them back
// exactly too.
class nyCommandMoveHoles : public QUndoCommand
{
public:
    // holes: the hole indices that pierce part.
    nyCommandMoveHoles(int part, float distance, const QVector<int>& holes);
    void undo() override;
    void redo() override;

private:
    int m_part;
    float m_distance;
    QVector<int> m_holes;
    std::optional<nyHoleMovePlaces> m_before; // as the first redo found them
    nyHoleMovePlaces m_after;                 // as the first redo left them
};

// Removes the fixtures installed in a set of holes.
class nyCommandClearHolesSet : public QUndoCommand
{
public:
    explicit nyCommandClearHolesSet(const QVector<int>& holeIndices);
    ~nyCommandClearHolesSet() override;
    void undo() override;
    void redo() override;

private:
    nyUndoSteps::StageBinding m_stage; // the stage it acts on
    QVector<int> m_indices;
    QVector<nyThroughConnectionTerm*> m_copies; // owned, ascending stage position
    QVector<int> m_positions;                   // the stage position of each copy
};

// Removes every fixture of the current stage.
class nyCommandDelAllFixtures : public QUndoCommand
{
public:
    nyCommandDelAllFixtures();
    ~nyCommandDelAllFixtures() override;
    void undo() override;
    void redo() override;

    int copyCount() const { return m_copies.size(); }

private:
    nyUndoSteps::StageBinding m_stage; // the stage it acts on
    void deleteCopies();

    QVector<nyThroughConnectionTerm*> m_copies; // owned, last stage position first
    QVector<int> m_positions;                   // the stage position of each copy
};

// Gives one fixture of the current stage new values (a rivet, fastener or drill may change
// kind).
class nyCommandModFixture : public QUndoCommand
{
public:
    nyCommandModFixture(int position, const nyThroughConnectionTerm* edited);
    ~nyCommandModFixture() override;
    void undo() override;
    void redo() override;

private:
    nyUndoSteps::StageBinding m_stage; // the stage it acts on
    std::unique_ptr<nyThroughConnectionTerm> m_newValues;
    std::unique_ptr<nyThroughConnectionTerm> m_oldValues;
    int m_position;
};

// Applies the values that mask selects to a set of fixtures, clamps or holes.
class nyCommandModiFixtureSet : public QUndoCommand
{
public:
    // A set of rivets, fasteners and drills (stage positions).
    nyCommandModiFixtureSet(const QVector<int>& positions, int mask, const nyFixtureTerm& record);
    // A set of clamps (stage positions).
    nyCommandModiFixtureSet(const QVector<int>& positions, int mask, const nyClampTerm& record);
    // A set of holes (hole indices).
    nyCommandModiFixtureSet(const QVector<int>& holeIndices, int mask, const nyHoleTerm& record);
    ~nyCommandModiFixtureSet() override;
    void undo() override;
    void redo() override;

    // The bits that the command applies.
    static constexpr int MASK_DIAMETER = 2;
    static constexpr int MASK_KIND = 4;
    static constexpr int MASK_POSITION = 16;
    static constexpr int MASK_NAME = 64;
    static constexpr int MASK_FORCE = 512;
    // The group dialog's label boxes: ticked (0x08 "Force normal", 0x800 "Show value"), and
    // changed by the user, which is what the command applies (nyUndoSteps::applySetLabels).
    static constexpr int MASK_LABEL_FORCE = 0x08;
    static constexpr int MASK_LABEL_VALUE = 0x800;
    static constexpr int MASK_LABEL_FORCE_CHANGED = 0x1000;
    static constexpr int MASK_LABEL_VALUE_CHANGED = 0x2000;
    // A single hole's label flags: the record's replace the hole's.
    static constexpr int MASK_HOLE_LABELS = 0x4000;

private:
    nyUndoSteps::StageBinding m_stage; // the stage it acts on
    void deleteOldCopies();

    QVector<int> m_indices;
    QVector<nyThroughConnectionTerm*> m_oldCopies; // owned, one per index
    int m_kind;
    int m_mask;
    nyDrillTerm m_fixtureRecord;
    nyClampTerm m_clampRecord;
    nyHoleTerm m_holeRecord;
    // A hole set's links before the last redo: a link the holes emptied, made again by undo,
    // takes back its default fastener and shown state.
    nyUndoSteps::LinksBefore m_linksBefore;
};
