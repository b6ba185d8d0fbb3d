#pragma once

#include "scene/nyThroughConnectionTerm.h"

// Abstract fixture: the rivet, fastener, black fix and drill. Rivets, fasteners and drills are
// inserted into holes; a black fix carries a force along its axis without a hole.
class nyFixtureTerm : public nyThroughConnectionTerm
{
public:
    nyFixtureTerm();
    // The base assignment, then every fixture field.
    nyFixtureTerm& operator=(const nyFixtureTerm& other);

    bool readText(const char* cursor, const char*& next) override;
    bool writeText(QIODevice* device) const override;
    // Nothing from a black fix; otherwise the base and force fields, the colour only from a
    // fastener, never forceAbs, partIndex or visible.
    void copyFrom(const nyThroughConnectionTerm* other) override;
    bool writeBinary(QIODevice* device) const override;
    bool readBinary(QIODevice* file) override;
    // The fastener's colours: as stored, lightened, shifted with alpha 150, or red.
    quint32 displayColor(int state) const override;

    // forceN from the force vector: its component along normal, snapped to the nearest whole
    // number when within 0.01 of it (removes the noise of a tilted normal).
    void updateNormalForce();
    // The stored colour made lighter for a highlighted fastener (opaque).
    static quint32 lightenedColor(quint32 argb);
    // The stored colour shifted by 10 per channel for a selected fastener (alpha 150).
    static quint32 selectedColor(quint32 argb);

    float diameter = 1.0f;
    float length = 10.0f;
    quint32 color = 0xffaaaa1fu; // ARGB, opaque (170, 170, 31)
    float forceX = 0.0f;         // force vector, daN
    float forceY = 0.0f;
    float forceZ = 0.0f;
    float forceN = 0.0f;   // force along normal
    float forceT = 0.0f;   // kept and restored with the force vector
    float forceAbs = 0.0f; // ten times the former normal force of a fastener made a sensor
    float pressure = 0.0f;
    float thickness = 0.0f; // clamped thickness
    int holeIndex = -1;     // index of the hole in the scene's hole list
    float rigidity = 0.0f;  // gap at the hole recorded when a fastener became a sensor
    bool sliping = false;
    int partIndex = -1;
    bool visible = true; // library entry: whether fixtures of that name are shown

protected:
    // The record lines from "pressure" to "holeIndex", shared with the drill.
    bool readTailText(const char*& cursor);
    void writeTailText(QIODevice* device) const;
    // Reads a "force" line into the force vector and updates forceN from it.
    bool readForceText(const char*& cursor);

    // The binary record fields from pressure to holeIndex, shared with the drill; read apart
    // and applied only once the whole record has been read.
    struct BinaryTail
    {
        float pressure = 0.0f;
        float length = 0.0f;
        float thickness = 0.0f;
        float diameter = 0.0f;
        qint32 holeIndex = 0;
    };
    static bool readTailBinary(QIODevice* file, BinaryTail& tail);
    void applyTailBinary(const BinaryTail& tail);
    bool writeTailBinary(QIODevice* device) const;
};

class nyRivetTerm : public nyFixtureTerm
{
public:
    nyRivetTerm();
    QString typeName() const override;
    quint32 displayColor(int state) const override;
};

class nyFastenerTerm : public nyFixtureTerm
{
public:
    nyFastenerTerm();
    QString typeName() const override;
};

// A fixture with a force along its axis, placed without a hole.
class nyBlackFixTerm : public nyFixtureTerm
{
public:
    nyBlackFixTerm();
    QString typeName() const override;
    quint32 displayColor(int state) const override;
};
