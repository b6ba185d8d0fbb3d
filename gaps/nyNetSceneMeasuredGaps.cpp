// Measured gaps for the master stg points: many measurements of a data file put into the
// stencils one after the other, each interpolated into the initial gap and written out.

#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyTextFile.h"
#include "gaps/nyBestFitText.h"
#include "gaps/nyGapStencil.h"
#include "gaps/nyMeasuredGaps.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"

#include <QDir>
#include <QFile>

namespace {

// The "Error" box of a refused gap or of data files that do not match; the answer is not used.
void showDataError(const QString& text)
{
    nyDialogs::warning(nyAppServices::instance().mainWindow(), "Error", text,
                       QMessageBox::Ok | QMessageBox::Cancel);
}

// Sets the gap of the point that master entry k of the stencil names.
void setMasterGap(nyGapStencil& stencil, int k, float gap)
{
    const int number = stencil.m_masterPoints.value(k, 0);
    if (stencil.isPointNumber(number))
        stencil.m_points[number - 1].gap = gap;
}

// The master gaps of all stencils, stencils in list order, master entries in list order.
QVector<float> masterGaps(const QVector<nyGapStencil*>& stencils)
{
    QVector<float> gaps;
    for (const nyGapStencil* stencil : stencils)
        for (int k = 0; k < stencil->m_masterPoints.size(); ++k)
            gaps.append(stencil->masterPoint(k).gap);
    return gaps;
}

// Puts gaps taken by masterGaps back, in the same order.
void setMasterGaps(const QVector<nyGapStencil*>& stencils, const QVector<float>& gaps)
{
    int i = 0;
    for (nyGapStencil* stencil : stencils)
        for (int k = 0; k < stencil->m_masterPoints.size() && i < gaps.size(); ++k)
            setMasterGap(*stencil, k, gaps.at(i++));
}

// The lines of a data file that are not empty; false when it cannot be opened or holds a zero
// byte (logged with its name).
bool readDataLines(const QString& fileName, QStringList& lines)
{
    return readTextFileLines(fileName, lines) == nyTextRead::Done;
}

// Number of lines that make one gap in a mode; 0 for a mode without gaps.
int linesPerGap(int mode)
{
    switch (mode) {
    case nyStgStandardLoading:
        return 1;
    case nyStgAutoAB:
    case nyStgAutoCD:
    case nyStgMixABCD:
        return 2;
    case nyStgAutoABCD:
        return 4;
    default:
        return 0;
    }
}

} // namespace

bool nyNetScene::setStgValuesStandard(const QVector<float>& values, int lineIndex)
{
    // 1. One value per master entry of all stencils.
    int count = 0;
    for (const nyGapStencil* stencil : m_stencils)
        count += stencil->m_masterPoints.size();
    if (values.size() != count) {
        showDataError("Line " + QString::number(lineIndex + 1) +
                      " contains wrong amount of values, please correct the data file");
        return false;
    }

    // 2. In order: stencils in list order, their master entries in list order.
    int i = 0;
    for (nyGapStencil* stencil : m_stencils)
        for (int k = 0; k < stencil->m_masterPoints.size(); ++k)
            setMasterGap(*stencil, k, values.at(i++));

    // 3. Slave values and interpolation data follow the new masters.
    const nyStgInterpolationSettings settings = interpolationSettings();
    for (nyGapStencil* stencil : m_stencils)
        stencil->prepareInterpolation(&settings);
    return true;
}

bool nyNetScene::setStgValuesAB(const QVector<float>& values, int abStencil, int lineIndex)
{
    nyGapStencil* stencil = m_stencils.value(abStencil, nullptr);
    const int m = stencil ? stencil->m_masterPoints.size() : 0;
    QVector<float> v = values;

    // 1. Four values short: each line's half lacks its two end points, which repeat the
    // half's own end values.
    if (stencil && v.size() == m - 4 && v.size() >= 2) {
        const int h = v.size() / 2;
        const auto padded = [](const QVector<float>& half) {
            return QVector<float>{half.first()} + half + QVector<float>{half.last()};
        };
        v = padded(values.mid(0, h)) + padded(values.mid(h));
    }

    // 2. One value per master entry.
    if (!stencil || v.size() != m) {
        showDataError("Lines " + QString::number(lineIndex + 1) + " and " +
                      QString::number(lineIndex + 2) +
                      " contain wrong amount of values, please correct the data file");
        return false;
    }

    // 3. Value k to master entry k.
    for (int k = 0; k < m; ++k)
        setMasterGap(*stencil, k, v.at(k));
    const nyStgInterpolationSettings settings = interpolationSettings();
    stencil->prepareInterpolation(&settings);
    return true;
}

bool nyNetScene::setStgValuesCD(const QVector<float>& values, int abStencil, int lineIndex)
{
    // The C/D stencils: all but the A/B stencil, numbered p = 0, 1, ... in list order (the same
    // numbering as i - 1 when the A/B stencil is the first).
    QVector<nyGapStencil*> cd;
    for (int i = 0; i < m_stencils.size(); ++i)
        if (i != abStencil)
            cd.append(m_stencils.at(i));

    // Position of value k of C/D stencil p with m masters: 3p + k for k < 3 (first line),
    // 3n + (m - 3)p + (k - 3) beyond (second line), n the number of C/D stencils. That layout
    // holds only when all C/D stencils have the same number of masters; a layout that leaves a
    // position outside the values is refused like a wrong count.
    const int n = cd.size();
    int count = 0;
    bool sameCounts = true;
    for (const nyGapStencil* stencil : cd) {
        count += stencil->m_masterPoints.size();
        sameCounts =
            sameCounts && stencil->m_masterPoints.size() == cd.first()->m_masterPoints.size();
    }
    QVector<QVector<int>> positions(n);
    bool inside = values.size() == count && sameCounts;
    for (int p = 0; p < n && inside; ++p) {
        const int m = cd.at(p)->m_masterPoints.size();
        for (int k = 0; k < m && inside; ++k) {
            const int at = k < 3 ? 3 * p + k : 3 * n + (m - 3) * p + (k - 3);
            inside = at >= 0 && at < values.size();
            positions[p].append(at);
        }
    }
    if (!inside) {
        showDataError("Lines from " + QString::number(lineIndex + 1) + " to " +
                      QString::number(lineIndex + 2) +
                      " contain wrong amount of values, please correct the data file");
        return false;
    }

    const nyStgInterpolationSettings settings = interpolationSettings();
    for (int p = 0; p < n; ++p) {
        for (int k = 0; k < positions.at(p).size(); ++k)
            setMasterGap(*cd.at(p), k, values.at(positions.at(p).at(k)));
        cd.at(p)->prepareInterpolation(&settings);
    }
    return true;
}

int nyNetScene::readStgData(const QString& fileName, const std::function<void(int, int)>& progress,
                            int mode, int abStencil, QString* unwritten)
{
    // 1.
    if (mode < 0)
        return 0;

    // 2. The data file and the output folder.
    QStringList lines;
    if (!readDataLines(fileName, lines))
        return 1;
    const QString dataFolder = nyAppServices::instance().dataPath();
    const QString folder = measuredGapOutputFolder(dataFolder, fileName, m_interpolationType);
    QDir().mkpath(folder);

    // 3.
    if (m_stencils.isEmpty())
        return 5;

    // 4. The master gaps of the project, put back at the end.
    const QVector<float> kept = masterGaps(m_stencils);

    // Mode 4: the C/D lines come from a second file of as many lines.
    QStringList cdLines;
    if (mode == nyStgMixABCD) {
        const QString second = nyDialogs::getOpenFileName(
            nyAppServices::instance().mainWindow(), "Open File with Gaps for Stg Points...",
            dataFolder, "Txt files ( *.txt);;All Files (*)");
        if (second.isEmpty() || !readDataLines(second, cdLines))
            return 1;
        if (cdLines.size() != lines.size()) {
            showDataError("Number of A/B and C/D gaps don't match, please correct the data files");
            return 0;
        }
    }

    const auto restoreMasters = [this, &kept]() {
        setMasterGaps(m_stencils, kept);
        const nyStgInterpolationSettings settings = interpolationSettings();
        for (nyGapStencil* stencil : m_stencils)
            stencil->prepareInterpolation(&settings);
    };

    // 5. The gaps of the file in order; lines left over after the last complete gap are
    // ignored.
    const int perGap = linesPerGap(mode);
    const int gapCount = perGap > 0 ? lines.size() / perGap : 0;
    int c = 0;
    for (int g = 0; g < gapCount; ++g) {
        if (progress)
            progress(2, 255 * g / gapCount);

        // 5.1 and 5.2: collect the values (asking about large ones in line order), assign them.
        const int first = g * perGap;
        bool assigned = false;
        switch (mode) {
        case nyStgStandardLoading:
            assigned = setStgValuesStandard(measuredLineValues(lines.at(first)), first);
            break;
        case nyStgAutoAB:
            assigned = setStgValuesAB(measuredLineValues(lines.at(first)) +
                                          measuredLineValues(lines.at(first + 1)),
                                      abStencil, first);
            break;
        case nyStgAutoCD:
            assigned = setStgValuesCD(measuredLineValues(lines.at(first)) +
                                          measuredLineValues(lines.at(first + 1)),
                                      abStencil, first);
            break;
        case nyStgAutoABCD: {
            QVector<float> ab = measuredLineValues(lines.at(first));
            ab += measuredLineValues(lines.at(first + 1));
            QVector<float> cdValues = measuredLineValues(lines.at(first + 2));
            cdValues += measuredLineValues(lines.at(first + 3));
            assigned = setStgValuesAB(ab, abStencil, first) &&
                       setStgValuesCD(cdValues, abStencil, first + 2);
            break;
        }
        case nyStgMixABCD: {
            // Read as the lines come in the two files: A, C, B, D.
            QVector<float> ab = measuredLineValues(lines.at(first));
            QVector<float> cdValues = measuredLineValues(cdLines.at(first));
            ab += measuredLineValues(lines.at(first + 1));
            cdValues += measuredLineValues(cdLines.at(first + 1));
            assigned =
                setStgValuesAB(ab, abStencil, first) && setStgValuesCD(cdValues, abStencil, first);
            break;
        }
        default:
            break;
        }

        // A refused gap ends the run; the project's master gaps come back all the same, so the
        // stencils never keep a half-loaded measurement.
        if (!assigned) {
            restoreMasters();
            if (c > 0)
                interpolateStencilGap();
            return 0;
        }

        // 5.3 The initial gap of this measurement, written as a gap file and a per-net text file.
        interpolateStencilGap();
        const QString name = folder + "initGap" + QString::number(c);
        const nyCalcNet* net = nullptr;
        if (m_multinet)
            net = mode == nyStgStandardLoading ? m_multinet->currentNet() : m_multinet->m_baseNet;
        const QString textBase = folder + "txt_initGap" + QString::number(c);
        QString failed;
        if (!saveRandomGapToBinFile(name + ".bin", true))
            failed = name + ".bin";
        else if (net && !net->writeGapFile(textBase, true, false))
            failed = net->gapFileName(textBase, true, false);
        // A measurement without its files is no result: the run ends with the file named.
        if (!failed.isEmpty()) {
            if (unwritten)
                *unwritten = failed;
            restoreMasters();
            interpolateStencilGap();
            return 6;
        }
        ++c;
    }

    // 7. The project's own master gaps and the initial gap made from them.
    restoreMasters();
    interpolateStencilGap();
    return 0;
}
