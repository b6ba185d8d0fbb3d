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
#include "scene/nyOperationStage.h"
#include "scene/nyProjectFileFields.h"
#include "scene/nyProjectNames.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cstring>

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

// How a Save As copy went for the files it could not copy: the first that fails the copy, the
// files passed over and the sources it could not read.
struct CopyOutcome
{
    // The open project's files it was opened without (absolute paths): a copy is not worse
    // without them than the open project is.
    QSet<QString> runsWithout;
    // The first file that failed the copy: its target, or the source that is gone or cannot be
    // read.
    QString failed;
    // Whether failed is a source the copy could not read.
    bool failedReading = false;
    // Files of the project that were there but not copied, as the project runs without them.
    QStringList passedOver;
};

// Copies source to target, replacing an older file of that name whole (a stale mesh or
// matrix left there would give the copy the wrong geometry). A source that is not there is
// passed over, as the project may list files it does not need, unless the opening found it
// (opened): gone since, the copy would lack it. A source that cannot be read is passed over
// when the open project runs without it, and fails the copy naming the source otherwise.
// False, with the file noted in outcome when it is the first, when the copy could not be
// written or its source is gone or cannot be read.
bool copyTo(const QString& source, const QString& target, const QSet<QString>& opened,
            CopyOutcome& outcome)
{
    const QFileInfo from(source);
    const QString absolute = from.absoluteFilePath();
    if (!from.isFile() && !opened.contains(absolute)) {
        // A folder or FIFO in the file's place that the opening could not read is no file.
        if (from.exists() && outcome.runsWithout.contains(absolute))
            outcome.passedOver << source;
        return true;
    }
    if (from.isFile() && copyFileAtomically(source, target))
        return true;
    QFile readable(source);
    const bool unreadable = from.isFile() && !openRegularFile(readable);
    if (unreadable && outcome.runsWithout.contains(absolute)) {
        outcome.passedOver << source;
        return true;
    }
    if (outcome.failed.isEmpty()) {
        outcome.failed = from.isFile() && !unreadable ? target : source;
        outcome.failedReading = unreadable;
    }
    return false;
}

// copyTo under the source's own file name in folder.
bool copyInto(const QString& source, const QString& folder, const QSet<QString>& opened,
              CopyOutcome& outcome)
{
    return copyTo(source, folder + fileNameOf(source), opened, outcome);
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

// A file as this program read or wrote it: its stamp (fileStamp) and a digest of its bytes;
// empty when there is no regular file, the stamp alone when it cannot be read or is larger than
// a save's own files are (copied meshes and matrices, which a digest would read again whole).
QVector<qint64> fileRecord(const QByteArray& path)
{
    constexpr qint64 kLargestDigested = qint64(64) << 20;
    QVector<qint64> record = fileStamp(path);
    QFile file(QFile::decodeName(path));
    if (record.isEmpty() || record[2] > kLargestDigested || !openRegularFile(file))
        return record;
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!hash.addData(&file))
        return record;
    const QByteArray digest = hash.result();
    qint64 halves[2];
    std::memcpy(halves, digest.constData(), sizeof halves);
    return record << halves[0] << halves[1];
}

// Whether the file at path is still the one recorded (fileRecord): the same stamp, or, rewritten
// or put back since (a copy restored, a sync that rewrites what it did not change), the same
// bytes.
bool unchangedSince(const QVector<qint64>& record, const QByteArray& path)
{
    const QVector<qint64> stamp = fileStamp(path);
    if (stamp.isEmpty() || record.size() < stamp.size())
        return false;
    if (record.mid(0, stamp.size()) == stamp)
        return true;
    return record.size() > stamp.size() &&
           fileRecord(path).mid(stamp.size()) == record.mid(stamp.size());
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

// Asks whether the save may replace the files of folder named, which hold other bytes than the
// ones it read or wrote for them. True for Replace.
bool askToReplace(bool saveAs, const QString& folder, const QStringList& files)
{
    const QString text =
        saveAs
            ? folder +
                  QStringLiteral(" already holds files of these names with other contents:\n\n") +
                  files.join(QLatin1Char('\n')) +
                  QStringLiteral("\n\nSave As would replace them with the files of this "
                                 "project. Replace them, or cancel the Save As?")
            : folder +
                  QStringLiteral(" holds files that changed since this project was opened or "
                                 "last saved:\n\n") +
                  files.join(QLatin1Char('\n')) +
                  QStringLiteral("\n\nSave would replace them with the files of this project. "
                                 "Replace them, or cancel the Save?");
    return nyDialogs::messageWithButtons(
               QMessageBox::Warning, nyAppServices::instance().mainWindow(),
               saveAs ? QStringLiteral("Save Project File As...") : QStringLiteral("Save project"),
               text, {QStringLiteral("Replace"), QStringLiteral("Cancel")}, 1, 1) == 0;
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

void nyNetScene::noteFilesAsRead(const QString& projectFile)
{
    // The files a save rewrites: the project file, the library of its folder and those of the
    // fields every save writes.
    m_savedFiles.clear();
    QStringList files{projectFile,
                      folderOf(m_project.fixtureInstalled) + QStringLiteral("fixlib.dat")};
    for (const nyProjectFileField& field : projectFileFields())
        if (field.writtenBySave)
            files += projectFieldFiles(m_project, field);
    for (const QString& file : qAsConst(files)) {
        const QByteArray target = nyAtomicFile::targetOf(file);
        const QVector<qint64> record = fileRecord(target);
        if (!record.isEmpty())
            m_savedFiles.insert(target, record);
    }
}

QString nyNetScene::overlongFileName(const QString& path, int mode) const
{
    const QString stem = folderOf(path) + projectBaseName(path);
    QStringList files{path};
    if (mode == SAVE_AS) {
        files += sideFileNames(path);
    } else {
        // A links or stages file the project does not name is named by its writer.
        files << m_project.fixtureInstalled << m_project.fasteningMap << m_project.initGapStencil
              << (m_project.fastenerHoleLinks.isEmpty() ? stem + QStringLiteral("_fastHole.dat")
                                                        : m_project.fastenerHoleLinks)
              << (m_project.operationStages.isEmpty() ? stem + QStringLiteral("_stages.bin")
                                                      : m_project.operationStages);
    }
    // The initial-gap file of the last net has the longest number.
    const int nets = std::max(m_project.netCount, int(m_project.initialGaps.size()));
    files << stem + QStringLiteral("_initgap") + QString::number(std::max(nets - 1, 0)) +
                 QStringLiteral(".dat");
    if (!m_stencils.isEmpty())
        files << stem + QStringLiteral("_initGapStencil.bin");
    for (const QString& file : qAsConst(files))
        if (QFile::encodeName(fileNameOf(file)).size() > kFileNameLimit)
            return file;
    return QString();
}

QStringList nyNetScene::filesReplacedUnasked(const nyFileTransaction& transaction,
                                             const QString& path, const QSet<QString>& own,
                                             bool saveAs) const
{
    // Save As leaves the project file to the caller, whose file dialog asks before it is
    // replaced; the files named after it go with it, as they are its own.
    const QByteArray anchor = nyAtomicFile::targetOf(path);
    const QString folder = QFileInfo(path).absoluteDir().canonicalPath();
    QSet<QString> replacedProject;
    if (!saveAs || QFileInfo(path).isFile()) {
        const QStringList names = sideFileNames(path);
        for (int i = 1; i < names.size(); ++i)
            replacedProject << fileNameOf(names[i]);
        // The name Save gives a links file the project does not name.
        replacedProject << names[0] + QStringLiteral("_fastHole.dat");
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
        if ((saveAs && staged.second == anchor) || !info.isFile())
            continue;
        // What the opening read, or a save of this model put there, and nobody changed since
        // is its own. Changed since (another window's save, another project's entry in a shared
        // library, a folder put in place of the project's), it is asked about.
        const auto saved = m_savedFiles.constFind(staged.second);
        if (saved != m_savedFiles.cend() && unchangedSince(*saved, staged.second))
            continue;
        // Neither read nor written: a file of the project it replaces, or named after it.
        if (saved == m_savedFiles.cend() &&
            ((saveAs && own.contains(info.canonicalFilePath())) ||
             (info.canonicalPath() == folder && replacedProject.contains(info.fileName()))))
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
    m_copyPassedOver.clear();
    m_copyUnreadSource.clear();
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
    // Nor can a file be written under a name longer than the file system takes.
    const QString overlong = overlongFileName(path, mode);
    if (!overlong.isEmpty()) {
        nyAppLog::appendLine(QStringLiteral("The name of the file is longer than the file system "
                                            "allows: ") +
                             overlong);
        setLastFailedFileName(overlong);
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
        const QString gravityCopy = copyGravityLoadFiles(folder);
        if (!netCopy.isEmpty() || !partCopy.isEmpty() || !gravityCopy.isEmpty()) {
            logFailure("An error occurred during copying part and net files");
            noteFailure(!netCopy.isEmpty()    ? netCopy
                        : !partCopy.isEmpty() ? partCopy
                                              : gravityCopy);
        }
        for (const QString& file : qAsConst(m_copyPassedOver))
            nyAppLog::appendLine(QStringLiteral("Save As does not copy ") + file +
                                 QStringLiteral(", which the project was opened without"));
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
    // Save As into a folder of other projects, or a Save over files changed since they were
    // read: what would replace them is asked first.
    bool cancelled = false;
    if (failedFile.isEmpty()) {
        const QStringList replaced = filesReplacedUnasked(transaction, path, own, mode == SAVE_AS);
        cancelled = !replaced.isEmpty() &&
                    !askToReplace(mode == SAVE_AS, QFileInfo(path).absolutePath(), replaced);
        if (cancelled)
            nyAppLog::appendLine(
                (mode == SAVE_AS ? QStringLiteral("Save As") : QStringLiteral("Save")) +
                QStringLiteral(" was cancelled; it would have replaced files in ") +
                QFileInfo(path).absolutePath() + QStringLiteral(": ") +
                replaced.join(QStringLiteral(", ")));
    }
    const QVector<QPair<QByteArray, QByteArray>> staged = transaction.stagedFiles();
    if (failedFile.isEmpty() && !cancelled && !transaction.commit())
        noteFailure(path);
    if (failedFile.isEmpty() && !cancelled) {
        for (const auto& file : staged)
            m_savedFiles.insert(file.second, fileRecord(file.second));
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

namespace {

// The outcome of a copy for a scene that runs without files.
CopyOutcome copyOutcome(const QVector<nyGlScene::UnreadFile>& unread)
{
    CopyOutcome outcome;
    for (const nyGlScene::UnreadFile& file : unread)
        outcome.runsWithout.insert(QFileInfo(file.path).absoluteFilePath());
    return outcome;
}

} // namespace

namespace {

// The gravity matrix files a gravity load file names, each a file name in its folder (what the
// load reads); none when it cannot be read.
QStringList gravityMatrixNames(const QString& loadFile)
{
    QStringList lines;
    QStringList names;
    if (readTextFileLines(loadFile, lines) != nyTextRead::Done)
        return names;
    for (const QString& line : qAsConst(lines)) {
        const QStringList pieces = line.trimmed().split(QStringLiteral(" ="), Qt::SkipEmptyParts);
        if (pieces.size() < 2 || !pieces.at(0).contains(QLatin1String("GravityMatrix")))
            continue;
        const QString& name = pieces.at(1);
        if (!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
            name != QLatin1String(".") && name != QLatin1String("..") && !names.contains(name))
            names << name;
    }
    return names;
}

} // namespace

QString nyNetScene::copyGravityLoadFiles(const QString& folder) const
{
    // A stage's load file inside the project's folder travels with it: the copy's stages file
    // names it relative to that folder, so the copy needs it, and the matrices it names, at
    // the same places in its own folder. Load files elsewhere are named by their paths.
    const QString projectFolder = travellingFilesFolder();
    CopyOutcome outcome = copyOutcome(m_unreadFiles);
    QSet<QString> copied;
    for (const nyOperationStage* stage : m_stages) {
        const QString source = stage->gravityLoadFile();
        const QString inside = pathInsideFolder(source, projectFolder);
        if (inside.isEmpty() || copied.contains(inside))
            continue;
        copied.insert(inside);
        const QString target = folder + inside;
        if (sameFile(source, target))
            continue;
        if (!QDir().mkpath(folderOf(target))) {
            if (outcome.failed.isEmpty())
                outcome.failed = target;
            continue;
        }
        copyTo(source, target, m_openedFiles, outcome);
        for (const QString& matrix : gravityMatrixNames(source))
            copyTo(folderOf(source) + matrix, folderOf(target) + matrix, m_openedFiles, outcome);
    }
    noteCopyOutcome(outcome.passedOver, outcome.failedReading ? outcome.failed : QString());
    return outcome.failed;
}

void nyNetScene::noteCopyOutcome(const QStringList& passedOver, const QString& unreadSource) const
{
    for (const QString& file : passedOver)
        if (!m_copyPassedOver.contains(file))
            m_copyPassedOver << file;
    if (m_copyUnreadSource.isEmpty())
        m_copyUnreadSource = unreadSource;
}

QString nyNetScene::copyNetFiles(const QString& folder) const
{
    // The copy's project file names these too; without them the copy would open without its
    // grid, matrices, gravity loads or fixations. The files every save writes come later.
    CopyOutcome outcome = copyOutcome(m_unreadFiles);
    for (const nyProjectFileField& field : projectFileFields())
        if (field.copiedBySaveAs && (field.file || field.list))
            for (const QString& file : projectFieldFiles(m_project, field))
                copyInto(file, folder, m_openedFiles, outcome);
    noteCopyOutcome(outcome.passedOver, outcome.failedReading ? outcome.failed : QString());
    return outcome.failed;
}

QString nyNetScene::copyPartFiles(const QString& folder)
{
    CopyOutcome outcome = copyOutcome(m_unreadFiles);
    for (int i = 0; i < m_project.partCount; ++i) {
        // The mesh the part was read from: after an earlier Save As the part names its copy,
        // whose folder may be gone or changed since.
        const QString read = m_partMeshSources.value(i);
        const QString source = read.isEmpty() ? m_project.partFiles[i] : read;
        const QString target = folder + fileNameOf(source);
        copyTo(source, target, m_openedFiles, outcome);
        if (i < m_groups.size() && m_groups[i]->m_kind == GROUP_PART &&
            m_groups[i]->m_hasEdgeLines) {
            QString edgeSource = source;
            QString edgeTarget = target;
            edgeSource.replace(QLatin1String(".stl"), QLatin1String(".lef"), Qt::CaseSensitive);
            edgeTarget.replace(QLatin1String(".stl"), QLatin1String(".lef"), Qt::CaseSensitive);
            copyTo(edgeSource, edgeTarget, m_openedFiles, outcome);
        }
        m_project.partFiles[i] = target;
    }
    noteCopyOutcome(outcome.passedOver, outcome.failedReading ? outcome.failed : QString());
    return outcome.failed;
}
