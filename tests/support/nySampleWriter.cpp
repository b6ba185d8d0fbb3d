#include "nySampleWriter.h"

#include "nySampleFixtures.h"

#include <QDir>

QString writeSampleProject(const QString& folder, const nySampleProjectSpec& spec)
{
    if (!QDir().mkpath(folder))
        return QString();
    const QString base = folder + QLatin1Char('/') + spec.baseName;
    // The last stage is the current one: the installed-fixtures file holds its fixtures.
    const int current = sampleStageNames().size() - 1;
    const bool ok =
        writeSampleStages(base + QStringLiteral("_stages.bin"), spec, current) &&
        writeSampleInstalledFixtures(base + QStringLiteral("_fixinst.dat"), spec, current) &&
        writeSampleLibrary(folder + QStringLiteral("/fixlib.dat"));
    return ok ? base + QStringLiteral(".nyr") : QString();
}
