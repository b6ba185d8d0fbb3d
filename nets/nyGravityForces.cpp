// The gravity load of the contact problems: gravity matrix files read into the nets, the
// gravity load file that names them, and the subtraction of the forces from a load vector.

#include "nets/nyGravityForces.h"

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyNumberText.h"
#include "core/nyTextFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"
#include "scene/nyOperationStage.h"
#include "solvers/nyQuadraticProblem.h"

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Reads little-endian values from a byte buffer, never beyond its end.
class nyByteCursor
{
public:
    explicit nyByteCursor(const QByteArray& data) : m_data(data) {}

    qint64 remaining() const { return m_data.size() - m_position; }

    bool readInt32(qint32& value)
    {
        if (remaining() < 4)
            return false;
        value = qFromLittleEndian<qint32>(m_data.constData() + m_position);
        m_position += 4;
        return true;
    }
    bool readFloats(int count, QVector<float>& values)
    {
        if (count < 0 || remaining() < qint64(count) * 4)
            return false;
        values.resize(count);
        for (int k = 0; k < count; ++k) {
            const quint32 bits = qFromLittleEndian<quint32>(m_data.constData() + m_position);
            std::memcpy(&values[k], &bits, 4);
            m_position += 4;
        }
        return true;
    }
    bool skip(qint64 bytes)
    {
        if (bytes < 0 || remaining() < bytes)
            return false;
        m_position += bytes;
        return true;
    }

private:
    const QByteArray& m_data;
    qint64 m_position = 0;
};

// Number of degrees of freedom a node has in a problem of that 3-D setting.
int degreesOfFreedom(const nyNetNode& node, bool threeD)
{
    return threeD && node.m_is3D ? 3 : 1;
}

// A number in the C format, else in the user's format; 0 when neither parses. False for a
// number that is not finite as a float (nan, inf, 1e40), which no load may hold.
bool parseNumber(const QString& text, float& value)
{
    return readNumber(text, value) != nyNumberRead::NotFinite;
}

// The net number of a gravity matrix name: the integer between its last "_" and its
// extension; 0 when that text is no integer.
int netNumberOfMatrixName(const QString& name)
{
    const int underscore = name.lastIndexOf('_');
    int dot = name.lastIndexOf('.');
    if (dot <= underscore)
        dot = name.size();
    bool ok = false;
    const int number = name.mid(underscore + 1, dot - underscore - 1).toInt(&ok, 10);
    return ok ? number : 0;
}

// True when the name is a plain file name: no folder separator and not "." or "..".
bool isPlainFileName(const QString& name)
{
    return !name.contains('/') && !name.contains('\\') && name != "." && name != "..";
}

void logGravityError(const QString& text)
{
    nyAppLog::appendLine("Error loading gravity file: " + text + "\r\n");
}

} // namespace

nyGravityMatrixName parseGravityMatrixName(const QString& path)
{
    nyGravityMatrixName result;
    const int at = path.lastIndexOf("GravMatr");
    result.remainder = at >= 0 ? path.mid(at + 8) : path;
    const int underscore = result.remainder.indexOf('_');
    result.partName = underscore >= 0 ? result.remainder.left(underscore)
                                      : result.remainder.left(qMax(0, result.remainder.size() - 4));
    result.is3D = result.remainder.contains("3D");
    return result;
}

int nyCalcNet::readGravityMatrices(int first, int last, const QStringList& files,
                                   QString* failedFile)
{
    return readGravityMatrices(first, last, files, m_gravityForces, failedFile);
}

int nyCalcNet::readGravityMatrices(int first, int last, const QStringList& files,
                                   QVector<nyGravityPartForces>& table, QString* failedFile) const
{
    // 1. A new table every time, so that a second load never doubles the forces.
    table.clear();

    for (int a = first; a < last; ++a) {
        // 2.1 - 2.3: the list must hold the file, a ".bnr" file that opens.
        if (failedFile)
            *failedFile = files.value(a);
        if (a < 0 || a >= files.size())
            return 1;
        const QString& path = files.at(a);
        if (!path.contains(".bnr"))
            return 1;
        QFile file(path);
        if (!openRegularFile(file))
            return 1;
        const QByteArray data = file.readAll();
        file.close();

        // 2.4 Header: name length, name and its zero byte, block count, two unused words.
        nyByteCursor cursor(data);
        const nyGravityMatrixName name = parseGravityMatrixName(path);
        auto malformed = [&name]() {
            nyAppLog::appendLine("Error: gravity matrix " + name.remainder +
                                 " is shorter than its header promises\r\n");
            return 1;
        };
        qint32 nameLength = 0, blockCount = 0, unused = 0;
        if (!cursor.readInt32(nameLength) || nameLength < 0 ||
            !cursor.skip(qint64(nameLength) + 1) || !cursor.readInt32(blockCount) ||
            !cursor.readInt32(unused) || !cursor.readInt32(unused))
            return malformed();
        // Every block holds at least its two header words.
        if (blockCount < 0 || qint64(blockCount) * 8 > cursor.remaining())
            return malformed();

        // 2.5 The part of the matrix, by the scene group of its name.
        const int part = m_scene ? m_scene->netGroupKindIndex(name.partName) : -1;
        if (part < 0) {
            nyDialogs::warning(nyAppServices::instance().mainWindow(), "Error",
                               "Problems with gravity matrices: no such part in the model",
                               QMessageBox::Ok);
            return 1;
        }

        // 2.6 - 2.7
        nyAppLog::appendLine("Started reading gravity matrix " + name.remainder + " for part " +
                             name.partName + "\r\n");
        nyGravityPartForces record;
        record.part = part;
        record.is3D = name.is3D;
        record.nodes.reserve(blockCount);
        for (int b = 0; b < blockCount; ++b) {
            nyGravityNodeForces node;
            if (!cursor.readInt32(node.valueCount) || !cursor.readInt32(node.nodeNumber) ||
                !cursor.readFloats(node.valueCount, node.values))
                return malformed();
            // A force that is no finite number would make every load it enters meaningless.
            for (const float value : qAsConst(node.values))
                if (!std::isfinite(value)) {
                    nyAppLog::appendLine(
                        QString("Error: gravity matrix %1: node = %2 has a value that is not a "
                                "finite number\r\n")
                            .arg(name.remainder)
                            .arg(node.nodeNumber));
                    return 1;
                }
            // A block must carry one value per degree of freedom of its node on this net;
            // otherwise the entries of the following nodes would shift in the load vector.
            const int n = findNodeIndex(part, node.nodeNumber - 1);
            if (n >= 0 && m_scene) {
                const int expected = degreesOfFreedom(m_scene->m_netNodes.at(n), name.is3D);
                if (node.valueCount != expected) {
                    nyAppLog::appendLine(
                        QString(
                            "Error: gravity matrix %1: node = %2 has %3 values, expected %4\r\n")
                            .arg(name.remainder)
                            .arg(node.nodeNumber)
                            .arg(node.valueCount)
                            .arg(expected));
                    return 1;
                }
            }
            record.nodes.append(node);
        }

        // 2.8 - 2.9
        table.append(record);
        nyAppLog::appendLine("Finished reading gravity matrix " + name.remainder + " for part " +
                             name.partName + "\r\n");
    }
    if (failedFile)
        failedFile->clear();
    return 0;
}

bool nyCalcNet::gravityForces(int part, int nodeNumber, QVector<float>& values) const
{
    if (part < 0)
        return false;
    const bool threeD = m_scene && m_scene->netSolve3d();
    for (const nyGravityPartForces& record : m_gravityForces) {
        if (record.part != part || record.is3D != threeD)
            continue;
        for (const nyGravityNodeForces& node : record.nodes) {
            if (node.nodeNumber == nodeNumber) {
                values = node.values;
                return true;
            }
        }
    }
    return false;
}

int applyGravityForces(const nyCalcNet& net, nyQuadraticProblem& problem, float factor)
{
    std::vector<double>& load = problem.m_linear;
    const int size = int(load.size());
    int k = 0;
    QVector<float> values;
    for (const nyNetNode& node : net.computedNodes()) {
        const int number = node.m_id + 1;
        if (!net.gravityForces(node.m_part, number, values)) {
            nyAppLog::appendLine("Error: could not find gravity forces for node = " +
                                 QString::number(number) + "\r\n");
            return 7;
        }
        // Each value belongs to one of the node's entries; a block that does not fit them
        // would shift the following nodes and could run past the end of the load vector.
        const int dofs = degreesOfFreedom(node, problem.m_threeD);
        if (values.size() != dofs || k + dofs > size) {
            nyAppLog::appendLine(
                "Error: gravity forces do not fit node = " + QString::number(number) + "\r\n");
            return 7;
        }
        // load -= factor * value, the product in single precision, for every entry of the node.
        for (int v = 0; v < dofs; ++v) {
            const float product = factor * values[v];
            load[k] -= double(product);
            ++k;
        }
    }
    return 0;
}

bool nyNetModel::readGravityFile(const QString& path, nyV3d& gravity,
                                 QVector<QVector<nyGravityPartForces>>& tables) const
{
    const nyV3d none{0.0f, 0.0f, 0.0f};
    gravity = none;
    tables.clear();

    // 1. The lines of the whole text, whatever their ends; a zero byte makes the file damaged
    // (logged with its name).
    QStringList lines;
    if (readTextFileLines(path, lines) != nyTextRead::Done)
        return false;

    // 2. The folder of the file, against which the matrix names are resolved.
    const int slash = path.lastIndexOf('/');
    const QString folder = slash >= 0 ? path.left(slash) : QStringLiteral(".");

    // 3. The lines: value, direction and the matrix files of each net.
    float value = 1.0f;
    nyV3d direction = none;
    QVector<QStringList> netFiles;
    const auto outOfRange = [&path](const QString& what) {
        logGravityError("number out of range in " + path + ", " + what);
        return false;
    };
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        const QStringList pieces = line.split(" =", Qt::SkipEmptyParts);
        if (pieces.size() < 2)
            continue;
        const QString& key = pieces.at(0);
        const QString& entry = pieces.at(1);
        const QString where = "line \"" + line + "\"";
        if (key.contains("Value") && !parseNumber(entry, value))
            return outOfRange(where);
        if (key.contains("Direction")) {
            const QStringList numbers =
                entry.split(QRegularExpression("[ \t]+"), Qt::SkipEmptyParts);
            if (numbers.size() < 3)
                return false;
            if (!parseNumber(numbers.at(0), direction.x) ||
                !parseNumber(numbers.at(1), direction.y) ||
                !parseNumber(numbers.at(2), direction.z))
                return outOfRange(where);
        }
        if (key.contains("GravityMatrix")) {
            if (!entry.contains(".bnr")) {
                logGravityError("file type must be bnr");
                return false;
            }
            // The matrices lie next to the load file: a name may not lead elsewhere.
            if (!isPlainFileName(entry)) {
                logGravityError("matrix file must lie in the folder of the gravity file: " + entry);
                return false;
            }
            const int k = netNumberOfMatrixName(entry);
            if (k < 0 || !m_multinet || !m_multinet->net(k)) {
                logGravityError("no net " + QString::number(k) + " for " + entry);
                continue;
            }
            if (netFiles.size() < k + 1)
                netFiles.resize(k + 1);
            netFiles[k].append(folder + "/" + entry);
        }
    }

    // The vector the stage keeps and saves: each component a float, as the numbers are.
    nyV3d product;
    if (narrowNumber(double(direction.x) * double(value), product.x) != nyNumberRead::Read ||
        narrowNumber(double(direction.y) * double(value), product.y) != nyNumberRead::Read ||
        narrowNumber(double(direction.z) * double(value), product.z) != nyNumberRead::Read)
        return outOfRange("Value x Direction");

    // 4. The matrices of every listed net, each read whole before any net takes them.
    tables.resize(netFiles.size());
    for (int i = 0; i < netFiles.size(); ++i) {
        const int bodies = netFreeBodyCount();
        const int matrices = netFiles.at(i).size();
        if (matrices < bodies) {
            logGravityError("numMatr = " + QString::number(matrices) +
                            ", netMatr = " + QString::number(bodies));
            tables.clear();
            return false;
        }
        const nyCalcNet* net = m_multinet->net(i);
        if (!net || net->readGravityMatrices(0, matrices, netFiles.at(i), tables[i]) != 0) {
            logGravityError("net index = " + QString::number(i) +
                            ", file number = " + QString::number(i + 1));
            tables.clear();
            return false;
        }
    }

    // 5.
    gravity = product;
    return true;
}

nyV3d nyNetModel::loadGravityFile(const QString& path)
{
    nyV3d gravity;
    QVector<QVector<nyGravityPartForces>> tables;
    if (!readGravityFile(path, gravity, tables))
        return gravity;
    // Nets without a list entry keep their tables.
    for (int i = 0; i < tables.size(); ++i)
        m_multinet->net(i)->m_gravityForces = tables.at(i);
    // The nets may now hold another load than the current stage's.
    m_gravityTablesMade = false;
    return gravity;
}

bool nyNetModel::followStageGravity(bool reread, nyV3d* gravity)
{
    const nyOperationStage* stage = netCurrentStage();
    const QString file = stage ? stage->gravityLoadFile() : QString();
    if (gravity)
        *gravity = nyV3d{0.0f, 0.0f, 0.0f};
    if (!reread && m_gravityTablesMade && m_gravityTablesFrom == file)
        return m_gravityTablesRead;

    nyV3d read{0.0f, 0.0f, 0.0f};
    QVector<QVector<nyGravityPartForces>> tables;
    const bool taken = file.isEmpty() || readGravityFile(file, read, tables);
    if (m_multinet) {
        for (int i = 0; nyCalcNet* net = m_multinet->net(i); ++i)
            net->m_gravityForces = i < tables.size() ? tables.at(i) : net->m_projectGravityForces;
    }
    m_gravityTablesFrom = file;
    m_gravityTablesMade = true;
    m_gravityTablesRead = taken;
    if (gravity)
        *gravity = read;
    return taken;
}
