#pragma once

#include "solvers/nyDenseMatrix.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

#include <future>
#include <memory>
#include <vector>

class nyQuadraticProblem;

// Copies of the factor files that the solve loop reads before every solution, kept in memory
// so that a file that has not changed since it was read or written is not read again. A copy
// is used only while every file it stands for still has the size, modification time and
// identity it had when the copy was taken; otherwise the files are read as before.
class nyFactorCache
{
public:
    // Gives the problem its initial factors (its m_cholPath and m_icholPath), as
    // nyQuadraticProblem::loadFactors does: from memory when both files are unchanged since they
    // were last read here, else by loadFactors, keeping a copy of what it left. True when the
    // problem has valid factors afterwards.
    bool loadInitialFactors(nyQuadraticProblem& problem);
    // Keeps a copy of the factors the problem holds as the initial factors of its factor files,
    // stamped with the files as they are now. Only for factors just read from or written to
    // those files. False, nothing kept, when the problem has no files or factors that fit.
    bool keepInitialFactors(const nyQuadraticProblem& problem);
    // Keeps a copy of the problem's warm-start state and writes it to the problem's own state
    // files in the files' format (nyQuadraticProblem::saveCurrentState). A file that still
    // holds, unchanged since it was written here, what it would receive is not written again;
    // the others are written on a thread of their own while the caller goes on (the copy
    // stands for them meanwhile), and every other call waits for that first. False, nothing
    // kept, when the problem has no state files or factors: then the state is written at once
    // by saveCurrentState, whose result is returned.
    bool saveCurrentState(nyQuadraticProblem& problem);
    // Waits for the state files being written. False when that write failed: the copy is then
    // forgotten, so that the files, whatever they hold, are read and checked again.
    bool finishWrites();
    // As nyQuadraticProblem::loadCurrentState with the problem's own state files: from memory
    // when the four files are unchanged since they were written here and the state fits the
    // problem, else from the files. False, nothing changed, when neither can be used.
    bool loadCurrentState(nyQuadraticProblem& problem);
    // Forgets every copy (after the files being written are complete).
    void clear();

    nyFactorCache() = default;
    nyFactorCache(const nyFactorCache&) = delete;
    nyFactorCache& operator=(const nyFactorCache&) = delete;
    // Waits for the files being written.
    ~nyFactorCache();

    // What identifies one version of a file.
    struct FileStamp
    {
        bool exists = false;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const FileStamp& o) const
        {
            return exists == o.exists && size == o.size && modifiedNs == o.modifiedNs &&
                   inode == o.inode && device == o.device;
        }
    };
    // The stamp of the file at path; exists false when there is none.
    static FileStamp stampOf(const QString& path);

private:
    // A copy of the state held by a group of files.
    struct Entry
    {
        QVector<FileStamp> stamps;
        nyDenseMatrix chol;
        nyDenseMatrix ichol;
        std::vector<int> activeIndices;
        std::vector<double> activeValues;
    };

    static QVector<FileStamp> stampsOf(const QStringList& paths);
    // True when the entry's files are all present and unchanged.
    static bool unchanged(const Entry& entry, const QStringList& paths);
    // Copies the entry's factors into the problem, allocating them when missing.
    static void restoreFactors(const Entry& entry, nyQuadraticProblem& problem);

    // Writes the chosen files (flags below) of a warm-start copy to the paths: chol, ichol,
    // active indices, active values. True when all of them were written.
    static bool writeState(const Entry& entry, const QStringList& paths, int files);
    enum { cholFile = 1, icholFile = 2, indexFile = 4, valueFile = 8, allFiles = 15 };

    // Keyed by the joined file paths. The warm-start copies are shared with the thread that
    // writes them.
    QHash<QString, Entry> m_initial;
    QHash<QString, std::shared_ptr<Entry>> m_current;

    // The write in progress: its result, the key and paths of the copy it writes.
    std::future<bool> m_writing;
    QString m_writingKey;
    QStringList m_writingPaths;
};
