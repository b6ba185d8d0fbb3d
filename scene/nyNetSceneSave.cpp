// Saving a project: Save rewrites the open project's own files, Save As writes a copy of the
// project, with its part and net files, into another folder under a new name.

#include "core/nyAppLog.h"
#include "core/nyErrorTexts.h"
#include "scene/nyNetScene.h"

#include <QFile>

namespace {

// Result of a file that could not be written.
constexpr int CANNOT_CREATE_FILE = 12;
constexpr int SAVE_AS = 1;

// The text after the last "/" of a path.
QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// The path up to and including its last "/".
QString folderOf(const QString& path)
{
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// A failed writer is logged with an empty line after it.
void logFailure(const char* message)
{
    nyAppLog::appendLine(QString::fromLatin1(message) + QStringLiteral("\r\n"));
}

// Copies source into folder under its own file name. A missing source or an existing target
// makes the copy fail, which is ignored: a file already there stays as it was.
void copyInto(const QString& source, const QString& folder)
{
    QFile::copy(source, folder + fileNameOf(source));
}

} // namespace

int nyNetScene::saveProject(const QString& path, int mode)
{
    const QString folder = folderOf(path);
    QString baseName = fileNameOf(path);
    baseName.chop(4);
    // Every writer counts, not only the links writer: a save that could not write one of the
    // project's files is not reported as done. The first file that failed is the one named
    // (the folder for the initial-gap files, whose writer does not say which net failed).
    int r = 0;
    QString failedFile;
    const auto noteFailure = [&failedFile](const QString& file) {
        if (failedFile.isEmpty())
            failedFile = file;
    };

    QStringList names;
    if (mode == SAVE_AS) {
        names = sideFileNames(path);
        copyNetFiles(folder);
        copyPartFiles(folder);
        if (!saveInitialGapFiles(folder, names[0])) {
            logFailure("An error occurred during writing gap fields for all nets");
            noteFailure(folder);
        }
        if (!saveInstalledFixtures(names[1])) {
            logFailure("An error occurred during writing installed fixtures");
            noteFailure(names[1]);
        }
        if (saveFasteningMap(names[2]) != 0) {
            logFailure("An error occurred during writing fastener map");
            noteFailure(names[2]);
        }
        r = saveFastenerHoleLinks(path, names[3]);
        if (r != 0) {
            logFailure("An error occurred during writing fastener-hole links");
            noteFailure(names[3]);
        }
        if (!saveStages(names[4]))
            noteFailure(names[4]);
        const QString library = folder + QStringLiteral("fixlib.dat");
        if (!m_fixtureLibrary.save(library))
            noteFailure(library);
    } else {
        if (!saveInstalledFixtures(m_project.fixtureInstalled)) {
            logFailure("An error occurred during writing installed fixtures");
            noteFailure(m_project.fixtureInstalled);
        }
        if (saveFasteningMap(m_project.fasteningMap) != 0) {
            logFailure("An error occurred during writing fastener map");
            noteFailure(m_project.fasteningMap);
        }
        r = saveFastenerHoleLinks(path, m_project.fastenerHoleLinks);
        if (r != 0) {
            logFailure("An error occurred during writing fastener-hole links");
            noteFailure(m_project.fastenerHoleLinks);
        }
        const QString library = folderOf(m_project.fixtureInstalled) + QStringLiteral("fixlib.dat");
        if (!m_fixtureLibrary.save(library)) {
            logFailure("An error occurred during writing fixture library");
            noteFailure(library);
        }
        if (!saveInitialGapFiles(folder, baseName)) {
            logFailure("An error occurred during writing gap fields for all nets");
            noteFailure(folder);
        }

        names << baseName << m_project.fixtureInstalled << m_project.fasteningMap;
        if (!m_project.fastenerHoleLinks.isEmpty())
            names << m_project.fastenerHoleLinks;
        // An empty stages path is named by the writer and stored in the description.
        if (!saveStages(m_project.operationStages))
            noteFailure(m_project.operationStages);
        if (!m_project.operationStages.isEmpty())
            names << m_project.operationStages;
    }

    if (writeProjectFile(path, names) != 0)
        noteFailure(path);
    if (failedFile.isEmpty())
        return r;
    setLastFailedFileName(failedFile);
    return r != 0 ? r : CANNOT_CREATE_FILE;
}

void nyNetScene::copyNetFiles(const QString& folder) const
{
    const nyProjectDescription& p = m_project;
    copyInto(p.coordinateGrid, folder);
    for (int i = 0; i < p.calcNetStructures.size(); ++i) {
        copyInto(p.calcNetStructures[i], folder);
        if (i < p.initialGaps.size())
            copyInto(p.initialGaps[i], folder);
    }
    for (const QString& file : p.rigidityMatrices)
        copyInto(file, folder);
    for (const QString& file : p.rigidityMatrices3D)
        copyInto(file, folder);
    if (!p.absoluteDisplacement)
        for (const QString& file : p.relativeMatrices)
            copyInto(file, folder);
    for (const QString& file : p.netFlexMatrices)
        copyInto(file, folder);
    for (const QString& file : p.monitorMatrices)
        copyInto(file, folder);
    // The copy's project file names these too; without them the copy would open without its
    // gravity loads or fixations.
    for (const QString& file : p.gravityMatrices)
        copyInto(file, folder);
    if (!p.fictitiousFixations.isEmpty())
        copyInto(p.fictitiousFixations, folder);
}

void nyNetScene::copyPartFiles(const QString& folder)
{
    for (int i = 0; i < m_project.partCount; ++i) {
        const QString source = m_project.partFiles[i];
        const QString target = folder + fileNameOf(source);
        QFile::copy(source, target);
        if (i < m_groups.size() && m_groups[i]->m_kind == GROUP_PART &&
            m_groups[i]->m_hasEdgeLines) {
            QString edgeSource = source;
            QString edgeTarget = target;
            edgeSource.replace(QLatin1String(".stl"), QLatin1String(".lef"), Qt::CaseSensitive);
            edgeTarget.replace(QLatin1String(".stl"), QLatin1String(".lef"), Qt::CaseSensitive);
            QFile::copy(edgeSource, edgeTarget);
        }
        m_project.partFiles[i] = target;
    }
}
