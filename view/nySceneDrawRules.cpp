/*
 * Pure drawing decisions over scene terms that keep no state between calls: each function reports
 * through its return value or its reference outputs, and the two range helpers change their upper
 * bound in place.
 */
#include "view/nySceneDrawRules.h"

#include "core/nyColorScale.h"
#include "core/nyDisplayFrame.h"
#include "scene/nyFixtureLibrary.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyFixtureType.h"
#include "scene/nyHoleTerm.h"

namespace nySceneDrawRules {

// Holes and unlisted types give false in every mode, the hole group mode included.
bool isGroupKind(nySelectionMode mode, int type)
{
    switch (mode) {
    case SELECTION_MODE_FFE_GROUP:
        return type == FIXTURE_RIVET || type == FIXTURE_FASTENER || type == FIXTURE_DRILL;
    case SELECTION_MODE_PROBE_GROUP:
        return type == FIXTURE_PROBE;
    case SELECTION_MODE_CLAMP_GROUP:
        return type == FIXTURE_CLAMP;
    default:
        return false;
    }
}

bool fixtureShown(const nyThroughConnectionTerm& fixture, const bool* kindVisible,
                  const nyFixtureLibrary& library, const bool* partVisible, int partCount)
{
    // kindVisible needs FIXTURE_TYPE_COUNT entries; an out-of-range type is hidden before it is
    // used as an index.
    if (fixture.type < 0 || fixture.type >= FIXTURE_TYPE_COUNT || !kindVisible[fixture.type])
        return false;
    if (const nyFixtureTerm* entry = library.find(fixture.name))
        if (!entry->visible)
            return false;
    // Indices outside [0, partCount) are skipped, so a fixture with no known part is hidden.
    for (int part : fixture.partIndices)
        if (part >= 0 && part < partCount && partVisible[part])
            return true;
    return false;
}

int displayState(const nyThroughConnectionTerm& term, bool groupKind)
{
    // A term both highlighted and selected takes state 1.
    if (term.highlighted)
        return 1;
    if (groupKind && term.selected)
        return 2;
    return 0;
}

bool fixtureEnds(const nyThroughConnectionTerm& fixture, const QVector<nyHoleTerm*>& holes,
                 nyV3d& start, nyV3d& end)
{
    const nyThroughConnectionTerm* source = &fixture;
    // A null hole or a bad hole index hides the glyph.
    if (fixture.type == FIXTURE_RIVET || fixture.type == FIXTURE_FASTENER) {
        const auto* inHole = dynamic_cast<const nyFixtureTerm*>(&fixture);
        if (!inHole || inHole->holeIndex < 0 || inHole->holeIndex >= holes.size() ||
            !holes.at(inHole->holeIndex))
            return false;
        source = holes.at(inHole->holeIndex);
    }
    // With 3 entry points end is posEnd[2]; a posEnd of size 2 gives false.
    const int last = source->posStart.size() - 1;
    if (last < 0 || last >= source->posEnd.size())
        return false;
    start = source->posStart.first();
    end = source->posEnd.at(last);
    // A fixture without length is drawn along its normal.
    if (lengthSquared(end - start) < 1.0f)
        end = start + fixture.normal;
    return true;
}

float rangeFraction(float value, float& min, float& max)
{
    // Example: min = max = 2 raises max to 2.0001, so value 2 gives 0 rather than dividing by
    // zero; inverted ranges widen too.
    if (max - min <= 1e-4f)
        max = min + 1e-4f;
    return (value - min) / (max - min);
}

void widenRange(float lo, float& hi, float minimum)
{
    if (hi - lo <= minimum)
        hi = lo + minimum;
}

quint32 resultColor(float v, float lo, float hi, float bound, int colorMode)
{
    // NaN compares false both ways and ends at the bottom of the range.
    if (!(v >= lo))
        v = lo;
    // Example: lo 0, hi 10, v 15 clamps to 10, which in mode 1 is fraction 1.
    if (v > hi)
        v = hi;
    if (colorMode == 1)
        return scaleColor(hi > lo ? (v - lo) / (hi - lo) : 0.0f);
    // v equal to the bound takes the second colour.
    if (colorMode == 2)
        return bound > v ? 0xffff00ffu : 0xffffb54au;
    return 0xffff0000u;
}

bool holeShown(const nyHoleTerm& hole, const bool* kindVisible, bool treesFilled, int linkIndex,
               const QVector<bool>& linkVisible)
{
    // The fixture glyph stands for a hole that holds a fixture of a visible type.
    const nyThroughConnectionTerm* fixture = hole.installedFixture;
    if (fixture && fixture->type >= 0 && fixture->type < FIXTURE_TYPE_COUNT &&
        kindVisible[fixture->type])
        return false;
    if (!treesFilled || hole.glyphs.isEmpty() || !kindVisible[FIXTURE_HOLE])
        return false;
    // linkIndex -1 or an index past linkVisible leaves the hole shown; only an explicit false
    // hides it.
    if (linkIndex >= 0 && linkIndex < linkVisible.size() && !linkVisible.at(linkIndex))
        return false;
    return true;
}

bool holeBoxed(const nyHoleTerm& hole, nySelectionMode mode)
{
    return (mode == SELECTION_MODE_HOLE_GROUP && hole.selected) || hole.boxed;
}

bool holeBoxEnds(const nyHoleTerm& hole, nyV3d& from, nyV3d& to)
{
    if (hole.posStart.isEmpty())
        return false;
    const nyV3d a = toDisplayFrame(hole.posStart.first());
    const nyV3d b = toDisplayFrame(hole.posStart.last());
    // Example: a = (10, 0, 0), b = (0, 0, 0) gives d = (10, 0, 0), from = (-0.3, 0, 0) and to =
    // (10.3, 0, 0); one entry point gives from = to = a.
    const nyV3d d = a - b;
    from = b - d * 0.03f;
    to = a + d * 0.03f;
    return true;
}

} // namespace nySceneDrawRules
