// Files an opening could not read: the user is told once which they are and what the opening
// used instead, and a save keeps a copy of each file it would otherwise overwrite.

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyAtomicFile.h"
#include "core/nyDialogs.h"
#include "core/nyTextFile.h"
#include "scene/nyGlScene.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

void nyGlScene::noteUnreadFile(const QString& path, const QString& instead, bool keepAside)
{
    m_unreadFiles.append(UnreadFile{path, instead, keepAside});
    nyAppLog::appendLine(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + instead);
}

void nyGlScene::reportUnreadFiles()
{
    if (m_unreadFiles.isEmpty())
        return;
    QString text = QStringLiteral("The project was opened without these files:\n");
    bool kept = false;
    for (const UnreadFile& unread : qAsConst(m_unreadFiles)) {
        text += QStringLiteral("\n") + unread.path + QStringLiteral(": ") + unread.instead;
        kept = kept || (unread.keepAside && QFileInfo(unread.path).isFile());
    }
    if (kept)
        text += QStringLiteral("\n\nThe next save keeps a copy of each of them that it "
                               "rewrites, under its name followed by \".unread\".");
    nyDialogs::warning(nyAppServices::instance().mainWindow(), QStringLiteral("Files not read"),
                       text, QMessageBox::Ok);
}

QString nyGlScene::unreadCopyName(const QString& path)
{
    const QString base = path + QStringLiteral(".unread");
    QString name = base;
    for (int k = 2; QFileInfo::exists(name) || QFileInfo(name).isSymLink(); ++k)
        name = base + QString::number(k);
    return name;
}

bool nyGlScene::keepUnreadFilesAside(QString& failed, const QString& folder)
{
    const QString only = folder.isEmpty() ? QString() : QFileInfo(folder).canonicalFilePath();
    for (UnreadFile& unread : m_unreadFiles) {
        if (!unread.keepAside)
            continue;
        // A missing file, or a folder in its place, loses nothing to a save.
        const QFileInfo info(unread.path);
        if (!info.isFile()) {
            unread.keepAside = false;
            continue;
        }
        // A save into another folder leaves the file where it is; it stays noted for a save
        // that rewrites it. (A folder that cannot be resolved holds nothing of it either.)
        if (!folder.isEmpty() && (only.isEmpty() || info.canonicalPath() != only))
            continue;
        const QString copy = unreadCopyName(unread.path);
        if (!copyFileAtomically(unread.path, copy)) {
            // A file that cannot be read is kept by a second name for its bytes, which the
            // save's rename into place leaves to it; when even that fails, the file that
            // cannot be read is the one named.
            QFile source(unread.path);
            const bool readable = openRegularFile(source);
            source.close();
            if (readable || ::link(QFile::encodeName(unread.path).constData(),
                                   QFile::encodeName(copy).constData()) != 0) {
                failed = readable ? copy : unread.path;
                return false;
            }
        }
        nyAppLog::appendLine(QStringLiteral("The unread file ") + unread.path +
                             QStringLiteral(" is kept as ") + copy);
        unread.keepAside = false;
    }
    return true;
}
