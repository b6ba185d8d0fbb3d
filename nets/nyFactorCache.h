#pragma once

#include "solvers/nyDenseMatrix.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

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
    // Calls nyQuadraticProblem::saveCurrentState with the problem's own state files and keeps
    // a copy of what was written. Returns its result.
    bool saveCurrentState(nyQuadraticProblem& problem);
    // As nyQuadraticProblem::loadCurrentState with the problem's own state files: from memory
    // when the four files are unchanged since they were written here and the state fits the
    // problem, else from the files. False, nothing changed, when neither can be used.
    bool loadCurrentState(nyQuadraticProblem& problem);
    // Forgets every copy.
    void clear();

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

    // Keyed by the joined file paths.
    QHash<QString, Entry> m_initial;
    QHash<QString, Entry> m_current;
};
