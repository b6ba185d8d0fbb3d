// Gap fields of the whole model, gap files (".bin"), statistic gap files, the per-net text
// folder load and the queries over the current gaps: operations of the net model.

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyAtomicFile.h"
#include "core/nyBinaryIo.h"
#include "core/nyDialogs.h"
#include "core/nyErrorTexts.h"
#include "core/nyGeometry.h"
#include "core/nyTextFile.h"
#include "gaps/nyGapField.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdio>

namespace {

// True when the stack holds a node of an unknown part.
bool hasUnknownPart(const nyComplexNode& c)
{
    return c.m_parts.contains(-1);
}

// True when every value is a number and not infinite: a gap file holding a NaN or an infinity
// is refused as a whole, as a file that does not fit the model is, so that no maximum, count or
// solve ever starts from it.
bool gapValuesFinite(const QVector<float>& values)
{
    for (const float v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

// The name a gap file with a NaN value is moved to: ".bin" replaced by ".bad" (any case) in
// the file's own name; the folder is kept.
QString badGapFileName(const QString& fileName)
{
    const int slash = qMax(fileName.lastIndexOf('/'), fileName.lastIndexOf('\\'));
    QString name = fileName.mid(slash + 1);
    name.replace(".bin", ".bad", Qt::CaseInsensitive);
    return fileName.left(slash + 1) + name;
}

// Moves a gap file with a NaN value to its ".bad" name, replacing an older file of that name.
// When even that fails the file is removed: under its ".bin" name every gap folder would still
// count it.
void moveGapFileToBadName(const QString& fileName)
{
    const QString badName = badGapFileName(fileName);
    if (badName == fileName)
        return;
    if (std::rename(QFile::encodeName(fileName).constData(),
                    QFile::encodeName(badName).constData()) == 0)
        return;
    nyAppLog::appendLine("Cannot move the gap file " + fileName + " to " + badName +
                         "; the file is removed\r\n");
    QFile::remove(fileName);
}

// A free name beside target for a copy that a rename puts in place later.
QString stagedGapCopyName(const QString& target)
{
    QString name = target + ".loading";
    for (int k = 1; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++k)
        name = target + ".loading" + QString::number(k);
    return name;
}

// Removes the named files; empty names are passed over.
void removeStagedGapCopies(const QStringList& names)
{
    for (const QString& name : names)
        if (!name.isEmpty())
            QFile::remove(name);
}

} // namespace

void nyNetModel::initialGapField(nyGapField& field) const
{
    field.reserve(field.size() + m_complexNodes.size());
    for (const nyComplexNode& c : m_complexNodes) {
        QVector<float> values;
        values.reserve(c.m_pairs.size());
        for (const nyNodePairGap& pair : c.m_pairs)
            values.append(pair.initialGap);
        field.append(values);
    }
}

void nyNetModel::setInitialGapField(const nyGapField& field)
{
    setInitialGapField(m_complexNodes, field);
}

void nyNetModel::setInitialGapField(nyComplexNodeTable& nodes, const nyGapField& field)
{
    const int count = qMin(field.size(), nodes.size());
    for (int i = 0; i < count; ++i) {
        nyComplexNode c = nodes.at(i);
        const int pairs = qMin(field[i].size(), c.m_pairs.size());
        for (int j = 0; j < pairs; ++j)
            c.m_pairs[j].initialGap = field[i][j];
        nodes.replace(i, c);
    }
}

bool nyNetModel::saveRandomGapToBinFile(const QString& fileName, bool initial) const
{
    nyAtomicFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;

    // N, then per complex node k and its k values; a NaN is logged and written all the same,
    // so that the file stays complete.
    bool written = nyBinaryIo::writeInt32(&file, m_complexNodes.size());
    bool nanMet = false;
    for (const nyComplexNode& c : m_complexNodes) {
        written = written && nyBinaryIo::writeInt32(&file, c.m_pairs.size());
        for (const nyNodePairGap& pair : c.m_pairs) {
            const float value = initial ? pair.initialGap : pair.gap;
            if (floatIsNan(value)) {
                nyAppLog::appendLine("Error ocurred while saving gap to bin file " + fileName +
                                     ", gap value is NAN\r\n");
                nanMet = true;
            }
            written = written && nyBinaryIo::writeFloat(&file, value);
        }
    }
    if (!written || !file.commit())
        return false;

    // A file with a NaN value is kept under a name that readers of ".bin" files pass over.
    if (nanMet) {
        moveGapFileToBadName(fileName);
        return false;
    }
    return true;
}

nyGapField nyNetModel::readGapBin(const QString& fileName) const
{
    if (!fileName.endsWith("bin", Qt::CaseSensitive))
        return nyGapField();
    QFile file(fileName);
    if (!openRegularFile(file))
        return nyGapField();

    // Counts must match the model and every announced value must be in the file and finite.
    qint32 n = 0;
    if (!nyBinaryIo::readInt32(&file, n) || n != m_complexNodes.size())
        return nyGapField();
    nyGapField field;
    field.reserve(n);
    for (const nyComplexNode& c : m_complexNodes) {
        qint32 k = 0;
        if (!nyBinaryIo::readInt32(&file, k) || k != c.m_pairs.size())
            return nyGapField();
        QVector<float> values;
        if (!nyBinaryIo::readFloats(&file, k, values) || !gapValuesFinite(values))
            return nyGapField();
        field.append(values);
    }
    return field;
}

bool nyNetModel::loadInitialGapFromBin(const QString& fileName, bool showError)
{
    const nyGapField field = readGapBin(fileName);
    if (field.isEmpty()) {
        if (showError)
            nyDialogs::critical(nyAppServices::instance().mainWindow(), "Error",
                                "Cannot read gap from file:\r\n" + fileName, QMessageBox::Ok);
        return false;
    }
    setInitialGapField(field);
    setNeedsComputation(true, false);
    return true;
}

bool nyNetModel::loadStatisticFromBin(const QString& fileName)
{
    if (!fileName.endsWith(".bin", Qt::CaseSensitive))
        return false;
    QFile file(fileName);
    if (!openRegularFile(file))
        return false;

    qint32 n = 0;
    if (!nyBinaryIo::readInt32(&file, n))
        return false;
    int known = 0;
    for (const nyComplexNode& c : m_complexNodes)
        if (!hasUnknownPart(c))
            ++known;
    if (n != known)
        return false;

    // Stacks with an unknown part have no record and get zeros.
    nyGapField field;
    field.reserve(m_complexNodes.size());
    for (const nyComplexNode& c : m_complexNodes) {
        if (hasUnknownPart(c)) {
            field.append(QVector<float>(c.m_pairs.size(), 0.0f));
            continue;
        }
        qint32 k = 0;
        if (!nyBinaryIo::readInt32(&file, k) || k != c.m_pairs.size())
            return false;
        QVector<float> values;
        if (!nyBinaryIo::readFloats(&file, k, values) || !gapValuesFinite(values))
            return false;
        field.append(values);
    }
    if (field.isEmpty())
        return false;
    setInitialGapField(field);
    setNeedsComputation(true, false);
    return true;
}

int nyNetModel::loadInitialGapFromTxt(const QString& folder)
{
    // 1. The file names that contain "initgap", in name order ignoring case.
    const QStringList all = QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    QStringList names;
    for (const QString& name : all)
        if (name.contains("initgap", Qt::CaseSensitive))
            names.append(name);

    // 2. One file for each net at least.
    const int netCount = m_multinet && m_multinet->m_baseNet ? 1 + m_multinet->m_nets.size() : 0;
    if (names.size() < netCount)
        return 5;

    // 3.1 The file of each net: the first name holding "initgap" and the net index.
    QStringList chosen;
    for (int i = 0; i < netCount; ++i) {
        const QString key = "initgap" + QString::number(i);
        QString name;
        for (const QString& candidate : names)
            if (candidate.contains(key, Qt::CaseSensitive)) {
                name = candidate;
                break;
            }
        chosen.append(name);
    }

    // 3.3 The copies next to the fastening map, which become the nets' initial-gap files
    // (without a fastening-map folder a net keeps the file where it was read). They are
    // written before any net changes, beside their targets, and put in place as each net is
    // read: a copy that cannot be written (a full disk) fails the load with every net as it
    // was, and a copy of a file that fails to read never replaces an older copy.
    QStringList targets;
    QStringList staged;
    const QString fasteningMap = netFasteningMapPath();
    const int slash = fasteningMap.lastIndexOf('/');
    for (int i = 0; i < netCount && !chosen.at(i).isEmpty(); ++i) {
        QString source = folder + "/" + chosen.at(i);
        source.replace('\\', '/');
        const QString target = slash >= 0 ? fasteningMap.left(slash) + "/" + chosen.at(i) : source;
        QString copy;
        if (QFileInfo(source).canonicalFilePath() != QFileInfo(target).canonicalFilePath()) {
            copy = stagedGapCopyName(target);
            if (!copyFileAtomically(source, copy)) {
                removeStagedGapCopies(staged);
                setLastFailedFileName(target);
                return initialGapCopyFailed;
            }
        }
        targets.append(target);
        staged.append(copy);
    }

    for (int i = 0; i < netCount; ++i) {
        // 3.1
        if (chosen.at(i).isEmpty()) {
            removeStagedGapCopies(staged.mid(i));
            return 6;
        }
        // 3.2 The net reads it.
        const int result = m_multinet->net(i)->readInitialGap(folder + "/" + chosen.at(i));
        if (result != 0) {
            removeStagedGapCopies(staged.mid(i));
            return result;
        }
        // 3.3-3.4 An older copy of that name (of an earlier folder) is replaced.
        const QString& copy = staged.at(i);
        if (!copy.isEmpty() && std::rename(QFile::encodeName(copy).constData(),
                                           QFile::encodeName(targets.at(i)).constData()) != 0) {
            removeStagedGapCopies(staged.mid(i));
            setLastFailedFileName(targets.at(i));
            return initialGapCopyFailed;
        }
        setNetInitialGapFile(i, targets.at(i));
        // The further nets hold copies of the base net's pairs at their head; they take the
        // gaps just read, before their own files are read, as at an opening.
        if (i == 0)
            for (nyCalcNet* net : qAsConst(m_multinet->m_nets))
                net->refreshBaseNetCopies();
    }

    setNeedsComputation(true, false);
    return 0;
}

float nyNetModel::maxComputedGap() const
{
    return maxComputedGap(m_complexNodes);
}

float nyNetModel::maxComputedGap(const nyComplexNodeTable& nodes)
{
    float result = 0.0f;
    for (const nyComplexNode& c : nodes)
        for (const nyNodePairGap& pair : c.m_pairs)
            result = qMax(result, pair.gap);
    return result;
}

void nyNetModel::clearComputedGaps()
{
    clearComputedGaps(m_complexNodes);
}

void nyNetModel::clearComputedGaps(nyComplexNodeTable& nodes)
{
    for (int i = 0; i < nodes.size(); ++i) {
        const nyComplexNode& original = nodes.at(i);
        const int pairs = qMin(original.m_pairs.size(), original.m_nodes.size() - 1);
        if (pairs <= 0)
            continue;
        nyComplexNode c = original;
        for (int j = 0; j < pairs; ++j)
            c.m_pairs[j].gap = nyNoCurrentGap;
        nodes.replace(i, c);
    }
}

float nyNetModel::percentNodesWithGapAtLeast(float x) const
{
    return percentNodesWithGapAtLeast(m_complexNodes, x);
}

float nyNetModel::percentNodesWithGapAtLeast(const nyComplexNodeTable& nodes, float x)
{
    const int n = nodes.size();
    // Without complex nodes no node has the gap: 0, not 0 / 0.
    if (n == 0)
        return 0.0f;
    int count = 0;
    for (const nyComplexNode& c : nodes)
        if (c.maxCurrentGap() >= x)
            ++count;
    return float(count) / float(n) * 100.0f;
}
