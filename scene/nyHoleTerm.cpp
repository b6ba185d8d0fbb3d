/*
 * Gives the hole term its behaviour. The constructor sets the hole type, the destructor frees the
 * glyph cones, and assignment and copyFrom copy hole fields without taking glyphs. rescaleGlyphs
 * reshapes the existing cones in place. copyHolePartStack hands a hole's part stack and net
 * placement to a fixture.
 */
#include "scene/nyHoleTerm.h"

#include "scene/nyDrillTerm.h"
#include "scene/nyGlCone.h"

nyHoleTerm::nyHoleTerm()
{
    type = FIXTURE_HOLE;
}

nyHoleTerm::~nyHoleTerm()
{
    qDeleteAll(glyphs);
}

nyHoleTerm& nyHoleTerm::operator=(const nyHoleTerm& other)
{
    nyThroughConnectionTerm::operator=(other);
    gap = other.gap;
    shift = other.shift;
    size = other.size;
    installedFixture = other.installedFixture;
    glyphMatrices = other.glyphMatrices;
    defaultFastenerName = other.defaultFastenerName;
    return *this;
}

void nyHoleTerm::copyFrom(const nyThroughConnectionTerm* other)
{
    if (!other || other == this)
        return;
    nyThroughConnectionTerm::copyFrom(other);
    // From a term that is not a hole only the base fields are copied. Unlike assignment, copyFrom
    // never takes shift or defaultFastenerName.
    const auto* hole = dynamic_cast<const nyHoleTerm*>(other);
    if (!hole)
        return;
    gap = hole->gap;
    size = hole->size;
    installedFixture = hole->installedFixture;
    glyphMatrices = hole->glyphMatrices;
}

QString nyHoleTerm::typeName() const
{
    return name;
}

quint32 nyHoleTerm::displayColor(int state) const
{
    return nyStateColor(state, nyArgb(120, 120, 120), nyArgb(180, 180, 180), nyArgb(240, 240, 240));
}

void nyHoleTerm::rescaleGlyphs(float factor)
{
    // Cones beyond the part count are left alone, and so are parts without a cone.
    for (int i = 0; i < partIndices.size() && i < glyphs.size(); ++i) {
        nyGlCone* cone = glyphs[i];
        if (!cone)
            continue;
        // The new radius comes from the cone's m_radius, and the height along y is 0.15 of that
        // new radius: factor 2 on radius 1 gives radius 2 and height 0.3.
        const float r = factor * cone->m_radius;
        cone->setShape(nyV3d{0.0f, 0.0f, 0.0f}, nyV3d{0.0f, 0.15f * r, 0.0f}, r);
        // The pick cache is rebuilt after each reshape so that it follows the new cone.
        cone->buildPickCache();
    }
}

void copyHolePartStack(nyFixtureTerm* fixture, const nyHoleTerm* hole)
{
    if (!fixture || !hole)
        return;
    fixture->partIndices = hole->partIndices;
    fixture->posStart = hole->posStart;
    fixture->posEnd = hole->posEnd;
    if (auto* drill = dynamic_cast<nyDrillTerm*>(fixture)) {
        // The drill's force goes to the first part, the others start unloaded. The force is
        // its first part's, which its record keeps; forceN is not kept (a reopened drill reads
        // it from its last part), so a drill moved after a reopening would start otherwise.
        const float force = drill->partForces.isEmpty() ? drill->forceN : drill->partForces.first();
        drill->partForces.clear();
        drill->partForces.append(force);
        for (int i = 1; i < hole->partIndices.size(); ++i)
            drill->partForces.append(0.0f);
    }
    fixture->pivotPartIndex = hole->pivotPartIndex;
    fixture->pivotCellIndex = hole->pivotCellIndex;
    fixture->pivotPosition = hole->pivotPosition;
    fixture->uTexCoord = hole->uTexCoord;
    fixture->vTexCoord = hole->vTexCoord;
}
