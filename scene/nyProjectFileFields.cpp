/*
 * Builds one static table of the description's file fields and collects the file names a
 * description gives under a field. The table is built on the first call and returned by reference.
 * projectFieldFiles chooses its source by which member pointer is set: neither means the part
 * meshes, a file member gives one name, and a list member gives all its names. Names with an empty
 * file-name part are then dropped.
 */
#include "scene/nyProjectFileFields.h"

#include <QFileInfo>

const QVector<nyProjectFileField>& projectFileFields()
{
    using P = nyProjectDescription;
    // Each entry is name, key, copiedBySaveAs, writtenBySave, trailing, file member and list
    // member; three list fields share the key RigidityMatrix.
    static const QVector<nyProjectFileField> fields{
        {"part meshes", "NumParts", true, false, false, nullptr, nullptr},
        {"net structures", "CalcNetStructure", true, false, false, nullptr, &P::calcNetStructures},
        // Save As writes them from the model under the new project's names; a copy under the
        // old names would be named by no project and replace another project's file.
        {"initial gaps", "InitialGap", false, true, false, nullptr, &P::initialGaps},
        {"rigidity matrices", "RigidityMatrix", true, false, false, nullptr, &P::rigidityMatrices},
        {"3-D rigidity matrices", "RigidityMatrix", true, false, false, nullptr,
         &P::rigidityMatrices3D},
        {"relative matrices", "RigidityMatrix", true, false, false, nullptr, &P::relativeMatrices},
        {"net flexibility matrices", "NetFlex", true, false, false, nullptr, &P::netFlexMatrices},
        {"monitor matrices", "MonitorMatrix", true, false, false, nullptr, &P::monitorMatrices},
        {"gravity matrices", "GravityMatrix", true, false, false, nullptr, &P::gravityMatrices},
        // The trailing keys, in the order the reader tries them on a key.
        {"fictitious fixations", "FictitiousFixations", true, false, true, &P::fictitiousFixations,
         nullptr},
        {"fastening map", "FasteningMap", false, true, true, &P::fasteningMap, nullptr},
        {"installed fixtures", "FixtureInstalled", false, true, true, &P::fixtureInstalled,
         nullptr},
        {"coordinate grid", "CoordinateGrid", true, false, true, &P::coordinateGrid, nullptr},
        {"fastener-hole links", "FastenerHoleLinks", false, true, true, &P::fastenerHoleLinks,
         nullptr},
        {"initial-gap stencil", "InitGapStencil", false, true, true, &P::initGapStencil, nullptr},
        {"stages", "OperationStages", false, true, true, &P::operationStages, nullptr},
    };
    return fields;
}

QStringList projectFieldFiles(const nyProjectDescription& project, const nyProjectFileField& field)
{
    QStringList names;
    if (!field.file && !field.list) {
        // Only the counted parts are taken, capped at MAX_PARTS so partFiles is never read past
        // its end; for example, partCount 3 gives partFiles[0..2].
        for (int i = 0; i < project.partCount && i < MAX_PARTS; ++i)
            names << project.partFiles[i];
    } else if (field.file) {
        names << project.*field.file;
    } else if (field.list && !(field.list == &nyProjectDescription::relativeMatrices &&
                               project.absoluteDisplacement)) {
        names = project.*field.list;
    }
    QStringList files;
    for (const QString& name : qAsConst(names))
        if (!QFileInfo(name).fileName().isEmpty())
            files << name;
    return files;
}
