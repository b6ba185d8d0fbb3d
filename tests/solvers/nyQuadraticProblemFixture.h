#pragma once

#include "core/nyAppLog.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "solvers/nyQuadraticProblem.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <omp.h>

#include <memory>
#include <vector>

// A temporary data folder with its "calc_tmp" cache, a log file inside it, recording services,
// scripted dialogs, and the OpenMP thread count restored afterwards.
class nyQuadraticProblemFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_services.m_dataPath = m_dir.path();
        m_previousLog = nyAppLog::fileName();
        nyAppLog::setFileName(m_dir.file("solver.log"));
        m_savedThreads = omp_get_max_threads();
        nyQuadraticProblem::cacheFolder(true);
    }
    void TearDown() override
    {
        nyAppLog::setFileName(m_previousLog);
        omp_set_num_threads(m_savedThreads);
    }

    QString log() const { return QString::fromLatin1(m_dir.read("solver.log")); }
    int logCount(const QString& text) const { return log().count(text); }
    static qint64 fileSize(const QString& path) { return QFileInfo(path).size(); }
    static bool exists(const QString& path) { return QFileInfo::exists(path); }

    // A square dense matrix from row-major values.
    static nyDenseMatrix* matrix(int n, const std::vector<double>& values)
    {
        auto* m = new nyDenseMatrix(n, n);
        for (int i = 0; i < n * n; ++i)
            m->data[i] = values[i];
        return m;
    }
    // k times the identity of order n.
    static nyDenseMatrix* scaledIdentity(int n, double k)
    {
        auto* m = new nyDenseMatrix(n, n);
        for (int i = 0; i < n; ++i)
            m->data[i * n + i] = k;
        return m;
    }

    // A primal problem with the given stiffness blocks and pairs, with the cache paths the
    // problem set gives it (factors not built).
    static std::unique_ptr<nyQuadraticProblem> primal(const std::vector<nyDenseMatrix*>& blocks,
                                                      const std::vector<nyNodePair>& pairs,
                                                      int netIndex = 0, bool threeD = false)
    {
        auto p = std::make_unique<nyQuadraticProblem>();
        p->m_netIndex = netIndex;
        p->m_threeD = threeD;
        p->m_blocks = blocks;
        for (const nyDenseMatrix* b : blocks) {
            p->m_blockSizes.push_back(b->rows);
            p->m_size += b->rows;
        }
        p->m_blockCount = int(blocks.size());
        p->m_pairs = pairs;
        p->m_constraintCount = int(pairs.size());
        p->m_rhs.assign(pairs.size(), 0.0);
        p->m_linear.assign(p->m_size, 0.0);
        p->m_solution.assign(p->m_size, 0.0);
        p->m_matrixPath = nyQuadraticProblem::matrixPathPrefix(threeD);
        p->m_cholPath = nyQuadraticProblem::cacheFilePath("_init_chol_", netIndex, threeD);
        p->m_icholPath = nyQuadraticProblem::cacheFilePath("_init_ichol_", netIndex, threeD);
        return p;
    }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    QString m_previousLog;
    int m_savedThreads = 1;
};
