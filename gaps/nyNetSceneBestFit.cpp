// Best-fit data of the project model: clearing, the best-fit gap file (".bfg") and the reader of
// its gap values alone.

#include "core/nyAtomicFile.h"
#include "gaps/nyBestFitText.h"
#include "gaps/nyGapTextResult.h"
#include "scene/nyNetScene.h"

namespace {

const QString headerLine = QStringLiteral(" n \tnodeID \tx \ty \tz \tGAP \tpoint_name");

// A point row: i, node id, x, y, z, gap and the name words. False when it has fewer than 6
// tokens or a coordinate or the gap is not a valid real.
bool readPointRow(const QString& line, nyStgPoint& point)
{
    const QStringList t = nyBestFitText::tokens(line);
    if (t.size() < 6)
        return false;
    bool ok = true;
    point.node = nyBestFitText::toInt(t.at(1), ok);
    const bool valid = nyBestFitText::readPointColumns(t, point);
    point.name = nyBestFitText::joinedName(t, 6);
    return valid;
}

// The point row of the best-fit gap file for point number i (1-based).
QString pointRow(int i, const nyStgPoint& p)
{
    return QStringLiteral("  %1  %2  %3  %4  %5  %6  %7\r\n")
        .arg(i)
        .arg(p.node)
        .arg(nyBestFitText::exactText(p.x), nyBestFitText::exactText(p.y),
             nyBestFitText::exactText(p.z), nyBestFitText::exactText(p.gap), p.name);
}

QString quadRow(const nyBestFitQuad& q)
{
    return QStringLiteral("  %1  %2  %3  %4\r\n")
        .arg(q.corners[0])
        .arg(q.corners[1])
        .arg(q.corners[2])
        .arg(q.corners[3]);
}

} // namespace

void nyNetScene::clearBestFitData()
{
    m_bestFitPoints.clear();
    m_bestFitNodes.clear();
    m_patternPoints.clear();
    m_bestFitQuads.clear();
    m_bestFitParts.clear();
    m_numBestFitNodes = 0;
    m_numAddNodes = 0;
    m_numQuadranglesBF = 0;
    m_numQuadranglesAdd = 0;
    m_bestFitPatternLoaded = false;
}

int nyNetScene::readBestFitGapFile(const QString& fileName)
{
    nyBestFitText text;
    if (!text.load(fileName))
        return text.loadFailure();
    clearBestFitData();
    if (text.lineCount() == 0)
        return nyTextReadNoData;
    const auto fail = [&text] { return textReadFailureAt(text.cursor()); };
    QString line;

    // The best-fit node count (optional).
    if (!text.takeNextSectionLine(line))
        return fail();
    if (line.contains(QLatin1String("numBestFitNodes")) &&
        !nyBestFitText::readCountLine(line, QStringLiteral("numBestFitNodes"), m_numBestFitNodes))
        return fail();

    // The part indices (optional); without them this line is examined again as the header.
    if (!text.takeNextLine(line))
        return fail();
    if (line.contains(QLatin1String("partsIndex"))) {
        text.advance();
        const QStringList t = nyBestFitText::tokens(line);
        if (t.size() < 4)
            return fail();
        for (int i = 2; i < t.size(); ++i) {
            bool ok = false;
            m_bestFitParts.append(nyBestFitText::toInt(t.at(i), ok));
        }
    }

    // The best-fit node rows, when their header is there.
    if (!text.takeSectionLine(line))
        return fail();
    if (line.contains(QLatin1String("nodeID"))) {
        if (m_numBestFitNodes < 1)
            return fail();
        for (int i = 0; i < m_numBestFitNodes; ++i) {
            nyStgPoint point;
            if (!text.takeNextLine(line) || !readPointRow(line, point))
                return fail();
            m_bestFitPoints.append(point);
            m_bestFitNodes.append(point);
        }
    }

    // The additional node count (optional) and rows.
    if (!text.takeNextLine(line))
        return fail();
    if (line.contains(QLatin1String("numAddNodes")) &&
        !nyBestFitText::readCountLine(line, QStringLiteral("numAddNodes"), m_numAddNodes))
        return fail();
    if (!text.takeNextSectionLine(line))
        return fail();
    if (m_numAddNodes > 0) {
        if (line.contains(QLatin1String("nodeID"))) {
            for (int i = 0; i < m_numAddNodes; ++i) {
                nyStgPoint point;
                if (!text.takeNextLine(line) || !readPointRow(line, point))
                    return fail();
                m_bestFitPoints.append(point);
                m_bestFitNodes.append(point);
            }
        }
        if (!text.takeNextSectionLine(line))
            return fail();
    } else if (line.contains(QLatin1String("nodeID")) && !text.takeNextSectionLine(line)) {
        // The header of an empty additional-node list, as the writer always writes it.
        return fail();
    }

    // The best-fit quadrangles: at least one.
    if (line.trimmed().isEmpty() && !text.takeNextLine(line))
        return fail();
    if (!nyBestFitText::readCountLine(line, QStringLiteral("QuadranglesBF"), m_numQuadranglesBF) ||
        m_numQuadranglesBF < 1)
        return fail();
    if (!text.takeQuadRows(m_numQuadranglesBF, m_bestFitPoints.size(), m_bestFitQuads))
        return fail();

    // The additional quadrangles; their count is read as a real.
    if (!text.takeNextSectionLine(line))
        return fail();
    const QStringList t = nyBestFitText::tokens(line);
    if (!line.contains(QLatin1String("QuadranglesAdd")) || t.size() != 3)
        return fail();
    m_numQuadranglesAdd = nyBestFitText::truncatedCount(t.at(2));
    if (!text.takeQuadRows(m_numQuadranglesAdd, m_bestFitPoints.size(), m_bestFitQuads))
        return fail();
    return nyTextReadDone;
}

int nyNetScene::readBestFitGapValues(const QString& fileName)
{
    if (m_bestFitPoints.isEmpty())
        return nyTextReadNoData;
    nyBestFitText text;
    if (!text.load(fileName))
        return text.loadFailure();

    // Point rows are matched to the loaded points by their order alone.
    int k = 0;
    for (int i = 0; i < text.lineCount(); ++i) {
        const QString line = text.line(i);
        const QStringList t = nyBestFitText::tokens(line);
        bool ok = false;
        if (line.contains(QLatin1String("partsIndex"))) {
            if (t.size() != 4)
                return textReadFailureAt(i);
            m_bestFitParts.clear();
            m_bestFitParts.append(nyBestFitText::toInt(t.at(2), ok));
            if (!ok)
                return textReadFailureAt(i);
            const int joined = nyBestFitText::toInt(t.at(3), ok);
            if (!ok)
                return textReadFailureAt(i);
            m_bestFitParts.append(joined);
        } else if (!line.contains(QLatin1String("nodeID")) && t.size() >= 6) {
            const float gap = nyBestFitText::toReal(t.at(5), ok);
            if (!ok || k >= m_bestFitPoints.size())
                return textReadFailureAt(i);
            m_bestFitPoints[k].gap = gap;
            ++k;
        }
    }
    return nyTextReadDone;
}

bool nyNetScene::writeBestFitGapFile(const QString& fileName) const
{
    const int n = m_numBestFitNodes;
    const int m = qMax(m_numAddNodes, 0);
    const int k = qMax(m_numQuadranglesBF, 0);
    const int l = qMax(m_numQuadranglesAdd, 0);
    if (n <= 0 || qint64(n) + m > m_bestFitPoints.size() || qint64(k) + l > m_bestFitQuads.size())
        return false;

    // A missing part index is written as -1, a part that does not exist.
    QString text;
    text += QStringLiteral(" numBestFitNodes = %1\r\n").arg(n);
    text += QStringLiteral(" partsIndex = %1  %2\r\n")
                .arg(m_bestFitParts.value(0, -1))
                .arg(m_bestFitParts.value(1, -1));
    text += headerLine + QStringLiteral("\r\n");
    for (int i = 0; i < n; ++i)
        text += pointRow(i + 1, m_bestFitPoints.at(i));
    text += QStringLiteral(" numAddNodes = %1\r\n").arg(m_numAddNodes);
    text += headerLine + QStringLiteral("\r\n");
    for (int j = 0; j < m; ++j)
        text += pointRow(n + j + 1, m_bestFitPoints.at(n + j));
    text += QStringLiteral(" QuadranglesBF = %1\r\n").arg(m_numQuadranglesBF);
    for (int i = 0; i < k; ++i)
        text += quadRow(m_bestFitQuads.at(i));
    text += QStringLiteral(" QuadranglesAdd = %1\r\n").arg(m_numQuadranglesAdd);
    for (int i = 0; i < l; ++i)
        text += quadRow(m_bestFitQuads.at(k + i));

    nyAtomicFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toLatin1();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
