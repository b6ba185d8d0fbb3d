/*
 * These tests check a factor cache that gives a quadratic problem back its Cholesky factor, its
 * inverse factor and its warm-start active set from files. The fixture factorises a small problem
 * into the temporary folder and points the problem's current-state paths there. The tests then
 * overwrite the factors in memory and check what each load call puts back. They also check that a
 * save rewrites only the files that changed and that a failed write is reported. Every save is
 * followed by finishWrites before any file is inspected or read.
 */
#include "core/nyAppLog.h"
#include "nets/nyFactorCache.h"
#include "nyChildProcess.h"
#include "nyRecordingServices.h"
#include "nyTestDir.h"
#include "solvers/nyQuadraticProblem.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// A primal problem of one 3 x 3 block with diagonal d and 1 beside it, factorised into files
// of the temporary folder.
class FactorCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The previous log name is kept so that TearDown can restore it after each test writes its
        // log into the temporary folder.
        previousLog = nyAppLog::fileName();
        nyAppLog::setFileName(dir.file("test.log"));
        problem = makeProblem(4.0);
        // buildFactors returns 0 on success and writes the two initial factor files that
        // loadInitialFactors later reads.
        ASSERT_EQ(problem->buildFactors(dir.file("chol"), dir.file("ichol")), 0);
        problem->m_currentCholPath = dir.file("cchol");
        problem->m_currentIcholPath = dir.file("cichol");
        problem->m_activeIndexPath = dir.file("act");
        problem->m_activeValuePath = dir.file("val");
        problem->m_constraintCount = 3;
    }
    void TearDown() override { nyAppLog::setFileName(previousLog); }

    static std::unique_ptr<nyQuadraticProblem> makeProblem(double d)
    {
        auto p = std::make_unique<nyQuadraticProblem>();
        p->m_size = 3;
        p->m_blockCount = 1;
        p->m_blockSizes = {3};
        // The block has diagonal d and 1 everywhere else, so its eigenvalues are d - 1, d - 1 and
        // d + 2; with d = 4 these are 3, 3 and 6, so it is positive definite.
        auto* block = new nyDenseMatrix(3, 3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                block->at(i, j) = i == j ? d : 1.0;
        p->m_blocks = {block};
        return p;
    }

    // Overwrites the factors as an active-set run does.
    void spoil()
    {
        // Both factors are filled with 9.0, which matches no real factor entry, so a load that
        // does not restore them fails the comparison.
        std::fill(problem->m_chol->data.begin(), problem->m_chol->data.end(), 9.0);
        std::fill(problem->m_ichol->data.begin(), problem->m_ichol->data.end(), 9.0);
    }

    nyTestDir dir;
    nyRecordingServices services;
    QString previousLog;
    std::unique_ptr<nyQuadraticProblem> problem;
    nyFactorCache cache;
};

} // namespace

TEST_F(FactorCacheTest, InitialFactorsComeBackUntilTheirFilesChange)
{
    const nyDenseMatrix chol = *problem->m_chol;
    const nyDenseMatrix ichol = *problem->m_ichol;
    // Three rounds show that repeated loads keep returning the same factors while the files stay
    // unchanged.
    for (int round = 0; round < 3; ++round) {
        spoil();
        ASSERT_TRUE(cache.loadInitialFactors(*problem));
        EXPECT_EQ(problem->m_chol->data, chol.data) << round;
        EXPECT_EQ(problem->m_ichol->data, ichol.data) << round;
    }

    // Another Hessian factorised into the same files: the new factors are used.
    auto other = makeProblem(6.0);
    ASSERT_EQ(other->buildFactors(dir.file("chol"), dir.file("ichol")), 0);
    spoil();
    ASSERT_TRUE(cache.loadInitialFactors(*problem));
    EXPECT_EQ(problem->m_chol->data, other->m_chol->data);
    EXPECT_EQ(problem->m_ichol->data, other->m_ichol->data);
    // With d = 6 the factors differ from those for d = 4, so this proves the rewritten files were
    // read.
    EXPECT_NE(problem->m_chol->data, chol.data);
}

TEST_F(FactorCacheTest, MissingFilesAreRebuiltLikeLoadFactors)
{
    ASSERT_TRUE(cache.loadInitialFactors(*problem));
    const nyDenseMatrix chol = *problem->m_chol;
    ASSERT_TRUE(QFile::remove(dir.file("ichol")));
    spoil();
    // The copy no longer stands for a file: the factors are rebuilt from the blocks.
    ASSERT_TRUE(cache.loadInitialFactors(*problem));
    EXPECT_EQ(problem->m_chol->data, chol.data);
    EXPECT_TRUE(QFile::exists(dir.file("ichol")));

    // Without blocks and without files nothing can be had.
    ASSERT_TRUE(QFile::remove(dir.file("ichol")));
    // Once the blocks are gone and the inverse factor file is deleted, no factor can be rebuilt,
    // so the load must report failure.
    qDeleteAll(problem->m_blocks);
    problem->m_blocks.clear();
    EXPECT_FALSE(cache.loadInitialFactors(*problem));
}

TEST_F(FactorCacheTest, WarmStartStateComesBackAsSaved)
{
    problem->m_activeIndices = {2, 0};
    problem->m_activeValues = {1.5, 2.5, 7.0};
    const nyDenseMatrix chol = *problem->m_chol;
    ASSERT_TRUE(cache.saveCurrentState(*problem));
    ASSERT_TRUE(cache.finishWrites());
    ASSERT_TRUE(QFile::exists(dir.file("act")));

    spoil();
    problem->m_activeIndices = {1};
    problem->m_activeValues = {0.0};
    ASSERT_TRUE(cache.loadCurrentState(*problem));
    EXPECT_EQ(problem->m_activeIndices, (std::vector<int>{2, 0}));
    // The third saved value, 7.0, does not come back: only two values are restored, matching the
    // two active indices.
    EXPECT_EQ(problem->m_activeValues, (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(problem->m_chol->data, chol.data);

    // A state file written by someone else is read from the file.
    nyFactorCache other;
    problem->m_activeIndices = {1};
    problem->m_activeValues = {4.0};
    ASSERT_TRUE(other.saveCurrentState(*problem));
    ASSERT_TRUE(other.finishWrites());
    problem->m_activeIndices.clear();
    ASSERT_TRUE(cache.loadCurrentState(*problem));
    EXPECT_EQ(problem->m_activeIndices, (std::vector<int>{1}));
    EXPECT_EQ(problem->m_activeValues, (std::vector<double>{4.0}));

    // No usable state: nothing changes.
    ASSERT_TRUE(QFile::remove(dir.file("val")));
    problem->m_activeIndices = {0};
    EXPECT_FALSE(cache.loadCurrentState(*problem));
    EXPECT_EQ(problem->m_activeIndices, (std::vector<int>{0}));
}

TEST_F(FactorCacheTest, OnlyTheStateFilesThatChangedAreWrittenAgain)
{
    // A file written again is a new file renamed into place: its identity changes.
    const QStringList names = {"cchol", "cichol", "act", "val"};
    // This returns the names of the files whose stamp changed, separated by spaces and in the
    // order of names, so it can be compared with each step's written string.
    const auto rewritten = [&](const std::vector<nyFactorCache::FileStamp>& before) {
        QString which;
        for (int f = 0; f < names.size(); ++f)
            if (!(nyFactorCache::stampOf(dir.file(names[f])) == before[size_t(f)]))
                which += (which.isEmpty() ? "" : " ") + names[f];
        return which;
    };
    const auto stamps = [&] {
        std::vector<nyFactorCache::FileStamp> all;
        for (const QString& name : names)
            all.push_back(nyFactorCache::stampOf(dir.file(name)));
        return all;
    };
    const nyDenseMatrix initialIchol = *problem->m_ichol;
    problem->m_activeIndices = {2};
    problem->m_activeValues = {1.5};
    ASSERT_TRUE(cache.saveCurrentState(*problem));
    ASSERT_TRUE(cache.finishWrites());
    auto before = stamps();
    ASSERT_TRUE(before[3].exists);

    struct Step
    {
        const char* what;
        std::function<void()> change;
        const char* written;
    };
    // Each step lists the files its change should cause to be rewritten. When a file has been
    // replaced from outside, all four state files are written again.
    const std::vector<Step> steps = {
        {"nothing changed", [] {}, ""},
        {"a new multiplier", [&] { problem->m_activeValues = {2.5}; }, "val"},
        {"another active set and inverse factor",
         [&] {
             problem->m_activeIndices = {1};
             problem->m_ichol->data[4] += 1.0;
         },
         "cichol act"},
        {"the packed factor", [&] { problem->m_chol->data[1] += 1.0; }, "cchol"},
        {"a state file replaced by someone else",
         [&] { ASSERT_TRUE(dir.write("act", QByteArray("\1\0\0\0\1\0\0\0", 8))); },
         "cchol cichol act val"},
    };
    for (const Step& step : steps) {
        step.change();
        // Stamps are taken after the change but before the save, so the outside write in the last
        // step is not itself counted as a rewrite.
        before = stamps();
        ASSERT_TRUE(cache.saveCurrentState(*problem)) << step.what;
        ASSERT_TRUE(cache.finishWrites()) << step.what;
        EXPECT_EQ(rewritten(before), QString(step.written)) << step.what;
    }

    // What the files hold is the problem's state, read by a cache that has no copy.
    problem->m_chol->data[1] -= 1.0;
    *problem->m_ichol = initialIchol;
    ASSERT_TRUE(cache.saveCurrentState(*problem));
    ASSERT_TRUE(cache.finishWrites());
    nyFactorCache fresh;
    spoil();
    problem->m_activeIndices.clear();
    ASSERT_TRUE(fresh.loadCurrentState(*problem));
    // The indices {1} come from the third step and the value {2.5} from the second; the last save
    // wrote both.
    EXPECT_EQ(problem->m_activeIndices, std::vector<int>{1});
    EXPECT_EQ(problem->m_activeValues, std::vector<double>{2.5});
    EXPECT_EQ(problem->m_ichol->data, initialIchol.data);
}

TEST_F(FactorCacheTest, AFailedWriteIsReportedAndItsCopyIsNotUsed)
{
    problem->m_activeIndices = {2};
    problem->m_activeValues = {1.5};
    ASSERT_TRUE(cache.saveCurrentState(*problem));
    ASSERT_TRUE(cache.finishWrites());
    const nyDenseMatrix savedIchol = *problem->m_ichol;

    // The factor files (80 bytes each) cannot be written below 40 bytes; the small index and
    // value files can.
    const int result = runWithFileSizeLimit(40, [&] {
        problem->m_ichol->data[4] += 1.0;
        problem->m_activeValues = {2.5};
        const nyDenseMatrix changed = *problem->m_ichol;
        if (!cache.saveCurrentState(*problem))
            return 1;
        if (cache.finishWrites())
            return 2;
        // The return value is ignored; what matters is only whether the changed inverse factor
        // comes back.
        cache.loadCurrentState(*problem);
        return problem->m_ichol->data == changed.data ? 3 : 0;
    });
    EXPECT_EQ(result, 0);
    // The old factor file is whole.
    nyFactorCache fresh;
    // A fresh cache has no copy, so this load shows what the inverse factor file still holds after
    // the failed write.
    spoil();
    ASSERT_TRUE(fresh.loadCurrentState(*problem));
    EXPECT_EQ(problem->m_ichol->data, savedIchol.data);
}
