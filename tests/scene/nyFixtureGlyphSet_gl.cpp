/*
 * Draws fixtures in a real 64 x 64 GL context and checks the state that drawFixture leaves behind:
 * each glyph's model matrix, the connector radius and the colours. Before each test, SetUp
 * requires a valid context, clears the frame to black and loads the glyphs at scale 1. column
 * reads matrix columns, so the first three give the scaled local axes and the fourth gives the
 * origin.
 */
#include "core/nyDisplayFrame.h"
#include "nyGlTestContext.h"
#include "scene/nyFixtureGlyphSet.h"
#include "scene/nyFixtureType.h"
#include "scene/nyGlLine.h"
#include "scene/nyGlStl.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

namespace {

// Returns column c of a column-major matrix: columns 0 to 2 are the local axes and column 3 is the
// translation.
nyV3d column(const nyMatrix4Float& m, int c)
{
    return nyV3d{m.m[4 * c], m.m[4 * c + 1], m.m[4 * c + 2]};
}

class GlyphDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gl.isValid());
        m_gl.resetFrame(QColor(0, 0, 0));
        ASSERT_TRUE(loadFixtureGlyphs(m_set, 1.0f));
    }

    nyGlTestContext m_gl{64, 64};
    nyFixtureGlyphSet m_set;
    const nyV3d m_start{0, 0, 0};
    const nyV3d m_end{0, 0, 20};
};

} // namespace

TEST_F(GlyphDrawing, GlyphsAreScaledAcrossByGAndAlongByAtMostOne)
{
    struct Case
    {
        float fastenerScale, holeScale;
        float across, along, connector, drillConnector;
    };
    // Both rows use holeScale 1. fastenerScale 3 gives 3 across but only 1 along, while
    // fastenerScale 0.5 gives 0.5 both ways. The connector radii match the connectorRadius table
    // for the fastener and the drill at these ratios.
    const Case cases[] = {
        {3.0f, 1.0f, 3.0f, 1.0f, 2.4f, 2.4f},
        {0.5f, 1.0f, 0.5f, 0.5f, 1.0f, 2.5f},
    };
    for (const Case& c : cases) {
        m_set.m_fastenerScale = c.fastenerScale;
        m_set.m_holeScale = c.holeScale;
        // 0x00ff00 is pure green, so the start glyph's second colour channel becomes 1.
        EXPECT_TRUE(m_set.drawFixture(FIXTURE_FASTENER, m_start, m_end, 0x00ff00, false, false));
        for (int slot : {2, 3}) {
            const nyMatrix4Float& m = m_set.m_glyphs[slot]->m_modelMatrix;
            EXPECT_NEAR(length(column(m, 0)), c.across, 1e-5f);
            EXPECT_NEAR(length(column(m, 1)), c.along, 1e-5f);
            EXPECT_NEAR(length(column(m, 2)), c.across, 1e-5f);
            // Local y runs from the end towards the start (display -y here).
            EXPECT_LT(column(m, 1).y, 0.0f);
        }
        // Column 3 is each glyph's origin: slot 2 sits at the start point and slot 3 at the end,
        // both in the display frame.
        const nyV3d startOrigin = column(m_set.m_glyphs[2]->m_modelMatrix, 3);
        const nyV3d endOrigin = column(m_set.m_glyphs[3]->m_modelMatrix, 3);
        EXPECT_NEAR(length(startOrigin - toDisplayFrame(m_start)), 0.0f, 1e-5f);
        EXPECT_NEAR(length(endOrigin - toDisplayFrame(m_end)), 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(m_set.m_connector->m_startRadius, c.connector);
        EXPECT_FLOAT_EQ(m_set.m_glyphs[2]->m_ambientDiffuse[1], 1.0f);

        // Drawing a drill right after the fastener shows that the connector radius is recomputed
        // on each call for its type.
        EXPECT_TRUE(m_set.drawFixture(FIXTURE_DRILL, m_start, m_end, 0xff0000, false, false));
        EXPECT_FLOAT_EQ(m_set.m_connector->m_startRadius, c.drillConnector);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GlyphDrawing, HighlightGlyphsAreSlightlyLargerAndWhite)
{
    m_set.m_fastenerScale = 2.0f;
    m_set.m_holeScale = 1.0f;
    // Both highlight flags are set, so halo slots 14 and 15 are placed over glyph slots 0 and 1.
    EXPECT_TRUE(m_set.drawFixture(FIXTURE_RIVET, m_start, m_end, 0x123456, true, true));
    for (int i = 0; i < 2; ++i) {
        const nyMatrix4Float& glyph = m_set.m_glyphs[i]->m_modelMatrix;
        const nyMatrix4Float& halo = m_set.m_glyphs[14 + i]->m_modelMatrix;
        // Each halo is 10% larger across and 5% larger along than its glyph, keeps the same
        // origin, and is white, so its third channel is 1.
        EXPECT_NEAR(length(column(halo, 0)), 1.1f * length(column(glyph, 0)), 1e-5f);
        EXPECT_NEAR(length(column(halo, 1)), 1.05f * length(column(glyph, 1)), 1e-5f);
        EXPECT_NEAR(length(column(halo, 3) - column(glyph, 3)), 0.0f, 1e-5f);
        EXPECT_FLOAT_EQ(m_set.m_glyphs[14 + i]->m_ambientDiffuse[2], 1.0f);
    }
    // The fixture's own glyph keeps the given colour: red channel 0x12 of 0x123456.
    EXPECT_FLOAT_EQ(m_set.m_glyphs[0]->m_ambientDiffuse[0], 0x12 / 255.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(GlyphDrawing, HoleTypeDrawsNothing)
{
    // Snapshot of the connector state left by SetUp, used to show that a hole draw does not touch
    // it.
    const nyMatrix4Float before = m_set.m_connector->m_modelMatrix;
    const float radius = m_set.m_connector->m_startRadius;
    EXPECT_TRUE(m_set.drawFixture(FIXTURE_HOLE, m_start, m_end, 0xffffff, true, true));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(m_set.m_connector->m_modelMatrix.m[i], before.m[i]);
    EXPECT_EQ(m_set.m_connector->m_startRadius, radius);
    // The halo matrices stay identity; indices 0, 5, 10 and 15 are the diagonal of the 4 x 4
    // array.
    for (int slot : {14, 15})
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(m_set.m_glyphs[slot]->m_modelMatrix.m[i], i % 5 == 0 ? 1.0f : 0.0f);
    // Nothing reached the frame buffer.
    for (int y = 0; y < 64; y += 8)
        for (int x = 0; x < 64; x += 8)
            EXPECT_EQ(m_gl.pixel(x, y), QColor(0, 0, 0));
}

TEST_F(GlyphDrawing, UnloadedGlyphsAreSkipped)
{
    // With no glyph loaded, drawing still returns true and leaves no GL error.
    nyFixtureGlyphSet empty;
    EXPECT_TRUE(empty.drawFixture(FIXTURE_FASTENER, m_start, m_end, 0xff0000, true, true));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
