#pragma once

#include "core/nyV3d.h"
#include "scene/nySelectionMode.h"

#include <QList>
#include <QVector>
#include <QtGlobal>

class nyFixtureLibrary;
class nyHoleTerm;
class nyThroughConnectionTerm;

// The decisions of the scene drawing that need no GL: what is skipped, which colour a term
// takes and where a fixture glyph starts and ends. The drawing calls these; tests check them
// directly.
namespace nySceneDrawRules {

// True when the selection mode edits groups of the term's kind: rivets, fasteners and drills in
// the FFE mode, probes in the probe mode, clamps in the clamp mode.
bool isGroupKind(nySelectionMode mode, int type);

// True when a fixture of the current stage is drawn: its type is visible, the library entry of
// its name is missing or shown, and at least one of its pierced parts is visible (partVisible
// has partCount entries).
bool fixtureShown(const nyThroughConnectionTerm& fixture, const bool* kindVisible,
                  const nyFixtureLibrary& library, const bool* partVisible, int partCount);

// The display state whose colour a term takes: 1 when selected, else 2 when it is a member of
// the group being edited (groupKind and in the group), else 0.
int displayState(const nyThroughConnectionTerm& term, bool groupKind);

// The two end points (model frame) of a fixture's glyph: its own first entry point and the
// exit point at the index of its last entry point; for rivets and fasteners the same from the
// hole its hole index names. When they are closer than 1 the end is start + normal. False when
// the points are missing (no entry points, or no such hole).
bool fixtureEnds(const nyThroughConnectionTerm& fixture, const QVector<nyHoleTerm*>& holes,
                 nyV3d& start, nyV3d& end);

// (value - min) / (max - min) with max raised to min + 1e-4 when the range is narrower; the
// range is widened in place so the caller reports what was used.
float rangeFraction(float value, float& min, float& max);

// Raises hi to lo + minimum when hi - lo <= minimum (1e-4 for result values, 1e-5 for hole
// values), so that no colouring divides by an empty range.
void widenRange(float lo, float& hi, float minimum);

// The colour of a result value v in the range [lo, hi] with the bound: v is clamped into the
// range first; colour mode 1 rainbow (scaleColor of the range fraction), 2 binary (magenta
// (255, 0, 255) below the bound, else (255, 181, 74)), any other mode red. Alpha 255.
quint32 resultColor(float v, float lo, float hi, float bound, int colorMode);

// True when the hole glyph is drawn: no fixture of a visible type stands in it, the workspace
// trees are filled, it has glyphs, the hole type is visible and its diameter's link (linkIndex,
// -1 none) is not switched off.
bool holeShown(const nyHoleTerm& hole, const bool* kindVisible, bool treesFilled, int linkIndex,
               const QVector<bool>& linkVisible);

// The hole's wire box: true when it is highlighted, or group-selected in the hole group mode.
bool holeBoxed(const nyHoleTerm& hole, nySelectionMode mode);

// End points of a hole's wire box (display frame): from B - 0.03 D to A + 0.03 D with A the
// first and B the last entry point mapped to the display frame and D = A - B. False without
// entry points.
bool holeBoxEnds(const nyHoleTerm& hole, nyV3d& from, nyV3d& to);

} // namespace nySceneDrawRules
