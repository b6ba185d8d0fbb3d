/*
 * Names the folders of modulated gap clouds and builds those clouds. Each builder loads every
 * member of a source cloud as the initial gap, adds a random field to one pair per complex node,
 * and writes the result under the same file name in an output folder. Both builders save the
 * model's initial gaps first. They put those gaps back, and close the progress, whether they
 * finish or stop at an unreadable or unwritable file; files written before a stop stay.
 */
#include "arrange/nyGapCloudModulation.h"

#include "arrange/nyArrangeTask.h"
#include "arrange/nyRandomGapField.h"
#include "core/nyAppServices.h"
#include "gaps/nyGapField.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A number of a modulation folder name: shortest form, 6 significant digits.
QString g6(float value)
{
    // %g keeps six significant digits and drops trailing zeros: 0.5 gives "0.5", 2.0 gives "2",
    // 1e-7 gives "1e-07".
    return QString::asprintf("%g", double(value));
}

// "Mod <up>_<low>, " with safe part names; empty when one is refused.
QString slotPrefix(const QString& upName, const QString& lowName)
{
    // Both calls share one flag, so a refusal of either name empties the whole prefix and every
    // folder name built on it.
    bool refused = false;
    const QString prefix = QStringLiteral("Mod ") + safePartName(upName, refused) + "_" +
                           safePartName(lowName, refused) + ", ";
    return refused ? QString() : prefix;
}

const nyCalcNet* currentNet(const nyNetModel& model)
{
    return model.m_multinet ? model.m_multinet->currentNet() : nullptr;
}

QStringList cloudFileNames(const QString& source)
{
    QStringList names;
    for (const QString& path : arrangeGapCloudFiles(source))
        names << QFileInfo(path).fileName();
    return names;
}

} // namespace

QString modulationFolderName(const QString& upName, const QString& lowName, float amplitude,
                             float alpha, float beta)
{
    const QString prefix = slotPrefix(upName, lowName);
    if (prefix.isEmpty())
        return QString();
    QString name = prefix + "G=" + g6(amplitude) + " a=" + g6(alpha);
    // Beta is written only when it differs from alpha, so alpha 2 and beta 2 give a name ending
    // "a=2".
    if (alpha != beta)
        name += " b=" + g6(beta);
    return name;
}

QString modulationToleranceFolderName(const QString& upName, const QString& lowName,
                                      float amplitude, float tolerance, float alpha)
{
    const QString prefix = slotPrefix(upName, lowName);
    if (prefix.isEmpty())
        return QString();
    return prefix + "G=" + g6(amplitude) + "(Tol=" + g6(tolerance) + "),a=" + g6(alpha);
}

QString modulationAlphaFolderName(float g, float firstAlpha, float alpha)
{
    return QStringLiteral("Mod G=") + g6(g) + ",a from " + g6(firstAlpha) + " to " + g6(alpha);
}

QVector<float> modulationAlphaList(float minAlpha, float maxAlpha, float step)
{
    QVector<float> list;
    // A step of 0 or less would never reach the bound.
    if (!(step > 0.0f) || !(maxAlpha > minAlpha))
        return list;
    float a = minAlpha;
    // The bound is exclusive and the sum accumulates in float: minAlpha 1, maxAlpha 2 and step 0.5
    // give 1 and 1.5, because a reaches 2 and stops; step 0.4 gives 1, 1.4 and 1.8.
    do {
        list.append(a);
        a = a + step;
    } while (maxAlpha > a);
    return list;
}

bool modulateSlotGapCloud(nyNetModel& model, const nyGapSlotSettings& slot, const QString& source,
                          const QString& outFolder, float alpha, float beta, float amplitude,
                          QString* unwritten)
{
    nyAppServices& services = nyAppServices::instance();
    const QStringList names = cloudFileNames(source);
    QVector<nyV3d> points;
    QVector<float> slotGaps;
    const nyCalcNet* net = currentNet(model);
    // Nothing to modulate: no folder is made.
    if (names.isEmpty() || !net || !collectSlotPoints(model, slot, points, slotGaps))
        return false;
    QDir().mkpath(outFolder);

    nyGapField kept;
    model.initialGapField(kept);
    services.progress(0, 0);
    const auto fail = [&] {
        services.progress(1, 0);
        model.setInitialGapField(kept);
        return false;
    };

    const unsigned n = unsigned(names.size());
    QVector<float> field;
    for (unsigned i = 0; i < n; ++i) {
        const QString& name = names.at(int(i));
        services.progress(2, int(i * 256u / n));
        if (!model.loadInitialGapFromBin(source + "/" + name, true))
            return fail();
        randomGapField(nullptr, points, alpha, beta, amplitude, field);
        // k advances only for complex nodes, in net order, that hold a pair between the slot's two
        // parts, so field entry k goes to the k-th such node; nodes past the field's length keep
        // the loaded gap.
        int k = 0;
        for (const qint32 index : net->complexNodes()) {
            if (index < 0 || index >= model.m_complexNodes.size())
                continue;
            nyComplexNode c = model.complexNode(index);
            const int pair = c.pairIndexBetweenParts(slot.upPart, slot.lowPart);
            if (pair < 0 || k >= field.size())
                continue;
            // Adding to the loaded gap makes each output member the source member plus the field.
            c.m_pairs[pair].initialGap += field.at(k++);
            model.setComplexNode(index, c);
        }
        // e.g. "testGap_3.bin" is written under the same name, and its net gap text as
        // "txttestGap_3".
        QString base = name;
        base.remove(QLatin1String(".bin"));
        const QString failed =
            writeCloudTest(model, *net, outFolder + "/" + name, outFolder + "/txt" + base);
        if (!failed.isEmpty()) {
            if (unwritten)
                *unwritten = failed;
            return fail();
        }
    }

    services.progress(1, 0);
    // The model ends with the project's gaps rather than the last member's, and is marked for
    // computation.
    model.setInitialGapField(kept);
    model.m_needsComputation = true;
    services.setCalcState(1);
    return true;
}

bool modulateGapCloudOverAlphas(nyNetModel& model, int upPosition, const QString& source, float g,
                                const QVector<float>& alphas, QString* unwritten)
{
    nyAppServices& services = nyAppServices::instance();
    const nyCalcNet* net = currentNet(model);
    // Nothing to modulate: no folder is made.
    if (cloudFileNames(source).isEmpty())
        return false;
    // The members' gaps are the run's own: the project's initial gap comes back at the end.
    nyGapField kept;
    model.initialGapField(kept);
    // Every exit goes through here; with an empty alphas list the loop is skipped and the call
    // still returns true, having only restored the gaps and marked the model.
    const auto end = [&](bool done) {
        services.progress(1, 0);
        model.setInitialGapField(kept);
        model.m_needsComputation = true;
        services.setCalcState(1);
        return done;
    };
    for (int k = 0; k < alphas.size(); ++k) {
        // Each alpha gets its own folder inside the source folder, named by the first alpha and
        // alpha k.
        const QString outFolder =
            source + "/" + modulationAlphaFolderName(g, alphas.first(), alphas.at(k));
        QDir().mkpath(outFolder);
        const QStringList names = cloudFileNames(source);
        const unsigned n = unsigned(names.size());
        services.progress(0, 0);

        // The stacked node at upPosition of every complex node that has it and a pair there;
        // the others have no point and no pair to write.
        QVector<nyV3d> points;
        QVector<qint32> nodes;
        if (net) {
            for (const qint32 index : net->complexNodes()) {
                if (index < 0 || index >= model.m_complexNodes.size())
                    continue;
                const nyComplexNode c = model.complexNode(index);
                const int node = c.nodeAt(upPosition);
                // A complex node is used only when upPosition is a valid pair index and its node
                // there is a net node; without a net no point is collected, so the members are
                // written unmodulated.
                if (upPosition < 0 || upPosition >= c.m_pairs.size() || node < 0 ||
                    node >= model.m_netNodes.size())
                    continue;
                points.append(model.m_netNodes.at(node).m_position);
                nodes.append(index);
            }
        }

        int c = 0;
        QVector<float> field;
        for (unsigned i = 0; i < n; ++i) {
            const QString& name = names.at(int(i));
            services.progress(2, int(i * 256u / n));
            if (!model.loadInitialGapFromBin(source + "/" + name, true))
                return end(false);
            const float alpha = alphas.at(c);
            // c cycles through 0..k, so member i takes alphas[i mod (k + 1)]: for k = 2 the
            // members use alphas 0, 1, 2, 0, 1, 2 and so on; the first folder uses the first alpha
            // only.
            c = c + 1 > k ? 0 : c + 1;
            randomGapField(nullptr, points, alpha, alpha, g, field);
            for (int j = 0; j < nodes.size() && j < field.size(); ++j) {
                nyComplexNode cn = model.complexNode(nodes.at(j));
                cn.m_pairs[upPosition].initialGap += field.at(j);
                model.setComplexNode(nodes.at(j), cn);
            }
            const QString binName = outFolder + "/" + name;
            QString failed;
            // Without a current net, only the gap file is written, through saveRandomGapToBinFile,
            // and no text.
            if (net)
                failed = writeCloudTest(model, *net, binName, outFolder + "/tmp_" + name);
            else if (!model.saveRandomGapToBinFile(binName, true))
                failed = binName;
            if (!failed.isEmpty()) {
                if (unwritten)
                    *unwritten = failed;
                return end(false);
            }
        }
        services.progress(1, 0);
    }
    return end(true);
}
