// The net's files: the structure file, the per-net gap text file and its export.

#include "core/nyAppServices.h"
#include "core/nyAppLog.h"
#include "core/nyAtomicFile.h"
#include "core/nyErrorTexts.h"
#include "core/nyNumberText.h"
#include "core/nyTextFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"
#include "nets/nyNetQuadrangle.h"
#include "scene/nyTermTextRecord.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// One token of a text: its first byte and length in the text.
struct TokenSpan
{
    int begin;
    int length;
};

// Splits text[begin, end) into the runs of bytes that are not separators.
void splitTokens(const QByteArray& text, int begin, int end, const char* separators,
                 QVector<TokenSpan>& tokens)
{
    bool isSeparator[256] = {};
    for (const char* s = separators; *s; ++s)
        isSeparator[static_cast<unsigned char>(*s)] = true;
    const char* data = text.constData();
    int i = begin;
    while (i < end) {
        while (i < end && isSeparator[static_cast<unsigned char>(data[i])])
            ++i;
        const int start = i;
        while (i < end && !isSeparator[static_cast<unsigned char>(data[i])])
            ++i;
        if (i > start)
            tokens.append(TokenSpan{start, i - start});
    }
}

// The token's bytes, without a copy (valid while text lives).
QByteArray tokenBytes(const QByteArray& text, const TokenSpan& t)
{
    return QByteArray::fromRawData(text.constData() + t.begin, t.length);
}

// A decimal integer; 0 when the token is none.
int tokenInt(const QByteArray& text, const TokenSpan& t)
{
    bool ok = false;
    const int value = tokenBytes(text, t).toInt(&ok, 10);
    return ok ? value : 0;
}

// A float; 0 when the token is none. Clears finite when the token is nan, inf or beyond the
// float range (the value is then 0 too).
float tokenFloat(const QByteArray& text, const TokenSpan& t, bool& finite)
{
    float value = 0.0f;
    if (readNumber(tokenBytes(text, t), value) == nyNumberRead::NotFinite)
        finite = false;
    return value;
}

// The line of text that holds byte offset, without its line end and surrounding blanks.
QString lineAround(const QByteArray& text, int offset)
{
    int begin = offset;
    while (begin > 0 && text[begin - 1] != '\n' && text[begin - 1] != '\r')
        --begin;
    int end = offset;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r')
        ++end;
    return QString::fromLatin1(text.mid(begin, end - begin)).trimmed();
}

// Logs a number that is not finite in its type at the line that holds it.
void logOutOfRange(const QString& fileName, const QString& line)
{
    nyAppLog::appendLine("Format error: number out of range in " + fileName + ", line \"" +
                         line + "\"");
}

// A number kept in double precision (0 when the token is no number); false when it is nan or
// out of the float range that the gaps and displacements are stored in.
bool tokenFiniteFloat(const QByteArray& text, const TokenSpan& t, double& value)
{
    float narrow = 0.0f;
    if (readNumber(tokenBytes(text, t), narrow) == nyNumberRead::NotFinite) {
        value = 0.0;
        return false;
    }
    readNumber(tokenBytes(text, t), value);
    return true;
}

// The tangent made for a node record without one, from its unit normal n.
nyV3d tangentFromNormal(const nyV3d& n)
{
    nyV3d t = std::fabs(n.y) < 0.9f ? nyV3d{n.z, 0.0f, -n.x} : nyV3d{-n.y, n.x, 0.0f};
    t.normalize();
    return t;
}

// Makes list long enough to hold entry index.
void growWeights(QVector<double>& weights, int size)
{
    if (weights.size() < size)
        weights.resize(size);
}

// The node records that a structure read changes, kept apart from the scene until the whole
// file has been read: records new to the scene (to be appended after its last index) and
// copies of scene records that the read changes.
class StagedNodes
{
public:
    explicit StagedNodes(const nyNetNodeTable& table) : m_table(table), m_first(table.size()) {}

    // Index of the first record of (part, id), in the scene or among the new ones; -1 when
    // none.
    int find(int part, int id) const
    {
        const int i = m_table.find(part, id);
        return i >= 0 ? i : m_addedByKey.value(qMakePair(part, id), -1);
    }
    // Appends a new record; returns the index it will have in the scene.
    int add(const nyNetNode& node)
    {
        m_added.append(node);
        const int i = m_first + m_added.size() - 1;
        m_addedByKey.insert(qMakePair(node.m_part, node.m_id), i);
        return i;
    }
    const nyNetNode& at(int i) const
    {
        if (i >= m_first)
            return m_added.at(i - m_first);
        const auto changed = m_changed.constFind(i);
        return changed != m_changed.cend() ? *changed : m_table.at(i);
    }
    // A record to change; a scene record is copied on first use.
    nyNetNode& edit(int i)
    {
        if (i >= m_first)
            return m_added[i - m_first];
        auto changed = m_changed.find(i);
        if (changed == m_changed.end())
            changed = m_changed.insert(i, m_table.at(i));
        return *changed;
    }
    // Appends the new records to the scene and replaces the changed ones.
    void commit(nyNetModel& scene) const
    {
        scene.m_netNodes.reserve(scene.m_netNodes.size() + m_added.size());
        for (const nyNetNode& n : m_added)
            scene.m_netNodes.append(n);
        for (auto it = m_changed.cbegin(); it != m_changed.cend(); ++it)
            scene.setNetNode(it.key(), it.value());
    }

private:
    const nyNetNodeTable& m_table;
    const int m_first;
    QVector<nyNetNode> m_added;
    QHash<QPair<qint32, qint32>, qint32> m_addedByKey;
    QHash<int, nyNetNode> m_changed;
};

// The node lookup of a net (nyCalcNet::findNodeIndex) over a node list that is not yet the
// net's: the first listed node with that id whose part is the one asked or negative.
class StagedNodeLookup
{
public:
    StagedNodeLookup(const QVector<qint32>& nodes, const StagedNodes& records) : m_nodes(nodes)
    {
        for (int k = 0; k < nodes.size(); ++k) {
            const nyNetNode& n = records.at(nodes[k]);
            if (n.m_part < 0 && !m_firstNoPart.contains(n.m_id))
                m_firstNoPart.insert(n.m_id, k);
            const auto key = qMakePair(n.m_part, n.m_id);
            if (!m_firstByPartId.contains(key))
                m_firstByPartId.insert(key, k);
        }
    }
    int find(int part, int id) const
    {
        int position = m_firstNoPart.value(id, -1);
        if (part >= 0) {
            const int exact = m_firstByPartId.value(qMakePair(part, id), -1);
            if (exact >= 0 && (position < 0 || exact < position))
                position = exact;
        }
        return position >= 0 ? m_nodes[position] : -1;
    }

private:
    const QVector<qint32>& m_nodes;
    QHash<QPair<qint32, qint32>, qint32> m_firstByPartId;
    QHash<qint32, qint32> m_firstNoPart;
};

// Keys of the quadrangle section, in the order in which a token is tested for them.
enum QuadKey { KeyQuadSet, KeyPartId, KeyIsRight, KeyQuadLinks, KeyQuadParts, KeyRed, KeyBlue };
const char* const quadKeyTexts[] = {"QuadSet",   "PartId",      "isRight",     "QuadLinks",
                                    "QuadParts", "RedDivision", "BlueDivision"};

// One data line of a gap text file, checked and resolved to node indices.
struct GapLine
{
    int subArea;
    int part1;
    int part2;
    int id1;
    int id2;
    int node1;
    int node2;
    int fieldCount;
    double a; // normal displacement of node 1
    double b; // normal displacement of node 2
    double g; // initial gap
};

// The %g text of a value with the fewest digits from 6 to 9 that read back to the same float
// (the file is read back by the gap loading), a negative zero written as 0.
QByteArray gText(float value)
{
    return nyTermTextRecord::formatReal(value);
}

} // namespace

// Structure file.

int nyCalcNet::readStructure(const QString& fileName, int netCount)
{
    nyAppServices& services = nyAppServices::instance();

    // 1. The file as one sequence of tokens; a zero byte is a format error.
    QByteArray text;
    if (!m_scene)
        return ReadCannotOpen;
    const nyTextRead read = readTextFileBytes(fileName, text);
    if (read != nyTextRead::Done)
        return read == nyTextRead::ZeroByte ? ReadFormatError : ReadCannotOpen;
    QVector<TokenSpan> tokens;
    splitTokens(text, 0, text.size(), "=, \t\r\n", tokens);
    const int tokenCount = tokens.size();

    // 2. Header: optional columns and the two keys.
    if (tokenCount < 3)
        return ReadFormatError;
    bool hasTangent = false;
    bool has3dFlag = false;
    for (const TokenSpan& t : tokens) {
        const QByteArray token = tokenBytes(text, t);
        hasTangent = hasTangent || token == "Tau_X";
        has3dFlag = has3dFlag || token == "3D_flag";
    }
    if (tokenBytes(text, tokens[0]).trimmed() != "NumNodes" ||
        tokenBytes(text, tokens[2]).trimmed() != "NodeCoordinates")
        return ReadFormatError;
    const int n = tokenInt(text, tokens[1]);
    const int firstRecord = 10 + (hasTangent ? 3 : 0) + (has3dFlag ? 1 : 0);
    const int recordLength = 10 + (hasTangent ? 3 : 0) + (has3dFlag ? 1 : 0);
    // Never trust the count: every announced record must be in the file.
    if (n < 0 || qint64(firstRecord) + qint64(n) * recordLength > tokenCount)
        return ReadFormatError;

    const int weightIndex = qMax(0, m_index);
    const int weightCount = qMax(netCount, weightIndex + 1);
    StagedNodes records(m_scene->m_netNodes);
    QVector<qint32> netNodes = m_nodes;
    netNodes.reserve(m_nodes.size() + n);

    // 3. Node records.
    services.loadingProgress(0, 0);
    int position = firstRecord;
    for (int i = 0; i < n; ++i) {
        const TokenSpan* t = tokens.constData() + position;
        int k = 0;
        nyNetNode node;
        node.m_id = tokenInt(text, t[k++]);
        // A coordinate that is not finite as a float would not read as 0 unnoticed: the file
        // is refused, naming the record's line.
        bool finite = true;
        const auto vector = [&](int first) {
            return nyV3d{tokenFloat(text, t[first], finite), tokenFloat(text, t[first + 1], finite),
                         tokenFloat(text, t[first + 2], finite)};
        };
        node.m_position = vector(k);
        k += 3;
        node.m_normal = vector(k);
        k += 3;
        node.m_normal.normalize();
        if (hasTangent) {
            node.m_tangent = vector(k);
            k += 3;
            node.m_tangent.normalize();
        } else {
            node.m_tangent = tangentFromNormal(node.m_normal);
        }
        if (!finite) {
            logOutOfRange(fileName, lineAround(text, t[0].begin));
            setLastFailedFileName(fileName);
            services.loadingProgress(1, 0);
            return ReadFormatError;
        }
        node.m_subArea = tokenInt(text, t[k++]);
        node.m_auxId = tokenInt(text, t[k++]);
        node.m_part = tokenInt(text, t[k++]);
        if (has3dFlag)
            node.m_is3D = tokenInt(text, t[k++]) != 0;
        position += recordLength;

        // A node of a part and id already known keeps its first record; only its weight for
        // this net starts again at 0.
        int index = records.find(node.m_part, node.m_id);
        if (index < 0) {
            node.m_areaWeights = QVector<double>(weightCount, 0.0);
            index = records.add(node);
        } else {
            nyNetNode& known = records.edit(index);
            growWeights(known.m_areaWeights, weightIndex + 1);
            known.m_areaWeights[weightIndex] = 0.0;
        }
        netNodes.append(index);
        services.loadingProgress(2, int(255LL * i / (3LL * n)));
    }
    services.loadingProgress(1, 0);

    // 6. Quadrangle section. Counted keys: QuadrangleId, then (once "QuadLinks" was seen)
    // every key but "QuadParts"; from the third count on each step takes one node id.
    const StagedNodeLookup lookup(netNodes, records);
    std::vector<std::unique_ptr<nyNetQuadrangle>> quadrangles;
    std::unique_ptr<nyNetQuadrangle> current;
    int red = 0;
    int blue = 0;
    int idCount = 0;
    int lookupPart = -1;
    int keyCount = 0;
    bool linksSeen = false;
    auto fail = [&](int code) {
        services.loadingProgress(1, 0);
        return code;
    };

    services.loadingProgress(0, 0);
    int c = position;
    while (c < tokenCount) {
        services.loadingProgress(2, int(255LL * c / tokenCount));
        const QByteArray t = tokenBytes(text, tokens[c]);
        int p = c + 1;
        if (t.contains("QuadrangleId")) {
            // A quadrangle left incomplete is a record cut short.
            if (current || p >= tokenCount)
                return fail(ReadFormatError);
            current.reset(new nyNetQuadrangle);
            current->m_net = this;
            current->m_id = tokenInt(text, tokens[p++]);
            red = 0;
            blue = 0;
            idCount = 0;
            linksSeen = false;
            keyCount = 1;
        }
        for (int key = KeyQuadSet; key <= KeyBlue; ++key) {
            if (!t.contains(quadKeyTexts[key]))
                continue;
            // Keyed values belong to a quadrangle and must all be in the file.
            const int valueCount = key == KeyQuadLinks ? 6 : 1;
            if (!current || p + valueCount > tokenCount)
                return fail(ReadFormatError);
            switch (key) {
            case KeyPartId:
                current->m_part = tokenInt(text, tokens[p]);
                lookupPart = current->m_part;
                break;
            case KeyQuadLinks:
                for (int l = 0; l < 6; ++l)
                    current->m_links[l] = tokenInt(text, tokens[p + l]);
                linksSeen = true;
                break;
            case KeyQuadParts: {
                const int partCount = tokenInt(text, tokens[p]);
                if (partCount < 0 || qint64(p) + 1 + partCount > tokenCount)
                    return fail(ReadFormatError);
                p += partCount;
                break;
            }
            case KeyRed:
            case KeyBlue: {
                const int divisions = tokenInt(text, tokens[p]);
                if (divisions < 0 || divisions == INT_MAX)
                    return fail(ReadFormatError);
                if (key == KeyRed) {
                    red = divisions;
                    current->m_redNodeCount = red + 1;
                } else {
                    blue = divisions;
                    current->m_blueNodeCount = blue + 1;
                }
                break;
            }
            default:
                break;
            }
            p += valueCount;
            if (key != KeyQuadParts)
                ++keyCount;
        }
        if (!linksSeen)
            --keyCount;
        if (keyCount >= 3 && current) {
            ++idCount;
            ++keyCount;
            if (p >= tokenCount)
                return fail(ReadFormatError);
            const int a = lookup.find(lookupPart, tokenInt(text, tokens[p]));
            if (a < 0)
                return fail(ReadUnknownNode);
            current->addNode(a);
            nyNetNode& node = records.edit(a);
            // A repeated id lists the quadrangle with its node once.
            if (!node.m_quadrangles.contains(current.get()))
                node.m_quadrangles.append(current.get());
            if (idCount == (qint64(red) + 1) * (qint64(blue) + 1)) {
                quadrangles.push_back(std::move(current));
                keyCount = 0;
            }
        }
        c = p;
    }
    if (current)
        return fail(ReadFormatError);

    // 7. Area weights of this net: each quadrangle of the net that lists the node adds the
    // area of its first cell times the node's share (4 inside, 2 on an edge, 1 at a corner).
    QHash<const nyNetQuadrangle*, QHash<qint32, qint32>> gridPositions;
    QSet<qint32> weighed;
    for (const qint32 h : netNodes) {
        if (weighed.contains(h))
            continue;
        weighed.insert(h);
        nyNetNode& node = records.edit(h);
        growWeights(node.m_areaWeights, weightIndex + 1);
        double weight = 0.0;
        bool onThisNet = false;
        for (const nyNetQuadrangle* q : node.m_quadrangles) {
            if (!q || q->m_net != this)
                continue;
            onThisNet = true;
            const int columns = q->m_redNodeCount;
            const int rows = q->m_blueNodeCount;
            // Without a first cell (a single row or column) the quadrangle adds nothing.
            if (columns < 2 || rows < 2 || q->m_nodes.size() <= columns)
                continue;
            auto positions = gridPositions.find(q);
            if (positions == gridPositions.end()) {
                QHash<qint32, qint32> byNode;
                for (int j = 0; j < q->m_nodes.size(); ++j)
                    byNode.insert(q->m_nodes[j], j);
                positions = gridPositions.insert(q, byNode);
            }
            const int j = positions->value(h, -1);
            if (j < 0)
                continue;
            const int f = j % columns;
            const int e = j / columns;
            const bool innerColumn = f > 0 && f < columns - 1;
            const bool innerRow = e > 0 && e < rows - 1;
            const double z =
                innerColumn && innerRow ? 4.0 : (!innerColumn && !innerRow ? 1.0 : 2.0);
            const nyV3d& p0 = records.at(q->m_nodes[0]).m_position;
            const nyV3d& p1 = records.at(q->m_nodes[1]).m_position;
            const nyV3d& p3 = records.at(q->m_nodes[columns]).m_position;
            // 0.5 |(P1 - P0) x (P3 - P0)| Z in double precision.
            const double ux = double(p1.x) - p0.x, uy = double(p1.y) - p0.y,
                         uz = double(p1.z) - p0.z;
            const double vx = double(p3.x) - p0.x, vy = double(p3.y) - p0.y,
                         vz = double(p3.z) - p0.z;
            const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
            weight += 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz) * z;
        }
        if (!onThisNet || !(weight > 0.0))
            weight = node.m_areaWeights.value(0, 0.0);
        node.m_areaWeights[weightIndex] = weight;
    }

    // The whole file is read: the scene and the net take it.
    records.commit(*m_scene);
    for (int k = m_nodes.size(); k < netNodes.size(); ++k)
        appendNode(netNodes[k]);
    for (std::unique_ptr<nyNetQuadrangle>& q : quadrangles)
        addQuadrangle(q.release());

    // 5. Nearest-node queries of a large net go through the search tree.
    const int partCount = m_scene->netPartCount();
    if (n > searchTreeMinNodes && partCount > 0)
        buildSearchTree(partCount);

    services.loadingProgress(1, 0);
    return ReadOk;
}

QVector<qint32> nyCalcNet::baseNetComplexNodes() const
{
    if (!m_scene || !m_scene->m_multinet)
        return {};
    const nyCalcNet* base = m_scene->m_multinet->m_baseNet;
    if (!base || base == this)
        return {};
    return base->complexNodes();
}

void nyCalcNet::copyBaseNetComplexNodes()
{
    const QVector<qint32> baseNodes = baseNetComplexNodes();
    for (const qint32 b : baseNodes) {
        if (b < 0 || b >= m_scene->m_complexNodes.size())
            continue;
        const nyComplexNode& original = m_scene->m_complexNodes.at(b);
        nyComplexNode copy;
        copy.m_nodes = original.m_nodes;
        copy.m_parts = original.m_parts;
        copy.m_pairs = original.m_pairs;
        // The base net's computed gaps (read from its file's displacement columns) are no
        // solution of this net: it holds computed gaps only once a Calculate computes it.
        for (nyNodePairGap& pair : copy.m_pairs)
            pair.gap = nyNoCurrentGap;
        copy.m_subAreaId = original.m_subAreaId;
        copy.m_index = m_scene->m_complexNodes.size();
        copy.m_net = this;
        const int index = m_scene->m_complexNodes.append(copy);
        appendComplexNode(index);
        for (const qint32 node : copy.m_nodes)
            m_scene->addComplexNodeToNetNode(node, index);
    }
}

void nyCalcNet::refreshBaseNetCopies()
{
    const QVector<qint32> baseNodes = baseNetComplexNodes();
    if (baseNodes.isEmpty())
        return;
    const int tableSize = m_scene->m_complexNodes.size();
    for (int k = 0; k < baseNodes.size() && k < m_complexNodes.size(); ++k) {
        const int b = baseNodes.at(k);
        const int c = m_complexNodes.at(k);
        if (b < 0 || b >= tableSize || c < 0 || c >= tableSize)
            continue;
        const nyComplexNode& original = m_scene->m_complexNodes.at(b);
        nyComplexNode copy = m_scene->complexNode(c);
        if (copy.m_subAreaId != original.m_subAreaId ||
            original.m_nodes.mid(0, copy.m_nodes.size()) != copy.m_nodes)
            continue;
        // Nodes the load added to the original's stack join the copy too.
        for (int j = copy.m_nodes.size(); j < original.m_nodes.size(); ++j)
            m_scene->addComplexNodeToNetNode(original.m_nodes.at(j), c);
        // The initial gaps are the base net's; the computed ones stay this net's own (none
        // for a pair the load added).
        QVector<nyNodePairGap> pairs = original.m_pairs;
        for (int j = 0; j < pairs.size(); ++j)
            pairs[j].gap = j < copy.m_pairs.size() ? copy.m_pairs.at(j).gap : nyNoCurrentGap;
        copy.m_nodes = original.m_nodes;
        copy.m_parts = original.m_parts;
        copy.m_pairs = pairs;
        m_scene->setComplexNode(c, copy);
    }
}

void nyCalcNet::clearComputedGaps()
{
    if (!m_scene)
        return;
    for (const qint32 c : qAsConst(m_complexNodes)) {
        if (c < 0 || c >= m_scene->m_complexNodes.size())
            continue;
        const nyComplexNode& original = m_scene->m_complexNodes.at(c);
        if (std::none_of(original.m_pairs.begin(), original.m_pairs.end(),
                         [](const nyNodePairGap& p) { return p.gap != nyNoCurrentGap; }))
            continue;
        nyComplexNode stack = original;
        for (nyNodePairGap& pair : stack.m_pairs)
            pair.gap = nyNoCurrentGap;
        m_scene->setComplexNode(c, stack);
    }
}

// Per-net gap text file.

int nyCalcNet::readInitialGap(const QString& fileName, const nyLoadingProgress& progress)
{
    auto report = [&](int phase, int value) {
        if (progress)
            progress(phase, value);
    };

    // 1. The non-empty lines of the file, whatever its line ends; a zero byte is a format
    // error (named in the log), never the silent end of the data.
    QByteArray text;
    if (!m_scene)
        return ReadCannotOpen;
    const nyTextRead read = readTextFileBytes(fileName, text);
    if (read != nyTextRead::Done)
        return read == nyTextRead::ZeroByte ? ReadFormatError : ReadCannotOpen;
    // Every line the writer writes ends in a line end: an empty file of a project of several
    // parts, or one whose last line has none, lost its end, and the gaps it lost would
    // silently be missing. A single part has no contact pair, and its file is empty.
    if (text.isEmpty() ? m_scene->netPartCount() > 1
                       : !text.endsWith('\n') && !text.endsWith('\r'))
        return ReadFormatError;
    const QVector<QPair<int, int>> lines = textLineRanges(text);

    // A further net's rows may also name the nodes of its copies of the base net's stacks, by
    // part and id: a save writes the copied pairs whose gaps are no longer the base net's.
    QHash<QPair<qint32, qint32>, qint32> copiedNodes;
    const QVector<qint32> baseStacks = baseNetComplexNodes();
    for (int k = 0; k < baseStacks.size() && k < m_complexNodes.size(); ++k) {
        const int c = m_complexNodes[k];
        if (c < 0 || c >= m_scene->m_complexNodes.size())
            continue;
        for (const qint32 node : m_scene->m_complexNodes.at(c).m_nodes)
            if (node >= 0 && node < m_scene->m_netNodes.size()) {
                const nyNetNode& n = m_scene->m_netNodes.at(node);
                copiedNodes.insert(qMakePair(n.m_part, n.m_id), node);
            }
    }

    // 2.-3. Every line checked and resolved before anything changes, so that a bad line
    // leaves the model as it was.
    report(0, 0);
    int subArea = -1;
    int part1 = -1;
    int part2 = -1;
    QVector<GapLine> data;
    QVector<TokenSpan> tokens;
    const int lineCount = lines.size();
    for (int i = 0; i < lineCount; ++i) {
        tokens.clear();
        splitTokens(text, lines[i].first, lines[i].second, "=,\t \r", tokens);
        report(2, int(255LL * i / lineCount));
        if (tokens.size() < 2)
            continue;
        const QByteArray first = tokenBytes(text, tokens[0]);
        if (first.contains("SubAreaId")) {
            subArea = tokenInt(text, tokens[1]);
            continue;
        }
        if (first.contains("PartId1")) {
            part1 = tokenInt(text, tokens[1]);
            continue;
        }
        if (first.contains("PartId2")) {
            part2 = tokenInt(text, tokens[1]);
            continue;
        }
        if (tokens.size() < 3) {
            report(1, 0);
            return ReadFormatError;
        }
        GapLine line;
        line.subArea = subArea;
        line.part1 = part1;
        line.part2 = part2;
        line.id1 = tokenInt(text, tokens[0]);
        line.id2 = tokenInt(text, tokens[1]);
        line.fieldCount = tokens.size();
        line.a = 0.0;
        line.b = 0.0;
        bool finite = tokenFiniteFloat(text, tokens.last(), line.g);
        if (line.fieldCount >= 5) {
            finite = tokenFiniteFloat(text, tokens[tokens.size() - 3], line.a) && finite;
            finite = tokenFiniteFloat(text, tokens[tokens.size() - 2], line.b) && finite;
            finite = finite && std::isfinite(float(line.a + line.g - line.b));
        }
        if (!finite) {
            logOutOfRange(fileName, lineAround(text, lines[i].first));
            setLastFailedFileName(fileName);
            report(1, 0);
            return ReadFormatError;
        }
        line.node1 = findNodeIndex(part1, line.id1);
        line.node2 = findNodeIndex(part2, line.id2);
        if (line.node1 < 0)
            line.node1 = copiedNodes.value(qMakePair(part1, line.id1), -1);
        if (line.node2 < 0)
            line.node2 = copiedNodes.value(qMakePair(part2, line.id2), -1);
        if (line.node1 < 0 || line.node2 < 0) {
            report(1, 0);
            return ReadUnknownNode;
        }
        data.append(line);
    }

    // The first stack of this net that holds a node of a sub-area, by position in the net's
    // list, kept current while lines add stacks and stacked nodes.
    QHash<QPair<qint32, qint32>, qint32> stackOf;
    auto registerStacked = [&](int subAreaId, int node, int position) {
        const auto key = qMakePair(subAreaId, node);
        const auto found = stackOf.find(key);
        if (found == stackOf.end())
            stackOf.insert(key, position);
        else if (position < *found)
            *found = position;
    };
    for (int k = 0; k < m_complexNodes.size(); ++k) {
        const int c = m_complexNodes[k];
        if (c < 0 || c >= m_scene->m_complexNodes.size())
            continue;
        const nyComplexNode& stack = m_scene->m_complexNodes.at(c);
        for (const qint32 node : stack.m_nodes)
            registerStacked(stack.m_subAreaId, node, k);
    }

    // 3. The lines take effect in file order.
    for (const GapLine& line : data) {
        const int l = line.node1;
        const int m = line.node2;
        const bool withDisplacements = line.fieldCount >= 5;
        const float initialGap = float(line.g);
        const float currentGap = withDisplacements ? float(line.a + line.g - line.b) : -1.0f;

        // 5. The stack that holds node 1, else the one that holds node 2.
        int position = stackOf.value(qMakePair(line.subArea, l), -1);
        const bool holdsFirst = position >= 0;
        if (!holdsFirst)
            position = stackOf.value(qMakePair(line.subArea, m), -1);

        if (position < 0) {
            // 6. A new stack of the two nodes.
            nyComplexNode stack;
            stack.appendNodeIndex(l);
            stack.appendNodeIndex(m);
            stack.appendPartIndex(line.part1);
            stack.appendPartIndex(line.part2);
            stack.m_pairs.append(nyNodePairGap{l, m, currentGap, initialGap});
            stack.m_net = this;
            stack.m_index = m_scene->m_complexNodes.size();
            stack.m_subAreaId = line.subArea;
            const int index = m_scene->m_complexNodes.append(stack);
            appendComplexNode(index);
            m_scene->addComplexNodeToNetNode(l, index);
            m_scene->addComplexNodeToNetNode(m, index);
            const int newPosition = m_complexNodes.size() - 1;
            registerStacked(line.subArea, l, newPosition);
            registerStacked(line.subArea, m, newPosition);
        } else {
            const int index = m_complexNodes[position];
            nyComplexNode stack = m_scene->complexNode(index);
            if (holdsFirst) {
                // 7. A pair that exists takes both gaps; otherwise node 2 joins the stack.
                const int k = stack.m_nodes.indexOf(l);
                if (k >= 0 && stack.nodeAt(k + 1) == m) {
                    stack.setPairGap(l, m, currentGap, false);
                    stack.setPairGap(l, m, initialGap, true);
                } else {
                    stack.appendNodeIndex(m);
                    stack.appendPartIndex(line.part2);
                    stack.m_pairs.append(nyNodePairGap{l, m, currentGap, initialGap});
                    m_scene->addComplexNodeToNetNode(m, index);
                    registerStacked(stack.m_subAreaId, m, position);
                }
            } else {
                // 8. Node 1 joins the stack of node 2.
                stack.appendNodeIndex(l);
                stack.appendPartIndex(line.part1);
                stack.m_pairs.append(nyNodePairGap{l, m, currentGap, initialGap});
                m_scene->addComplexNodeToNetNode(l, index);
                registerStacked(stack.m_subAreaId, l, position);
            }
            m_scene->setComplexNode(index, stack);
        }

        // 9. Displacements along the normals.
        if (withDisplacements) {
            nyNetNode first = m_scene->m_netNodes.at(l);
            first.m_displacement = first.m_normal * float(line.a);
            m_scene->setNetNode(l, first);
            nyNetNode second = m_scene->m_netNodes.at(m);
            second.m_displacement = second.m_normal * float(line.b);
            m_scene->setNetNode(m, second);
        }
    }

    // 4. A file that ends with computed gaps makes the results current.
    if (!data.isEmpty() && data.last().fieldCount >= 5)
        m_scene->setNeedsComputation(false, false);

    // Not null, also for an empty file: the net has a layout now.
    m_initialGapText = text.isNull() ? QByteArray("") : text;
    report(1, 0);
    return ReadOk;
}

QString nyCalcNet::gapFileName(const QString& basePath, bool initialGaps, bool txtSuffix) const
{
    return basePath + (initialGaps ? "_initgap_net" : "_net") + QString::number(m_index) +
           (txtSuffix ? ".txt" : ".dat");
}

bool nyCalcNet::writeGapFile(const QString& basePath, bool initialGaps, bool txtSuffix) const
{
    if (!m_scene)
        return false;
    nyAtomicFile file(gapFileName(basePath, initialGaps, txtSuffix));
    if (!file.open(QIODevice::WriteOnly))
        return false;

    const nyNetModel& scene = *m_scene;
    const bool absolute = scene.netAbsoluteDisplacement();
    const QVector<qint32> fixedParts = scene.netFixedParts();

    // 2. Computed ids, and the first own complex node (a further net skips its copies of the
    // base net's).
    QSet<qint32> computedIds;
    for (const nyNetNode& n : computedNodes())
        computedIds.insert(n.m_id);
    int first = 0;
    if (m_index != 0 && scene.m_multinet && scene.m_multinet->m_baseNet)
        first = qMin(scene.m_multinet->m_baseNet->complexNodeCount(), m_complexNodes.size());

    QVector<const nyComplexNode*> stacks;
    for (int k = first; k < m_complexNodes.size(); ++k) {
        const int c = m_complexNodes[k];
        if (c >= 0 && c < scene.m_complexNodes.size())
            stacks.append(&scene.m_complexNodes.at(c));
    }

    // 3. Sub-areas in order of first appearance.
    QVector<qint32> subAreas;
    QSet<qint32> seen;
    for (const nyComplexNode* stack : stacks)
        if (!seen.contains(stack->m_subAreaId)) {
            seen.insert(stack->m_subAreaId);
            subAreas.append(stack->m_subAreaId);
        }

    auto counts = [&](const nyNetNode& n) {
        return computedIds.contains(n.m_id) || fixedParts.contains(n.m_part);
    };

    // 4. One block per sub-area and pair of consecutive parts.
    QByteArray out;
    for (const qint32 s : subAreas) {
        const QVector<qint32> parts = scene.netSubAreaParts(s);
        for (int k = 0; k + 1 < parts.size(); ++k) {
            const int p = parts[k];
            const int q = parts[k + 1];
            bool headerWritten = false;
            for (const nyComplexNode* stack : stacks) {
                for (int j = 0; j < stack->m_pairs.size() && j + 1 < stack->m_nodes.size(); ++j) {
                    const int i1 = stack->m_nodes[j];
                    const int i2 = stack->m_nodes[j + 1];
                    if (i1 < 0 || i1 >= scene.m_netNodes.size() || i2 < 0 ||
                        i2 >= scene.m_netNodes.size())
                        continue;
                    const nyNetNode& n1 = scene.m_netNodes.at(i1);
                    const nyNetNode& n2 = scene.m_netNodes.at(i2);
                    if (!counts(n1) || n1.m_subArea != s)
                        continue;
                    if (absolute && !counts(n2))
                        continue;
                    if (n2.m_subArea != s || n1.m_part != p || n2.m_part != q)
                        continue;
                    if (!headerWritten) {
                        out += "SubAreaId = " + QByteArray::number(s) + "\r\n";
                        out += "PartId1 = " + QByteArray::number(p) + "\r\n";
                        out += "PartId2 = " + QByteArray::number(q) + "\r\n";
                        headerWritten = true;
                    }
                    const nyNodePairGap& pair = stack->m_pairs[j];
                    out += QByteArray::number(n1.m_id) + "  " + QByteArray::number(n2.m_id) + " ";
                    for (const nyV3d* v : {&n1.m_position, &n2.m_position})
                        out += gText(v->x) + "  " + gText(v->y) + "  " + gText(v->z) + "  ";
                    out += gText(initialGaps ? pair.initialGap : pair.gap) + "\r\n";
                    break;
                }
            }
            if (headerWritten)
                out += "\r\n";
        }
    }

    if (out.isEmpty())
        out = gapTextWithoutRows();
    if (file.write(out) != out.size())
        return false;
    return file.commit();
}

QByteArray nyCalcNet::gapTextWithoutRows() const
{
    if (!m_scene || m_scene->netPartCount() < 2)
        return QByteArray();
    int subArea = 0;
    for (const qint32 c : m_complexNodes)
        if (c >= 0 && c < m_scene->m_complexNodes.size()) {
            subArea = m_scene->m_complexNodes.at(c).m_subAreaId;
            break;
        }
    const QVector<qint32> parts = m_scene->netSubAreaParts(subArea);
    return "SubAreaId = " + QByteArray::number(subArea) +
           "\r\nPartId1 = " + QByteArray::number(parts.value(0, 0)) +
           "\r\nPartId2 = " + QByteArray::number(parts.value(1, 1)) + "\r\n\r\n";
}
