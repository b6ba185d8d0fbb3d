/*
 * Generates random initial gaps for the slot between two net parts. collectSlotPoints takes, for
 * each complex node of the current net with a pair joining the parts, one node position on the
 * lower-numbered part, laid on the field plane and sheared, plus that pair's initial gap.
 * generateGapCloud then draws fields with randomGapField over those points and writes them into
 * the pairs in net order through storeSlotGaps. In cloud mode each field goes to a bin file and a
 * gap text under one nyRunFiles run, and the original gaps are stored back at the end; otherwise
 * the last field stays in the model and keepGeneratedGap marks it pending.
 */
#include "arrange/nyRandomGapCloud.h"

#include "arrange/nyRandomGapField.h"
#include "core/nyAppServices.h"
#include "core/nyRandom.h"
#include "core/nyRunFiles.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"

#include <QDir>

#include <cmath>
#include <memory>

namespace {

// The current net; null without nets.
const nyCalcNet* currentNet(const nyNetModel& model)
{
    return model.m_multinet ? model.m_multinet->currentNet() : nullptr;
}

// Writes value k of values (plus gaps[k] when adding) as the initial gap of the slot pair of
// the k-th complex node of the current net that has one.
void storeSlotGaps(nyNetModel& model, const nyGapSlotSettings& settings,
                   const QVector<float>& values, const QVector<float>& gaps, bool add)
{
    // The net is not checked here: generateGapCloud calls this only after collectSlotPoints found
    // a net.
    const nyCalcNet* net = currentNet(model);
    int k = 0;
    for (const qint32 index : net->complexNodes()) {
        // A copy of the node is changed and written back with setComplexNode.
        nyComplexNode c = model.complexNode(index);
        const int pair = c.pairIndexBetweenParts(settings.upPart, settings.lowPart);
        if (pair < 0)
            continue;
        // k counts only nodes with a pair, so a shorter values list leaves the remaining pairs as
        // they were.
        if (k >= values.size())
            break;
        // With add, a gap of 0.1 and a value of 0.05 give 0.15; passing gaps as values with add
        // false puts the saved gaps back.
        c.m_pairs[pair].initialGap = add ? gaps.at(k) + values.at(k) : values.at(k);
        model.setComplexNode(index, c);
        ++k;
    }
}

} // namespace

QString safePartName(QString name, bool& refused)
{
    // The flag is only ever set, so both part names of one folder name can share it.
    if (name.contains(QLatin1String("..")))
        refused = true;
    name.replace('/', '_');
    name.replace('\\', '_');
    return name;
}

QString gapCloudFolderName(const QString& upName, const QString& lowName,
                           const nyGapSlotSettings& settings)
{
    bool refused = false;
    // Example: parts A and B, amplitude 0.5 and alpha 0.1 give "randGap_A_B_g=0.50_a=0.10000".
    QString name = QStringLiteral("randGap_") + safePartName(upName, refused) + "_" +
                   safePartName(lowName, refused) + "_g=" +
                   QString::number(double(settings.amplitude), 'f', 2) + "_a=" +
                   QString::number(double(settings.alpha), 'f', 5);
    if (refused)
        return QString();
    if (!settings.isotropic)
        name += "_b=" + QString::number(double(settings.beta), 'f', 5);
    // With the trailing "_", the two replaces turn the example into "randGap_A_B_g=0.5_a=0.100_".
    // They also act on a part name ending in 0.
    name += "_";
    // Twice: drops up to two trailing zeros of each number.
    name.replace(QLatin1String("0_"), QLatin1String("_"));
    name.replace(QLatin1String("0_"), QLatin1String("_"));
    name += "n = " + QString::number(settings.tests);
    // The float term count is truncated before the comparison with 200.
    const int terms = int(settings.terms);
    if (terms != 200)
        name += "_niter=" + QString::number(terms);
    return name;
}

bool collectSlotPoints(const nyNetModel& model, const nyGapSlotSettings& settings,
                       QVector<nyV3d>& points, QVector<float>& gaps)
{
    const nyCalcNet* net = currentNet(model);
    if (!net)
        return false;
    // The lower part number is used whichever part is the upper one.
    const int lowerPart = qMin(settings.upPart, settings.lowPart);
    QVector<nyV3d> found;
    QVector<float> foundGaps;
    for (const qint32 index : net->complexNodes()) {
        const nyComplexNode c = model.complexNode(index);
        const int pair = c.pairIndexBetweenParts(settings.upPart, settings.lowPart);
        if (pair < 0)
            continue;
        // The break keeps only the first node on that part, so each complex node gives at most one
        // point.
        for (int k = 0; k < c.m_nodes.size(); ++k) {
            const int node = c.m_nodes.at(k);
            if (node < 0 || node >= model.m_netNodes.size() ||
                model.m_netNodes.at(node).m_part != lowerPart)
                continue;
            found.append(model.m_netNodes.at(node).m_position);
            foundGaps.append(c.m_pairs.at(pair).initialGap);
            break;
        }
    }
    // Results are built in local lists and appended only on success.
    if (found.isEmpty())
        return false;

    // Lay the points on the field's plane.
    for (nyV3d& p : found) {
        if (settings.axes == GAP_AXES_XZ)
            p = nyV3d{p.x, p.z, p.y};
        else if (settings.axes == GAP_AXES_YZ)
            p = nyV3d{p.y, p.z, p.x};
    }
    // Shears: x += y tan a1, then y += x tan a2 with the sheared x.
    const float a1 = float(settings.angle1 * double(3.1415927f) / 180.0);
    const float a2 = float(settings.angle2 * double(3.1415927f) / 180.0);
    if (std::fabs(a1) > 1e-5f)
        for (nyV3d& p : found)
            p.x = p.x + p.y * std::tan(a1);
    if (std::fabs(a2) > 1e-5f)
        for (nyV3d& p : found)
            p.y = p.y + p.x * std::tan(a2);

    points += found;
    gaps += foundGaps;
    return true;
}

QString writeCloudTest(const nyNetModel& model, const nyCalcNet& net, const QString& binName,
                       const QString& textBase)
{
    // The bin file is written first; on failure its name is returned and the text file is not
    // tried.
    if (!model.saveRandomGapToBinFile(binName, true))
        return binName;
    if (!net.writeGapFile(textBase, true, false))
        return net.gapFileName(textBase, true, false);
    return QString();
}

bool generateGapCloud(nyNetModel& model, const nyGapSlotSettings& settings,
                      const std::function<void()>& calculate, QString* unwritten)
{
    nyAppServices& services = nyAppServices::instance();
    // No test, no cloud: not even its folder.
    if (settings.tests < 1)
        return false;
    seedRandomFromTime();
    // The cloud's files reach their folder together, when every one was written.
    std::unique_ptr<nyRunFiles> run;
    // The run exists only in cloud mode; every later use of run is also guarded by settings.cloud.
    if (settings.cloud)
        run = std::make_unique<nyRunFiles>();

    // Cloud folder under the data folder (the current folder without a window).
    QString folder;
    if (settings.cloud) {
        const QString name = gapCloudFolderName(model.netPartName(settings.upPart),
                                                model.netPartName(settings.lowPart), settings);
        // A refused part name stops the run before any folder is made.
        if (name.isEmpty())
            return false;
        QString data = services.dataPath();
        if (data.isEmpty())
            data = QDir::currentPath();
        folder = data + "/gaps_TEST/" + name;
        run->makeFolder(folder);
    }

    QVector<nyV3d> points;
    QVector<float> gaps;
    if (!collectSlotPoints(model, settings, points, gaps))
        return false;

    const int tests = qMax(settings.tests, 0);
    services.progress(0, 0);
    QVector<float> field;
    for (int i = 0; i < tests; ++i) {
        field.clear();
        // Example: with 4 tests the steps are 0, 64, 128 and 192 of 256.
        services.progress(2, int(unsigned(i) * 256u / unsigned(tests)));
        randomGapField(nullptr, points, settings.alpha, settings.beta, settings.amplitude, field);
        // Each field is stored against the gaps collected at the start, so with addToInitial the
        // fields never add up.
        storeSlotGaps(model, settings, field, gaps, settings.addToInitial);
        if (settings.cloud) {
            const QString failed = writeCloudTest(
                model, *currentNet(model), folder + "/testGap_" + QString::number(i) + ".bin",
                folder + "/txtgap" + QString::number(i));
            if (!failed.isEmpty()) {
                // On a failed write the original gaps are put back and the progress closed before
                // returning.
                storeSlotGaps(model, settings, gaps, gaps, false);
                services.progress(1, 0);
                if (unwritten)
                    *unwritten = failed;
                return false;
            }
        }
    }

    if (settings.cloud) {
        storeSlotGaps(model, settings, gaps, gaps, false);
        // The files reach the folder only here; failedFile names the one that could not be moved.
        if (!run->keep()) {
            services.progress(1, 0);
            if (unwritten)
                *unwritten = run->failedFile();
            return false;
        }
    } else {
        // Outside cloud mode the last field drawn stays in the model.
        keepGeneratedGap(model, calculate);
    }
    services.progress(1, 0);
    return true;
}

void keepGeneratedGap(nyNetModel& model, const std::function<void()>& calculate)
{
    model.m_needsComputation = true;
    nyAppServices::instance().setCalcState(1);
    // An empty calculate function is skipped.
    if (calculate)
        calculate();
}
