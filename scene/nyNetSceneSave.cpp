// Saving a project: Save rewrites the open project's own files, Save As writes a copy of the
// project, with its part and net files, into another folder under a new name.

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyAtomicFile.h"
#include "core/nyDialogs.h"
#include "core/nyErrorTexts.h"
#include "core/nyFileTransaction.h"
#include "core/nyTextFile.h"
#include "scene/nyNetScene.h"
#include "scene/nyProjectFileFields.h"
#include "scene/nyProjectNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include <sys/stat.h>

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
// passed over, as the project may list files it does not need, unless the opening found it
// (opened): gone since, the copy would lack it. False, with the file noted in failed when it
// is the first, when the copy could not be written or its source is gone.
bool copyTo(const QString& source, const QString& target, const QSet<QString>& opened,
            QString& failed)
{
    const QFileInfo from(source);
    if ((!from.isFile() && !opened.contains(from.absoluteFilePath())) ||
        (from.isFile() && copyFileAtomically(source, target)))
        return true;
    if (failed.isEmpty())
        failed = from.isFile() ? target : source;
    return false;
}

// copyTo under the source's own file name in folder.
bool copyInto(const QString& source, const QString& folder, const QSet<QString>& opened,
              QString& failed)
{
    return copyTo(source, folder + fileNameOf(source), opened, failed);
}

// A regular file as it is now: device, inode, size and modification time; empty when there is
// none. A file replaced or written since has another.
QVector<qint64> fileStamp(const QByteArray& path)
{
    struct stat st;
    if (::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size),
            qint64(st.st_mtim.tv_sec) * 1000000000 + qint64(st.st_mtim.tv_nsec)};
}

// Whether two regular files hold the same bytes.
bool sameBytes(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!openRegularFile(first) || !openRegularFile(second) || first.size() != second.size())
        return false;
    // In pieces: meshes and matrices run to hundreds of megabytes.
    constexpr qint64 kPiece = 1 << 20;
    for (;;) {
        const QByteArray x = first.read(kPiece);
        const QByteArray y = second.read(kPiece);
        if (x != y)
            return false;
        if (x.isEmpty())
            return true;
    }
}

// Asks whether Save As may replace the files of folder named, which hold other bytes than the
// ones it wrote for them. True for Replace.
bool askToReplace(const QString& folder, const QStringList& files)
{
    const QString text =
        folder + QStringLiteral(" already holds files of these names with other contents:\n\n") +
        files.join(QLatin1Char('\n')) +
        QStringLiteral("\n\nSave As would replace them with the files of this project. Replace "
                       "them, or cancel the Save As?");
    return nyDialogs::messageWithButtons(
               QMessageBox::Warning, nyAppServices::instance().mainWindow(),
               QStringLiteral("Save Project File As..."), text,
               {QStringLiteral("Replace"), QStringLiteral("Cancel")}, 1, 1) == 0;
}

// The stencil file a project names after its base name.
QString stencilFileOf(const QString& folder, const QString& baseName)
{
    return folder + baseName + QStringLiteral("_initGapStencil.bin");
}

// Whether two paths name one file (or one place for a file that is not there yet).
bool sameFile(const QString& a, const QString& b)
{
    const auto where = [](const QString& path) {
        const QFileInfo info(path);
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        return (folder.isEmpty() ? info.absolutePath() : folder) + QLatin1Char('/') +
               info.fileName();
    };
    return where(a) == where(b);
}

} // namespace

QSet<QString> nyNetScene::ownProjectFiles() const
{
    // The files an opening of this project read or a Save rewrites: those of every file field,
    // the edge-line twins, the library of its folder and the project file itself.
    QStringList files{projectPath(),
                      folderOf(m_project.fixtureInstalled) + QStringLiteral("fixlib.dat")};
    for (const nyProjectFileField& field : projectFileFields())
        files += projectFieldFiles(m_project, field);
    for (int i = 0; i < m_project.partCount && i < m_groups.size(); ++i)
        if (m_groups[i]->m_kind == GROUP_PART && m_groups[i]->m_hasEdgeLines)
            files << QString(m_project.partFiles[i])
                         .replace(QLatin1String(".stl"), QLatin1String(".lef"), Qt::CaseSensitive);
    QSet<QString> own;
    for (const QString& file : qAsConst(files)) {
        const QString canonical = QFileInfo(file).canonicalFilePath();
        if (!canonical.isEmpty())
            own.insert(canonical);
    }
    return own;
}

QString nyNetScene::openProjectFileNamedByCopy(const QString& path) const
{
    // The files a Save As names after the copy: its side files, the gap file of every net and
    // the stencil file.
    const QString folder = folderOf(path);
    const QStringList names = sideFileNames(path);
    QStringList copyFiles = names.mid(1);
    const int nets = std::max(m_project.netCount, int(m_project.initialGaps.size()));
    for (int n = 0; n < nets; ++n)
        copyFiles << folder + names[0] + QStringLiteral("_initgap") + QString::number(n) +
                         QStringLiteral(".dat");
    copyFiles << stencilFileOf(folder, names[0]);
    const QSet<QString> own = ownProjectFiles();
    for (const QString& file : qAsConst(copyFiles)) {
        const QString canonical = QFileInfo(file).canonicalFilePath();
        if (!canonical.isEmpty() && own.contains(canonical))
            return file;
    }
    return QString();
}

QStringList nyNetScene::filesReplacedUnasked(const nyFileTransaction& transaction,
                                             const QString& path, const QSet<QString>& own) const
{
    // The project file is left to the caller, whose file dialog asks before it is replaced;
    // the files named after it go with it, as they are its own.
    const QByteArray anchor = nyAtomicFile::targetOf(path);
    const QString folder = QFileInfo(path).absoluteDir().canonicalPath();
    QSet<QString> replacedProject;
    if (QFileInfo(path).isFile()) {
        const QStringList names = sideFileNames(path);
        for (int i = 1; i < names.size(); ++i)
            replacedProject << fileNameOf(names[i]);
        const int nets = std::max(m_project.netCount, int(m_project.initialGaps.size()));
        for (int n = 0; n < nets; ++n)
            replacedProject << names[0] + QStringLiteral("_initgap") + QString::number(n) +
                                   QStringLiteral(".dat");
        replacedProject << names[0] + QStringLiteral("_initGapStencil.bin");
    }
    QStringList replaced;
    for (const auto& staged : transaction.stagedFiles()) {
        const QString target = QFile::decodeName(staged.second);
        const QFileInfo info(target);
        if (staged.second == anchor || !info.isFile() || own.contains(info.canonicalFilePath()))
            continue;
        if (info.canonicalPath() == folder && replacedProject.contains(info.fileName()))
            continue;
        // What an earlier save of this model put there and nobody changed since is its own.
        const auto saved = m_savedFiles.constFind(staged.second);
        if (saved != m_savedFiles.cend() && *saved == fileStamp(staged.second))
            continue;
        // A file of the same bytes is shared, as copies of one mesh in two projects are.
        if (sameBytes(QFile::decodeName(staged.first), target))
            continue;
        replaced << (info.canonicalPath() == folder ? info.fileName() : target);
    }
    return replaced;
}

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
    // A copy whose files would be the open project's own ("lap.NYR" beside "lap.nyr" names its
    // side files "lap_...") is refused: Save As leaves the open project as it is on disk.
    if (mode == SAVE_AS && !projectPath().isEmpty() && !sameFile(path, projectPath())) {
        const QString taken = openProjectFileNamedByCopy(path);
        if (!taken.isEmpty()) {
            nyAppLog::appendLine(QStringLiteral("Save As refused: the copy ") + path +
                                 QStringLiteral(" would write the file of the open project ") +
                                 taken);
            setLastFailedFileName(taken);
            return CANNOT_CREATE_FILE;
        }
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
    // Save As writes only into its folder: the unread files elsewhere stay as they are.
    QString notKept;
    if (!keepUnreadFilesAside(notKept, mode == SAVE_AS ? folder : QString())) {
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
    // The open project's files, before the copy's stencil name is given.
    const QSet<QString> own = mode == SAVE_AS ? ownProjectFiles() : QSet<QString>();
    // Stencils read into a project that names no stencil file get one beside the gap files,
    // and the project file names it: else the save would drop them. Named only once saved.
    // A copy names its stencil file after itself, as every other file it writes: under the
    // open project's name it would be that project's file, and the open project keeps its own.
    const QString stencilEntry = m_project.initGapStencil;
    if (mode == SAVE_AS ? !stencilEntry.isEmpty() || !m_stencils.isEmpty()
                        : stencilEntry.isEmpty() && !m_stencils.isEmpty())
        m_project.initGapStencil = stencilFileOf(folder, baseName);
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
        QString gapFailed;
        if (!saveInitialGapFiles(folder, names[0], &gapFailed)) {
            logFailure("An error occurred during writing gap fields for all nets");
            noteFailure(gapFailed.isEmpty() ? folder : gapFailed);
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
        QString gapFailed;
        if (!saveInitialGapFiles(folder, baseName, &gapFailed)) {
            logFailure("An error occurred during writing gap fields for all nets");
            noteFailure(gapFailed.isEmpty() ? folder : gapFailed);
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
    // Save As into a folder of other projects: what would replace their files is asked first.
    bool cancelled = false;
    if (failedFile.isEmpty() && mode == SAVE_AS) {
        const QStringList replaced = filesReplacedUnasked(transaction, path, own);
        cancelled = !replaced.isEmpty() && !askToReplace(QFileInfo(path).absolutePath(), replaced);
        if (cancelled)
            nyAppLog::appendLine(QStringLiteral("Save As was cancelled; it would have replaced "
                                                "files in ") +
                                 QFileInfo(path).absolutePath() + QStringLiteral(": ") +
                                 replaced.join(QStringLiteral(", ")));
    }
    const QVector<QPair<QByteArray, QByteArray>> staged = transaction.stagedFiles();
    if (failedFile.isEmpty() && !cancelled && !transaction.commit())
        noteFailure(path);
    if (failedFile.isEmpty() && !cancelled) {
        for (const auto& file : staged)
            m_savedFiles.insert(file.second, fileStamp(file.second));
        if (mode == SAVE_AS)
            m_project.initGapStencil = stencilEntry;
        return r;
    }
    for (int i = 0; i < partFiles.size(); ++i)
        m_project.partFiles[i] = partFiles[i];
    m_project.initGapStencil = stencilEntry;
    if (cancelled)
        return saveCancelled;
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
                copyInto(file, folder, m_openedFiles, failed);
    return failed;
}

QString nyNetScene::copyPartFiles(const QString& folder)
{
    QString failed;
    for (int i = 0; i < m_project.partCount; ++i) {
        // The mesh the part was read from: after an earlier Save As the part names its copy,
        // whose folder may be gone or changed since.
        const QString read = m_partMeshSources.value(i);
        const QString source = read.isEmpty() ? m_project.partFiles[i] : read;
        const QString target = folder + fileNameOf(source);
        copyTo(source, target, m_openedFiles, failed);
        if (i < m_groups.size() && m_groups[i]->m_kind == GROUP_PART &&
            m_groups[i]->m_hasEdgeLines) {
            QString edgeSource = source;
            QString edgeTarget = target;
            edgeSource.replace(QLatin1String(".stl"), QLatin1String(".lef"), Qt::CaseSensitive);
            edgeTarget.replace(QLatin1String(".stl"), QLatin1String(".lef"), Qt::CaseSensitive);
            copyTo(edgeSource, edgeTarget, m_openedFiles, failed);
        }
        m_project.partFiles[i] = target;
    }
    return failed;
}
