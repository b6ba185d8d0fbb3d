// Drawing of the scene: the fixed order of one frame, the fixture and hole glyphs and the
// monitor markers.

#include "scene/nyGlScene.h"

#include "core/nyColorScale.h"
#include "core/nyDisplayFrame.h"
#include "nets/nyMonitorPointBase.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlCone.h"
#include "scene/nyGlGeoLine.h"
#include "scene/nyGlSphere.h"
#include "scene/nyGlStl.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"
#include "view/nyFixtureBatch.h"
#include "view/nyGlWidget.h"
#include "view/nyHoleGlyphBatch.h"
#include "view/nySceneDrawRules.h"

#include <GL/gl.h>
#include <QLabel>

namespace {

// Draws one part mesh with its vertex colours, edges and points as the scene's draw flags say.
void drawPartMesh(nyGlStl& mesh, int drawFlags, int cullMode, bool separateJunction)
{
    mesh.setDrawFlags(drawFlags);
    if (cullMode == 0)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    const GLfloat white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE, white);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, mesh.m_specular);
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);

    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, mesh.m_vertices.data());
    const bool withNormals = mesh.m_normals.size() >= mesh.m_vertices.size();
    if (withNormals) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, 0, mesh.m_normals.data());
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
    }
    glDisableClientState(GL_COLOR_ARRAY);
    glColor3f(0.0f, 0.0f, 0.0f);

    if ((drawFlags & nyGlGeo::DRAW_EDGES) && mesh.m_edgeCount > 0 &&
        mesh.m_edges.size() >= 2 * size_t(mesh.m_edgeCount)) {
        glDisable(GL_LIGHTING);
        glDrawElements(GL_LINES, 2 * mesh.m_edgeCount, GL_UNSIGNED_INT, mesh.m_edges.data());
        glEnable(GL_LIGHTING);
    }
    if ((drawFlags & nyGlGeo::DRAW_POINTS) && mesh.m_vertexCount > 0) {
        glDisable(GL_LIGHTING);
        glDrawArrays(GL_POINTS, 0, mesh.m_vertexCount);
        glEnable(GL_LIGHTING);
    }
    if (drawFlags & nyGlGeo::DRAW_TRIANGLES) {
        // Part colours are opaque (three components), so blending would change no pixel; off,
        // the rasterizer does not read back every covered sample.
        const bool blending = glIsEnabled(GL_BLEND);
        glDisable(GL_BLEND);
        glDisable(GL_TEXTURE_2D);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        glEnableClientState(GL_COLOR_ARRAY);
        if (mesh.m_triangleCount > 0 &&
            mesh.m_triangles.size() >= 3 * size_t(mesh.m_triangleCount) &&
            mesh.m_vertexColors.size() >= mesh.m_vertices.size()) {
            glColorPointer(3, GL_FLOAT, 0, mesh.m_vertexColors.data());
            glDrawElements(GL_TRIANGLES, 3 * mesh.m_triangleCount, GL_UNSIGNED_INT,
                           mesh.m_triangles.data());
        }
        // The junction area: a separate surface, optionally without depth writes so that
        // what lies under it stays visible.
        const size_t secondValues = 3 * size_t(mesh.m_secondVertexCount);
        if (mesh.m_secondTriangleCount > 0 &&
            mesh.m_secondTriangles.size() >= 3 * size_t(mesh.m_secondTriangleCount) &&
            mesh.m_secondVertices.size() >= secondValues &&
            mesh.m_secondNormals.size() >= secondValues &&
            mesh.m_secondColors.size() >= secondValues) {
            glVertexPointer(3, GL_FLOAT, 0, mesh.m_secondVertices.data());
            glEnableClientState(GL_NORMAL_ARRAY);
            glNormalPointer(GL_FLOAT, 0, mesh.m_secondNormals.data());
            glColorPointer(3, GL_FLOAT, 0, mesh.m_secondColors.data());
            if (separateJunction)
                glDepthMask(GL_FALSE);
            glDrawElements(GL_TRIANGLES, 3 * mesh.m_secondTriangleCount, GL_UNSIGNED_INT,
                           mesh.m_secondTriangles.data());
            glDepthMask(GL_TRUE);
        }
        glDisable(GL_COLOR_MATERIAL);
        glDisableClientState(GL_COLOR_ARRAY);
        glEnable(GL_TEXTURE_2D);
        if (blending)
            glEnable(GL_BLEND);
    }
    mesh.drawNormalWhiskers();
}

// Moves a marker's model matrix to a display point.
void placeAt(nyGlGeoM& marker, const nyV3d& displayPoint)
{
    marker.m_modelMatrix.m[12] = displayPoint.x;
    marker.m_modelMatrix.m[13] = displayPoint.y;
    marker.m_modelMatrix.m[14] = displayPoint.z;
}

} // namespace

void nyGlScene::draw()
{
    const bool separateJunction = m_view && m_view->m_separateJunction;
    // 1. Part meshes, the highest index first.
    for (int i = std::min(m_project.partCount, int(MAX_PARTS)) - 1; i >= 0; --i)
        if (m_partMeshes[i] && m_partVisible[i])
            drawPartMesh(*m_partMeshes[i], m_drawFlags, m_cullMode, separateJunction);
    // 2. Edge lines of visible parts.
    for (const nyPartLine& line : qAsConst(m_partLines))
        if (line.line && line.part >= 0 && line.part < MAX_PARTS && m_partVisible[line.part])
            line.line->draw();
    // 3. Fixtures of the current stage; their colour range goes to the fixture legend.
    std::pair<float, float> fixtureRange{0.0f, 0.0f};
    if (m_currentStage >= 0 && m_currentStage < m_stages.size() && m_stages[m_currentStage])
        fixtureRange = drawStageFixtures(m_stages[m_currentStage]->terms());

    // 4. Hole glyphs, as one mesh where they can be, and the boxes of chosen holes.
    if (!m_holeGlyphBatch)
        m_holeGlyphBatch = std::make_shared<nyHoleGlyphBatch>();
    m_holeGlyphBatch->begin();
    for (nyHoleTerm* hole : qAsConst(m_holes)) {
        if (!hole || !nySceneDrawRules::holeShown(*hole, m_kindVisible, m_treesFilled,
                                                  fastenerHoleLinkIndex(hole->size), m_linkVisible))
            continue;
        const QRgb color = hole->displayColor(hole->highlighted ? 1 : 0);
        const int glyphCount = std::min(int(hole->glyphs.size()), hole->glyphMatrices.size());
        for (int k = 0; k < glyphCount; ++k) {
            nyGlCone* glyph = hole->glyphs[k];
            const int part = hole->partIndices.value(k, -1);
            if (!glyph || part < 0 || part >= MAX_PARTS || !m_partVisible[part])
                continue;
            // A hair back along the normal (display frame), so the glyph does not fight with
            // the part surface for depth.
            nyMatrix4Float placed = hole->glyphMatrices[k];
            placed.m[12] -= 1e-4f * hole->normal.x;
            placed.m[13] -= 1e-4f * hole->normal.y;
            placed.m[14] -= 1e-4f * hole->normal.z;
            m_holeGlyphBatch->add(glyph, placed, color);
        }
        nyV3d from, to;
        if (nySceneDrawRules::holeBoxed(*hole, m_selectionMode) &&
            nySceneDrawRules::holeBoxEnds(*hole, from, to)) {
            const nyGlCone* first = hole->glyphs.value(0, nullptr);
            m_holeGlyphBatch->addBox(from, to, (first ? first->m_radius : 0.0f) * m_boxScale);
        }
    }
    m_holeGlyphBatch->draw();

    // 5. Nets, grid, projected points, monitor points.
    if (m_shownNet != -1)
        drawNetNodes();
    if (m_showGrid)
        drawCoordinateGrid();
    if (m_showProjectedPoints)
        drawProjectedPoints();
    drawMonitorPoints();
    // 6. Test markers while results are shown as balls.
    if (m_view && m_view->m_balls)
        for (nyGlGeo* marker : qAsConst(m_testViewGeos))
            if (marker)
                marker->draw();
    // 7, 8. Stencil points and highlight markers.
    drawShownStencils();
    for (nyGlGeo* marker : qAsConst(m_gapPointMarkers))
        if (marker)
            marker->draw();

    // 9. Hole colouring, recomputed every frame.
    drawHoleColoring();

    // 10 - 15. The window-pixel overlay: result vectors, then the legends. The result legend
    // follows its setting; the fixture legend wins over the hole legend, and the legend label
    // is hidden while nothing is coloured by either. The value labels join the overlay with
    // the labels.
    if (m_view) {
        m_view->beginOverlay2d();
        if (m_view->m_vectors)
            drawResultVectors();
        if (m_legendTextLabel)
            m_legendTextLabel->setVisible(m_showGapLegend);
        if (m_colorByDiameter || m_colorByTension)
            paintLegend(fixtureRange.first, fixtureRange.second, 0);
        else if (m_legendImageLabel)
            m_legendImageLabel->setVisible(m_holeColorMode != 3);
        m_view->endOverlay2d();
        // 14. Value labels.
        placeValueLabels();
    }
}

std::pair<float, float>
nyGlScene::drawStageFixtures(const QList<nyThroughConnectionTerm*>& fixtures)
{
    std::pair<float, float> range{0.0f, 0.0f};
    // One mesh for all the glyphs and tubes where it looks the same as drawing them one by one.
    const bool batched = nyFixtureBatch::batchAllowed() && nyFixtureBatch::canStandFor(m_glyphs);
    if (batched) {
        if (!m_fixtureBatch)
            m_fixtureBatch = std::make_shared<nyFixtureBatch>();
        m_fixtureBatch->begin();
    }
    for (int i = 0; i < fixtures.size(); ++i) {
        const nyThroughConnectionTerm* fixture = fixtures.at(i);
        if (!fixture || !nySceneDrawRules::fixtureShown(*fixture, m_kindVisible, m_fixtureLibrary,
                                                        m_partVisible, MAX_PARTS))
            continue;
        const bool groupKind = nySceneDrawRules::isGroupKind(m_selectionMode, fixture->type);
        quint32 color = fixture->displayColor(nySceneDrawRules::displayState(*fixture, groupKind));
        nyV3d start, end;
        if (!nySceneDrawRules::fixtureEnds(*fixture, m_holes, start, end))
            continue;
        const auto* inHole = dynamic_cast<const nyFixtureTerm*>(fixture);
        if (inHole && (fixture->type == FIXTURE_RIVET || fixture->type == FIXTURE_FASTENER)) {
            // Colour by tension wins over colour by diameter.
            if (m_colorByDiameter) {
                fixtureDiameterRange(range.first, range.second);
                color = scaleColor(
                    nySceneDrawRules::rangeFraction(inHole->diameter, range.first, range.second));
            }
            if (m_colorByTension) {
                fixtureForceRange(range.first, range.second);
                color = scaleColor(nySceneDrawRules::rangeFraction(fixtureRangeForce(i),
                                                                   range.first, range.second));
            }
        }
        const bool highlight = groupKind && fixture->selected;
        if (batched)
            m_fixtureBatch->add(fixture->type, start, end, int(color & 0xffffffu), highlight,
                                fixture->boxed);
        else
            m_glyphs.drawFixture(fixture->type, start, end, int(color & 0xffffffu), highlight,
                                 fixture->boxed, m_boxScale);
    }
    if (batched)
        m_fixtureBatch->draw(m_glyphs, m_boxScale);
    return range;
}

int nyGlScene::drawMonitorPoints()
{
    if (!m_ballMarker)
        return -1;
    for (const nyMonitorPointBase* point : qAsConst(m_monitorPoints)) {
        if (!point || point->m_type < 0 || point->m_type >= MONITOR_KIND_COUNT ||
            !m_monitorKindVisible[point->m_type])
            continue;
        if (point->m_part < 0 || point->m_part >= MAX_PARTS || !m_partVisible[point->m_part])
            continue;
        m_ballMarker->setColor(point->m_highlighted ? QColor(255, 127, 0) : QColor(255, 0, 255));
        placeAt(*m_ballMarker, toDisplayFrame(point->m_position));
        m_ballMarker->draw();
    }
    return 0;
}

void nyGlScene::applyGridColorToPartLines()
{
    for (const nyPartLine& line : qAsConst(m_partLines))
        if (line.line)
            line.line->recolor(m_gridColor);
}

void nyGlScene::rebuildGridLines(float width)
{
    for (const nyPartLine& line : qAsConst(m_partLines)) {
        if (!line.line)
            continue;
        line.line->buildTube(line.line->m_start, line.line->m_end, 10.0f * width, 8);
        line.line->recolor(m_gridColor);
    }
}
