#include "nets/nyFactorCache.h"

#include "solvers/nyQuadraticProblem.h"

#include <QFile>

#include <sys/stat.h>

nyFactorCache::FileStamp nyFactorCache::stampOf(const QString& path)
{
    FileStamp stamp;
    struct stat info;
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = qint64(info.st_size);
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + qint64(info.st_mtim.tv_nsec);
    stamp.inode = quint64(info.st_ino);
    stamp.device = quint64(info.st_dev);
    return stamp;
}

QVector<nyFactorCache::FileStamp> nyFactorCache::stampsOf(const QStringList& paths)
{
    QVector<FileStamp> stamps;
    for (const QString& path : paths)
        stamps.append(stampOf(path));
    return stamps;
}

bool nyFactorCache::unchanged(const Entry& entry, const QStringList& paths)
{
    if (entry.stamps.size() != paths.size())
        return false;
    for (int i = 0; i < paths.size(); ++i) {
        const FileStamp now = stampOf(paths.at(i));
        if (!now.exists || !(now == entry.stamps.at(i)))
            return false;
    }
    return true;
}

void nyFactorCache::restoreFactors(const Entry& entry, nyQuadraticProblem& problem)
{
    // Assigning into existing matrices reuses their storage.
    if (problem.m_chol)
        *problem.m_chol = entry.chol;
    else
        problem.m_chol = new nyDenseMatrix(entry.chol);
    if (problem.m_ichol)
        *problem.m_ichol = entry.ichol;
    else
        problem.m_ichol = new nyDenseMatrix(entry.ichol);
}

namespace {

// True when the factors have the shapes of a problem of n variables.
bool factorsFit(const nyDenseMatrix& chol, const nyDenseMatrix& ichol, int n)
{
    return chol.rows == n && int64_t(chol.data.size()) == nyDenseMatrix::packedSize(n) &&
           ichol.rows == n && ichol.cols == n && int64_t(ichol.data.size()) == int64_t(n) * n;
}

} // namespace

bool nyFactorCache::loadInitialFactors(nyQuadraticProblem& problem)
{
    const QStringList paths = {problem.m_cholPath, problem.m_icholPath};
    if (paths.at(0).isEmpty() || paths.at(1).isEmpty())
        return problem.loadFactors();
    const QString key = paths.join('\n');

    const auto found = m_initial.constFind(key);
    if (found != m_initial.constEnd() && factorsFit(found->chol, found->ichol, problem.m_size) &&
        unchanged(*found, paths)) {
        restoreFactors(*found, problem);
        return true;
    }

    if (!problem.loadFactors()) {
        m_initial.remove(key);
        return false;
    }
    if (!problem.m_chol || !problem.m_ichol) {
        m_initial.remove(key);
        return true;
    }
    // Stamped after the load, which may have rebuilt the files.
    keepInitialFactors(problem);
    return true;
}

bool nyFactorCache::keepInitialFactors(const nyQuadraticProblem& problem)
{
    const QStringList paths = {problem.m_cholPath, problem.m_icholPath};
    const QString key = paths.join('\n');
    if (paths.at(0).isEmpty() || paths.at(1).isEmpty() || !problem.m_chol || !problem.m_ichol ||
        !factorsFit(*problem.m_chol, *problem.m_ichol, problem.m_size)) {
        m_initial.remove(key);
        return false;
    }
    const QVector<FileStamp> stamps = stampsOf(paths);
    for (const FileStamp& s : stamps) {
        if (!s.exists) {
            m_initial.remove(key);
            return false;
        }
    }
    // Copied into the entry these files had, whose storage is reused: a fresh copy of the
    // factors at every solve spent more time in page faults than the solve itself.
    Entry& entry = m_initial[key];
    entry.stamps = stamps;
    entry.chol = *problem.m_chol;
    entry.ichol = *problem.m_ichol;
    return true;
}

bool nyFactorCache::saveCurrentState(nyQuadraticProblem& problem)
{
    const bool ok = problem.saveCurrentState(QString(), QString(), QString(), QString());
    const QStringList paths = {problem.m_currentCholPath, problem.m_currentIcholPath,
                               problem.m_activeIndexPath, problem.m_activeValuePath};
    const QString key = paths.join('\n');
    bool keep = ok && problem.m_chol && problem.m_ichol;
    for (const QString& path : paths)
        keep = keep && !path.isEmpty();
    if (!keep) {
        m_current.remove(key);
        return ok;
    }

    // What the files now hold: the factors, the active indices and one value per index, in
    // the entry these files had (its storage reused, as above).
    Entry& entry = m_current[key];
    entry.stamps = stampsOf(paths);
    entry.chol = *problem.m_chol;
    entry.ichol = *problem.m_ichol;
    entry.activeIndices = problem.m_activeIndices;
    entry.activeValues.assign(problem.m_activeIndices.size(), 0.0);
    for (size_t p = 0; p < entry.activeValues.size() && p < problem.m_activeValues.size(); ++p)
        entry.activeValues[p] = problem.m_activeValues[p];
    return ok;
}

bool nyFactorCache::loadCurrentState(nyQuadraticProblem& problem)
{
    const QStringList paths = {problem.m_currentCholPath, problem.m_currentIcholPath,
                               problem.m_activeIndexPath, problem.m_activeValuePath};
    const QString key = paths.join('\n');
    const auto found = m_current.constFind(key);
    if (found != m_current.constEnd() && unchanged(*found, paths) &&
        factorsFit(found->chol, found->ichol, problem.m_size)) {
        // The same checks as for the files: at most n active constraints, each in range once.
        const int k = int(found->activeIndices.size());
        const int constraints = problem.m_constraintCount + problem.m_extraCount;
        bool fits = k <= problem.m_size && k <= constraints;
        std::vector<char> seen(size_t(qMax(constraints, 0)), 0);
        for (int p = 0; p < k && fits; ++p) {
            const int index = found->activeIndices[size_t(p)];
            fits = index >= 0 && index < constraints && !seen[size_t(index)];
            if (fits)
                seen[size_t(index)] = 1;
        }
        if (fits) {
            restoreFactors(*found, problem);
            problem.m_activeIndices = found->activeIndices;
            problem.m_activeValues = found->activeValues;
            return true;
        }
    }
    return problem.loadCurrentState(QString(), QString(), QString(), QString());
}

void nyFactorCache::clear()
{
    m_initial.clear();
    m_current.clear();
}
