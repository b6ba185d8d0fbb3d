/*
 * Writes a complete synthetic project into a folder for tests: part meshes, per-net structure,
 * initial-gap, stiffness, flexibility and monitor files, fastener files, and last the .nyr project
 * file that names them. writeTestProject hands the layout to a ProjectWriter, whose write() checks
 * it, fills an nyTestProject with the paths and node counts it derives, and builds each file from
 * one shared node numbering and coordinate scheme (nodeId, nodeX, nodeY). Every file goes through
 * a temporary-file write, and the first failure stops the later writes.
 * addTestProjectGravityMatrices later rewrites a written project file to add gravity matrices.
 */
#include "nyTestProject.h"
#include "core/nyAtomicFile.h"
#include "nyTestBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

using nyTestBytes::putDouble;
using nyTestBytes::putInt32;

// A number as C's %g writes it (6 significant digits, C locale); never "-0".
QByteArray num(double v)
{
    // For example 1234567 becomes "1.23457e+06" and 0.5 stays "0.5"; -0.0 compares equal to 0.0,
    // so the test replaces it by a plain zero.
    return QByteArray::number(v == 0.0 ? 0.0 : v, 'g', 6);
}

QByteArray integer(int v)
{
    return QByteArray::number(v);
}

QByteArray vec(double x, double y, double z)
{
    // Three comma-separated coordinates as the text files carry them: vec(20, 0, 0) gives "20, 0,
    // 0".
    return num(x) + ", " + num(y) + ", " + num(z);
}

// Writes bytes to folder/name through a temporary file; false when that fails.
bool writeFile(const QString& folder, const QString& name, const QByteArray& bytes)
{
    nyAtomicFile file(folder + "/" + name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    // A failed open or a short write returns false before commit() is reached.
    return file.commit();
}

// Writes the pieces of one project; the first failure sticks.
class ProjectWriter
{
public:
    // Holds the layout by reference, so the layout must outlive the writer; writeTestProject uses
    // the writer only as a temporary.
    ProjectWriter(const QString& folder, const nyTestProjectLayout& layout)
        : m_folder(folder), m_spec(layout)
    {
    }

    nyTestProject write();

private:
    // A part with no entry in the stiffness map gets 1000.
    double stiffnessOf(int p) const { return m_spec.stiffness.value(p, 1000.0); }
    int nodeId(int part, int net, int position) const
    {
        // Row-major position in the part's grid plus one, offset by 1000 per net and 10000 per
        // part: part 1, net 2, position 5 gives 12006. Ids stay distinct while a grid has at most
        // 1000 nodes and there are at most 10 nets.
        return 10000 * part + 1000 * net + position + 1;
    }
    double nodeX(int net, int column) const
    {
        // Nets sit side by side along x, each columns + 1 spacings wide, leaving one empty column
        // between them: with 3 columns and spacing 10, net 0 ends at x = 20 and net 1 starts at x
        // = 40.
        return (net * (m_spec.columns + 1) + column) * m_spec.spacing;
    }
    double nodeY(int row) const { return row * m_spec.spacing; }
    // 1 for the free part, 2 for the rigid part, 0 otherwise; the free test comes first when both
    // name the same part. The stiffness files carry this marker.
    int marker(int p) const { return p == m_spec.freePart ? 1 : p == m_spec.rigidPart ? 2 : 0; }
    void put(const QString& name, const QByteArray& bytes)
    {
        // After the first failure later files are not attempted, and write() then leaves
        // projectFile empty.
        if (m_ok && !writeFile(m_folder, name, bytes))
            m_ok = false;
    }

    QByteArray partMesh(int p) const;
    QByteArray gridMesh(int p) const;
    QString meshFileName(int p) const;
    QByteArray structureFile(int net) const;
    QByteArray stripQuadrangles(int net) const;
    QByteArray initialGapFile(int net) const;
    QByteArray stiffnessFile(int net, int p, bool threeD) const;
    QByteArray flexibilityFile(int p) const;
    QByteArray monitorFile(int net) const;
    QByteArray fastenerRecord(int hole, bool library) const;
    QByteArray fasteningMap() const;
    QByteArray projectFile(const nyTestProject& project) const;

    QString m_folder;
    const nyTestProjectLayout& m_spec;
    bool m_ok = true;
};

QByteArray ProjectWriter::gridMesh(int p) const
{
    // Binary STL: an 80-byte header beginning "STL ", the facet count, then per facet the
    // normal, three corners and the attribute word: 1 puts it in the junction area, 0 on the
    // plate around it.
    QByteArray header("STL junction-area grid mesh");
    // Pads the header with spaces to the fixed 80 bytes of the format.
    header.append(QByteArray(80 - header.size(), ' '));
    QByteArray facets;
    int count = 0;
    // The whole mesh of part p sits meshDrop below z = 0; parts without an entry stay at 0.
    const double z = -m_spec.meshDrop.value(p, 0.0);
    const auto facet = [&](double ax, double ay, double bx, double by, double cx, double cy,
                           bool junction) {
        // Twelve 4-byte floats, normal then corners, followed by the two attribute bytes: 50 bytes
        // per facet.
        for (const double v : {0.0, 0.0, 1.0, ax, ay, z, bx, by, z, cx, cy, z})
            nyTestBytes::putFloat(facets, float(v));
        facets.append(char(junction ? 1 : 0));
        facets.append(char(0));
        ++count;
    };
    // Cells from the net grid outwards: columns -meshEndCells .. columns - 1 + meshEndCells,
    // rows on the part's far side beyond the net.
    const int ends = std::max(m_spec.meshEndCells, 0);
    const int far = std::max(m_spec.meshFarCells, 0);
    // Part 0's rows run on past the last grid row, every other part's rows start meshFarCells rows
    // before row 0, so part 0 extends towards +y and the others towards -y.
    const int firstRow = p == 0 ? 0 : -far;
    const int lastRow = p == 0 ? m_spec.rows - 1 + far : m_spec.rows - 1;
    for (int i = 0; i < m_spec.netCount; ++i)
        for (int e = firstRow; e < lastRow; ++e)
            for (int f = -ends; f + 1 < m_spec.columns + ends; ++f) {
                // A cell is in the junction area only when it lies wholly inside the grid.
                // Example: 3 columns, 2 rows, meshEndCells 1, meshFarCells 0 give per net the
                // cells f = -1..2 in row 0, of which f = 0 and 1 are junction: 8 facets, 4 of them
                // marked.
                const bool junction = e >= 0 && e + 1 < m_spec.rows && f >= 0 &&
                                      f + 1 < m_spec.columns;
                const double x0 = nodeX(i, f), x1 = nodeX(i, f + 1);
                const double y0 = nodeY(e), y1 = nodeY(e + 1);
                facet(x0, y0, x1, y0, x1, y1, junction);
                facet(x0, y0, x1, y1, x0, y1, junction);
            }
    // The count precedes the facets in the file, so it is written only after all facets have been
    // counted.
    QByteArray out = header;
    putInt32(out, count);
    return out + facets;
}

QString ProjectWriter::meshFileName(int p) const
{
    // ASCII meshes get a different name from the binary grid meshes, and the project file lists
    // whichever name this returns.
    return "part" + QString::number(p) + (m_spec.gridMeshes ? ".stl" : "_text.stl");
}

QByteArray ProjectWriter::partMesh(int p) const
{
    if (m_spec.gridMeshes)
        return gridMesh(p);
    // Two triangles over each net's grid, at z = 0, facing +z.
    QByteArray out = "solid " + testProjectPartName(p).toLatin1() + "\r\n";
    // Each facet faces +z with its corners at z = 0, lines ending in CRLF.
    const auto facet = [&out](double ax, double ay, double bx, double by, double cx, double cy) {
        // The layout of the common ASCII writers: facet lines indented by two blanks.
        out += "  facet normal 0 0 1\r\n    outer loop\r\n";
        out += "      vertex " + num(ax) + " " + num(ay) + " 0\r\n";
        out += "      vertex " + num(bx) + " " + num(by) + " 0\r\n";
        out += "      vertex " + num(cx) + " " + num(cy) + " 0\r\n";
        out += "    endloop\r\n  endfacet\r\n";
    };
    for (int i = 0; i < m_spec.netCount; ++i) {
        // Corners at the first and last grid columns and rows, so the two triangles cover exactly
        // the net's grid and nothing around it.
        const double x0 = nodeX(i, 0), x1 = nodeX(i, m_spec.columns - 1);
        const double y0 = nodeY(0), y1 = nodeY(m_spec.rows - 1);
        facet(x0, y0, x1, y0, x1, y1);
        facet(x0, y0, x1, y1, x0, y1);
    }
    return out + "endsolid\r\n";
}

QByteArray ProjectWriter::structureFile(int net) const
{
    const int perPart = m_spec.columns * m_spec.rows;
    // One node list per net holding every part's grid, all at z = 0 with the same x and y on every
    // part.
    QByteArray out = "NumNodes = " + integer(perPart * m_spec.partCount) + "\r\n";
    out += "NodeCoordinates\r\nNodeId X Y Z Nx Ny Nz";
    out += m_spec.threeD ? " 3D_flag\r\n" : "\r\n";
    for (int p = 0; p < m_spec.partCount; ++p)
        for (int j = 0; j < perPart; ++j) {
            // Position j runs row by row: with 3 columns, j = 4 is column 1 of row 1.
            const int f = j % m_spec.columns, e = j / m_spec.columns;
            out += integer(nodeId(p, net, j)) + ", " + vec(nodeX(net, f), nodeY(e), 0) +
                   ", 0, 0, 1, 0, " + integer(nodeId(p, net, j)) + ", " + integer(p);
            if (m_spec.threeD)
                out += ", 1";
            out += "\r\n";
        }
    // With quadrangleCells set, each part is split into strips instead of the single quadrangle
    // below.
    if (m_spec.quadrangleCells > 0)
        return out + stripQuadrangles(net);
    // One quadrangle per part covering the whole grid, node ids row by row, id 100 net + p + 1.
    for (int p = 0; p < m_spec.partCount; ++p) {
        out += "QuadrangleId = " + integer(100 * net + p + 1) + "\r\nQuadSet = 1\r\n";
        out += "PartId = " + integer(p) + "\r\nisRight = 1\r\n";
        // Links 5 and 6 chain the stack: the quadrangles of the parts above and below.
        const int above = p > 0 ? 100 * net + p : -1;
        // For net 1 with 3 parts, part 1 has id 102, above 101 and below 103; the end parts of the
        // stack get -1.
        const int below = p + 1 < m_spec.partCount ? 100 * net + p + 2 : -1;
        out += "QuadLinks = -1, -1, -1, -1, " + integer(above) + ", " + integer(below) + "\r\n";
        out += "QuadParts = 1, " + integer(p) + "\r\n";
        // Red and blue divisions are cell counts along columns and rows, one less than the node
        // counts.
        out += "RedDivision = " + integer(m_spec.columns - 1) +
               "\r\nBlueDivision = " + integer(m_spec.rows - 1) + "\r\n";
        // All perPart node ids of the part on one line, separated by blanks.
        for (int j = 0; j < perPart; ++j)
            out += integer(nodeId(p, net, j)) + (j + 1 < perPart ? " " : "\r\n");
    }
    return out;
}

QByteArray ProjectWriter::stripQuadrangles(int net) const
{
    QByteArray out;
    // A strip per part: quadrangle i spans columns i n .. (i + 1) n, id 10000 net + 100 p + i + 1.
    const int n = m_spec.quadrangleCells;
    // Integer division: with 8 columns and 3 cells per strip, two strips cover columns 0..3 and
    // 3..6 and column 7 is in none; with more cells than columns - 1 no quadrangle is written.
    const int count = (m_spec.columns - 1) / n;
    auto id = [&](int p, int i) {
        // Off the ends of a strip row or of the part stack the id is -1, which gives the -1 links
        // of the outer strips. Ids stay distinct while a part has fewer than 100 strips.
        return p < 0 || p >= m_spec.partCount || i < 0 || i >= count
                   ? -1
                   : 10000 * net + 100 * p + i + 1;
    };
    for (int p = 0; p < m_spec.partCount; ++p)
        for (int i = 0; i < count; ++i) {
            out += "QuadrangleId = " + integer(id(p, i)) + "\r\nQuadSet = 1\r\n";
            out += "PartId = " + integer(p) + "\r\nisRight = 1\r\n";
            // Links run left, right, two unused, then the same strip on the part above and on the
            // part below.
            out += "QuadLinks = " + integer(id(p, i - 1)) + ", " + integer(id(p, i + 1)) +
                   ", -1, -1, " + integer(id(p - 1, i)) + ", " + integer(id(p + 1, i)) + "\r\n";
            out += "QuadParts = 1, " + integer(p) + "\r\n";
            out += "RedDivision = " + integer(n) +
                   "\r\nBlueDivision = " + integer(m_spec.rows - 1) + "\r\n";
            for (int e = 0; e < m_spec.rows; ++e)
                for (int f = i * n; f <= (i + 1) * n; ++f)
                    out += integer(nodeId(p, net, e * m_spec.columns + f)) +
                           (e + 1 == m_spec.rows && f == (i + 1) * n ? "\r\n" : " ");
        }
    return out;
}

QByteArray ProjectWriter::initialGapFile(int net) const
{
    const int perPart = m_spec.columns * m_spec.rows;
    QByteArray out;
    // One block per adjacent pair of parts, so a single-part project gets an empty gap file.
    for (int p = 0; p + 1 < m_spec.partCount; ++p) {
        out +=
            "SubAreaId = 0\r\nPartId1 = " + integer(p) + "\r\nPartId2 = " + integer(p + 1) + "\r\n";
        for (int j = 0; j < perPart; ++j) {
            const double g = testProjectGap(m_spec, net, p, j % m_spec.columns, j / m_spec.columns);
            // Each line pairs the nodes at the same grid position on the two parts with the gap
            // between them.
            out += integer(nodeId(p, net, j)) + "  " + integer(nodeId(p + 1, net, j)) + "  " +
                   num(g) + "\r\n";
        }
        out += "\r\n";
    }
    return out;
}

QByteArray ProjectWriter::stiffnessFile(int net, int p, bool threeD) const
{
    const int nodes = m_spec.columns * m_spec.rows;
    const int dofs = threeD ? 3 : 1;
    const int n = nodes * dofs;
    const double k = stiffnessOf(p);
    std::vector<double> full;
    // A supplied matrix is used only for the one-dof file and only when it has exactly n * n
    // entries; otherwise the file holds the diagonal k. Example: a 2 x 2 grid in 3D has n = 12 and
    // 144 values.
    if (m_spec.stiffnessMatrix && !threeD)
        full = m_spec.stiffnessMatrix(net, p);
    if (full.size() != size_t(n) * size_t(n))
        full.clear();
    const auto value = [&](int r, int c) {
        return full.empty() ? (r == c ? k : 0.0) : full[size_t(r) * size_t(n) + size_t(c)];
    };
    QByteArray out;
    if (m_spec.binaryStiffness) {
        // Two int32 counts, n * n doubles in row order and room for the optional int32 marker.
        out.reserve(8 + 8 * n * n + 4);
        putInt32(out, nodes);
        putInt32(out, dofs);
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                putDouble(out, value(r, c));
        // Only the free or rigid part carries a trailing marker word; a plain part's file ends
        // after the matrix.
        if (marker(p) != 0)
            putInt32(out, marker(p));
        return out;
    }
    out = "NumNodes = " + integer(nodes) + "\r\nnumDOF = " + integer(dofs) + "\r\n";
    // The text form names the marker in the header line instead, then one value per line.
    out += marker(p) == 1 ? "Matrix Free\r\n" : marker(p) == 2 ? "Matrix Rigid\r\n" : "Matrix\r\n";
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            out += num(value(r, c)) + "\r\n";
    return out;
}

QByteArray ProjectWriter::flexibilityFile(int p) const
{
    const int n = m_spec.columns * m_spec.rows;
    QByteArray out;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            putDouble(out, r == c ? 1.0 / stiffnessOf(p) : 0.0);
    putDouble(out, 0.0); // the unused last value
    return out;
}

QByteArray ProjectWriter::monitorFile(int net) const
{
    const int perPart = m_spec.columns * m_spec.rows;
    const int netNodes = perPart * m_spec.partCount;
    const int components = 12; // a node point
    // The point count is 1, plus one per part when monitorPointPerPart is set.
    const int perPartPoints = m_spec.monitorPointPerPart ? m_spec.partCount : 0;
    QByteArray out = "CalcNetNumNodes = " + integer(netNodes) + "\r\nnumDOF = 1\r\n";
    out += "type = MP_NODE\r\ncount = " + integer(1 + perPartPoints) +
           "\r\nparams = " + integer(components) + "\r\n";
    // Point -1 is the first point on part 0; point p >= 0 the point of part p.
    for (int point = -1; point < perPartPoints; ++point) {
        const int part = point < 0 ? 0 : point;
        // Every point sits at column 0, row 0 of the net; only the name and part line differ.
        out += "name = MonitorNet" + integer(net) +
               (point < 0 ? QByteArray() : "Part" + integer(point)) +
               "\r\npos = " + vec(nodeX(net, 0), nodeY(0), 0) + "\r\npart = " + integer(part) +
               "\r\n";
        for (int i = 0; i < netNodes; ++i) {
            for (int k = 0; k < components; ++k) {
                QByteArray weight = "0";
                // Only the first perPart nodes of the net, those of part 0, get weights: 1 in
                // component 0 and, for the per-part points, i + 1 in component 1. Node 2 of a
                // per-part point reads "1 3 0 0 0 0 0 0 0 0 0 0".
                if (i < perPart && k == 0)
                    weight = "1";
                else if (i < perPart && k == 1 && point >= 0)
                    weight = integer(i + 1);
                out += weight + QByteArray(k + 1 < components ? " " : "");
            }
            out += "\r\n";
        }
    }
    // The remaining point types are listed with no points.
    for (const char* kind : {"MP_3D", "MP_2D", "MP_ROD", "MP_BAR", "MP_BEAM"})
        out += "type = " + QByteArray(kind) + "\r\ncount = 0\r\n";
    return out;
}

QByteArray ProjectWriter::fastenerRecord(int hole, bool library) const
{
    // A library record sits at the origin with one part; an installed one at its hole's grid
    // position on net 0, spanning every part. A hole index outside holes gives QPoint(), grid node
    // (0, 0).
    const QPoint at = library ? QPoint() : m_spec.holes.value(hole);
    const double x = library ? 0.0 : nodeX(0, at.x()), y = library ? 0.0 : nodeY(at.y());
    const int parts = library ? 1 : m_spec.partCount;
    QByteArray out =
        "type=FASTENER\r\nname=" + m_spec.fastenerName.toLatin1() + "\r\nnormal=0, 0, 1\r\n";
    out += "pivotPosition=" + vec(x, y, 0) + "\r\nnumParts=" + integer(parts) + "\r\n";
    for (int p = 0; p < parts; ++p) {
        out += "partIndex=" + integer(p) + "\r\n";
        // Start and end are the same point for each part.
        out += "posStart=" + vec(x, y, 0) + "\r\nposEnd=" + vec(x, y, 0) + "\r\n";
    }
    out += "force=" + vec(0, 0, m_spec.fastenerForce) + "\r\npressure=0.9\r\nthickness=300\r\n";
    out += "length=20\r\ndiameter=" + num(m_spec.holeDiameter) + "\r\n";
    out += "holeIndex=" + integer(library ? 0 : hole) + "\r\ncolor=170, 170, 31\r\n";
    return out;
}

QByteArray ProjectWriter::fasteningMap() const
{
    QByteArray out = "HoleScale=0.6\r\nFastScale=0.6\r\n   X    Y    Z    HoleSize\r\n";
    // Without holes the map holds only its header.
    if (m_spec.holes.isEmpty())
        return out;
    // Each part gets a block listing every hole, positions taken on net 0's grid.
    for (int p = 0; p < m_spec.partCount; ++p) {
        out += "  PivotSubAreaId = 0\r\n  PivotPartId = " + integer(p) + "\r\n";
        for (const QPoint& h : m_spec.holes)
            out += "0  " + num(nodeX(0, h.x())) + "  " + num(nodeY(h.y())) + "  0  " +
                   num(m_spec.holeDiameter) + "\r\n";
        out += "\r\n";
    }
    return out;
}

QByteArray ProjectWriter::projectFile(const nyTestProject& project) const
{
    const int P = m_spec.partCount;
    const bool fixed = m_spec.fixedPart >= 0 && m_spec.fixedPart < P;
    // F counts the parts that have matrix files; a fixed part instead gets one FixedPart entry per
    // pass. Example: 3 parts, part 1 fixed, 3D: F = 2, X = 1, C = 2, so 6 matrices, entries 1-2
    // the files, 3 FixedPartFrame_1, 4-5 the 3D files, 6 the fixed entry again.
    const int F = P - (fixed ? 1 : 0);
    const int X = fixed ? 1 : 0;
    const int C = m_spec.threeD ? 2 : 1;
    const QByteArray base = m_spec.baseName.toLatin1();

    QByteArray out = "NumParts = " + integer(P) + ", 5550000\r\n";
    for (int p = 0; p < P; ++p) {
        out += testProjectPartName(p).toLatin1() + " " + meshFileName(p).toLatin1();
        if (p == m_spec.freePart)
            out += " Free";
        if (p == m_spec.rigidPart)
            out += " Rigid";
        out += "\r\n";
    }
    out += "\r\nAssemblyNumber = 0\r\nSubAreaNumber = 1\r\nZone\r\n";
    out += "NumPartsInSubArea = " + integer(P) + "\r\n";
    for (int p = 0; p < P; ++p)
        out += testProjectPartName(p).toLatin1() + ", ";
    out += "\r\nDispCalc = Absolute\r\nNetNumber = " + integer(m_spec.netCount) + "\r\n";
    const QByteArray fixedEntry =
        fixed ? "FixedPart" + testProjectPartName(m_spec.fixedPart).toLatin1() + "_1" : "";
    for (int i = 0; i < m_spec.netCount; ++i) {
        // Entries carry bare file names; write() puts all of these files in the project's own
        // folder.
        out += "CalcNetStructure = " + QFileInfo(project.structureFiles[i]).fileName().toLatin1() +
               "\r\nNumMatrices = " + integer((F + X) * C) + "\r\n";
        int number = 1;
        for (int pass = 0; pass < C; ++pass) {
            const QStringList& list = pass == 0 ? project.stiffnessFiles : project.stiffness3dFiles;
            // write() appends F matrix paths per net in part order, so net i's files start at
            // index i * F, in both lists.
            for (int k = 0; k < F; ++k)
                out += "RigidityMatrix" + integer(number++) + " = " +
                       QFileInfo(list[i * F + k]).fileName().toLatin1() + "\r\n";
            if (fixed)
                out += "RigidityMatrix" + integer(number++) + " = " + fixedEntry + "\r\n";
        }
        if (m_spec.flexibilityFiles)
            for (int k = 0; k < F; ++k)
                out += "NetFlex" + integer(k + 1) + " = flex_net" + integer(i) + "_block" +
                       integer(k) + ".bin\r\n";
        out +=
            "InitialGap = " + QFileInfo(project.initialGapFiles[i]).fileName().toLatin1() + "\r\n";
        if (m_spec.monitorPoints)
            out += "MonitorMatrix1 = monitor_net" + integer(i) + ".txt\r\n";
    }
    // These three entries are written even when fixtureFiles is off and the fixture file is not
    // created.
    out += "FasteningMap = " + base + "_fastmap.dat\r\n";
    out += "FixtureInstalled = " + base + "_fixinst.dat\r\n";
    out += "FastenerHoleLinks = " + base + "_fasthole.dat\r\n";
    if (!m_spec.stagesFile.isEmpty())
        out += "OperationStages = " + m_spec.stagesFile.toLatin1() + "\r\n";
    out += "QuadTolerance = " + num(m_spec.quadTolerance[0]) + " " + num(m_spec.quadTolerance[1]) +
           " " + num(m_spec.quadTolerance[2]) + "\r\n";
    return out;
}

nyTestProject ProjectWriter::write()
{
    nyTestProject project;
    project.folder = m_folder;
    const int P = m_spec.partCount;
    // A layout outside these bounds, or a folder that cannot be made, gives a project with only
    // folder set and no files written.
    if (P < 1 || P > 9 || m_spec.netCount < 0 || m_spec.columns < 2 || m_spec.rows < 2 ||
        !QDir().mkpath(m_folder))
        return project;
    const bool fixed = m_spec.fixedPart >= 0 && m_spec.fixedPart < P;
    const int perPart = m_spec.columns * m_spec.rows;
    project.nodesPerPart = perPart;
    project.netNodeCount = perPart * P * m_spec.netCount;
    // For example 6 nodes per part and 3 nets give 6 * 5 = 30; zero with no net or a single part.
    project.complexNodeCount =
        m_spec.netCount == 0 || P < 2 ? 0 : perPart * (1 + 2 * (m_spec.netCount - 1));
    // Unknowns per net leave out the fixed part: 6 nodes per part, 3 parts, one fixed give 12.
    project.unknownsPerNet = perPart * (P - (fixed ? 1 : 0));
    for (int p = 0; p < P; ++p)
        project.partNames << testProjectPartName(p);

    // Meshes first, then per net its structure, gap, matrix and monitor files, then the shared
    // fastener files; the project file comes last, once every path it names is in project.
    for (int p = 0; p < P; ++p)
        put(meshFileName(p), partMesh(p));
    const QString matrixSuffix = m_spec.binaryStiffness ? ".bnr" : ".txt";
    for (int i = 0; i < m_spec.netCount; ++i) {
        const QString net = QString::number(i);
        project.structureFiles << m_folder + "/net" + net + ".txt";
        put("net" + net + ".txt", structureFile(i));
        project.initialGapFiles << m_folder + "/" + m_spec.baseName + "_initgap" + net + ".dat";
        put(m_spec.baseName + "_initgap" + net + ".dat", initialGapFile(i));
        // Counts only parts that get matrices, so the flexibility block numbers agree with the
        // NetFlex entries.
        int block = 0;
        for (int p = 0; p < P; ++p) {
            if (fixed && p == m_spec.fixedPart)
                continue;
            const QString stem = "K_net" + net + "_part" + QString::number(p);
            project.stiffnessFiles << m_folder + "/" + stem + matrixSuffix;
            put(stem + matrixSuffix, stiffnessFile(i, p, false));
            if (m_spec.threeD) {
                project.stiffness3dFiles << m_folder + "/" + stem + "_3D" + matrixSuffix;
                put(stem + "_3D" + matrixSuffix, stiffnessFile(i, p, true));
            }
            if (m_spec.flexibilityFiles)
                put("flex_net" + net + "_block" + QString::number(block) + ".bin",
                    flexibilityFile(p));
            ++block;
        }
        if (m_spec.monitorPoints)
            put("monitor_net" + net + ".txt", monitorFile(i));
    }

    put(m_spec.baseName + "_fastmap.dat", fasteningMap());
    // The installed-fixture record is built in every case but written only when fixtureFiles is
    // set.
    QByteArray installed = "numFixtures=" + integer(m_spec.fastenedHoles.size()) + "\r\n";
    for (int h : m_spec.fastenedHoles)
        installed += fastenerRecord(h, false);
    if (m_spec.fixtureFiles)
        put(m_spec.baseName + "_fixinst.dat", installed);
    QByteArray links = "numLinks=0\r\n";
    // A single link from the hole diameter to the fastener name whenever the layout has holes.
    if (!m_spec.holes.isEmpty())
        links = "numLinks=1\r\nHole diameter  / Fastener name\r\n" + num(m_spec.holeDiameter) +
                "   " + m_spec.fastenerName.toLatin1() + "\r\n";
    put(m_spec.baseName + "_fasthole.dat", links);
    if (m_spec.fixtureFiles)
        put("fixlib.dat", "numFixtures=1\r\n" + fastenerRecord(0, true));

    const QString projectName = m_spec.baseName + ".nyr";
    put(projectName, projectFile(project));
    // projectFile stays empty when any file failed to write, so an empty path marks a failed
    // project.
    if (m_ok)
        project.projectFile = m_folder + "/" + projectName;
    return project;
}

} // namespace

QString testProjectPartName(int p)
{
    // The first three parts have fixed names, later ones "Part3", "Part4" and so on; a negative
    // index gives "Part-1".
    static const char* const names[] = {"Skin", "Frame", "Doubler"};
    return p >= 0 && p < 3 ? QString::fromLatin1(names[p]) : "Part" + QString::number(p);
}

double testProjectGap(const nyTestProjectLayout& layout, int net, int part, int column, int row)
{
    // A gapField replaces the linear formula entirely.
    if (layout.gapField)
        return layout.gapField(net, part, column, row);
    // Linear in column, row, part and net: initialGap 0.5 with gapSlope 0.1 gives 0.7 at column 2,
    // row 0, part 0, net 0.
    return layout.initialGap + column * layout.gapSlope + row * layout.gapRowSlope +
           part * layout.gapPartStep + net * layout.gapNetStep;
}

nyTestProject writeTestProject(const QString& folder, const nyTestProjectLayout& layout)
{
    return ProjectWriter(folder, layout).write();
}

bool addTestProjectGravityMatrices(const nyTestProject& project, int nets,
                                   const std::function<QByteArray(int net, int part)>& matrix)
{
    QFile file(project.projectFile);
    // Fails when the project file cannot be opened, as when write() never set its path.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromLatin1(file.readAll());
    file.close();
    // From the last net back, so that the places found before an insertion stay.
    for (int net = nets - 1; net >= 0; --net) {
        // Finds the net's InitialGap line, such as "InitialGap = <base>_initgap1.dat" for net 1;
        // the gravity lines go right after it.
        const QRegularExpression line(QString("InitialGap = [^\\r\\n]*%1\\.dat\\r\\n").arg(net));
        const QRegularExpressionMatch m = line.match(text);
        // A net with no InitialGap line, such as a net beyond the project's count, makes the whole
        // call fail.
        if (!m.hasMatch())
            return false;
        QString lines;
        for (int part = 0; part < project.partNames.size(); ++part) {
            const QString name =
                QString("GravMatr%1_%2.bnr").arg(testProjectPartName(part)).arg(net);
            // Gravity files go to project.folder as GravMatr<part name>_<net>.bnr holding the
            // caller's bytes unchanged; on a failure the files already written stay and the
            // project file is left as it was.
            if (!writeFile(project.folder, name, matrix(net, part)))
                return false;
            lines += QString("GravityMatrix%1 = %2\r\n").arg(part + 1).arg(name);
        }
        text.insert(m.capturedEnd(), lines);
    }
    // The edited text replaces the project file only after every net succeeded, through the same
    // temporary-file write.
    return writeFile(QFileInfo(project.projectFile).path(),
                     QFileInfo(project.projectFile).fileName(), text.toLatin1());
}
