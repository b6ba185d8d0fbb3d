#include "nets/nyFactorCache.h"

#include "solvers/nyQuadraticProblem.h"

#include <QFile>

#include <cstring>
#include <system_error>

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

namespace {

// True when the two arrays hold the same bytes (a file written from one holds the other).
template <class A, class B> bool sameValues(const A& a, const B& b)
{
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

} // namespace

bool nyFactorCache::writeState(const Entry& entry, const QStringList& paths, int files)
{
    bool ok = true;
    if (files & icholFile)
        ok = entry.ichol.save(paths.at(1), nyFileSync::Deferred) && ok;
    if (files & cholFile)
        ok = entry.chol.savePacked(paths.at(0), nyFileSync::Deferred) && ok;
    if (files & indexFile)
        ok = nyQuadraticProblem::writeActiveIndexFile(paths.at(2), entry.activeIndices) && ok;
    if (files & valueFile)
        ok = nyQuadraticProblem::writeActiveValueFile(paths.at(3), entry.activeIndices,
                                                      entry.activeValues) &&
             ok;
    return ok;
}

bool nyFactorCache::saveCurrentState(nyQuadraticProblem& problem)
{
    const QStringList paths = {problem.m_currentCholPath, problem.m_currentIcholPath,
                               problem.m_activeIndexPath, problem.m_activeValuePath};
    const QString key = paths.join('\n');
    bool keep = problem.m_chol && problem.m_ichol;
    for (const QString& path : paths)
        keep = keep && !path.isEmpty();
    if (!keep) {
        finishWrites();
        m_current.remove(key);
        return problem.saveCurrentState(QString(), QString(), QString(), QString());
    }

    // What the files are to hold: the factors, the active indices and one value per index.
    std::vector<double> values(problem.m_activeIndices.size(), 0.0);
    for (size_t p = 0; p < values.size() && p < problem.m_activeValues.size(); ++p)
        values[p] = problem.m_activeValues[p];

    // Files that still hold what was written here last are not written again: a repeated
    // Calculate, or a gap-cloud member that ends on the same active set, rewrites only what
    // changed of the 17 MiB. A copy still being written stands for its files already (the
    // writer only reads it), so an unchanged state is found without waiting for the write.
    int files = allFiles;
    const auto found = m_current.constFind(key);
    const bool writing = m_writing.valid() && m_writingKey == key;
    if (found != m_current.constEnd() && found.value() &&
        (writing || unchanged(*found.value(), paths))) {
        const Entry* entry = found.value().get();
        files = 0;
        if (entry->chol.rows != problem.m_chol->rows ||
            !sameValues(entry->chol.data, problem.m_chol->data))
            files |= cholFile;
        if (entry->ichol.rows != problem.m_ichol->rows ||
            entry->ichol.cols != problem.m_ichol->cols ||
            !sameValues(entry->ichol.data, problem.m_ichol->data))
            files |= icholFile;
        if (entry->activeIndices != problem.m_activeIndices)
            files |= indexFile;
        if (!sameValues(entry->activeValues, values))
            files |= valueFile;
        if (files == 0)
            return true;
    }
    // The copy changes below: the write that reads it must be complete (a failed one has
    // dropped it, and every file is written again).
    finishWrites();
    std::shared_ptr<Entry>& entry = m_current[key];
    if (!entry) {
        entry = std::make_shared<Entry>();
        files = allFiles;
    }

    // Copied into the entry these files had, whose storage is reused: a fresh copy of the
    // factors at every solve spent more time in page faults than the solve itself.
    if (files & cholFile)
        entry->chol = *problem.m_chol;
    if (files & icholFile)
        entry->ichol = *problem.m_ichol;
    if (files & indexFile)
        entry->activeIndices = problem.m_activeIndices;
    if (files & valueFile)
        entry->activeValues.swap(values);
    // The copy stands for no file until the write is complete.
    entry->stamps.clear();

    // Writing 17 MiB takes as long as the solve that made them: the caller goes on meanwhile.
    const std::shared_ptr<const Entry> copy = entry;
    m_writingKey = key;
    m_writingPaths = paths;
    try {
        m_writing = std::async(std::launch::async,
                               [copy, paths, files] { return writeState(*copy, paths, files); });
    } catch (const std::system_error&) {
        // No thread to be had: written here and now.
        std::promise<bool> done;
        done.set_value(writeState(*copy, paths, files));
        m_writing = done.get_future();
    }
    return true;
}

bool nyFactorCache::finishWrites()
{
    if (!m_writing.valid())
        return true;
    const bool ok = m_writing.get();
    const auto found = m_current.find(m_writingKey);
    if (found != m_current.end()) {
        if (ok && found.value())
            found.value()->stamps = stampsOf(m_writingPaths);
        else
            m_current.erase(found);
    }
    m_writingKey.clear();
    m_writingPaths.clear();
    return ok;
}

bool nyFactorCache::loadCurrentState(nyQuadraticProblem& problem)
{
    finishWrites();
    const QStringList paths = {problem.m_currentCholPath, problem.m_currentIcholPath,
                               problem.m_activeIndexPath, problem.m_activeValuePath};
    const QString key = paths.join('\n');
    const auto found = m_current.constFind(key);
    if (found != m_current.constEnd() && found.value() && unchanged(*found.value(), paths) &&
        factorsFit(found.value()->chol, found.value()->ichol, problem.m_size)) {
        const Entry& entry = *found.value();
        // The same checks as for the files: at most n active constraints, each in range once.
        const int k = int(entry.activeIndices.size());
        const int constraints = problem.m_constraintCount + problem.m_extraCount;
        bool fits = k <= problem.m_size && k <= constraints;
        std::vector<char> seen(size_t(qMax(constraints, 0)), 0);
        for (int p = 0; p < k && fits; ++p) {
            const int index = entry.activeIndices[size_t(p)];
            fits = index >= 0 && index < constraints && !seen[size_t(index)];
            if (fits)
                seen[size_t(index)] = 1;
        }
        if (fits) {
            restoreFactors(entry, problem);
            problem.m_activeIndices = entry.activeIndices;
            problem.m_activeValues = entry.activeValues;
            return true;
        }
    }
    return problem.loadCurrentState(QString(), QString(), QString(), QString());
}

void nyFactorCache::clear()
{
    finishWrites();
    m_initial.clear();
    m_current.clear();
}

nyFactorCache::~nyFactorCache()
{
    finishWrites();
}
