// Side-file names of a project and the hole lookup of the fastening map.

#include "scene/nyGlScene.h"
#include "scene/nyHoleTerm.h"

QStringList nyGlScene::sideFileNames(const QString& projectFilePath)
{
    const int slash = projectFilePath.lastIndexOf(QLatin1Char('/'));
    const QString folder = projectFilePath.left(slash + 1);
    QString baseName = projectFilePath.mid(slash + 1);
    // Without its four-character extension ".nyr".
    baseName.chop(4);
    const QString stem = folder + baseName;
    return {baseName, stem + QStringLiteral("_fixinst.dat"), stem + QStringLiteral("_fastmap.dat"),
            stem + QStringLiteral("_fasthole.dat"), stem + QStringLiteral("_stages.bin")};
}

nyHoleTerm* nyGlScene::findHole(int subArea, int blockPosition) const
{
    for (nyHoleTerm* hole : m_holes)
        if (hole->subAreaIndex == subArea && hole->index == blockPosition)
            return hole;
    return nullptr;
}
