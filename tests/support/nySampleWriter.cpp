#include "nySampleWriter.h"

#include "nySampleFixtures.h"
#include "nyTestProject.h"

#include <QDir>

#include <memory>

nyTestProjectLayout sampleTestProjectLayout(const nySampleLayout& layout)
{
    nyTestProjectLayout t;
    t.baseName = layout.baseName;
    t.partCount = 2;
    t.netCount = 1;
    t.columns = layout.columns;
    t.rows = layout.rows;
    t.spacing = layout.spacing;
    t.binaryStiffness = true;
    // The plate models are condensed once per part, however often the writer asks.
    auto cache = std::make_shared<std::vector<std::vector<double>>>(2);
    t.stiffnessMatrix = [layout, cache](int, int part) {
        if (part < 0 || part > 1)
            return std::vector<double>();
        std::vector<double>& k = (*cache)[size_t(part)];
        if (k.empty())
            k = samplePartStiffness(layout, part);
        return k;
    };
    t.gapField = [layout](int, int, int column, int row) {
        return sampleInitialGap(layout, column, row);
    };
    t.holes = sampleHoles(layout);
    t.holeDiameter = layout.holeDiameter;
    const QVector<nySampleFastener> library = sampleFastenerLibrary();
    const int choice = sampleFastenerFor(library, layout.holeDiameter);
    if (choice >= 0) {
        t.fastenerName = library[choice].name;
        t.fastenerForce = library[choice].force;
    }
    t.fastenedHoles = sampleFastenedHoles(layout, sampleStageNames().size() - 1);
    t.stagesFile = layout.baseName + QStringLiteral("_stages.bin");
    // Stages, installed fixtures and library come from the program's own writers.
    t.fixtureFiles = false;
    // Plates that follow the net grid, so that the painted gap varies across the joint.
    t.gridMeshes = true;
    // The mid-planes of two sheets in contact: the frame lies below the skin by half of each
    // thickness, so that neither plate hides the other, and each reaches beyond the overlap on
    // its own side and beyond the ends of the joint.
    const double drop = 0.5 * (layout.skinThickness + layout.frameThickness);
    t.meshDrop = {0.0, drop};
    t.meshEndCells = layout.endMargin;
    t.meshFarCells = layout.farMargin;
    // Results are found for the lowered frame mesh too.
    t.quadTolerance[2] = drop + 1.0;
    return t;
}

QString writeSampleProject(const QString& folder, const nySampleLayout& layout)
{
    if (!QDir().mkpath(folder))
        return QString();
    const nyTestProject project = writeTestProject(folder, sampleTestProjectLayout(layout));
    if (project.projectFile.isEmpty())
        return QString();
    const QString base = folder + QLatin1Char('/') + layout.baseName;
    // The last stage is the current one: the installed-fixtures file holds its fixtures.
    const int current = sampleStageNames().size() - 1;
    const bool ok =
        writeSampleStages(base + QStringLiteral("_stages.bin"), layout, current) &&
        writeSampleInstalledFixtures(base + QStringLiteral("_fixinst.dat"), layout, current) &&
        writeSampleLibrary(folder + QStringLiteral("/fixlib.dat"));
    return ok ? project.projectFile : QString();
}
