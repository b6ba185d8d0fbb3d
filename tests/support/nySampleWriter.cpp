#include "nySampleWriter.h"

#include "nySampleFixtures.h"
#include "nyTestProject.h"

#include <QDir>

#include <memory>

nyTestProjectSpec sampleTestProjectSpec(const nySampleProjectSpec& spec)
{
    nyTestProjectSpec t;
    t.baseName = spec.baseName;
    t.partCount = 2;
    t.netCount = 1;
    t.columns = spec.columns;
    t.rows = spec.rows;
    t.spacing = spec.spacing;
    t.binaryStiffness = true;
    // The plate models are condensed once per part, however often the writer asks.
    auto cache = std::make_shared<std::vector<std::vector<double>>>(2);
    t.stiffnessMatrix = [spec, cache](int, int part) {
        if (part < 0 || part > 1)
            return std::vector<double>();
        std::vector<double>& k = (*cache)[size_t(part)];
        if (k.empty())
            k = samplePartStiffness(spec, part);
        return k;
    };
    t.gapField = [spec](int, int, int column, int row) {
        return sampleInitialGap(spec, column, row);
    };
    t.holes = sampleHoles(spec);
    t.holeDiameter = spec.holeDiameter;
    const QVector<nySampleFastener> library = sampleFastenerLibrary();
    const int choice = sampleFastenerFor(library, spec.holeDiameter);
    if (choice >= 0) {
        t.fastenerName = library[choice].name;
        t.fastenerForce = library[choice].force;
    }
    t.fastenedHoles = sampleFastenedHoles(spec, sampleStageNames().size() - 1);
    t.stagesFile = spec.baseName + QStringLiteral("_stages.bin");
    // Stages, installed fixtures and library come from the program's own writers.
    t.fixtureFiles = false;
    return t;
}

QString writeSampleProject(const QString& folder, const nySampleProjectSpec& spec)
{
    if (!QDir().mkpath(folder))
        return QString();
    const nyTestProject project = writeTestProject(folder, sampleTestProjectSpec(spec));
    if (project.projectFile.isEmpty())
        return QString();
    const QString base = folder + QLatin1Char('/') + spec.baseName;
    // The last stage is the current one: the installed-fixtures file holds its fixtures.
    const int current = sampleStageNames().size() - 1;
    const bool ok =
        writeSampleStages(base + QStringLiteral("_stages.bin"), spec, current) &&
        writeSampleInstalledFixtures(base + QStringLiteral("_fixinst.dat"), spec, current) &&
        writeSampleLibrary(folder + QStringLiteral("/fixlib.dat"));
    return ok ? project.projectFile : QString();
}
