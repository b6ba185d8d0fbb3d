// Saving a project: Save rewrites the open project's own files, Save As writes a copy of the
// project, with its part and net files, into another folder under a new name.

#include "core/nyAppLog.h"
#include "core/nyAtomicFile.h"
#include "core/nyErrorTexts.h"
#include "core/nyFileTransaction.h"
#include "scene/nyNetScene.h"
#include "scene/nyProjectFileFields.h"
#include "scene/nyProjectNames.h"

#include <QFile>
#include <QFileInfo>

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

// Copies source to target, replacing an older file of that name whole (a stale mesh or
// matrix left there would give the copy the wrong geometry). A source that is not there is
// passed over, as the project may list files it does not need. False, with target noted in
// failed when it is the first, when the copy could not be written.
bool copyTo(const QString& source, const QString& target, QString& failed)
{
    if (!QFileInfo(source).isFile() || copyFileAtomically(source, target))
        return true;
    if (failed.isEmpty())
        failed = target;
    return false;
}

// copyTo under the source's own file name in folder.
bool copyInto(const QString& source, const QString& folder, QString& failed)
{
    return copyTo(source, folder + fileNameOf(source), failed);
}

} // namespace

int nyNetScene::saveProject(const QString& path, int mode)
{
    const QString folder = folderOf(path);
    const QString baseName = projectBaseName(path);
    // The project file lists its side and gap files by names made from the base name; a name
    // it cannot list would give a project that does not open again.
    if (!isListableBaseName(baseName)) {
        setLastFailedFileName(path);
        return CANNOT_CREATE_FILE;
    }
    // Every writer counts, not only the links writer: a save that could not write one of the
    // project's files is not reported as done. The first file that failed is the one named
    // (the folder for the initial-gap files, whose writer does not say which net failed).
    int r = 0;
    QString failedFile;
    const auto noteFailure = [&failedFile](const QString& file) {
        if (failedFile.isEmpty())
            failedFile = file;
    };

    // The files of one save replace the old ones together, once all of them were written: a
    // save that fails, or a process killed while saving, leaves the project as it was, and one
    // killed while the files are put in place is completed when the project is next opened.
    // A file the opening could not read is kept under another name before it is rewritten.
    QString notKept;
    if (!keepUnreadFilesAside(notKept)) {
        setLastFailedFileName(notKept);
        return CANNOT_CREATE_FILE;
    }
    nyFileTransaction transaction(path);
    if (!transaction.begin()) {
        if (transaction.isBusy())
            nyAppLog::appendLine(QStringLiteral("The project is being opened or saved by another "
                                                "program: ") +
                                 path);
        setLastFailedFileName(path);
        return CANNOT_CREATE_FILE;
    }
    // Stencils read into a project that names no stencil file get one beside the gap files,
    // and the project file names it: else the save would drop them. Named only once saved.
    const QString stencilEntry = m_project.initGapStencil;
    if (stencilEntry.isEmpty() && !m_stencils.isEmpty())
        m_project.initGapStencil = folder + baseName + QStringLiteral("_initGapStencil.bin");
    // Save As points the parts at their copies, which exist only when the save succeeds.
    QStringList partFiles;
    for (int i = 0; i < m_project.partCount; ++i)
        partFiles << m_project.partFiles[i];

    QStringList names;
    if (mode == SAVE_AS) {
        names = sideFileNames(path);
        const QString netCopy = copyNetFiles(folder);
        const QString partCopy = copyPartFiles(folder);
        if (!netCopy.isEmpty() || !partCopy.isEmpty()) {
            logFailure("An error occurred during copying part and net files");
            noteFailure(netCopy.isEmpty() ? partCopy : netCopy);
        }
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
    if (failedFile.isEmpty() && !transaction.commit())
        noteFailure(path);
    if (failedFile.isEmpty())
        return r;
    for (int i = 0; i < partFiles.size(); ++i)
        m_project.partFiles[i] = partFiles[i];
    m_project.initGapStencil = stencilEntry;
    setLastFailedFileName(failedFile);
    return r != 0 ? r : CANNOT_CREATE_FILE;
}

QString nyNetScene::copyNetFiles(const QString& folder) const
{
    // The copy's project file names these too; without them the copy would open without its
    // grid, matrices, gravity loads or fixations. The files every save writes come later.
    QString failed;
    for (const nyProjectFileField& field : projectFileFields())
        if (field.copiedBySaveAs && (field.file || field.list))
            for (const QString& file : projectFieldFiles(m_project, field))
                copyInto(file, folder, failed);
    return failed;
}

QString nyNetScene::copyPartFiles(const QString& folder)
{
    QString failed;
    for (int i = 0; i < m_project.partCount; ++i) {
        const QString source = m_project.partFiles[i];
        const QString target = folder + fileNameOf(source);
        copyTo(source, target, failed);
        if (i < m_groups.size() && m_groups[i]->m_kind == GROUP_PART &&
            m_groups[i]->m_hasEdgeLines) {
            QString edgeSource = source;
            QString edgeTarget = target;
            edgeSource.replace(QLatin1String(".stl"), QLatin1String(".lef"), Qt::CaseSensitive);
            edgeTarget.replace(QLatin1String(".stl"), QLatin1String(".lef"), Qt::CaseSensitive);
            copyTo(edgeSource, edgeTarget, failed);
        }
        m_project.partFiles[i] = target;
    }
    return failed;
}
