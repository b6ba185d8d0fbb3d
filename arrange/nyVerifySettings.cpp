#include "arrange/nyVerifySettings.h"

#include "core/nyNumberText.h"
#include "core/nyAppServices.h"
#include "core/nyGeometry.h"
#include "core/nyTextFile.h"
#include "scene/nyNetScene.h"
#include "scene/nyTermTextRecord.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <cmath>

QString batchTestFolder()
{
    QString data = nyAppServices::instance().dataPath();
    if (data.isEmpty())
        data = QDir::currentPath();
    return data + QStringLiteral("/gaps_TEST/");
}

QString reportReal(float value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    return QString::fromLatin1(nyTermTextRecord::formatRoundedReal(value));
}

QVector<bool> verifiedComplexNodes(const nyNetScene& scene)
{
    const int count = scene.m_complexNodes.size();
    if (!scene.m_useTrialNodes)
        return QVector<bool>(count, true);
    QVector<bool> taken(count, false);
    for (const qint32 c : scene.m_trialNodeIds)
        if (c >= 0 && c < count)
            taken[c] = true;
    return taken;
}

namespace {

// The non-empty lines of a settings file: its bytes up to the first zero byte, split at every
// CR and LF. False when the file cannot be opened.
bool readSettingsLines(const QString& fileName, QList<QByteArray>& lines)
{
    QByteArray bytes;
    if (readTextFileBytes(fileName, bytes) == nyTextRead::CannotOpen)
        return false;
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    lines.clear();
    for (const QPair<int, int>& range : textLineRanges(bytes))
        lines.append(bytes.mid(range.first, range.second - range.first));
    return true;
}

// The fields of a line: the pieces between "=", space, ";", "," and tab, empty ones dropped.
QList<QByteArray> settingsFields(const QByteArray& line)
{
    QList<QByteArray> fields;
    int begin = 0;
    for (int i = 0; i <= line.size(); ++i) {
        const char c = i < line.size() ? line.at(i) : '\0';
        if (i == line.size() || c == '=' || c == ' ' || c == ';' || c == ',' || c == '\t') {
            if (i > begin)
                fields.append(line.mid(begin, i - begin));
            begin = i + 1;
        }
    }
    return fields;
}

// A field read as a float; false when it is no finite number of float range.
bool toReal(const QByteArray& field, float& value)
{
    return readNumber(field, value) == nyNumberRead::Read;
}

bool toPoint(const QList<QByteArray>& fields, nyV3d& point)
{
    return fields.size() >= 3 && toReal(fields.at(0), point.x) && toReal(fields.at(1), point.y) &&
           toReal(fields.at(2), point.z);
}

// 1-6. The bounds, and the quadrangle corners after the "gapQuadCorners" line.
void readBounds(nyNetScene& scene, const QString& fileName)
{
    scene.m_boundGaps = nyNetScene::defaultBoundGaps();
    QList<QByteArray> lines;
    if (!readSettingsLines(fileName, lines))
        return; // the corners of an earlier read stay
    scene.m_gapQuadCorners.clear();
    int state = -1; // -1 reading bounds; 1 to 4 reading corners; 5 stop
    QVector<float> bounds;
    for (const QByteArray& line : qAsConst(lines)) {
        if (state > 4)
            break;
        if (line.toLower().contains("gapquadcorners")) {
            state = 1;
            continue;
        }
        const QList<QByteArray> fields = settingsFields(line);
        if (state < 0) {
            for (const QByteArray& field : fields) {
                float value;
                if (toReal(field, value))
                    bounds.append(value);
            }
        } else if (fields.size() >= 3) {
            nyV3d corner;
            if (toPoint(fields, corner)) {
                scene.m_gapQuadCorners.append(corner);
                ++state;
            } else {
                state = 5;
            }
        }
    }
    if (bounds.size() > 1)
        scene.m_boundGaps = bounds;
}

// The trial points, and the complex nodes to leave out with the skip log that goes to
// "nearestCnodeTry.txt" after the first trial point.
void readTrialPoints(nyNetScene& scene, const QString& fileName, QSet<qint32>& skipped,
                     QString& skipLog)
{
    scene.m_trialPoints.clear();
    QList<QByteArray> lines;
    if (!readSettingsLines(fileName, lines))
        return;
    for (const QByteArray& line : qAsConst(lines)) {
        const QList<QByteArray> fields = settingsFields(line);
        // Any line holding the letters "ID" (grid, valid, ...) is a skip line.
        if (line.toLower().contains("id")) {
            bool ok = false;
            const int id = fields.size() >= 2 ? fields.at(1).toInt(&ok, 10) : 0;
            if (!ok)
                continue;
            skipLog += QStringLiteral("\t skip complexNode ID = ") + QString::number(id) + "\r\n";
            skipped.insert(id);
            continue;
        }
        nyV3d position;
        if (!toPoint(fields, position))
            continue;
        nyTrialPoint point;
        point.x = position.x;
        point.y = position.y;
        point.z = position.z;
        float radius;
        if (fields.size() >= 4 && toReal(fields.at(3), radius)) {
            point.radius = radius;
            point.kind = -1;
        }
        scene.m_trialPoints.append(point);
    }
}

// The position of the stacked net node k of complex node c; false for a missing node or one
// outside the table.
bool stackedNodePosition(const nyNetScene& scene, const nyComplexNode& c, int k, nyV3d& position)
{
    const int node = c.m_nodes.at(k);
    if (node < 0 || node >= scene.m_netNodes.size())
        return false;
    position = scene.m_netNodes.at(node).m_position;
    return true;
}

// Distance in single precision.
float pointDistance(const nyV3d& a, const nyTrialPoint& p)
{
    const float dx = a.x - p.x, dy = a.y - p.y, dz = a.z - p.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

QString pointText(const nyV3d& p)
{
    return reportReal(p.x) + ", " + reportReal(p.y) + ", " + reportReal(p.z);
}

// Quadrangle nodes: the complex nodes, in table order, with a net node on the quadrangle.
QVector<qint32> quadrangleNodes(const nyNetScene& scene)
{
    const nyV3d corners[4] = {scene.m_gapQuadCorners[0], scene.m_gapQuadCorners[1],
                              scene.m_gapQuadCorners[2], scene.m_gapQuadCorners[3]};
    QVector<qint32> nodes;
    for (int c = 0; c < scene.m_complexNodes.size(); ++c) {
        const nyComplexNode& stack = scene.m_complexNodes.at(c);
        for (int k = 0; k < stack.m_nodes.size(); ++k) {
            nyV3d position;
            if (stackedNodePosition(scene, stack, k, position) &&
                pointOnQuad(position, corners, 0.0001f)) {
                nodes.append(c);
                break;
            }
        }
    }
    return nodes;
}

// 4. The nearest complex node of trial point i (quadrangle nodes left out) into the trial
// nodes, which taken mirrors, with its report appended to "nearestCnodeTry.txt".
void addNearestNode(nyNetScene& scene, int i, const QSet<qint32>& quadNodes, QString& skipLog,
                    QSet<qint32>& taken)
{
    const nyTrialPoint& point = scene.m_trialPoints.at(i);
    int nearest = -1; // no candidate: nothing is added
    nyV3d nearestPosition{0.0f, 0.0f, 0.0f};
    float nearestDistance = nyHighestValue;
    QString nodeLines;
    int nodesWithin = 0;
    for (int c = 0; c < scene.m_complexNodes.size(); ++c) {
        if (quadNodes.contains(c))
            continue;
        const nyComplexNode& stack = scene.m_complexNodes.at(c);
        bool logged = false;
        for (int k = 0; k < stack.m_nodes.size(); ++k) {
            nyV3d position;
            if (!stackedNodePosition(scene, stack, k, position))
                continue;
            const float distance = pointDistance(position, point);
            if (distance < nearestDistance) {
                nearest = c;
                nearestPosition = position;
                nearestDistance = distance;
            }
            if (distance < point.radius) {
                nodeLines += logged ? QStringLiteral("\t\t")
                                    : QStringLiteral("\t ID = ") + QString::number(c);
                if (!logged)
                    ++nodesWithin;
                logged = true;
                nodeLines += "\t dist = " + reportReal(distance) + ", pos = [" +
                             pointText(position) + " ]\r\n";
            }
        }
    }
    QString text =
        " Point_" + QString::number(i) + " = [" + pointText(nyV3d{point.x, point.y, point.z}) +
        " ]  radius = " + reportReal(point.radius) + "\t ID = " + QString::number(nearest) +
        ", posNear = [" + pointText(nearestPosition) + " ]" +
        "\t dist = " + reportReal(nearestDistance) + "\r\n";
    text +=
        "\t number nearest Nodes = " + QString::number(nodesWithin > 0 ? nodesWithin : 1) + "\r\n";
    text += nodeLines + skipLog;
    skipLog.clear();
    // A bare name: the log lies in the process's current folder.
    writeTextFile(text, QStringLiteral("nearestCnodeTry.txt"), false);
    if (nearest >= 0 && !taken.contains(nearest)) {
        taken.insert(nearest);
        scene.m_trialNodeIds.append(nearest);
    }
}

// True when a net node of complex node c lies closer than the radius to a trial point of kind
// -1.
bool withinRadiusOfTrialPoint(const nyNetScene& scene, int c)
{
    const nyComplexNode& stack = scene.m_complexNodes.at(c);
    for (const nyTrialPoint& point : scene.m_trialPoints) {
        if (point.kind != -1)
            continue;
        for (int k = 0; k < stack.m_nodes.size(); ++k) {
            nyV3d position;
            if (stackedNodePosition(scene, stack, k, position) &&
                pointDistance(position, point) < point.radius)
                return true;
        }
    }
    return false;
}

} // namespace

void readVerifyGapSettings(nyNetScene* scene)
{
    if (!scene)
        return;
    const QString folder = batchTestFolder();
    readBounds(*scene, folder + QStringLiteral("boundsVerifyGap.txt"));
    QSet<qint32> skipped;
    QString skipLog;
    readTrialPoints(*scene, folder + QStringLiteral("trialPointsVerifyGap.txt"), skipped, skipLog);

    const bool quadInUse = scene->m_gapQuadCorners.size() == 4;
    const bool pointsInUse = scene->m_trialPoints.size() >= 2;
    scene->m_useTrialNodes = quadInUse || pointsInUse;
    if (scene->m_useTrialNodes) {
        scene->m_trialNodeIds.clear();
        const QVector<qint32> quadNodes = quadInUse ? quadrangleNodes(*scene) : QVector<qint32>();
        if (pointsInUse) {
            const QSet<qint32> quadSet(quadNodes.cbegin(), quadNodes.cend());
            QSet<qint32> nearest;
            for (int i = 0; i < scene->m_trialPoints.size(); ++i)
                addNearestNode(*scene, i, quadSet, skipLog, nearest);
            for (const qint32 c : quadNodes)
                if (!nearest.contains(c) && withinRadiusOfTrialPoint(*scene, c))
                    scene->m_trialNodeIds.append(c);
        } else {
            scene->m_trialNodeIds = quadNodes;
        }
    }
    // 6. The skipped nodes leave the trial nodes in every case (one pass over the list).
    if (!skipped.isEmpty()) {
        QVector<qint32>& ids = scene->m_trialNodeIds;
        ids.erase(std::remove_if(ids.begin(), ids.end(),
                                 [&skipped](qint32 c) { return skipped.contains(c); }),
                  ids.end());
    }
}
