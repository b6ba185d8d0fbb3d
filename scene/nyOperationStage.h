#pragma once

#include "core/nyV3d.h"

#include <QList>
#include <QString>
#include <QVector>

class QIODevice;
class nyFixtureTerm;
class nyThroughConnectionTerm;

// Relative tangential displacement at the hole of one inserted fixture, set by the contact
// problem.
struct nyHoleDisplacement
{
    int hole = -1;         // hole index of the record
    double tangent1 = 0.0; // along the first tangent
    double tangent2 = 0.0; // along the second tangent
};

// Shift and remaining clearance of one inserted fixture inside its hole, kept by the contact
// problem.
struct nyHoleClearance
{
    int hole = -1;             // hole index of the record
    double shift1 = 0.0;       // shift of the fastener along the first tangent
    double shift2 = 0.0;       // shift along the second tangent
    double clearance = 1000.0; // remaining clearance between fastener and hole wall
    bool free = true;          // true while the fastener does not touch the hole wall
};

// One sequential assembly stage: its name, the fixtures installed at it (owned), the parts taken
// into account, an optional gravity load and the per-hole records of its rivets, fasteners and
// drills (owned).
class nyOperationStage
{
public:
    nyOperationStage();
    // Deletes every fixture and every hole record.
    ~nyOperationStage();
    nyOperationStage(const nyOperationStage&) = delete;
    nyOperationStage& operator=(const nyOperationStage&) = delete;

    // Stage name shown in the workspace.
    const QString& name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }
    // True for the scene's current stage.
    bool isCurrent() const { return m_current; }
    void setCurrent(bool current) { m_current = current; }
    // Part indices taken into account at this stage.
    const QVector<int>& stageParts() const { return m_stageParts; }
    void setStageParts(const QVector<int>& parts) { m_stageParts = parts; }
    // Gravity load file of the stage; empty = no load.
    const QString& gravityLoadFile() const { return m_gravityFileName; }
    void setGravityLoadFile(const QString& fileName) { m_gravityFileName = fileName; }
    // Gravity load vector read from that file.
    const nyV3d& gravity() const { return m_gravity; }
    void setGravity(const nyV3d& gravity) { m_gravity = gravity; }
    // The workspace's switch of the external load into the computations; not saved.
    bool gravityOn() const { return m_gravityOn; }
    void setGravityOn(bool on) { m_gravityOn = on; }

    // A copy of the fixture list (the same pointers; the stage keeps ownership).
    QList<nyThroughConnectionTerm*> terms() const { return m_fixtures; }
    // Number of installed fixtures and the fixture at position i (0 <= i < count).
    int fixtureCount() const { return m_fixtures.size(); }
    nyThroughConnectionTerm* fixture(int i) const { return m_fixtures.at(i); }

    // Appends a fixture and takes ownership; a rivet, fastener or drill also gets a
    // displacement record and a clearance record for its hole.
    void addFixture(nyThroughConnectionTerm* term);
    // Inserts a fixture at a position (clamped to the list) and takes ownership; no hole
    // records are added.
    void insertTerm(int position, nyThroughConnectionTerm* term);
    // Puts term at position i (0 <= i < count) and takes ownership of it; the fixture that
    // was there is returned, no longer owned, and no hole record changes.
    nyThroughConnectionTerm* replaceFixture(int i, nyThroughConnectionTerm* term);
    // Removes and deletes fixture i (0 <= i < count); for a rivet, fastener or drill also the
    // first clearance record of its hole (its displacement record stays).
    void removeFixture(int i);
    // Deletes every fixture and every clearance record; the displacement records stay.
    void clearFixtures();
    // Replaces the fixtures (not the records) by copies of the given rivets, fasteners, drills,
    // clamps and probes, added in order with addFixture. Holes, black fixes and terms of an
    // unknown kind are skipped.
    void setFixtures(const QList<nyThroughConnectionTerm*>& list);
    // For each installed fastener, the first library entry of the same name (any kind) gives
    // its diameter, normal force and colour; the force vector becomes forceN times the
    // fastener's own normal.
    void updateFastenersFromLibrary(const QList<nyFixtureTerm*>& entries);

    // The per-hole records, in the order their fixtures were added; the contact problem reads
    // and updates the records in place.
    const QList<nyHoleDisplacement*>& holeDisplacements() const { return m_holeDisplacements; }
    const QList<nyHoleClearance*>& holeClearances() const { return m_holeClearances; }
    // The first clearance record of a hole, or null.
    nyHoleClearance* holeClearance(int hole) const;
    // Removes and deletes the first clearance record of a hole; nothing when there is none.
    void removeHoleClearance(int hole);
    // Makes the clearance records those that the installed fixtures give, as a stage read
    // afresh has them: one per rivet, fastener and drill for its hole. A fixture put back
    // without its record (an inserted term) gets a new one, as addFixture makes it; records
    // beyond the fixtures of their hole go. Records that stay keep their values.
    void matchHoleClearances();
    // Deletes every displacement record.
    void clearHoleDisplacements();
    // Replaces every displacement and clearance record by copies of the given ones.
    void setHoleRecords(const QVector<nyHoleDisplacement>& displacements,
                        const QVector<nyHoleClearance>& clearances);
    // The last displacement record; the caller guarantees there is one.
    nyHoleDisplacement* lastHoleDisplacement() const { return m_holeDisplacements.last(); }
    // Sets both tangential displacements of the last record.
    void setLastHoleDisplacement(double tangent1, double tangent2);

    // Writes the stage record (little-endian); false when the device refuses a byte. A gravity
    // load file inside projectFolder is kept by its path relative to that folder, so that it
    // travels with the project (storedGravityLoadFile).
    bool writeBinary(QIODevice* device, const QString& projectFolder = QString()) const;
    // Reads a stage record into a freshly constructed stage. False on a short read, a negative
    // or oversized length or count, an unknown or hole type code or a rejected fixture record;
    // the fixtures read so far then stay in this (partly read) stage. A relative gravity load
    // file is found in projectFolder (gravityLoadFileFromStored).
    bool readBinary(QIODevice* file, const QString& projectFolder = QString());

private:
    QString m_name;
    bool m_current = false;
    QList<nyThroughConnectionTerm*> m_fixtures;
    QVector<int> m_stageParts;
    QString m_gravityFileName;
    nyV3d m_gravity = {0.0f, 0.0f, 0.0f};
    bool m_gravityOn = false;
    QList<nyHoleDisplacement*> m_holeDisplacements;
    QList<nyHoleClearance*> m_holeClearances;
};

// The path of a file that lies inside folder, relative to it (without "." or ".." steps); empty
// when it lies outside (links followed when the plain paths differ).
QString pathInsideFolder(const QString& path, const QString& folder);
// How a stages file keeps a stage's gravity load file: by its path relative to the project's
// folder when it lies inside (a moved project, and a Save As copy, then name their own), else
// by the path as it is.
QString storedGravityLoadFile(const QString& path, const QString& projectFolder);
// The gravity load file a stored name stands for: a relative name is the file of that name in
// the project's folder, whether it is there or not; an absolute one, as stages files always
// kept them, is the path itself.
QString gravityLoadFileFromStored(const QString& stored, const QString& projectFolder);
