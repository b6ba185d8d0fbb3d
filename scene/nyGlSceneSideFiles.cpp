// Side-file names of a project and the hole lookup of the fastening map.

#include "scene/nyGlScene.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyProjectNames.h"

QString projectBaseName(const QString& projectFilePath)
{
    QString baseName = projectFilePath.mid(projectFilePath.lastIndexOf(QLatin1Char('/')) + 1);
    // Only the project extension goes: cutting four characters of "v1" or "joint2" would give
    // the side files of another project, or of none.
    if (baseName.endsWith(QLatin1String(".nyr"), Qt::CaseInsensitive))
        baseName.chop(4);
    return baseName;
}

bool isListableBaseName(const QString& baseName)
{
    if (baseName.isEmpty())
        return false;
    for (const QChar c : baseName) {
        const ushort u = c.unicode();
        if (u <= 0x20 || (u >= 0x7f && u <= 0x9f) || u > 0xff || u == ',' || u == '=' || u == '\\')
            return false;
    }
    return true;
}

QStringList nyGlScene::sideFileNames(const QString& projectFilePath)
{
    const QString folder = projectFilePath.left(projectFilePath.lastIndexOf(QLatin1Char('/')) + 1);
    const QString baseName = projectBaseName(projectFilePath);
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
