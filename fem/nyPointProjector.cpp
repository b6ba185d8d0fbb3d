#include "fem/nyPointProjector.h"

#include "core/nyNumberText.h"
#include "core/nyGeometry.h"
#include "fem/bdf/nyBdfReader.h"
#include "fem/model/nyBdfModel.h"
#include "fem/model/nyFemElement.h"
#include "fem/model/nyFemNode.h"
#include "fem/nyFemReportSink.h"
#include "nets/nyNetPointLocation.h"

#include <QIODevice>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

float axis(const nyV3d& v, int a)
{
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}

bool inBox(const nyV3d& p, const nyV3d* corners, int n, float margin, bool anyAxis)
{
    bool inside[3];
    for (int a = 0; a < 3; ++a) {
        float lo = axis(corners[0], a), hi = lo;
        for (int k = 1; k < n; ++k) {
            lo = std::min(lo, axis(corners[k], a));
            hi = std::max(hi, axis(corners[k], a));
        }
        inside[a] = axis(p, a) >= lo - margin && axis(p, a) <= hi + margin;
    }
    return anyAxis ? inside[0] || inside[1] || inside[2] : inside[0] && inside[1] && inside[2];
}

float triangleArea(const nyV3d& a, const nyV3d& b, const nyV3d& c)
{
    return 0.5f * length(cross(b - a, c - a));
}

// Each corner's weight: the area of the triangle of p and the two other corners over the area
// of the element triangle.
void barycentricWeights(const nyV3d& p, const nyV3d c[3], QVector<double>& weights)
{
    const float area = triangleArea(c[0], c[1], c[2]);
    weights = {double(triangleArea(p, c[1], c[2]) / area),
               double(triangleArea(c[0], p, c[2]) / area),
               double(triangleArea(c[0], c[1], p) / area)};
}

// The distance of p from the plane of a triangle, or from the nearer of the planes of a
// quadrangle's two halves (one plane for a flat quadrangle); infinite for a degenerate face.
float faceDistance(const nyV3d& p, const nyV3d* c, int corners)
{
    nyV3d foot;
    float d = 0.0f;
    projectPointOnPlane(p, c[0], c[1], c[2], foot, d);
    float distance = std::isfinite(d) ? std::fabs(d) : INFINITY;
    if (corners == 4) {
        projectPointOnPlane(p, c[0], c[2], c[3], foot, d);
        if (std::isfinite(d))
            distance = std::min(distance, std::fabs(d));
    }
    return distance;
}

// A coordinate of a point file: 0 when the field is no number; false when it is nan, inf or
// beyond the float range.
bool coordinate(const QByteArray& field, float& value)
{
    return readNumber(field, value) != nyNumberRead::NotFinite;
}

} // namespace

nyPointProjector::nyPointProjector(nyBdfModel* model, nyFemReportSink* sink)
    : m_sink(sink), m_model(model)
{
}

nyPointProjector::~nyPointProjector() = default;

void nyPointProjector::setModel(nyBdfModel* model, nyFemReportSink* sink)
{
    m_model.reset(model);
    m_sink.reset(sink);
    m_modelSize = -1.0f;
}

float nyPointProjector::modelSize() const
{
    if (m_modelSize >= 0.0f)
        return m_modelSize;
    nyV3d lo{0.0f, 0.0f, 0.0f}, hi{0.0f, 0.0f, 0.0f};
    bool any = false;
    for (const nyFemNode* node : m_model->nodes()) {
        if (!node)
            continue;
        const nyV3d g{node->x, node->y, node->z};
        lo = any ? nyV3d{std::min(lo.x, g.x), std::min(lo.y, g.y), std::min(lo.z, g.z)} : g;
        hi = any ? nyV3d{std::max(hi.x, g.x), std::max(hi.y, g.y), std::max(hi.z, g.z)} : g;
        any = true;
    }
    const float size = length(hi - lo);
    m_modelSize = std::isfinite(size) ? size : 0.0f;
    return m_modelSize;
}

qint32 nyPointProjector::gridIdOf(int gridNumber) const
{
    if (!m_model || !m_model->reader())
        return -2;
    const nyBdfIdMap& map = m_model->reader()->idMap(nySPEC_GRID);
    if (map.empty())
        return -2;
    const int i = gridNumber - 1;
    return i >= 0 && size_t(i) < map.size() ? map[size_t(i)].oldId : -1;
}

bool nyPointProjector::gridPosition(int gridNumber, nyV3d& position) const
{
    const QVector<nyFemNode*>& nodes = m_model->nodes();
    if (gridNumber < 1 || gridNumber > nodes.size() || !nodes[gridNumber - 1])
        return false;
    const nyFemNode* node = nodes[gridNumber - 1];
    position = nyV3d{node->x, node->y, node->z};
    return true;
}

nyProjectionResult nyPointProjector::locate(const nyV3d& p, float tolerance) const
{
    nyProjectionResult result;
    if (!m_model)
        return result;

    // Relative to the point's distance from the origin, but never below the model's size: a
    // grid point at the origin or beside it is matched too.
    const float scale = std::max(length(p), modelSize());
    if (scale > 0.0f) {
        for (const nyFemNode* node : m_model->nodes()) {
            if (node && length(nyV3d{node->x, node->y, node->z} - p) / scale < tolerance) {
                result.gridIds = {gridIdOf(node->gridId)};
                result.weights = {1.0};
                return result;
            }
        }
    }

    // An edge within the tolerance of the grid test, measured in space: a point written with
    // the point file's precision beside an edge of a tilted element lies on that edge, not
    // inside the element with two of its corners at weight 0.
    const float reach = tolerance * scale;
    for (const nyFemElement* element : m_model->elements()) {
        const QVector<int32_t>& grids = element->cornerGrids();
        for (int k = 0; k < grids.size(); ++k) {
            const int ge = grids[k];
            const int gd = grids[(k + 1) % grids.size()];
            nyV3d e, d;
            if (!gridPosition(ge, e) || !gridPosition(gd, d))
                continue;
            const nyV3d along = d - e;
            const float edge = length(along);
            if (!(edge > 0.0f))
                continue;
            // The foot of p on the edge's line at t (0 at e, 1 at d).
            const float t = dot(p - e, along) / (edge * edge);
            if (!(length(p - (e + t * along)) < reach) || !(t * edge > -reach) ||
                !((1.0f - t) * edge > -reach))
                continue;
            const double at = double(std::min(1.0f, std::max(0.0f, t)));
            result.gridIds = {gridIdOf(ge), gridIdOf(gd)};
            result.weights = {1.0 - at, at};
            return result;
        }
    }

    for (const nyFemElement* element : m_model->elements()) {
        const QVector<int32_t>& grids = element->cornerGrids();
        if (grids.size() != 3 && grids.size() != 4)
            continue;
        nyV3d c[4];
        bool known = true;
        for (int k = 0; k < grids.size(); ++k)
            known = known && gridPosition(grids[k], c[k]);
        if (!known || !inBox(p, c, grids.size(), 0.0f, false))
            continue;
        // On the face only within the tolerance of the grid test: a point above a tilted face
        // inside its box and sides is projected, never taken as its own projection.
        if (!(faceDistance(p, c, grids.size()) < reach))
            continue;
        if (grids.size() == 3) {
            if (!pointInTriangle3d(p, c[0], c[1], c[2], 0.001))
                continue;
            result.gridIds = {gridIdOf(grids[0]), gridIdOf(grids[1]), gridIdOf(grids[2])};
            barycentricWeights(p, c, result.weights);
            return result;
        }
        const nyV3d quad[4] = {c[3], c[0], c[1], c[2]};
        float s = 0.0f, t = 0.0f;
        if (!pointInQuad3d(p, quad[0], quad[1], quad[2], quad[3]) ||
            !quadLocalCoordsInSpace(quad, p, s, t))
            continue;
        result.gridIds = {gridIdOf(grids[2]), gridIdOf(grids[3]), gridIdOf(grids[0]),
                          gridIdOf(grids[1])};
        result.weights = {double((1 - s) * t), double((1 - s) * (1 - t)), double(s * (1 - t)),
                          double(s * t)};
        return result;
    }
    return result;
}

QVector<qint32> nyPointProjector::gridIdsAt(const nyV3d& p, float tolerance) const
{
    QVector<qint32> ids;
    if (!m_model)
        return ids;
    const float scale = std::max(length(p), modelSize());
    if (!(scale > 0.0f))
        return ids;
    for (const nyFemNode* node : m_model->nodes()) {
        if (node && length(nyV3d{node->x, node->y, node->z} - p) / scale < tolerance)
            ids.append(gridIdOf(node->gridId));
    }
    return ids;
}

nyProjectionResult nyPointProjector::projectNearest(const nyV3d& p, float margin)
{
    nyProjectionResult result;
    if (!m_model)
        return result;
    float best = 3.4e38f;
    nyV3d bestPoint{0.0f, 0.0f, 0.0f};
    for (const nyFemElement* element : m_model->elements()) {
        const QVector<int32_t>& grids = element->cornerGrids();
        if (grids.size() != 3 && grids.size() != 4)
            continue;
        nyV3d c[4];
        bool known = true;
        for (int k = 0; k < grids.size(); ++k)
            known = known && gridPosition(grids[k], c[k]);
        // Passed over only when p lies outside the enlarged box on all three axes.
        if (!known || !inBox(p, c, grids.size(), margin, true))
            continue;
        if (grids.size() == 3) {
            nyV3d foot;
            float d = 0.0f;
            if (!pointInTriangle3d(p, c[0], c[1], c[2], 0.001) ||
                !projectPointOnPlane(p, c[0], c[1], c[2], foot, d) || !(d < best))
                continue;
            best = d;
            bestPoint = foot;
            result.gridIds = {gridIdOf(grids[0]), gridIdOf(grids[1]), gridIdOf(grids[2])};
            barycentricWeights(foot, c, result.weights);
            continue;
        }
        const nyV3d quad[4] = {c[3], c[0], c[1], c[2]};
        float s = 0.0f, t = 0.0f;
        if (!isPointOverQuad(p, quad) || !quadLocalCoordsInSpace(quad, p, s, t))
            continue;
        const nyV3d q = (1 - s) * (1 - t) * quad[0] + s * (1 - t) * quad[1] + s * t * quad[2] +
                        (1 - s) * t * quad[3];
        const float d = length(q - p);
        if (!(d < best))
            continue;
        best = d;
        bestPoint = q;
        result.gridIds = {gridIdOf(grids[0]), gridIdOf(grids[3]), gridIdOf(grids[2]),
                          gridIdOf(grids[1])};
        result.weights = {double(s * (1 - t)), double((1 - s) * (1 - t)), double((1 - s) * t),
                          double(s * t)};
    }
    if (!result.isEmpty())
        m_projectedPoints.append(bestPoint);
    return result;
}

int nyPointProjector::projectAll()
{
    int firstMissed = -1;
    for (int i = 0; i < m_points.size(); ++i) {
        nyProjectionResult result = locate(m_points[i], 1e-5f);
        if (!result.isEmpty())
            m_projectedPoints.append(m_points[i]);
        else
            result = projectNearest(m_points[i], 10.0f);
        if (!result.isEmpty()) {
            result.pointIndex = i;
            m_results.append(result);
        } else if (firstMissed < 0) {
            firstMissed = i;
        }
    }
    return firstMissed;
}

bool nyPointProjector::writeProjections(QIODevice* device) const
{
    QByteArray text;
    for (int k = 0; k < m_projectedPoints.size() && k < m_results.size(); ++k) {
        const nyV3d& q = m_projectedPoints[k];
        // A point index beyond the name list writes an empty name.
        text += pointName(m_results[k].pointIndex).toLatin1() + ' ' +
                QByteArray(QString::asprintf("%.3f %.3f %.3f", double(q.x), double(q.y),
                                             double(q.z))
                               .toLatin1()) +
                "\r\n";
    }
    return device && device->write(text) == text.size();
}

int nyPointProjector::readPoints(const QByteArray& text, QString* notFiniteLine)
{
    if (notFiniteLine)
        notFiniteLine->clear();
    int added = 0;
    QByteArray line;
    // Lines end at "=", ",", CR, LF and the end of the text; a NUL ends the reading.
    for (int i = 0; i <= text.size(); ++i) {
        const char c = i < text.size() ? text.at(i) : '\n';
        if (c == '\0')
            break;
        if (c != '=' && c != ',' && c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        const QByteArray trimmed = line.trimmed();
        line.clear();
        if (trimmed.isEmpty())
            continue;
        QList<QByteArray> fields;
        for (const QByteArray& f : trimmed.split(' '))
            for (const QByteArray& g : f.split('\t'))
                if (!g.isEmpty())
                    fields.append(g);
        if (fields.size() != 3 && fields.size() != 4)
            break;
        const int first = fields.size() - 3;
        nyV3d point;
        if (!coordinate(fields[first], point.x) || !coordinate(fields[first + 1], point.y) ||
            !coordinate(fields[first + 2], point.z)) {
            if (notFiniteLine)
                *notFiniteLine = QString::fromLatin1(trimmed);
            break;
        }
        if (first == 1)
            addPointName(QString::fromLatin1(fields[0]));
        m_points.append(point);
        ++added;
    }
    return added;
}

void nyPointProjector::fillResultGridIds()
{
    m_resultGridIds.clear();
    QSet<qint32> seen;
    for (const nyProjectionResult& r : qAsConst(m_results))
        for (const qint32 id : r.gridIds)
            if (!seen.contains(id)) {
                seen.insert(id);
                m_resultGridIds.append(id);
            }
}
