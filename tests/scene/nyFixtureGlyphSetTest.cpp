/*
 * Tests the fixture glyph set: its pure frame and radius helpers, loading glyph meshes from
 * resources, and ray picking. glyphFrame places a rigid frame at a point on a fixture axis, with
 * local y pointing from the end towards the start. scaledFrame scales that frame across and along
 * the axis, and connectorRadius gives the radius of the tube between the glyphs. loadFixtureGlyphs
 * fills the glyph slots and a connector tube, clear empties them, and pick tests a ray against a
 * fixture's glyphs and tube, placing the glyphs as it goes.
 */
#include "scene/nyFixtureGlyphSet.h"
#include "core/nyDisplayFrame.h"
#include "scene/nyFixtureType.h"
#include "scene/nyGlLine.h"
#include "scene/nyGlStl.h"

#include <gtest/gtest.h>

namespace {

// Applies a column-major 4x4 matrix whose translation sits in m[12] to m[14]; with w = 0 the
// translation drops out, so directions can be mapped.
nyV3d apply(const nyMatrix4Float& m, const nyV3d& p, float w = 1.0f)
{
    return nyV3d{m.m[0] * p.x + m.m[4] * p.y + m.m[8] * p.z + m.m[12] * w,
                 m.m[1] * p.x + m.m[5] * p.y + m.m[9] * p.z + m.m[13] * w,
                 m.m[2] * p.x + m.m[6] * p.y + m.m[10] * p.z + m.m[14] * w};
}

void expectNear(const nyV3d& actual, const nyV3d& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

} // namespace

TEST(nyFixtureGlyphSet, GlyphFrameSitsAtThePointWithLocalYFromEndToStart)
{
    struct Case
    {
        nyV3d s, e;
        nyV3d expectedZ; // local z = -u
    };
    const Case cases[] = {
        // Along display z: u = (0, -1, 0).
        {nyV3d{1, 2, 3}, nyV3d{1, 2, 7}, nyV3d{0, 1, 0}},
        // Along display y: u = (0, 0, 1).
        {nyV3d{0, 0, 0}, nyV3d{0, 5, 0}, nyV3d{0, 0, -1}},
        // Along display x the first choice vanishes: u = (d.z, 0, -d.x) = (0, 0, -1).
        {nyV3d{0, 0, 0}, nyV3d{4, 0, 0}, nyV3d{0, 0, 1}},
    };
    for (const Case& c : cases) {
        // The frame is the same at either end of the axis; only its origin differs.
        const nyV3d d = unit(c.e - c.s);
        for (const nyV3d& p : {c.s, c.e}) {
            const nyMatrix4Float f = nyFixtureGlyphSet::glyphFrame(p, c.s, c.e);
            expectNear(apply(f, nyV3d{0, 0, 0}), p);
            // Local y maps to -d, pointing from the end towards the start.
            expectNear(apply(f, nyV3d{0, 1, 0}, 0.0f), -d);
            // In the first case d = (0, 0, 1) and z = (0, 1, 0), so x = cross((0, 0, -1), (0, 1,
            // 0)) = (1, 0, 0).
            expectNear(apply(f, nyV3d{0, 0, 1}, 0.0f), c.expectedZ);
            // A rigid frame: x completes the right-handed axes.
            expectNear(apply(f, nyV3d{1, 0, 0}, 0.0f), cross(-d, c.expectedZ));
        }
    }
}

TEST(nyFixtureGlyphSet, ScaledFrameScalesAcrossAndAlongTheAxis)
{
    const nyV3d s{0, 0, 0};
    const nyV3d e{0, 0, 10};
    const nyMatrix4Float f = nyFixtureGlyphSet::glyphFrame(s, s, e);
    // The across factor 3 goes to local x and z and the along factor 1 to local y. The direction
    // of y is kept, which is (0, 0, -1) for this axis along display z.
    const nyMatrix4Float m = nyFixtureGlyphSet::scaledFrame(f, 3.0f, 1.0f);
    EXPECT_NEAR(length(apply(m, nyV3d{1, 0, 0}, 0.0f)), 3.0f, 1e-5f);
    EXPECT_NEAR(length(apply(m, nyV3d{0, 1, 0}, 0.0f)), 1.0f, 1e-5f);
    EXPECT_NEAR(length(apply(m, nyV3d{0, 0, 1}, 0.0f)), 3.0f, 1e-5f);
    expectNear(apply(m, nyV3d{0, 1, 0}, 0.0f), nyV3d{0, 0, -1});
}

TEST(nyFixtureGlyphSet, ConnectorRadiusByTypeAndScaleRatio)
{
    struct Case
    {
        int type;
        float g;
        float radius;
    };
    // Expected radii are fixed per type and ratio. The hole type and the unknown type 7 give no
    // connector, radius 0.
    const Case cases[] = {
        {FIXTURE_FASTENER, 3.0f, 2.4f}, {FIXTURE_FASTENER, 0.5f, 1.0f},
        {FIXTURE_DRILL, 0.5f, 2.5f},    {FIXTURE_DRILL, 3.0f, 2.4f},
        {FIXTURE_RIVET, 1.0f, 2.0f},    {FIXTURE_CLAMP, 0.5f, 1.0f},
        {FIXTURE_PROBE, 0.5f, 1.0f},    {FIXTURE_BLACKFIX, 2.0f, 1.6f},
        {FIXTURE_HOLE, 0.5f, 0.0f},     {7, 0.5f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(nyFixtureGlyphSet::connectorRadius(c.type, c.g), c.radius)
            << "type " << c.type << " g " << c.g;
}

TEST(nyFixtureGlyphSet, LoadsEveryGlyphScaledAndTheConnector)
{
    nyFixtureGlyphSet set;
    // A new set starts with every slot empty.
    for (nyGlStl* glyph : set.m_glyphs)
        EXPECT_EQ(glyph, nullptr);

    // After loading, slots 10 and 11 stay empty. Every other slot gets a mesh with a pick cache,
    // triangle drawing, cull mode 1 and a first colour channel of 220/255.
    ASSERT_TRUE(loadFixtureGlyphs(set, 2.0f));
    for (int slot = 0; slot < nyFixtureGlyphSet::SLOT_COUNT; ++slot) {
        nyGlStl* glyph = set.m_glyphs[slot];
        if (slot == 10 || slot == 11) {
            EXPECT_EQ(glyph, nullptr);
            continue;
        }
        ASSERT_NE(glyph, nullptr) << slot;
        EXPECT_GT(glyph->m_triangleCount, 0);
        EXPECT_TRUE(glyph->hasPickCache());
        EXPECT_EQ(glyph->m_drawFlags, nyGlGeo::DRAW_TRIANGLES);
        EXPECT_EQ(glyph->m_cullMode, 1);
        EXPECT_FLOAT_EQ(glyph->m_ambientDiffuse[0], 220.0f / 255.0f);

        // Every coordinate is the resource's times 2 * 37.
        nyGlStl raw;
        // Each glyph is compared with its resource loaded raw, so scaling is checked vertex by
        // vertex: with a load scale of 2, every coordinate is multiplied by 74.
        ASSERT_TRUE(raw.load(QStringLiteral(":/") + fixtureGlyphResource(slot)));
        ASSERT_EQ(raw.m_vertices.size(), glyph->m_vertices.size());
        for (size_t i = 0; i < raw.m_vertices.size(); ++i)
            ASSERT_FLOAT_EQ(glyph->m_vertices[i], raw.m_vertices[i] * 74.0f);
    }
    // Start glyphs stand away from the fixture along local +y (display -d at the start).
    EXPECT_GT(set.m_glyphs[2]->m_box.maxY, 0.0f);
    // The glyph in slot 3 stays at or below local y = 0, the opposite side from slot 2.
    EXPECT_LE(set.m_glyphs[3]->m_box.maxY, 0.0f);

    ASSERT_NE(set.m_connector, nullptr);
    // The connector is a tube of 16 vertices and 16 triangles, and its start radius equals the
    // fastener scale that loading recorded.
    EXPECT_EQ(set.m_connector->m_vertexCount, 16);
    EXPECT_EQ(set.m_connector->m_triangleCount, 16);
    EXPECT_FLOAT_EQ(set.m_connector->m_startRadius, set.m_fastenerScale);

    // clear resets every glyph slot and the connector to null.
    set.clear();
    for (nyGlStl* glyph : set.m_glyphs)
        EXPECT_EQ(glyph, nullptr);
    EXPECT_EQ(set.m_connector, nullptr);
}

TEST(nyFixtureGlyphSet, PicksGlyphsAndTheTubeBetweenThem)
{
    nyFixtureGlyphSet set;
    ASSERT_TRUE(loadFixtureGlyphs(set, 1.0f));
    nyBoundingBox sceneBox;
    sceneBox.extend(nyV3d{0, 0, 0});
    sceneBox.extend(nyV3d{250, 0, 0}); // h = 1, tube radius 0.6

    // A fastener along model z from 0 to 20: display axis along y from (0, 0, 0) to (0, 20, 0).
    const nyV3d start{0, 0, 0};
    const nyV3d end{0, 0, 20};
    // Every ray starts at display z = 100 and runs down -z, crossing the axis that lies along
    // display y.
    const nyV3d down{0, 0, -1};
    struct Case
    {
        const char* what;
        int type;
        nyV3d rayStart;
        bool hit;
    };
    // A ray 0.3 from the axis lies inside the 0.6 tube, while one at 1.5 lies outside it. y = 60
    // lies well past the end at 20. The hole type has neither glyph nor tube, so both of its rays
    // miss.
    const Case cases[] = {
        {"just beyond the start, inside the head", FIXTURE_FASTENER, nyV3d{0.2f, -0.5f, 100}, true},
        {"through the middle of the tube", FIXTURE_FASTENER, nyV3d{0.3f, 10, 100}, true},
        {"beside the tube", FIXTURE_FASTENER, nyV3d{1.5f, 10, 100}, false},
        {"far beyond the end", FIXTURE_FASTENER, nyV3d{0, 60, 100}, false},
        {"hole: no glyph, no tube", FIXTURE_HOLE, nyV3d{0.2f, -0.5f, 100}, false},
        {"hole: no tube", FIXTURE_HOLE, nyV3d{0.3f, 10, 100}, false},
        {"drill head", FIXTURE_DRILL, nyV3d{0.2f, -1.0f, 100}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(set.pick(c.rayStart, down, c.type, start, end, sceneBox), c.hit) << c.what;

    // Picking leaves the start glyph placed at the fixture's start, unscaled along the axis.
    const nyMatrix4Float& m = set.m_glyphs[2]->m_modelMatrix;
    expectNear(apply(m, nyV3d{0, 0, 0}), toDisplayFrame(start));
    EXPECT_NEAR(length(apply(m, nyV3d{0, 1, 0}, 0.0f)), 1.0f, 1e-5f);

    // A set with nothing loaded never reports a hit.
    nyFixtureGlyphSet empty;
    EXPECT_FALSE(empty.pick(nyV3d{0.3f, 10, 100}, down, FIXTURE_FASTENER, start, end, sceneBox));
}
