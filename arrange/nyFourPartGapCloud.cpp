/*
 * Fills the initial gaps of a four-part stack with random fields, one test at a time, and either
 * writes each test as a cloud member or leaves the last test in the model. The generator collects
 * skin points, and splice points where a splice node sits in the stack, in the current net's
 * complex-node order. It draws one field over each set per test, then walks the same order again
 * so that each field value lands on the node its point came from. On every cloud path the saved
 * initial gaps go back into the model.
 */
#include "arrange/nyFourPartGapCloud.h"

#include "arrange/nyRandomGapCloud.h"
#include "arrange/nyRandomGapField.h"
#include "core/nyAppServices.h"
#include "core/nyRandom.h"
#include "gaps/nyGapField.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"

#include <QDir>

namespace {

// PART_KINDS closes the enum, so it counts the kinds and sizes the per-part arrays; the names
// table below follows the same order.
enum FourPart { SKIN, SPLICE, BAR, CORNERS, PART_KINDS };

// The node of each of the four parts in the stack (the last in stack order), -1 when absent.
void stackNodes(const nyNetModel& model, const nyComplexNode& c, const int parts[PART_KINDS],
                int nodes[PART_KINDS])
{
    for (int k = 0; k < PART_KINDS; ++k)
        nodes[k] = -1;
    // A part that appears twice in the stack overwrites its earlier node, so the last one in stack
    // order is kept; indices outside the model's net nodes are skipped.
    for (const qint32 node : c.m_nodes) {
        if (node < 0 || node >= model.m_netNodes.size())
            continue;
        const int part = model.m_netNodes.at(node).m_part;
        for (int k = 0; k < PART_KINDS; ++k)
            if (part == parts[k])
                nodes[k] = node;
    }
}

} // namespace

QString fourPartCloudFolderName(const nyFourPartGapSettings& s)
{
    QString name = QStringLiteral("randgap_for_K27_g=") +
                   QString::asprintf("%.2f", double(s.amplitude)) +
                   "_al=" + QString::asprintf("%.5f", double(s.alpha));
    if (!s.isotropic)
        name += "_bet=" + QString::asprintf("%.5f", double(s.beta));
    name += "_n=" + QString::number(s.tests);
    // QString::replace changes every occurrence, e.g. amplitude 1.50 gives "g=1.50_al=" and then
    // "g=1.5_al=".
    name.replace(QLatin1String("0_"), QLatin1String("_"));
    return name;
}

bool generateFourPartGapCloud(nyNetModel& model, const nyFourPartGapSettings& settings,
                              const std::function<void()>& calculate, QString* unwritten)
{
    nyAppServices& services = nyAppServices::instance();
    // No test, no cloud: not even its folder.
    if (settings.tests < 1)
        return false;
    seedRandomFromTime();
    const int tests = settings.tests;

    QString folder;
    if (settings.cloud) {
        QString data = services.dataPath();
        if (data.isEmpty())
            data = QDir::currentPath();
        folder = data + "/gaps_TEST/" + fourPartCloudFolderName(settings);
        QDir().mkpath(folder);
    }

    nyGapField kept;
    model.initialGapField(kept);
    // The saved field is what every cloud path restores; when it is empty, the call ends before
    // any test is drawn.
    if (kept.isEmpty())
        return false;

    static const char* const names[PART_KINDS] = {"skin", "splice", "bar", "corners"};
    if (model.netPartCount() != 4)
        return false;
    int parts[PART_KINDS];
    // Each kind is matched by exact name among the four parts; if one is absent the call returns
    // false, so all entries of parts are valid below.
    for (int k = 0; k < PART_KINDS; ++k) {
        parts[k] = -1;
        for (int p = 0; p < 4; ++p)
            if (model.netPartName(p) == QLatin1String(names[k]))
                parts[k] = p;
        if (parts[k] < 0)
            return false;
    }

    const nyCalcNet* net = model.m_multinet ? model.m_multinet->currentNet() : nullptr;
    if (!net)
        return false;
    // The fields lie in the model's x-z plane.
    const auto onPlane = [](const nyV3d& p) { return nyV3d{p.x, p.z, p.y}; };
    QVector<nyV3d> skinPoints;
    QVector<nyV3d> splicePoints;
    // This walk and the one in the test loop use the same net order and the same skip rules, so
    // the s-th skin point and the q-th splice point are the positions of field values s and q.
    for (const qint32 index : net->complexNodes()) {
        if (index < 0 || index >= model.m_complexNodes.size())
            continue;
        int nodes[PART_KINDS];
        stackNodes(model, model.complexNode(index), parts, nodes);
        if (nodes[SKIN] < 0)
            continue;
        skinPoints.append(onPlane(model.m_netNodes.at(nodes[SKIN]).m_position));
        if (nodes[SPLICE] >= 0)
            splicePoints.append(onPlane(model.m_netNodes.at(nodes[SPLICE]).m_position));
    }

    services.progress(0, 0);
    QVector<float> skinField;
    QVector<float> spliceField;
    for (int k = 0; k < tests; ++k) {
        skinField.clear();
        spliceField.clear();
        // e.g. test 5 of 10 reports 128 of 256.
        services.progress(2, int(unsigned(k) * 256u / unsigned(tests)));
        randomGapField(nullptr, skinPoints, settings.alpha, settings.beta, settings.amplitude,
                       skinField);
        randomGapField(nullptr, splicePoints, settings.alpha, settings.beta, settings.amplitude,
                       spliceField);
        int s = 0;
        int q = 0;
        for (const qint32 index : net->complexNodes()) {
            if (index < 0 || index >= model.m_complexNodes.size())
                continue;
            nyComplexNode c = model.complexNode(index);
            int nodes[PART_KINDS];
            stackNodes(model, c, parts, nodes);
            if (nodes[SKIN] < 0 || s >= skinField.size())
                continue;
            const float skin = skinField.at(s++);
            // With a splice, e.g. skin 0.3 and splice 0.1 give skin-splice 0.1 and splice-bar 0.2,
            // so the gap from skin through the splice to the bar adds up to the skin field value.
            if (nodes[SPLICE] >= 0 && q < spliceField.size()) {
                const float splice = spliceField.at(q++);
                c.setPairGap(nodes[SKIN], nodes[SPLICE], splice, true);
                if (nodes[BAR] >= 0)
                    c.setPairGap(nodes[SPLICE], nodes[BAR], skin - splice, true);
                if (nodes[CORNERS] >= 0)
                    c.setPairGap(nodes[SPLICE], nodes[CORNERS], skin - splice, true);
            } else {
                if (nodes[BAR] >= 0)
                    c.setPairGap(nodes[SKIN], nodes[BAR], skin, true);
                if (nodes[CORNERS] >= 0)
                    c.setPairGap(nodes[SKIN], nodes[CORNERS], skin, true);
            }
            model.setComplexNode(index, c);
        }
        if (settings.cloud) {
            const QString failed =
                writeCloudTest(model, *net, folder + "/testGap_" + QString::number(k) + ".bin",
                               folder + "/txt_testGap" + QString::number(k));
            // A failed write ends the cloud at this test: the files of earlier tests stay on disk,
            // the saved gaps go back and the progress is closed.
            if (!failed.isEmpty()) {
                model.setInitialGapField(kept);
                services.progress(1, 0);
                if (unwritten)
                    *unwritten = failed;
                return false;
            }
        }
    }

    if (settings.cloud) {
        model.setInitialGapField(kept);
    } else {
        keepGeneratedGap(model, calculate);
    }
    services.progress(1, 0);
    return true;
}
