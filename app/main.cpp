#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyResources.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

#include <QApplication>
#include <QFileInfo>
#include <QFont>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStringList>

#include <omp.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// Until the full main window exists, the program opens the project named on the command line
// without a 3-D view, runs one Calculate and shows what it found; the model code reaches this
// window through the services seam as it will reach the real one.
class nyStartServices : public nyAppServices
{
public:
    QString dataPath() const override { return m_dataPath; }
    QString projectFileName() const override { return m_projectFileName; }
    QWidget* mainWindow() const override { return m_window; }

    QString m_dataPath;
    QString m_projectFileName;
    QWidget* m_window = nullptr;
};

// Initial or computed gaps of every contact pair that has one.
QString gapSummary(const nyNetScene& scene, bool initial)
{
    double low = 0.0, high = 0.0, sum = 0.0;
    int pairs = 0, closed = 0;
    for (const nyComplexNode& c : scene.m_complexNodes) {
        for (const nyNodePairGap& pair : c.m_pairs) {
            const double gap = initial ? pair.initialGap : pair.gap;
            if (gap == (initial ? nyNoInitialGap : nyNoCurrentGap))
                continue;
            low = pairs == 0 ? gap : std::min(low, gap);
            high = pairs == 0 ? gap : std::max(high, gap);
            sum += gap;
            closed += gap < 1e-3 ? 1 : 0;
            ++pairs;
        }
    }
    if (pairs == 0)
        return QStringLiteral("no contact pairs");
    return QStringLiteral("%1 contact pairs, gap %2 .. %3 mm (mean %4 mm), %5 closed")
        .arg(pairs)
        .arg(low, 0, 'f', 4)
        .arg(high, 0, 'f', 4)
        .arg(sum / pairs, 0, 'f', 4)
        .arg(closed);
}

QString openAndCalculate(const QString& projectFile, nyStartServices& services)
{
    const QFileInfo info(projectFile);
    services.m_dataPath = info.absolutePath();
    services.m_projectFileName = info.fileName();
    nyAppLog::setFileName(info.absolutePath() + QStringLiteral("/nyro.log"));

    QStringList out;
    out << QStringLiteral("Project: %1").arg(info.absoluteFilePath());
    // The window's thread-count setting, 1 by default, goes to the OpenMP run time at each open.
    omp_set_num_threads(1);
    nyNetScene scene(nullptr);
    const int code = scene.openProject(info.absoluteFilePath());
    if (code != 0) {
        out << QStringLiteral("Opening failed with code %1 (see %2)").arg(code).arg(
                   nyAppLog::fileName());
        return out.join('\n');
    }
    const int nets = scene.m_multinet ? scene.m_multinet->m_nets.size() + 1 : 0;
    out << QStringLiteral("Parts: %1, nets: %2, net nodes: %3, contact points: %4")
               .arg(scene.netPartCount())
               .arg(nets)
               .arg(scene.m_netNodes.size())
               .arg(scene.m_complexNodes.size());
    out << QStringLiteral("Holes: %1, stages: %2").arg(scene.m_holes.size()).arg(
        scene.m_stages.size());
    if (scene.m_currentStage >= 0 && scene.m_currentStage < scene.m_stages.size()) {
        const nyOperationStage* stage = scene.m_stages[scene.m_currentStage];
        out << QStringLiteral("Current stage: \"%1\" with %2 fixtures")
                   .arg(stage->name())
                   .arg(stage->fixtureCount());
    }
    out << QStringLiteral("Initial: %1").arg(gapSummary(scene, true));
    if (!scene.m_multinet || !scene.m_multinet->solveAllNets()) {
        out << QStringLiteral("Calculate failed (see %1)").arg(nyAppLog::fileName());
        return out.join('\n');
    }
    out << QStringLiteral("After Calculate: %1").arg(gapSummary(scene, false));
    out << QStringLiteral("Computed gap files are in %1/calc_gap").arg(services.m_dataPath);
    return out.join('\n');
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Ostrel");
    QCoreApplication::setOrganizationDomain("ostrel.example");
    QCoreApplication::setApplicationName("nyro_KLD");
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
    nyInitResources();

    QMainWindow window;
    window.setWindowTitle("NYRO Simulator");
    window.resize(800, 632);
    auto* text = new QPlainTextEdit(&window);
    text->setReadOnly(true);
    text->setFont(QFont(QStringLiteral("Monospace")));
    window.setCentralWidget(text);

    nyStartServices services;
    services.m_window = &window;
    nyAppServices::install(&services);

    const QStringList args = app.arguments();
    if (args.size() > 1) {
        text->setPlainText(openAndCalculate(args.at(1), services));
        std::fputs(qPrintable(text->toPlainText() + '\n'), stdout);
        std::fflush(stdout);
    } else {
        text->setPlainText(QStringLiteral("Usage: nyro_simulator PROJECT_FILE"));
    }
    window.show();
    const int code = app.exec();
    nyAppServices::install(nullptr);
    return code;
}
