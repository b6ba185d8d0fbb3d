#pragma once

#include "core/nyBoundingBox.h"
#include "core/nyMatrix4.h"
#include "core/nyV3d.h"

class nyGlLine;
class nyGlStl;

// The glyph models of the fixture kinds: one shared mesh per kind and end, drawn at both ends of
// every installed fixture with a tube between them, and picked along a ray. Slot 2t holds the
// start glyph and 2t + 1 the end glyph of fixture type t; slots 14 and 15 the highlight glyphs
// of the start and the end; the hole type has none.
class nyFixtureGlyphSet
{
public:
    static constexpr int SLOT_COUNT = 16;
    static constexpr int HIGHLIGHT_START_SLOT = 14;

    // No glyphs loaded.
    nyFixtureGlyphSet();
    // Deletes the glyphs and the connector.
    ~nyFixtureGlyphSet();
    nyFixtureGlyphSet(const nyFixtureGlyphSet&) = delete;
    nyFixtureGlyphSet& operator=(const nyFixtureGlyphSet&) = delete;

    // Draws the fixture from start to end (model points): its two glyphs coloured by colour
    // (0xRRGGBB), white highlight glyphs over them with highlight, a white wire box around it
    // with boxed (half width boxScale * 10 * G, boxScale being the scene's selection box scale),
    // and the connecting tube. Nothing for the hole type. Needs a current GL context; always
    // true.
    bool drawFixture(int type, const nyV3d& start, const nyV3d& end, int color, bool highlight,
                     bool boxed, float boxScale = 1.0f);
    // Draws only the white highlight glyphs (with highlight) and the white wire box (with
    // boxed) of the fixture, as drawFixture does; for callers that draw the glyphs and tube in
    // other ways. Nothing for the hole type.
    void drawMarks(int type, const nyV3d& start, const nyV3d& end, bool highlight, bool boxed,
                   float boxScale = 1.0f);
    // True when the ray (display frame) hits a glyph of the fixture from start to end (model
    // points) or passes the tube between them within the scene box's diagonal / 250 times the
    // fastener scale. Leaves the glyphs and the tube placed on this fixture.
    bool pick(const nyV3d& rayStart, const nyV3d& rayDirection, int type, const nyV3d& start,
              const nyV3d& end, const nyBoundingBox& sceneBox);
    // Deletes the glyphs and the connector and empties the slots.
    void clear();
    // Counts the times the glyphs were cleared or reloaded, so that copies of them kept
    // elsewhere can tell that they are stale (a new glyph may reuse an old one's address).
    unsigned generation() const { return m_generation; }

    // The glyph mesh of type's start (end 0) or end (end 1); null for the hole type, unknown
    // types and slots not loaded.
    const nyGlStl* typeGlyph(int type, int end) const;
    // The model matrix of the glyph at the start (end 0) or end (end 1) of a fixture from
    // displayStart to displayEnd (display frame) as drawFixture draws it.
    nyMatrix4Float glyphMatrix(int end, const nyV3d& displayStart, const nyV3d& displayEnd) const;

    // G = m_fastenerScale / m_holeScale: the glyphs' scale across the fixture axis.
    float scaleRatio() const { return m_fastenerScale / m_holeScale; }
    // Radius of the tube between the glyphs of a fixture of that type at scale ratio g: 2 g
    // (5 g for drills) up to g = 1, 0.8 g above; 0 for holes and unknown types.
    static float connectorRadius(int type, float g);
    // The frame of the glyph at point (display frame) of a fixture from displayStart to
    // displayEnd: local origin at point, local y along the axis from the end towards the start,
    // local z across it; the identity when it cannot be formed.
    static nyMatrix4Float glyphFrame(const nyV3d& point, const nyV3d& displayStart,
                                     const nyV3d& displayEnd);
    // frame * diag(across, along, across, 1).
    static nyMatrix4Float scaledFrame(const nyMatrix4Float& frame, float across, float along);

    // Glyph meshes by slot; owned, null while not loaded.
    nyGlStl* m_glyphs[SLOT_COUNT];
    // The tube between the two glyphs; owned, null while not loaded.
    nyGlLine* m_connector = nullptr;
    // Glyph scales of fixtures and holes ("FastScale", "HoleScale" of the fastening map).
    float m_fastenerScale = 0.6f;
    float m_holeScale = 0.6f;

private:
    unsigned m_generation = 0;
};

// Loads the glyph models from the resources, each scaled by scale * 37 (scale = 0.01 * scene
// box diagonal * glyph size), and builds the connector tube. False at the first glyph that
// cannot be loaded (later slots and the connector stay empty). Glyphs loaded before are
// replaced.
bool loadFixtureGlyphs(nyFixtureGlyphSet& glyphs, float scale);

// File name of the glyph resource of a slot ("fastener0.stl", ...), loaded as ":/" + name; null
// for the slots without one.
const char* fixtureGlyphResource(int slot);
