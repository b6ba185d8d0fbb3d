#pragma once

#include "core/nyMatrix4.h"
#include "scene/nyThroughConnectionTerm.h"

#include <QList>

class nyFixtureTerm;
class nyGlCone;

// A hole through the stacked parts. Its normal and glyph matrices are in the display frame.
class nyHoleTerm : public nyThroughConnectionTerm
{
public:
    nyHoleTerm();
    // Every field but the glyphs, which stay with the hole they were built for.
    nyHoleTerm& operator=(const nyHoleTerm& other);

    // Deletes the glyph cones.
    ~nyHoleTerm() override;
    // The base fields, gap, size, the installed-fixture pointer and the glyph matrices.
    void copyFrom(const nyThroughConnectionTerm* other) override;
    // The hole's own name.
    QString typeName() const override;
    quint32 displayColor(int state) const override;

    // Rebuilds the cone of each pierced part with its base radius times factor.
    void rescaleGlyphs(float factor);

    float gap = -1.0f;                         // gap after a calculation; -1 means none
    nyV3d shift = {0.0f, 0.0f, 0.0f};          // offset of the fastener axis inside the hole
    float size = 0.1f;                         // hole diameter
    nyFixtureTerm* installedFixture = nullptr; // not owned: the current stage owns it
    QVector<nyMatrix4Float> glyphMatrices;     // per pierced part, the glyph placement
    QString defaultFastenerName;               // library fastener installed here by default
    QList<nyGlCone*> glyphs;                   // owned; per pierced part, the drawn cone
};

// Installs the hole's part stack into a fixture: the part lists, a drill's per-part forces
// (forceN then zeros) and the placement on the net. The caller sets the normal, the force
// vector, holeIndex and subAreaIndex.
void copyHolePartStack(nyFixtureTerm* fixture, const nyHoleTerm* hole);
