#include "nets/nyMonitorPointFile.h"

#include "core/nyAtomicFile.h"
#include "core/nyBinaryIo.h"
#include "core/nyErrorTexts.h"
#include "core/nyNumberText.h"
#include "core/nyStoredName.h"
#include "core/nyTextFile.h"
#include "core/nyTokenizer.h"
#include "nets/nyCalcNet.h"
#include "nets/nyNetModel.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int fileCannotOpen = 1;
constexpr int fileFormatError = 3;

// A name or keyword token is read into this many bytes: 31 characters and a zero.
constexpr int tokenBytes = 32;

// What one point record of a file sets.
struct PointRecord
{
    QString name;
    nyV3d position{0.0f, 0.0f, 0.0f};
    qint32 part = -1;
    QVector<float> weights;
};

// Applies a record to the list: the point of that name, else a new point of the block's kind.
void applyRecord(nyMonitorPointList& points, int type, int nodeCount, const PointRecord& record)
{
    nyMonitorPointBase* point = findMonitorPoint(points, record.name);
    if (!point) {
        appendMonitorPoint(points, type);
        point = points.last();
    }
    point->m_name = record.name;
    point->m_netNodeCount = nodeCount;
    point->m_position = record.position;
    point->m_part = record.part;
    point->m_params = record.weights;
    point->fillValueIndices();
}

// The token stream of the text form.
class TextReader
{
public:
    explicit TextReader(const QByteArray& text)
        : m_pos(text.constData()), m_end(text.constData() + text.size())
    {
    }

    // The next token, cut to 31 characters; empty at the end.
    QByteArray token()
    {
        char buffer[tokenBytes];
        m_pos = nextToken(m_pos, buffer, tokenBytes);
        return QByteArray(buffer);
    }
    bool keyword(const char* word) { return token() == word; }
    // The next token as an int; false at the end of the text or for a token that is no
    // base-10 integer.
    bool integer(int& value)
    {
        const QByteArray t = token();
        bool ok = false;
        value = t.toInt(&ok, 10);
        return ok;
    }
    // The next token as a float; false at the end of the text and for nan, inf or a number
    // beyond the float range, which would otherwise read as 0 unnoticed (a token that is no
    // number reads as 0, as the project's other readers do).
    bool real(float& value)
    {
        value = 0.0f;
        if (atEnd())
            return false;
        const char* next = m_pos;
        const QByteArray t = token();
        float checked = 0.0f;
        if (readNumber(t, checked) == nyNumberRead::NotFinite)
            return false;
        m_pos = readTokenFloat(next, value);
        return true;
    }
    bool atEnd()
    {
        const char* p = m_pos;
        while (p < m_end && *p != '\0' && std::strchr("\t\n\r ,=", *p))
            ++p;
        return p >= m_end || *p == '\0';
    }
    // An upper bound of the tokens left: each takes one byte and a separator.
    qint64 tokensLeft() const { return (m_end - m_pos + 1) / 2; }

private:
    const char* m_pos;
    const char* m_end;
};

int readTextFile(const QString& fileName, nyMonitorPointList& points)
{
    // QByteArray keeps a terminating zero after the bytes, which ends the token stream; a zero
    // byte inside the file would end it early, so such a file is damaged.
    QByteArray text;
    const nyTextRead read = readTextFileBytes(fileName, text);
    if (read != nyTextRead::Done)
        return read == nyTextRead::ZeroByte ? fileFormatError : fileCannotOpen;
    TextReader in(text);

    int nodeCount = 0, dofCount = 0;
    if (!in.keyword("CalcNetNumNodes") || !in.integer(nodeCount) || nodeCount < 0)
        return fileFormatError;
    if (!in.keyword("numDOF") || !in.integer(dofCount))
        return fileFormatError;

    for (int type = 0; type < monitorPointTypeCount; ++type) {
        int count = 0;
        if (!in.keyword("type") || in.token() != monitorPointTypeName(type).toLatin1() ||
            !in.keyword("count") || !in.integer(count) || count < 0)
            return fileFormatError;
        if (count == 0)
            continue;
        int perNode = 0;
        if (!in.keyword("params") || !in.integer(perNode) || perNode < 0)
            return fileFormatError;
        const qint64 weightCount = qint64(perNode) * nodeCount;
        for (int r = 0; r < count; ++r) {
            PointRecord record;
            if (!in.keyword("name"))
                return fileFormatError;
            record.name = nyStoredName::fromStored(in.token());
            if (record.name.isEmpty() || !in.keyword("pos") || !in.real(record.position.x) ||
                !in.real(record.position.y) || !in.real(record.position.z) || !in.keyword("part") ||
                !in.integer(record.part))
                return fileFormatError;
            // A count the file cannot hold is refused before anything is allocated.
            if (weightCount > in.tokensLeft())
                return fileFormatError;
            record.weights.resize(int(weightCount));
            for (float& w : record.weights)
                if (!in.real(w))
                    return fileFormatError;
            applyRecord(points, type, nodeCount, record);
        }
    }
    return 0;
}

// int32 length L, L bytes and a zero byte; the text up to the first zero byte.
bool readName(QIODevice* device, QByteArray& bytes)
{
    if (!nyBinaryIo::readText(device, bytes))
        return false;
    bytes.truncate(int(qstrnlen(bytes.constData(), uint(bytes.size()))));
    return true;
}

int readBinaryFile(QFile& file, nyMonitorPointList& points)
{
    using namespace nyBinaryIo;
    qint32 nodeCount = 0, dofCount = 0;
    if (!readInt32(&file, nodeCount) || !readInt32(&file, dofCount) || nodeCount < 0)
        return fileFormatError;
    for (int type = 0; type < monitorPointTypeCount; ++type) {
        QByteArray kind;
        qint32 count = 0;
        if (!readName(&file, kind) || kind != monitorPointTypeName(type).toLatin1() ||
            !readInt32(&file, count) || count < 0)
            return fileFormatError;
        if (count == 0)
            continue;
        qint32 perNode = 0;
        if (!readInt32(&file, perNode) || perNode < 0)
            return fileFormatError;
        // Every record takes at least its length, zero byte, position, part and weights. The
        // counts are checked by dividing what remains of the file, so no product can overflow.
        const qint64 left = remaining(&file);
        if (nodeCount > 0 && perNode > left / 4 / nodeCount)
            return fileFormatError;
        const qint64 weightCount = qint64(perNode) * nodeCount;
        if (count > left / (4 + 1 + 12 + 4 + 4 * weightCount))
            return fileFormatError;
        for (int r = 0; r < count; ++r) {
            PointRecord record;
            QByteArray name;
            if (!readName(&file, name) || !readV3d(&file, record.position) ||
                !readInt32(&file, record.part) || !readFloats(&file, weightCount, record.weights))
                return fileFormatError;
            // nan or inf would make every value of the point nan: the file is damaged.
            if (!std::isfinite(record.position.x) || !std::isfinite(record.position.y) ||
                !std::isfinite(record.position.z) ||
                !std::all_of(record.weights.cbegin(), record.weights.cend(),
                             [](float w) { return std::isfinite(w); }))
                return fileFormatError;
            record.name = nyStoredName::fromStored(name);
            applyRecord(points, type, nodeCount, record);
        }
    }
    return 0;
}

// "%.2f" with a negative zero written as 0.
QByteArray fixed2(float value)
{
    QByteArray text = QByteArray::number(double(value), 'f', 2);
    if (text == "-0.00")
        text = "0.00";
    return text;
}

} // namespace

int readMonitorPointFile(nyMonitorPointList& points, int index, const QVector<QString>& files)
{
    if (index < 0 || index >= files.size())
        return fileCannotOpen;
    const QString& name = files[index];
    QFile file(name);
    if (!openRegularFile(file))
        return fileCannotOpen;
    if (name.contains(QLatin1String(".bnr")))
        return readBinaryFile(file, points);
    file.close();
    return readTextFile(name, points);
}

int loadNetMonitorPoints(nyMonitorPointList& points, int netIndex, int netCount,
                         const QVector<QString>& files)
{
    // A project without nets cannot own monitor files; dividing by its net count would fail.
    if (files.isEmpty() || netCount <= 0)
        return 0;
    const int perNet = files.size() / netCount;
    for (int i = 0; i < perNet; ++i) {
        const int index = netIndex * perNet + i;
        if (readMonitorPointFile(points, index, files) != 0) {
            setLastFailedFileName(files.value(index));
            return monitorPointLoadFailed;
        }
    }
    return 0;
}

void computeMonitorValues(nyMonitorPointList& points, const nyCalcNet& net, const nyNetModel& model)
{
    for (nyMonitorPointBase* point : points) {
        if (point->m_params.isEmpty())
            continue;
        const QVector<qint32> nodes = net.partNodeIndices(point->m_part, false);
        // s_i = -10 (applied load . normal) - (contact force . normal)
        QVector<float> loads(nodes.size(), 0.0f);
        for (int i = 0; i < nodes.size(); ++i) {
            if (nodes[i] < 0 || nodes[i] >= model.m_netNodes.size())
                continue;
            const nyNetNode& node = model.m_netNodes.at(nodes[i]);
            loads[i] =
                -10.0f * dot(node.m_appliedLoad, node.m_normal) - dot(node.m_force, node.m_normal);
        }
        const int n = point->m_valueCount;
        const QVector<float>& w = point->m_params;
        for (int k = 0; k < n; ++k) {
            // value_k = sum_i w(i n + k) s_i, a weight beyond the list counting as 0
            float value = 0.0f;
            for (int i = 0; i < nodes.size(); ++i) {
                const qint64 j = qint64(i) * n + k;
                if (j < w.size())
                    value += w[int(j)] * loads[i];
            }
            point->m_values[size_t(k)] = value;
        }
    }
}

QByteArray monitorReportLine(const nyMonitorPointBase& point,
                             const nyMonitorQuantityFilter& checked)
{
    QByteArray line = nyStoredName::toWords(point.m_name);
    line += "  " + fixed2(point.m_position.x) + "  " + fixed2(point.m_position.y) + "  " +
            fixed2(point.m_position.z);
    for (int k = 0; k < point.m_valueCount; ++k) {
        if (!checked || !checked(point.m_type, k))
            continue;
        char value[64];
        std::snprintf(value, sizeof value, "%e", double(point.m_values[size_t(k)]));
        line += "  " + monitorPointComponentName(point.m_type, k).toLatin1() + " = " +
                QByteArray(value);
    }
    line += "\r\n";
    return line;
}

bool writeMonitorReport(const nyMonitorPointList& points, const QString& fileName,
                        const nyMonitorQuantityFilter& checked)
{
    nyAtomicFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (const nyMonitorPointBase* point : points)
        file.write(monitorReportLine(*point, checked));
    return file.commit();
}
