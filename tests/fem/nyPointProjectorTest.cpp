#include "fem/nyPointProjector.h"
#include "fem/model/nyBdfModel.h"

#include "nyBdfDeck.h"
#include "nyTestDir.h"

#include <QBuffer>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace {

// A 3 x 3 quadrilateral (grids 11 to 14) and beside it a triangle (12, 15, 13), both facing +z.
struct ProjectorTest : ::testing::Test
{
    void SetUp() override
    {
        const QByteArray text = deck({line8({"GRID", "11", "", "0.0", "0.0", "0.0"}),
                                      line8({"GRID", "12", "", "3.0", "0.0", "0.0"}),
                                      line8({"GRID", "13", "", "3.0", "3.0", "0.0"}),
                                      line8({"GRID", "14", "", "0.0", "3.0", "0.0"}),
                                      line8({"GRID", "15", "", "6.0", "0.0", "0.0"}),
                                      line8({"MAT1", "1", "70000.", "", "0.3"}),
                                      line8({"PSHELL", "5", "1", "1.0", "1"}),
                                      line8({"CQUAD4", "1", "5", "11", "12", "13", "14"}),
                                      line8({"CTRIA3", "2", "5", "12", "15", "13"})});
        ASSERT_TRUE(dir.write("plate.bdf", text));
        auto* model = new nyBdfModel;
        ASSERT_TRUE(model->load(dir.file("plate.bdf"))) << qPrintable(model->errorText());
        projector.setModel(model);
    }

    void expectResult(const nyProjectionResult& r, const QVector<qint32>& ids,
                      const QVector<double>& weights)
    {
        ASSERT_EQ(r.gridIds, ids);
        ASSERT_EQ(r.weights.size(), weights.size());
        for (int i = 0; i < weights.size(); ++i)
            EXPECT_NEAR(r.weights[i], weights[i], 1e-5) << "weight " << i;
    }

    nyTestDir dir;
    nyPointProjector projector;
};

} // namespace

TEST_F(ProjectorTest, LocateOnGridEdgeAndFace)
{
    // A grid point wins over the edges and faces it also lies on.
    expectResult(projector.locate({3, 3, 0}, 1e-5f), {13}, {1.0});
    expectResult(projector.locate({1.5f, 0, 0}, 1e-5f), {11, 12}, {0.5, 0.5});
    expectResult(projector.locate({1, 0, 0}, 1e-5f), {11, 12}, {2.0 / 3, 1.0 / 3});
    expectResult(projector.locate({4, 1, 0}, 1e-5f), {12, 15, 13}, {1.0 / 3, 1.0 / 3, 1.0 / 3});
    // Inside the quadrilateral: corners c3, c4, c1, c2 with the bilinear weights.
    expectResult(projector.locate({1, 2, 0}, 1e-5f), {13, 14, 11, 12},
                 {2.0 / 9, 4.0 / 9, 2.0 / 9, 1.0 / 9});
    EXPECT_TRUE(projector.locate({1, 2, 2}, 1e-5f).isEmpty());
    EXPECT_EQ(projector.locate({1.5f, 0, 0}, 1e-5f).pointIndex, 0);
    // Without a model nothing is placed.
    nyPointProjector empty;
    EXPECT_TRUE(empty.locate({3, 3, 0}, 1e-5f).isEmpty());
}

// A grid point matches within the tolerance relative to the model's size, also at the origin
// (grid 11), where a tolerance relative to the point's own distance from it matches nothing.
TEST_F(ProjectorTest, GridPointsAtAndBesideTheOrigin)
{
    const struct
    {
        nyV3d point;
        QVector<qint32> ids;
        QVector<double> weights;
    } cases[] = {
        {{0, 0, 0}, {11}, {1.0}},
        {{1e-6f, 0, 0}, {11}, {1.0}},
        {{0, 3e-6f, -2e-6f}, {11}, {1.0}},
        {{0, 3, 0}, {14}, {1.0}},
        // Farther than the tolerance of the model's size: on the edge, not on the grid.
        {{3e-3f, 0, 0}, {11, 12}, {0.999, 0.001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << " " << c.point.y << " " << c.point.z);
        expectResult(projector.locate(c.point, 1e-5f), c.ids, c.weights);
    }
    // Far from the origin the point's own distance still sets the tolerance.
    ASSERT_TRUE(dir.write("far.bdf", deck({line8({"GRID", "1", "", "1.0E+5", "0.0", "0.0"}),
                                           line8({"GRID", "2", "", "100001.", "0.0", "0.0"}),
                                           line8({"GRID", "3", "", "100001.", "1.0", "0.0"}),
                                           line8({"MAT1", "1", "70000.", "", "0.3"}),
                                           line8({"PSHELL", "5", "1", "1.0", "1"}),
                                           line8({"CTRIA3", "1", "5", "1", "2", "3"})})));
    auto* far = new nyBdfModel;
    ASSERT_TRUE(far->load(dir.file("far.bdf"))) << qPrintable(far->errorText());
    projector.setModel(far);
    expectResult(projector.locate({100000.5f, 0, 0}, 1e-5f), {1}, {1.0});
}

TEST_F(ProjectorTest, NearestProjection)
{
    // Two above the quadrilateral: its foot (1, 2, 0) with corners c1, c4, c3, c2.
    const nyProjectionResult above = projector.projectNearest({1, 2, 2}, 10.0f);
    expectResult(above, {11, 14, 13, 12}, {2.0 / 9, 4.0 / 9, 2.0 / 9, 1.0 / 9});
    ASSERT_EQ(projector.m_projectedPoints.size(), 1);
    EXPECT_NEAR(projector.m_projectedPoints[0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(projector.m_projectedPoints[0].y, 2.0f, 1e-5f);
    EXPECT_NEAR(projector.m_projectedPoints[0].z, 0.0f, 1e-5f);

    // Above the triangle: its foot's barycentric weights; behind it: no projection.
    expectResult(projector.projectNearest({4, 1, 5}, 10.0f), {12, 15, 13},
                 {1.0 / 3, 1.0 / 3, 1.0 / 3});
    EXPECT_TRUE(projector.projectNearest({4, 1, -2}, 10.0f).isEmpty());
    EXPECT_TRUE(projector.projectNearest({100, 100, 100}, 10.0f).isEmpty());
    EXPECT_EQ(projector.m_projectedPoints.size(), 2);
}

TEST_F(ProjectorTest, ProjectAllAndWriteProjections)
{
    projector.m_points = {{1.5f, 0, 0}, {100, 100, 100}, {1, 2, 2}};
    for (const char* name : {"A", "B", "C"})
        projector.addPointName(name);
    EXPECT_EQ(projector.projectAll(), 1);
    ASSERT_EQ(projector.m_results.size(), 2);
    EXPECT_EQ(projector.projection(0).pointIndex, 0);
    EXPECT_EQ(projector.projection(1).pointIndex, 2);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(projector.writeProjections(&buffer));
    EXPECT_EQ(buffer.data(), QByteArray("A 1.500 0.000 0.000\r\nC 1.000 2.000 0.000\r\n"));

    // A point without a name is written with an empty one.
    projector.m_pointNames = QStringList{"A"};
    QBuffer unnamed;
    unnamed.open(QIODevice::WriteOnly);
    ASSERT_TRUE(projector.writeProjections(&unnamed));
    EXPECT_EQ(unnamed.data(), QByteArray("A 1.500 0.000 0.000\r\n 1.000 2.000 0.000\r\n"));
    EXPECT_EQ(projector.pointName(5), QString());
}

TEST(PointFile, ReadsNamedAndUnnamedPointsUntilAnotherFieldCount)
{
    const struct
    {
        const char* name;
        QByteArray text;
        int points;
        QStringList names;
    } cases[] = {
        {"names and tabs", "A 1 2 3\r\nB\t4  5\t6\n", 2, {"A", "B"}},
        {"three fields add a point only", "1 2 3\r7 8 9\r\n", 2, {}},
        {"two fields end the reading", "A 1 2 3\n1 2\nB 4 5 6\n", 1, {"A"}},
        {"five fields end the reading", "A 1 2 3 4\nB 4 5 6\n", 0, {}},
        // "=" and "," end lines as CR and LF do; empty lines are dropped.
        {"separators", "A 1 2 3,B 4 5 6=\n\n,C 7 8 9", 3, {"A", "B", "C"}},
        {"empty", "", 0, {}},
        {"a NUL ends the reading", QByteArray("A 1 2 3\nB 4 5 6\0C 7 8 9", 23), 1, {"A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nyPointProjector projector;
        EXPECT_EQ(projector.readPoints(c.text), c.points);
        EXPECT_EQ(projector.m_points.size(), c.points);
        EXPECT_EQ(projector.m_pointNames, c.names);
    }

    // Fields that are no numbers read as 0; a mixed file pairs names by position.
    nyPointProjector projector;
    QString notFinite = "left over";
    EXPECT_EQ(projector.readPoints("x 1.5 -2e1 abc\r\n4 5 6\r\nC 7 8 9\r\n", &notFinite), 3);
    EXPECT_TRUE(notFinite.isEmpty());
    ASSERT_EQ(projector.m_points.size(), 3);
    EXPECT_EQ(projector.m_points[0].x, 1.5f);
    EXPECT_EQ(projector.m_points[0].y, -20.0f);
    EXPECT_EQ(projector.m_points[0].z, 0.0f);
    EXPECT_EQ(projector.m_points[2].x, 7.0f);
    EXPECT_EQ(projector.m_pointNames, (QStringList{"x", "C"}));
    EXPECT_EQ(projector.pointName(1), QStringLiteral("C"));
}

// A coordinate that is nan, inf or beyond the float range is no point at 0: the reading ends
// at its line, which the caller is given to name.
TEST(PointFile, ANumberThatIsNoFiniteFloatEndsTheReadingAtItsLine)
{
    for (const char* bad : {"nan", "-inf", "1e39", "-3.5e38", "1e400"}) {
        SCOPED_TRACE(bad);
        const QByteArray line = QByteArray("B 4 ") + bad + " 6";
        nyPointProjector projector;
        QString notFinite;
        EXPECT_EQ(projector.readPoints("A 1 2 3\r\n" + line + "\r\nC 7 8 9\r\n", &notFinite), 1);
        EXPECT_EQ(notFinite, QString::fromLatin1(line));
        EXPECT_EQ(projector.m_points.size(), 1);
        EXPECT_EQ(projector.m_pointNames, QStringList{"A"});
        // Without a line asked for, the same points.
        nyPointProjector quiet;
        EXPECT_EQ(quiet.readPoints(line + "\r\n"), 0);
    }
}

// A plate tilted 45 degrees about x (the plane y = z): a quadrilateral and a triangle. Points
// above a face, inside its box and sides, are not on it: they are projected onto it, and the
// projection, not the point, is written.
TEST(ProjectorTilted, PointsAboveATiltedFaceAreProjectedNotTakenAsOnIt)
{
    nyTestDir dir;
    ASSERT_TRUE(dir.write("tilted.bdf", deck({line8({"GRID", "21", "", "0.0", "0.0", "0.0"}),
                                              line8({"GRID", "22", "", "3.0", "0.0", "0.0"}),
                                              line8({"GRID", "23", "", "3.0", "3.0", "3.0"}),
                                              line8({"GRID", "24", "", "0.0", "3.0", "3.0"}),
                                              line8({"GRID", "25", "", "6.0", "0.0", "0.0"}),
                                              line8({"MAT1", "1", "70000.", "", "0.3"}),
                                              line8({"PSHELL", "5", "1", "1.0", "1"}),
                                              line8({"CQUAD4", "1", "5", "21", "22", "23", "24"}),
                                              line8({"CTRIA3", "2", "5", "22", "25", "23"})})));
    auto* model = new nyBdfModel;
    ASSERT_TRUE(model->load(dir.file("tilted.bdf"))) << qPrintable(model->errorText());
    nyPointProjector projector(model);
    const float s = 1.0f / std::sqrt(2.0f);
    const nyV3d normal{0.0f, -s, s};
    const nyV3d onFaces[] = {{1.0f, 1.5f, 1.5f}, {4.0f, 1.0f, 1.0f}};
    for (const nyV3d& on : onFaces) {
        EXPECT_FALSE(projector.locate(on, 1e-5f).isEmpty());
        for (const float height : {0.02f, 0.5f, 1.0f}) {
            SCOPED_TRACE(height);
            const nyV3d above = on + height * normal;
            EXPECT_TRUE(projector.locate(above, 1e-5f).isEmpty());
            projector.m_points = {above};
            projector.m_projectedPoints.clear();
            projector.m_results.clear();
            ASSERT_EQ(projector.projectAll(), -1);
            ASSERT_EQ(projector.m_projectedPoints.size(), 1);
            const nyV3d foot = projector.m_projectedPoints[0];
            EXPECT_NEAR(foot.x, on.x, 1e-4f);
            EXPECT_NEAR(foot.y, on.y, 1e-4f);
            EXPECT_NEAR(foot.z, on.z, 1e-4f);
        }
    }
}

namespace {

// A point of a plane given by an origin and two axes, at plane coordinates (x, y).
struct PlaneFrame
{
    const char* name;
    nyV3d origin, a, b;
    nyV3d at(float x, float y) const { return origin + x * a + y * b; }
};

QByteArray gridLine(int id, const nyV3d& p)
{
    QByteArray line = QByteArray("GRID").leftJustified(8) +
                      QByteArray::number(id).leftJustified(8) + QByteArray(8, ' ');
    for (const float x : {p.x, p.y, p.z})
        line += QByteArray::number(double(x), 'f', 4).leftJustified(8);
    return line;
}

} // namespace

// Points on the faces and edges of elements in every orientation (flat, standing in the x-z and
// y-z planes, slanted), and beside their vertical edges: the grids and weights placed for each
// point must give the point back (sum of weight times grid position), with weights of at least 0
// that add up to 1. Snapping to a corner or edge measured in x and y only would put a point
// beside a vertical edge on the corner above it, and a point on a standing face on its bottom
// edge.
TEST(PointProjector, PlacesPointsOnElementsInEveryOrientation)
{
    const float s = 0.70710678f;
    const PlaneFrame frames[] = {
        {"flat", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {"standing in x-z", {0, 0, 0}, {1, 0, 0}, {0, 0, 1}},
        {"standing in y-z", {5, 2, 1}, {0, 1, 0}, {0, 0, 1}},
        {"standing diagonally", {3, 0, 0}, {s, s, 0}, {0, 0, 1}},
        {"slanted", {0, 0, 4}, {1, 0, 0}, {0, 0.6f, 0.8f}},
        {"slanted both ways", {1, 1, 1}, {s, 0, s}, {-0.5f, s, 0.5f}},
    };
    // In plane coordinates: a rectangle with edges along the axes (vertical ones when b is
    // vertical), a skewed quadrilateral and a triangle.
    const float rectangle[4][2] = {{0, 0}, {10, 0}, {10, 8}, {0, 8}};
    const float skewed[4][2] = {{12, 0}, {22, 1}, {21, 7}, {13, 8}};
    const float triangle[3][2] = {{24, 0}, {34, 0}, {27, 8}};
    // Points in bilinear (u, v) of the quadrilaterals, and in barycentric terms of the triangle.
    const float quadPoints[][2] = {{0.5f, 0.5f},    {0.3f, 0.7f},    {0.9f, 0.15f},
                                   {0.25f, 0.0f},   {1.0f, 0.4f},    {0.6f, 1.0f},
                                   {0.0f, 0.8f},    {0.9995f, 0.5f}, {0.9992f, 0.05f},
                                   {0.0005f, 0.9f}, {0.5f, 0.9995f}, {0.0f, 0.0f}};
    const float trianglePoints[][3] = {{1 / 3.0f, 1 / 3.0f, 1 / 3.0f},
                                       {0.5f, 0.5f, 0.0f},
                                       {0.0f, 0.3f, 0.7f},
                                       {0.1f, 0.2f, 0.7f},
                                       {0.9995f, 0.0f, 0.0005f}};

    for (const PlaneFrame& frame : frames) {
        SCOPED_TRACE(frame.name);
        nyTestDir dir;
        QList<QByteArray> lines;
        QVector<nyV3d> grids; // grid id k + 1 at grids[k]
        auto addGrid = [&](const float xy[2]) {
            // As the deck holds it, with 4 decimals.
            nyV3d g = frame.at(xy[0], xy[1]);
            for (float* x : {&g.x, &g.y, &g.z})
                *x = QByteArray::number(double(*x), 'f', 4).toFloat();
            grids << g;
            lines << gridLine(grids.size(), grids.last());
        };
        for (const auto* shape : {rectangle, skewed})
            for (int k = 0; k < 4; ++k)
                addGrid(shape[k]);
        for (int k = 0; k < 3; ++k)
            addGrid(triangle[k]);
        lines << line8({"MAT1", "1", "70000.", "", "0.3"})
              << line8({"PSHELL", "5", "1", "1.0", "1"})
              << line8({"CQUAD4", "1", "5", "1", "2", "3", "4"})
              << line8({"CQUAD4", "2", "5", "5", "6", "7", "8"})
              << line8({"CTRIA3", "3", "5", "9", "10", "11"});
        ASSERT_TRUE(dir.write("model.bdf", lines.join("\r\n") + "\r\n"));
        nyPointProjector projector;
        auto* model = new nyBdfModel;
        ASSERT_TRUE(model->load(dir.file("model.bdf"))) << qPrintable(model->errorText());
        projector.setModel(model);

        QVector<QPair<QString, nyV3d>> points;
        for (int q = 0; q < 2; ++q) {
            const nyV3d* c = grids.constData() + 4 * q;
            for (const auto& uv : quadPoints) {
                const float u = uv[0], v = uv[1];
                points.append({QString::asprintf("quad %d at (%g, %g)", q + 1, u, v),
                               (1 - u) * (1 - v) * c[0] + u * (1 - v) * c[1] + u * v * c[2] +
                                   (1 - u) * v * c[3]});
            }
        }
        for (const auto& w : trianglePoints)
            points.append({QString::asprintf("triangle at (%g, %g, %g)", w[0], w[1], w[2]),
                           w[0] * grids[8] + w[1] * grids[9] + w[2] * grids[10]});

        for (const auto& point : points) {
            SCOPED_TRACE(point.first.toStdString());
            projector.m_points = {point.second};
            projector.m_results.clear();
            projector.m_projectedPoints.clear();
            ASSERT_EQ(projector.projectAll(), -1);
            const nyProjectionResult r = projector.projection(0);
            ASSERT_EQ(r.gridIds.size(), r.weights.size());
            nyV3d placed{0, 0, 0};
            double sum = 0;
            for (int k = 0; k < r.gridIds.size(); ++k) {
                ASSERT_GE(r.gridIds[k], 1);
                ASSERT_LE(r.gridIds[k], grids.size());
                EXPECT_GE(r.weights[k], -1e-6);
                sum += r.weights[k];
                placed = placed + float(r.weights[k]) * grids[r.gridIds[k] - 1];
            }
            EXPECT_NEAR(sum, 1.0, 1e-5);
            EXPECT_LT(length(placed - point.second), 2e-3f)
                << "placed at " << placed.x << " " << placed.y << " " << placed.z;
        }
    }
}

// Plates of 4 x 4 quadrilaterals tilted up to 17 degrees, at the origin and far from it: every
// grid point and every edge midpoint, written to a point file with 3 decimals and read back,
// lies within the projector's tolerance of its grid or edge. A grid point carries its grid, an
// edge midpoint its edge's two grids at half weight each, a face centre its element's four
// grids; a point 20 tolerances off the plate beside an edge midpoint is on nothing.
TEST(PointProjector, EdgeMidpointsOfTiltedPlatesCarryTheirEdgesGrids)
{
    const float pi = 3.14159265f;
    const nyV3d origins[] = {{0, 0, 0}, {12000, 3000, 500}};
    // Rotations about y by beta, then about x by alpha (degrees).
    const float tilts[][2] = {{0, 0}, {5, 3}, {11, 7}, {17, 0}, {0, 17}, {12, 12}};
    const int n = 5; // grids per side
    const float spacing = 25.0f;
    for (const nyV3d& origin : origins) {
        for (const auto& tilt : tilts) {
            SCOPED_TRACE(testing::Message() << "origin " << origin.x << ", tilt " << tilt[0]
                                            << " and " << tilt[1] << " degrees");
            const float alpha = tilt[0] * pi / 180, beta = tilt[1] * pi / 180;
            const nyV3d a{std::cos(beta), std::sin(beta) * std::sin(alpha),
                          -std::sin(beta) * std::cos(alpha)};
            const nyV3d b{0, std::cos(alpha), std::sin(alpha)};
            const nyV3d normal = cross(a, b);
            // Grid i + n j + 1 at plane coordinates (i, j) times the spacing, in large fields.
            QVector<nyV3d> grids;
            QList<QByteArray> lines;
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    nyV3d g = origin + (spacing * i) * a + (spacing * j) * b;
                    QByteArray fields[3];
                    for (int k = 0; k < 3; ++k) {
                        float* x = k == 0 ? &g.x : k == 1 ? &g.y : &g.z;
                        fields[k] = QByteArray::number(double(*x), 'f', 6);
                        *x = fields[k].toFloat();
                    }
                    grids << g;
                    const QByteArray id = QByteArray::number(grids.size());
                    lines << QByteArray("GRID*").leftJustified(8) + id.leftJustified(16) +
                                 QByteArray(16, ' ') + fields[0].leftJustified(16) +
                                 fields[1].leftJustified(16) + "*"
                          << QByteArray("*").leftJustified(8) + fields[2];
                }
            }
            lines << line8({"MAT1", "1", "70000.", "", "0.3"})
                  << line8({"PSHELL", "5", "1", "1.0", "1"});
            auto gridOf = [n](int i, int j) { return i + n * j + 1; };
            for (int j = 0; j + 1 < n; ++j)
                for (int i = 0; i + 1 < n; ++i)
                    lines << line8({"CQUAD4", QByteArray::number(i + n * j + 1).constData(), "5",
                                    QByteArray::number(gridOf(i, j)).constData(),
                                    QByteArray::number(gridOf(i + 1, j)).constData(),
                                    QByteArray::number(gridOf(i + 1, j + 1)).constData(),
                                    QByteArray::number(gridOf(i, j + 1)).constData()});
            nyTestDir dir;
            ASSERT_TRUE(dir.write("plate.bdf", lines.join("\r\n") + "\r\n"));
            auto* model = new nyBdfModel;
            ASSERT_TRUE(model->load(dir.file("plate.bdf"))) << qPrintable(model->errorText());
            nyPointProjector projector(model);

            // Each point with the grids it must carry (weights equal) or, for a centre, four.
            struct Expected
            {
                QString name;
                nyV3d point;
                QVector<qint32> ids;
            };
            QVector<Expected> expected;
            for (int j = 0; j < n; ++j) {
                for (int i = 0; i < n; ++i) {
                    const qint32 g = gridOf(i, j);
                    expected.append({QString::asprintf("grid %d", g), grids[g - 1], {g}});
                    for (const auto& step : {std::make_pair(1, 0), std::make_pair(0, 1)}) {
                        if (i + step.first >= n || j + step.second >= n)
                            continue;
                        const qint32 h = gridOf(i + step.first, j + step.second);
                        expected.append({QString::asprintf("edge %d-%d", g, h),
                                         0.5f * (grids[g - 1] + grids[h - 1]),
                                         {g, h}});
                    }
                    if (i + 1 < n && j + 1 < n)
                        expected.append(
                            {QString::asprintf("centre of %d", g),
                             0.25f *
                                 (grids[g - 1] + grids[gridOf(i + 1, j) - 1] +
                                  grids[gridOf(i + 1, j + 1) - 1] + grids[gridOf(i, j + 1) - 1]),
                             {g, gridOf(i + 1, j), gridOf(i + 1, j + 1), gridOf(i, j + 1)}});
                }
            }
            QByteArray file;
            for (const Expected& e : expected)
                file += QString::asprintf("%.3f %.3f %.3f\r\n", double(e.point.x),
                                          double(e.point.y), double(e.point.z))
                            .toLatin1();
            ASSERT_EQ(projector.readPoints(file), expected.size());
            EXPECT_EQ(projector.projectAll(), -1);
            QHash<int, nyProjectionResult> placed;
            for (const nyProjectionResult& r : projector.m_results)
                placed.insert(r.pointIndex, r);
            // Every point placed otherwise, with what it got.
            QStringList wrong;
            for (int k = 0; k < expected.size(); ++k) {
                const Expected& e = expected[k];
                const nyProjectionResult r = placed.value(k);
                QVector<qint32> ids = r.gridIds, want = e.ids;
                std::sort(ids.begin(), ids.end());
                std::sort(want.begin(), want.end());
                bool right = ids == want && r.weights.size() == r.gridIds.size();
                QStringList got;
                for (int g = 0; g < r.gridIds.size(); ++g) {
                    got << QString::asprintf("%d at %.4f", r.gridIds[g], r.weights.value(g));
                    right = right && std::fabs(r.weights.value(g) - 1.0 / e.ids.size()) < 1e-3;
                }
                if (!right)
                    wrong << e.name + ": " + (got.isEmpty() ? "not placed" : got.join(", "));
            }
            EXPECT_TRUE(wrong.isEmpty())
                << wrong.size() << " of " << expected.size() << " points placed otherwise, e.g.\n"
                << qPrintable(wrong.mid(0, 4).join("\n"));

            // Off the plate beside each edge midpoint, by 20 times the tolerance of its scale.
            for (const Expected& e : expected) {
                if (e.ids.size() != 2)
                    continue;
                const float reach =
                    1e-5f * std::max(length(e.point), length(grids.last() - grids.first()));
                EXPECT_TRUE(projector.locate(e.point + 20 * reach * normal, 1e-5f).isEmpty())
                    << qPrintable(e.name);
            }
        }
    }
}
