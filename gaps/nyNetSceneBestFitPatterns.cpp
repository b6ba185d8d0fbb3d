// Best-fit patterns and measurements: the pattern file (".bfp"), the filled pattern file
// (".bfm"), filling a pattern template from the measurement tables, and converting a filled
// pattern into a best-fit gap file.

#include "core/nyAtomicFile.h"
#include "core/nyGeometry.h"
#include "gaps/nyBestFitText.h"
#include "gaps/nyGapTextResult.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"

#include <QFileInfo>

namespace {

// Gap of an additional node that cannot be extrapolated.
constexpr float fallbackAdditionalGap = 0.0666f;
// Distance below which a net node coincides with a best-fit point.
constexpr float coincidenceDistance = 1e-5f;

// The valid reals of tokens first .. first + 2; false when one does not convert.
bool readVector(const QStringList& t, int first, nyV3d& v)
{
    bool okX = false;
    bool okY = false;
    bool okZ = false;
    v.x = nyBestFitText::toReal(t.value(first), okX);
    v.y = nyBestFitText::toReal(t.value(first + 1), okY);
    v.z = nyBestFitText::toReal(t.value(first + 2), okZ);
    return okX && okY && okZ;
}

// A pattern row numbered number: i, x, y, z and the name words.
bool readPatternRow(const QString& line, int number, nyStgPoint& point)
{
    const QStringList t = nyBestFitText::tokens(line);
    if (t.size() < 4)
        return false;
    bool ok = false;
    if (nyBestFitText::toInt(t.at(0), ok) != number || !ok)
        return false;
    nyV3d p;
    if (!readVector(t, 1, p))
        return false;
    point.node = number - 1;
    point.x = p.x;
    point.y = p.y;
    point.z = p.z;
    point.gap = -100.0f;
    point.name = nyBestFitText::joinedName(t, 4);
    return true;
}

// The name words from token first on, joined by single blanks.
QString patternName(const QStringList& t, int first)
{
    return t.mid(first).join(QLatin1Char(' '));
}

// The fields of a measurement record: split at commas, empty fields dropped, each trimmed.
QStringList recordFields(const QString& record)
{
    QStringList fields = record.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString& f : fields)
        f = f.trimmed();
    return fields;
}

// " x  y  z" in the %g form, each to the bit (the filled pattern is read back).
QString vectorText(const nyV3d& v)
{
    return QLatin1Char(' ') + nyBestFitText::exactText(v.x) + QStringLiteral("  ") +
           nyBestFitText::exactText(v.y) + QStringLiteral("  ") + nyBestFitText::exactText(v.z);
}

} // namespace

int nyNetScene::readBestFitPattern(const QString& fileName)
{
    nyBestFitText text;
    if (!text.load(fileName))
        return text.loadFailure();
    clearBestFitData();
    if (text.lineCount() == 0)
        return nyTextReadNoData;
    const auto fail = [&text] { return textReadFailureAt(text.cursor()); };
    QString line;
    if (!text.takeNextSectionLine(line))
        return fail();

    // The pivot part (optional).
    if (line.contains(QLatin1String("part_ID"))) {
        text.advance();
        int part = 0;
        if (!nyBestFitText::readCountLine(line, QStringLiteral("part_ID"), part))
            return fail();
        m_bestFitParts.append(part);
    }

    // The best-fit nodes, numbered 1 .. N after their header.
    if (!text.takeSectionLine(line) ||
        !nyBestFitText::readCountLine(line, QStringLiteral("numBestFitNodes"), m_numBestFitNodes))
        return fail();
    text.advance();
    if (m_numBestFitNodes < 1)
        return fail();
    for (int i = 1; i <= m_numBestFitNodes; ++i) {
        nyStgPoint point;
        if (!text.takeNextLine(line) || !readPatternRow(line, i, point))
            return fail();
        m_bestFitNodes.append(point);
    }

    // The additional nodes, numbered on from N + 1: at least one.
    if (!text.takeNextSectionLine(line) ||
        !nyBestFitText::readCountLine(line, QStringLiteral("numAddNodes"), m_numAddNodes) ||
        m_numAddNodes < 1)
        return fail();
    text.advance();
    for (int i = 1; i <= m_numAddNodes; ++i) {
        nyStgPoint point;
        if (!text.takeNextLine(line) || !readPatternRow(line, m_numBestFitNodes + i, point))
            return fail();
        m_bestFitNodes.append(point);
    }

    // The best-fit quadrangles, then the additional ones (count read as a real); at least one
    // of each.
    if (!text.takeNextSectionLine(line) ||
        !nyBestFitText::readCountLine(line, QStringLiteral("QuadranglesBF"), m_numQuadranglesBF) ||
        m_numQuadranglesBF < 1)
        return fail();
    if (!text.takeQuadRows(m_numQuadranglesBF, m_bestFitNodes.size(), m_bestFitQuads))
        return fail();
    if (!text.takeNextSectionLine(line))
        return fail();
    const QStringList t = nyBestFitText::tokens(line);
    if (!line.contains(QLatin1String("QuadranglesAdd")) || t.size() != 3)
        return fail();
    m_numQuadranglesAdd = nyBestFitText::truncatedCount(t.at(2));
    if (m_numQuadranglesAdd < 1 ||
        !text.takeQuadRows(m_numQuadranglesAdd, m_bestFitNodes.size(), m_bestFitQuads))
        return fail();
    return nyTextReadDone;
}

int nyNetScene::readBestFitPatternNodes(const QString& fileName)
{
    nyBestFitText text;
    if (!text.load(fileName))
        return text.loadFailure();
    if (text.lineCount() == 0)
        return nyTextReadNoData;
    const auto fail = [&text] { return textReadFailureAt(text.cursor()); };
    const int n = m_numBestFitNodes;
    QString line;
    text.takeNextSectionLine(line);
    m_bestFitParts.clear();

    // The pivot part, 0 unless named.
    int part = 0;
    if (line.contains(QLatin1String("part_ID"))) {
        text.advance();
        if (!nyBestFitText::readCountLine(line, QStringLiteral("part_ID"), part))
            return fail();
    }
    m_bestFitParts.append(part);

    // The pivot-part points: position, measuring direction and name.
    if (!text.takeSectionLine(line))
        return fail();
    if (line.contains(QLatin1String("pivotPartNodes"))) {
        int count = 0;
        if (!nyBestFitText::readCountLine(line, QStringLiteral("pivotPartNodes"), count) ||
            count != n)
            return fail();
        text.advance();
        if (count < 1)
            return fail();
        for (int i = 0; i < count; ++i) {
            if (!text.takeNextLine(line))
                return fail();
            const QStringList t = nyBestFitText::tokens(line);
            nyPatternPoint point;
            if (t.size() < 7 || !readVector(t, 1, point.position) ||
                !readVector(t, 4, point.direction))
                return fail();
            point.name = patternName(t, 7);
            m_patternPoints.append(point);
        }
    }

    // The joined part, 1 unless named; a file that ends here has no joined-part points.
    if (!text.takeNextSectionLine(line)) {
        m_bestFitParts.append(1);
        return nyTextReadDone;
    }
    part = 1;
    if (line.contains(QLatin1String("part_ID"))) {
        text.advance();
        if (!nyBestFitText::readCountLine(line, QStringLiteral("part_ID"), part) ||
            m_bestFitParts.size() != 1)
            return fail();
    }
    m_bestFitParts.append(part);

    // The joined-part points after their header.
    if (!text.takeSectionLine(line) || !line.contains(QLatin1String("joinedPartNodes")))
        return nyTextReadDone;
    int count = 0;
    if (!nyBestFitText::readCountLine(line, QStringLiteral("joinedPartNodes"), count) ||
        count != n || count < 1)
        return fail();
    text.advance();
    for (int i = 0; i < count; ++i) {
        if (!text.takeNextLine(line))
            return fail();
        const QStringList t = nyBestFitText::tokens(line);
        nyPatternPoint point;
        if (t.size() < 4 || !readVector(t, 1, point.position))
            return fail();
        point.name = patternName(t, 4);
        m_patternPoints.append(point);
    }
    return nyTextReadDone;
}

int nyNetScene::fillBestFitData(const QString& templateName, const QString& outputName,
                                const QString& cwbText, const QString& owbText)
{
    if (m_bestFitPoints.isEmpty())
        return -1;
    nyBestFitText pattern;
    if (!pattern.load(templateName))
        return -1;
    // The output replaces the old file only when it is complete.
    nyAtomicFile output(outputName);
    if (!output.open(QIODevice::WriteOnly))
        return -1;
    const bool right = QFileInfo(templateName).fileName().contains(QLatin1String("_right"));
    const QStringList cwb = nyBestFitText::splitLines(cwbText);
    const QStringList owb = nyBestFitText::splitLines(owbText);
    if (pattern.lineCount() == 0)
        return -1;

    const int n = m_numBestFitNodes;
    const QString blanks = QStringLiteral("  ");
    const QString lineEnd = QStringLiteral("\r\n");
    QString out;
    for (int i = 0; i < pattern.lineCount(); ++i) {
        const QString line = pattern.line(i).trimmed();
        const QStringList t = nyBestFitText::tokens(line);
        bool ok = false;
        const int number = t.size() > 3 ? nyBestFitText::toInt(t.at(0), ok) : 0;
        if (!ok) {
            out += line + lineEnd;
            continue;
        }
        out += t.at(0) + blanks;
        const bool pivotRow = number - 1 < n;
        // A row too short for its name column is malformed: an empty name would match any
        // record of the table.
        const int nameColumn = pivotRow ? 7 : 4;
        if (t.size() <= nameColumn)
            return textReadFailureAt(i);
        const QString name = t.at(nameColumn);

        if (pivotRow) {
            // Position and measuring direction of the pivot-part point, mirrored on the right
            // side: y negated, the first and third direction components exchanged.
            const QStringList f = recordFields(findStringContaining(cwb, name));
            nyV3d position;
            if (f.size() < 17 || !readVector(f, 6, position))
                return textReadFailureAt(i);
            if (right)
                position.y = -position.y;
            out += vectorText(position) + blanks;
            nyV3d d;
            if (!readVector(f, 12, d))
                return textReadFailureAt(i);
            nyV3d direction = right ? nyV3d{d.z, d.y, d.x} : d;
            direction.normalize();
            out += vectorText(direction) + blanks + name + lineEnd;
        }
        if (number == n)
            continue;
        if (number > n) {
            // Position of the joined-part point, the same on both sides.
            const QStringList f = recordFields(findStringContaining(owb, name));
            nyV3d position;
            if (f.size() < 4 || !readVector(f, 1, position))
                return textReadFailureAt(i);
            out += vectorText(position) + blanks + name + lineEnd;
        }
    }
    const QByteArray bytes = out.toLatin1();
    if (output.write(bytes) != bytes.size() || !output.commit())
        return -1;
    return nyTextReadDone;
}

float nyNetScene::additionalNodeGap(int j) const
{
    const int n = qMin(m_numBestFitNodes, m_bestFitPoints.size());
    if (j < 0 || j >= m_bestFitPoints.size() || n < 1)
        return fallbackAdditionalGap;
    const nyV3d p = m_bestFitPoints.at(j).position();

    // b: the 1-based number of the best-fit node nearest to p, the first of equals.
    int b = 0;
    float nearest = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float distance = length(m_bestFitPoints.at(i).position() - p);
        if (b == 0 || distance < nearest) {
            b = i + 1;
            nearest = distance;
        }
    }

    // The first best-fit quadrangle with b as a corner.
    const int k = qMin(qMax(m_numQuadranglesBF, 0), m_bestFitQuads.size());
    for (int q = 0; q < k; ++q) {
        const nyBestFitQuad& quad = m_bestFitQuads.at(q);
        if (quad.corners[0] != b && quad.corners[1] != b && quad.corners[2] != b &&
            quad.corners[3] != b)
            continue;
        nyV3d corners[4];
        float values[4];
        float value = 0.0f;
        if (bestFitQuadCorners(quad, m_bestFitPoints, corners, values) &&
            bilinearInterpolate(p, corners, values, value))
            return value;
        return fallbackAdditionalGap;
    }
    return fallbackAdditionalGap;
}

bool nyNetScene::convertBestFitMeasurements(const QString& fileName)
{
    const int n = m_numBestFitNodes;
    if (n < 0 || m_patternPoints.size() < 2 * qint64(n) || m_bestFitPoints.size() < n)
        return false;

    // The net with the most nodes, the earlier of equals.
    const nyCalcNet* net = m_multinet ? m_multinet->m_baseNet : nullptr;
    if (m_multinet) {
        for (const nyCalcNet* other : m_multinet->m_nets) {
            if (!net || other->nodes().size() > net->nodes().size())
                net = other;
        }
    }
    const QVector<nyNetNode> nodes = net ? net->computedNodes() : QVector<nyNetNode>();
    const int pivotPart = m_bestFitParts.value(0, -1);

    // In order, so that the additional nodes are extrapolated from converted best-fit gaps.
    for (int j = 0; j < m_bestFitPoints.size(); ++j) {
        nyStgPoint& point = m_bestFitPoints[j];
        const nyV3d p = point.position();
        point.node = -1;
        for (const nyNetNode& node : nodes) {
            if (node.m_part == pivotPart && length(node.m_position - p) < coincidenceDistance) {
                point.node = node.m_id;
                break;
            }
        }
        if (j < n) {
            // gap = (pivot - joined) . unit(direction)
            const nyPatternPoint& pivot = m_patternPoints.at(j);
            const nyPatternPoint& joined = m_patternPoints.at(n + j);
            nyV3d direction = pivot.direction;
            direction.normalize();
            point.gap = dot(pivot.position - joined.position, direction);
        } else {
            point.gap = additionalNodeGap(j);
        }
    }

    QString output = fileName;
    if (output.contains(QLatin1String(".bfm")))
        output.replace(QLatin1String(".bfm"), QLatin1String(".bfg"));
    else
        output += QLatin1String(".bfg");
    return writeBestFitGapFile(output);
}
