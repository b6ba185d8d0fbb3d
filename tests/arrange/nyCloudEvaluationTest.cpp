#include "arrange/nyCloudEvaluation.h"
#include "arrange/nyProbabilityArranger.h"
#include "nyArrangeTestFixture.h"

#include <QDir>
#include <QRegularExpression>

#include <omp.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// The arrangement fixture with its deterministic solve installed as the thread-safe hook: it
// writes the gaps into the table it is given and only reads the model. A member whose hole-0
// initial gap equals m_slowGap waits until m_slowWaitsFor members have finished, so that it
// finishes after the members started with it; m_finished records the hole-0 initial gap of each
// member as it finishes.
class nyCloudEvaluationTest : public nyArrangeTest
{
protected:
    nyCloudEvaluationTest()
    {
        nyMultinet::setThreadSafeSolveHook(
            [this](const nyMultinet&, const nyCalcNet& net, nyComplexNodeTable& nodes) {
                return safeSolve(net, nodes);
            });
    }
    ~nyCloudEvaluationTest() override { nyCloudEvaluation::setThreadCount(0); }

    bool safeSolve(const nyCalcNet& net, nyComplexNodeTable& nodes)
    {
        ++m_safeSolves;
        const QVector<int> installed = installedHoles();
        float holeZero = -1.0f;
        for (int i = 0; i < nodes.size(); ++i) {
            nyComplexNode c = nodes.at(i);
            if (c.m_net != &net || c.m_nodes.isEmpty() || c.m_nodes[0] < 0)
                continue;
            const int column = columnOf(c.m_nodes[0]);
            const bool rowZero = qAbs(m_scene->m_netNodes.at(c.m_nodes[0]).m_position.y) < 1.0f;
            for (int k = 0; k < c.m_pairs.size(); ++k) {
                const float initial = c.m_pairs[k].initialGap;
                if (rowZero && column == 0)
                    holeZero = initial;
                c.m_pairs[k].gap = rowZero ? defaultGap(column, initial, installed) : 0.0f;
            }
            nodes.replace(i, c);
        }
        std::unique_lock<std::mutex> lock(m_finishedMutex);
        // The bound only ends a test whose members do not run side by side.
        if (holeZero == m_slowGap)
            m_memberFinished.wait_for(lock, std::chrono::minutes(10),
                                      [this] { return m_finished.size() >= m_slowWaitsFor; });
        m_finished << holeZero;
        m_memberFinished.notify_all();
        return holeZero != m_failGap && !(m_failWhen && m_failWhen(installed.size()));
    }

    // A cloud folder of one gap file per list (names a, b, c, ... in that order).
    QString writeCloud(const QVector<QVector<float>>& members)
    {
        const QString folder = m_dir.file("cloud");
        QDir().mkpath(folder);
        for (int i = 0; i < members.size(); ++i)
            writeCloudFile(folder + "/" + QChar('a' + i) + ".bin", members[i]);
        return folder;
    }

    // The log written since offset characters, without its timings.
    QString logSince(int offset) const
    {
        QString text = logText().mid(offset);
        text.replace(QRegularExpression("elapsed time +[-+.e0-9]+ sec"), "elapsed time");
        // The solvers' own lines carry the clock and their time.
        text.replace(QRegularExpression("[0-9]{2}:[0-9]{2}:[0-9]{2}"), "hh:mm:ss");
        text.replace(QRegularExpression("time: [-+.e0-9]+ s"), "time");
        return text;
    }

    // A request for every member's largest gap, free candidate of largest hole gap and share of
    // points up to bound, over the candidates of the scene (task) with none taken (mask).
    nyCloudRequest allFreeRequest(nyArrangeTask& task, candidateMask& mask, float bound) const
    {
        collectCandidateHoles(false, m_scene.get(), task);
        mask = candidateMask(task.candidates.size(), -1);
        nyCloudRequest request;
        request.candidates = &task.candidates;
        request.markers = &mask;
        request.percentBound = bound;
        return request;
    }

    std::atomic<int> m_safeSolves{0};
    float m_slowGap = -2.0f;
    // The solve of a member whose hole-0 initial gap equals it fails (its gaps still written).
    float m_failGap = -2.0f;
    // When set, a solve with this many holes fastened fails when it answers true.
    std::function<bool(int fastened)> m_failWhen;
    int m_slowWaitsFor = 0;
    std::mutex m_finishedMutex;
    std::condition_variable m_memberFinished;
    QVector<float> m_finished;
};

// The initial and computed gaps of every pair of two complex-node tables are equal, bit for bit.
void expectSameGaps(const nyComplexNodeTable& b, const nyComplexNodeTable& a)
{
    ASSERT_EQ(b.size(), a.size());
    for (int i = 0; i < a.size(); ++i) {
        ASSERT_EQ(b.at(i).m_pairs.size(), a.at(i).m_pairs.size()) << i;
        for (int k = 0; k < a.at(i).m_pairs.size(); ++k) {
            EXPECT_EQ(b.at(i).m_pairs[k].initialGap, a.at(i).m_pairs[k].initialGap) << i;
            EXPECT_EQ(b.at(i).m_pairs[k].gap, a.at(i).m_pairs[k].gap) << i;
        }
    }
}

// What one arrangement left: its code, the holes then fastened (one undo step), the log
// without timings and the boxes shown.
struct nyArrangeOutcome
{
    int code = 0;
    QVector<int> holes;
    QString log;
    QStringList boxes;
};

// A cloud of six members over seven holes whose largest gaps sit at different holes.
const QVector<QVector<float>> sixMembers = {
    {0.10f, 0.50f, 0.12f, 0.20f, 0.15f, 0.05f, 0.30f},
    {0.25f, 0.10f, 0.12f, 0.45f, 0.15f, 0.05f, 0.20f},
    {0.10f, 0.48f, 0.12f, 0.20f, 0.15f, 0.40f, 0.10f},
    {0.30f, 0.10f, 0.12f, 0.20f, 0.55f, 0.05f, 0.10f},
    {0.10f, 0.20f, 0.42f, 0.20f, 0.15f, 0.05f, 0.35f},
    {0.15f, 0.10f, 0.12f, 0.20f, 0.15f, 0.50f, 0.10f},
};

// The same arrangements over a cloud with 1 and with 4 threads: the same code, holes, log and
// boxes (by number greedy, with local moves for the largest gap and for the percentage, and by
// gap with its tries of fewer fasteners).
TEST_F(nyCloudEvaluationTest, ArrangementsOverACloudAreIdenticalWithOneAndFourThreads)
{
    struct Case
    {
        const char* name;
        std::function<int(nyNetScene*, const QString&)> run;
    };
    const QVector<Case> cases = {
        {"greedy by number",
         [](nyNetScene* s, const QString& f) {
             return s->startArrangeByNumber(false, 3, 100.0f, 0, 0, -1.0f, true, f);
         }},
        {"by number, constant radius",
         [](nyNetScene* s, const QString& f) {
             return s->startArrangeByNumber(false, 2, 25.0f, 2, 3, -1.0f, true, f);
         }},
        {"by number, percentage",
         [](nyNetScene* s, const QString& f) {
             return s->startArrangeByNumber(false, 2, 25.0f, 4, 0, 0.2f, true, f);
         }},
        {"by gap, until local optimum",
         [](nyNetScene* s, const QString& f) {
             return s->startArrangeByGap(false, 0.3f, 25.0f, 3, 2, true, f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nyArrangeOutcome outcome[2];
        const int threads[2] = {1, 4};
        for (int t = 0; t < 2; ++t) {
            nyCloudEvaluation::setThreadCount(threads[t]);
            open({0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1});
            const QString folder = writeCloud(sixMembers);
            m_dialogs.m_shown.clear();
            m_stack.clear();
            const int offset = logText().size();
            EXPECT_EQ(nyCloudEvaluation::runsInParallel(), threads[t] > 1);
            outcome[t].code = c.run(m_scene.get(), folder);
            outcome[t].holes = installedHoles();
            outcome[t].log = logSince(offset);
            outcome[t].boxes = boxes();
        }
        EXPECT_NE(outcome[0].code, ARRANGE_GAP_CLOUD_FAILED);
        EXPECT_FALSE(outcome[0].holes.isEmpty());
        EXPECT_EQ(outcome[1].code, outcome[0].code);
        EXPECT_EQ(outcome[1].holes, outcome[0].holes);
        EXPECT_EQ(outcome[1].log.toStdString(), outcome[0].log.toStdString());
        EXPECT_EQ(outcome[1].boxes, outcome[0].boxes);
    }
}

// Spoils two middle members of the cloud (c and d) once the first fastener of a run is placed,
// when the number dialog's bar first moves.
class nySpoilingView : public nyArrangeProgressView
{
public:
    explicit nySpoilingView(nyTestDir& dir) : m_dir(dir) { install(this); }
    ~nySpoilingView() override { install(nullptr); }
    void showIteration(int, float) override {}
    void setProgressBar(int value) override
    {
        if (value > 0 && !m_spoilt) {
            m_spoilt = true;
            m_dir.write("cloud/c.bin", "broken");
            m_dir.write("cloud/d.bin", "broken too");
        }
    }
    nyTestDir& m_dir;
    bool m_spoilt = false;
};

// A middle member that becomes unreadable after a fastener was placed: the same code, boxes and
// removal of the placed fasteners as serially (the first unreadable file in file order named),
// and the model left with its own initial gap.
TEST_F(nyCloudEvaluationTest, UnreadableMiddleMemberFailsAsSerially)
{
    nyArrangeOutcome outcome[2];
    const int threads[2] = {1, 4};
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(threads[t]);
        nyCloudEvaluation::setThreadCount(threads[t]);
        open({0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1});
        const QString folder = writeCloud(sixMembers);
        m_dialogs.m_shown.clear();
        m_stack.clear();
        const int offset = logText().size();
        nySpoilingView view(m_dir);
        nyGapField project;
        m_scene->initialGapField(project);

        outcome[t].code =
            m_scene->startArrangeByNumber(false, 2, 100.0f, 0, 0, -1.0f, true, folder);
        outcome[t].holes = installedHoles();
        outcome[t].log = logSince(offset);
        outcome[t].boxes = boxes();

        EXPECT_TRUE(view.m_spoilt);
        EXPECT_EQ(m_scene->stageFixtureCount(), m_preInstalled);
        EXPECT_EQ(m_stack.count(), 0);
        ASSERT_FALSE(m_dialogs.m_shown.isEmpty());
        EXPECT_EQ(m_dialogs.m_shown[0].text, "Cannot read gap from file:\r\n" + folder + "/c.bin");
        // The project's own initial gaps, not those of a member read.
        nyGapField field;
        m_scene->initialGapField(field);
        EXPECT_EQ(field, project);
    }
    EXPECT_EQ(outcome[0].code, ARRANGE_GAP_CLOUD_FAILED);
    EXPECT_TRUE(outcome[0].holes.isEmpty());
    EXPECT_EQ(outcome[1].code, outcome[0].code);
    EXPECT_EQ(outcome[1].holes, outcome[0].holes);
    EXPECT_EQ(outcome[1].log.toStdString(), outcome[0].log.toStdString());
    EXPECT_EQ(outcome[1].boxes, outcome[0].boxes);
}

// Members 0 and 1 vote for different holes and tie; member 0 is made to finish last, yet the
// earlier leader (member 0's hole) keeps the lead, as serially.
TEST_F(nyCloudEvaluationTest, TiedVotesKeepTheEarlierLeaderWhateverFinishesFirst)
{
    nyCloudEvaluation::setThreadCount(4);
    open({0.1, 0.1, 0.1, 0.1, 0.1});
    m_slowGap = 0.11f;
    m_slowWaitsFor = 3;
    const QString folder = writeCloud({{0.11f, 0.1f, 0.1f, 0.6f, 0.1f},
                                       {0.12f, 0.6f, 0.1f, 0.1f, 0.1f},
                                       {0.13f, 0.1f, 0.1f, 0.6f, 0.2f},
                                       {0.14f, 0.6f, 0.1f, 0.1f, 0.1f}});
    nyArrangeTask task;
    collectCandidateHoles(false, m_scene.get(), task);
    task.cloudFolder = folder;
    const candidateMask mask(task.candidates.size(), -1);
    m_finished.clear();
    int leader = -1;
    float gap = 0.0f;

    EXPECT_EQ(voteOverGapCloud(m_scene.get(), task, mask, leader, gap), 0);

    EXPECT_EQ(leader, 3);
    EXPECT_FLOAT_EQ(gap, 0.6f);
    // The slow first member finished after the others of its batch (the replay comes last).
    ASSERT_GE(m_finished.size(), 4);
    EXPECT_EQ(m_finished.indexOf(0.11f), 3);
}

// One evaluation leaves the model's initial gaps, computed gaps, hole gaps and largest gap as
// the serial loop leaves them; and the per-member reads are the same.
TEST_F(nyCloudEvaluationTest, EvaluationLeavesTheModelAsSerially)
{
    struct Left
    {
        nyComplexNodeTable nodes;
        QVector<float> holeGaps;
        float maxGap = 0.0f;
        QVector<float> memberGaps;
        QVector<int> holes;
    };
    Left left[2];
    const int threads[2] = {1, 4};
    for (int t = 0; t < 2; ++t) {
        nyCloudEvaluation::setThreadCount(threads[t]);
        open({0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, {2});
        const QString folder = writeCloud(sixMembers);
        nyArrangeTask task;
        candidateMask mask;
        const nyCloudRequest request = allFreeRequest(task, mask, 0.2f);
        const nyCloudEvaluation cloud = nyCloudEvaluation::run(m_scene.get(), folder, request);
        ASSERT_EQ(cloud.status, nyCloudStatus::Done);
        ASSERT_EQ(cloud.members.size(), sixMembers.size());
        for (const nyCloudMemberResult& r : cloud.members) {
            left[t].memberGaps << r.maxGap << r.percent << r.holeGap;
            left[t].holes << r.hole;
        }
        left[t].nodes = m_scene->m_complexNodes;
        for (const nyHoleTerm* hole : m_scene->m_holes)
            left[t].holeGaps << hole->gap;
        left[t].maxGap = m_scene->m_maxComputedGap;
        EXPECT_FALSE(m_scene->m_needsComputation);
    }
    // Member a: hole 1 (0.5) is the free hole of largest gap.
    EXPECT_EQ(left[0].holes.value(0), 1);
    EXPECT_EQ(left[1].memberGaps, left[0].memberGaps);
    EXPECT_EQ(left[1].holes, left[0].holes);
    EXPECT_EQ(left[1].holeGaps, left[0].holeGaps);
    EXPECT_EQ(left[1].maxGap, left[0].maxGap);
    expectSameGaps(left[1].nodes, left[0].nodes);
}

// Members whose files hold a NaN or an infinity are unreadable, serially and in parallel: the
// evaluation ends at the first of them with its box, instead of folding a largest gap of 0.
TEST_F(nyCloudEvaluationTest, AMemberWithANonFiniteValueIsUnreadable)
{
    const int threads[2] = {1, 4};
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(threads[t]);
        nyCloudEvaluation::setThreadCount(threads[t]);
        open({0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1});
        const QString folder = writeCloud(sixMembers.mid(0, 4));
        // b.bin: its first value NaN; c.bin: its first value infinite.
        for (const auto& spoil :
             {std::make_pair("/b.bin", "0000c07f"), std::make_pair("/c.bin", "0000807f")}) {
            QFile file(folder + spoil.first);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.seek(8));
            ASSERT_EQ(file.write(QByteArray::fromHex(spoil.second)), 4);
        }
        m_dialogs.m_shown.clear();
        nyArrangeTask task;
        candidateMask mask;
        const nyCloudRequest request = allFreeRequest(task, mask, 0.2f);
        const nyCloudEvaluation cloud = nyCloudEvaluation::run(m_scene.get(), folder, request);
        EXPECT_EQ(cloud.status, nyCloudStatus::Unreadable);
        EXPECT_EQ(cloud.failedFile, 1);
        EXPECT_EQ(cloud.members.size(), 1);
        EXPECT_EQ(boxes(),
                  QStringList{"critical|Error|Cannot read gap from file:\r\n" + folder + "/b.bin"});
    }
}

// Stop between batches: the members of the batches done come back, nothing after them runs,
// and the model holds the last member done.
TEST_F(nyCloudEvaluationTest, StopBetweenBatchesKeepsTheBatchesDone)
{
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        nyCloudEvaluation::setThreadCount(threads);
        open({0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1});
        const QString folder = writeCloud(sixMembers);
        QVector<int> polled;
        nyCloudRequest request;
        request.betweenBatches = [&polled](int done, int total) {
            EXPECT_EQ(total, 6);
            polled << done;
            return done < 4;
        };
        const nyCloudEvaluation cloud = nyCloudEvaluation::run(m_scene.get(), folder, request);
        EXPECT_EQ(cloud.status, nyCloudStatus::Stopped);
        EXPECT_EQ(cloud.members.size(), 4);
        EXPECT_EQ(polled, threads == 1 ? QVector<int>({1, 2, 3, 4}) : QVector<int>({4}));
        nyGapField field;
        m_scene->initialGapField(field);
        EXPECT_EQ(field, m_scene->readGapBin(folder + "/d.bin"));
    }
}

// With the solvers (the tiny project's real solve), members solved in parallel on their own
// copies: the arrangements over a cloud give the same holes, log (the solvers' lines among it),
// boxes and code whatever the thread count.
TEST_F(nyCloudEvaluationTest, RealSolveOverACloudIsIdenticalWithOneAndFourThreads)
{
    nyMultinet::setSolveHook(nullptr);
    struct Case
    {
        const char* name;
        std::function<int(nyNetScene*, const QString&)> run;
        int code;
        QVector<int> holes;
    };
    const QVector<Case> cases = {
        {"by number, constant radius",
         [](nyNetScene* s, const QString& f) {
             return s->startArrangeByNumber(false, 2, 15.0f, 2, 1, -1.0f, true, f);
         },
         ARRANGE_BY_NUMBER_DONE, QVector<int>({2, 3})},
        {"greedy by number",
         [](nyNetScene* s, const QString& f) {
             return s->startArrangeByNumber(false, 3, 100.0f, 0, 0, -1.0f, true, f);
         },
         -1, QVector<int>()},
        {"by gap",
         [](nyNetScene* s, const QString& f) {
             return s->startArrangeByGap(false, 0.2f, 15.0f, 3, 1, true, f);
         },
         -1, QVector<int>()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nyArrangeOutcome outcome[2];
        const int threads[2] = {1, 4};
        for (int t = 0; t < 2; ++t) {
            nyCloudEvaluation::setThreadCount(threads[t]);
            open({0.10, 0.30, 0.15, 0.25, 0.12}, {}, 0.05);
            const QString folder = writeCloud({{0.10f, 0.30f, 0.15f, 0.25f, 0.12f},
                                               {0.10f, 0.12f, 0.15f, 0.35f, 0.12f},
                                               {0.30f, 0.12f, 0.15f, 0.25f, 0.12f},
                                               {0.20f, 0.12f, 0.35f, 0.25f, 0.12f},
                                               {0.10f, 0.22f, 0.15f, 0.15f, 0.32f},
                                               {0.12f, 0.12f, 0.25f, 0.25f, 0.12f}});
            m_dialogs.m_shown.clear();
            m_stack.clear();
            // The real solve itself runs in parallel, not only the hook.
            EXPECT_EQ(nyCloudEvaluation::runsInParallel(m_scene.get()), threads[t] > 1);
            const int offset = logText().size();
            outcome[t].code = c.run(m_scene.get(), folder);
            outcome[t].holes = installedHoles();
            outcome[t].log = logSince(offset);
            outcome[t].boxes = boxes();
        }
        if (c.code >= 0) {
            EXPECT_EQ(outcome[0].code, c.code);
        }
        if (!c.holes.isEmpty()) {
            EXPECT_EQ(outcome[0].holes, c.holes);
        }
        EXPECT_FALSE(outcome[0].holes.isEmpty());
        EXPECT_TRUE(outcome[0].log.contains("ASM type:"));
        EXPECT_EQ(outcome[1].code, outcome[0].code);
        EXPECT_EQ(outcome[1].holes, outcome[0].holes);
        EXPECT_EQ(outcome[1].log.toStdString(), outcome[0].log.toStdString());
        EXPECT_EQ(outcome[1].boxes, outcome[0].boxes);
    }
}

// With the solvers, one evaluation in parallel reads the same per member and leaves the
// model's initial and computed gaps, hole gaps, largest gap, displacements and solver log as
// the serial one; likewise when a middle member is unreadable.
TEST_F(nyCloudEvaluationTest, RealSolveEvaluationLeavesTheModelAsSerially)
{
    nyMultinet::setSolveHook(nullptr);
    for (const bool spoilt : {false, true}) {
        SCOPED_TRACE(spoilt ? "unreadable member d" : "all members");
        struct Left
        {
            nyCloudStatus status = nyCloudStatus::NoFiles;
            int failed = -1;
            QVector<float> reads;
            QVector<int> holes;
            nyComplexNodeTable nodes;
            QVector<nyV3d> displacements;
            QVector<float> holeGaps;
            float maxGap = 0.0f;
            QString log;
            QStringList boxes;
        };
        Left left[2];
        const int threads[2] = {1, 4};
        for (int t = 0; t < 2; ++t) {
            nyCloudEvaluation::setThreadCount(threads[t]);
            open({0.10, 0.30, 0.15, 0.25, 0.12}, {2}, 0.05);
            const QString folder = writeCloud({{0.10f, 0.30f, 0.15f, 0.25f, 0.12f},
                                               {0.10f, 0.12f, 0.15f, 0.35f, 0.12f},
                                               {0.30f, 0.12f, 0.15f, 0.25f, 0.12f},
                                               {0.20f, 0.12f, 0.35f, 0.25f, 0.12f},
                                               {0.10f, 0.22f, 0.15f, 0.15f, 0.32f}});
            if (spoilt)
                m_dir.write("cloud/d.bin", "broken");
            m_dialogs.m_shown.clear();
            EXPECT_EQ(nyCloudEvaluation::runsInParallel(m_scene.get()), threads[t] > 1);
            nyArrangeTask task;
            candidateMask mask;
            const nyCloudRequest request = allFreeRequest(task, mask, 0.1f);
            const int offset = logText().size();
            const nyCloudEvaluation cloud = nyCloudEvaluation::run(m_scene.get(), folder, request);
            left[t].status = cloud.status;
            left[t].failed = cloud.failedFile;
            for (const nyCloudMemberResult& r : cloud.members) {
                left[t].reads << r.maxGap << r.percent << r.holeGap;
                left[t].holes << r.hole;
            }
            left[t].nodes = m_scene->m_complexNodes;
            for (int i = 0; i < m_scene->m_netNodes.size(); ++i)
                left[t].displacements << m_scene->m_netNodes.at(i).m_displacement;
            for (const nyHoleTerm* hole : m_scene->m_holes)
                left[t].holeGaps << hole->gap;
            left[t].maxGap = m_scene->m_maxComputedGap;
            left[t].log = logSince(offset);
            left[t].boxes = boxes();
            EXPECT_FALSE(m_scene->m_needsComputation);
        }
        EXPECT_EQ(left[0].status, spoilt ? nyCloudStatus::Unreadable : nyCloudStatus::Done);
        EXPECT_EQ(left[0].holes.size(), spoilt ? 3 : 5);
        // The members do differ: their largest gaps are not all one.
        EXPECT_GT(left[0].reads.size(), 3);
        EXPECT_EQ(left[1].status, left[0].status);
        EXPECT_EQ(left[1].failed, left[0].failed);
        EXPECT_EQ(left[1].reads, left[0].reads);
        EXPECT_EQ(left[1].holes, left[0].holes);
        EXPECT_EQ(left[1].holeGaps, left[0].holeGaps);
        EXPECT_EQ(left[1].maxGap, left[0].maxGap);
        EXPECT_EQ(left[1].log.toStdString(), left[0].log.toStdString());
        EXPECT_EQ(left[1].boxes, left[0].boxes);
        ASSERT_EQ(left[1].displacements.size(), left[0].displacements.size());
        for (int i = 0; i < left[0].displacements.size(); ++i) {
            EXPECT_EQ(left[1].displacements[i].x, left[0].displacements[i].x);
            EXPECT_EQ(left[1].displacements[i].y, left[0].displacements[i].y);
            EXPECT_EQ(left[1].displacements[i].z, left[0].displacements[i].z);
        }
        expectSameGaps(left[1].nodes, left[0].nodes);
    }
}

} // namespace

// A member whose solve fails ends the evaluation there, in file order, with 1 thread and with
// 4: the members before it come back, the model holds it; the probability step takes it as its
// failure whichever path ran.
TEST_F(nyCloudEvaluationTest, AFailedMemberSolveEndsTheEvaluationAndFailsTheProbabilityStep)
{
    open(QVector<double>(4, 0.3));
    const QString folder =
        writeCloud({{0.1f, 0.3f, 0.3f, 0.3f}, {0.2f, 0.3f, 0.3f, 0.3f}, {0.4f, 0.3f, 0.3f, 0.3f}});
    m_failGap = 0.2f;
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        nyCloudEvaluation::setThreadCount(threads);
        EXPECT_EQ(nyCloudEvaluation::runsInParallel(m_scene.get()), threads > 1);
        const nyCloudEvaluation cloud =
            nyCloudEvaluation::run(m_scene.get(), folder, nyCloudRequest());
        EXPECT_EQ(cloud.status, nyCloudStatus::SolveFailed);
        EXPECT_EQ(cloud.failedFile, 1);
        ASSERT_EQ(cloud.members.size(), 1);
        EXPECT_TRUE(cloud.members[0].solved);
        EXPECT_EQ(cloud.files.value(cloud.failedFile), folder + "/b.bin");

        nyProbabilityArranger arranger(m_scene.get(), 3, folder, 0, 0.05f, 0.95f, nullptr);
        float probability = -1.0f;
        EXPECT_EQ(evaluateGapCloudForProbability(arranger, probability), PROBABILITY_STEP_FAILED);
        EXPECT_TRUE(arranger.m_worstPositions.isEmpty());
        // The model holds the failed member, as a serial loop that stops there leaves it.
        EXPECT_EQ(m_scene->readGapBin(folder + "/b.bin"), [this] {
            nyGapField field;
            m_scene->initialGapField(field);
            return field;
        }());
    }
}

// Every arrangement tool, over the current initial gap and over a cloud, with a contact solve
// that fails (always, or once a number of holes are fastened, so that the failure comes in
// step 0, in a vote or in the second phase of a rearrangement): the run ends at the first
// failed solve with code 17 and one box naming what could not be solved; nothing is installed,
// no undo step is pushed and no closing report is logged (geodesic positioning: the fasteners
// it installed come out again). The same with 1 and with 4 OpenMP threads, where the cloud's
// members are solved in parallel.
TEST_F(nyCloudEvaluationTest, AFailedSolveEndsEveryArrangementWithNothingInstalled)
{
    const QString cloud = m_dir.file("cloud");
    const QString initialGap = "the current initial gap";
    const QString firstFile = "the gap file " + cloud + "/a.bin";
    const auto always = [](int) { return true; };
    const auto fromTwo = [](int fastened) { return fastened >= 2; };
    const auto fromOne = [](int fastened) { return fastened >= 1; };
    const QStringList exponents = {"double|Forces calculation|distance * (force)^a, a =",
                                   "int|Forces calculation|lp-norm, p = "};
    struct Case
    {
        const char* name;
        QVector<int> preInstalled;
        std::function<bool(int)> failWhen;
        std::function<int(nyNetScene*, const QString&)> run;
        QString what;
        QStringList boxesBefore;
    };
    const QVector<Case> cases = {
        {"by number",
         {},
         always,
         [](nyNetScene* s, const QString&) {
             return s->startArrangeByNumber(false, 2, 25.0f, 2, 1, -1.0f, false, QString());
         },
         initialGap},
        {"by number, in step 0",
         {},
         fromTwo,
         [](nyNetScene* s, const QString&) {
             return s->startArrangeByNumber(false, 2, 25.0f, 2, 1, -1.0f, false, QString());
         },
         initialGap},
        {"by number over a cloud",
         {},
         always,
         [](nyNetScene* s, const QString& f) {
             return s->startArrangeByNumber(false, 2, 25.0f, 2, 1, -1.0f, true, f);
         },
         firstFile},
        {"by number over a cloud, percentage",
         {},
         always,
         [](nyNetScene* s, const QString& f) {
             return s->startArrangeByNumber(false, 2, 25.0f, 4, 0, 0.2f, true, f);
         },
         firstFile},
        {"by number over a cloud, in a vote",
         {},
         fromOne,
         [](nyNetScene* s, const QString& f) {
             return s->startArrangeByNumber(false, 2, 25.0f, 0, 0, -1.0f, true, f);
         },
         firstFile},
        {"by gap, every hole fastened",
         {},
         [](int fastened) { return fastened >= 7; },
         [](nyNetScene* s, const QString&) {
             return s->startArrangeByGap(false, 0.05f, 25.0f, 1, 1, false, QString());
         },
         initialGap},
        {"by gap over a cloud",
         {},
         always,
         [](nyNetScene* s, const QString& f) {
             return s->startArrangeByGap(false, 0.3f, 25.0f, 3, 2, true, f);
         },
         firstFile},
        {"greedy by number",
         {},
         fromOne,
         [](nyNetScene* s, const QString&) {
             return s->startRearrangeByNumber(false, 2, 25.0f, 0, 0, -1.0f, false, QString());
         },
         initialGap},
        {"greedy by number over a cloud",
         {},
         always,
         [](nyNetScene* s, const QString& f) {
             return s->startRearrangeByNumber(false, 2, 25.0f, 0, 0, -1.0f, true, f);
         },
         firstFile},
        {"greedy by gap",
         {},
         always,
         [](nyNetScene* s, const QString&) {
             return s->startRearrangeByGap(false, 0.05f, 25.0f, 0, 0, false, QString());
         },
         initialGap},
        {"greedy by gap over a cloud, every hole fastened",
         {},
         fromTwo,
         [](nyNetScene* s, const QString& f) {
             return s->startRearrangeByGap(false, 0.05f, 25.0f, 1, 1, true, f);
         },
         firstFile},
        {"rearrangement by number",
         {1, 4},
         always,
         [](nyNetScene* s, const QString&) {
             return s->startRearrangeByNumber(false, 0, 25.0f, 1, 1, -1.0f, false, QString());
         },
         initialGap},
        {"rearrangement by number over a cloud, percentage",
         {1, 4},
         always,
         [](nyNetScene* s, const QString& f) {
             return s->startRearrangeByNumber(false, 0, 25.0f, 1, 1, 0.2f, true, f);
         },
         firstFile},
        {"rearrangement by gap over a cloud, one fastener fewer",
         {1, 4},
         [](int fastened) { return fastened <= 1; },
         [](nyNetScene* s, const QString& f) {
             return s->startRearrangeByGap(false, 1.0f, 25.0f, 1, 1, true, f);
         },
         firstFile,
         {"critical|Error log|Current gap is less then required"}},
        // Geodesic positioning solves once, for the installed arrangement.
        {"geodesic positioning",
         {},
         fromOne,
         [this](nyNetScene* s, const QString&) {
             m_dialogs.answer(1.0);
             m_dialogs.answer(3);
             return s->startArrangeByNumber(false, 2, 25.0f, 1, 0, 0.0f, false, QString());
         },
         initialGap,
         exponents},
        {"geodesic positioning over a cloud",
         {1, 4},
         [](int fastened) { return fastened >= 3; },
         [this](nyNetScene* s, const QString& f) {
             m_dialogs.answer(1.0);
             m_dialogs.answer(3);
             return s->startArrangeByNumber(false, 1, 25.0f, 1, 0, 0.0f, true, f);
         },
         initialGap,
         exponents},
    };
    const int savedThreads = omp_get_max_threads();
    nyCloudEvaluation::setThreadCount(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(threads);
            omp_set_num_threads(threads);
            m_failWhen = nullptr;
            open({0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, c.preInstalled);
            writeCloud(sixMembers);
            EXPECT_EQ(nyCloudEvaluation::runsInParallel(m_scene.get()), threads > 1);
            m_dialogs.m_shown.clear();
            m_stack.clear();
            const int offset = logText().size();
            m_failWhen = c.failWhen;

            EXPECT_EQ(c.run(m_scene.get(), cloud), ARRANGE_SOLVE_FAILED);

            EXPECT_EQ(installedHoles(), c.preInstalled);
            EXPECT_EQ(m_scene->stageFixtureCount(), c.preInstalled.size());
            EXPECT_EQ(m_stack.count(), 0);
            EXPECT_EQ(boxes(), c.boxesBefore + QStringList{"critical|Error log|The contact "
                                                           "problem cannot be solved for " +
                                                           c.what +
                                                           ".\nAuto arrangement is stopped "
                                                           "without a result."});
            const QString log = logSince(offset);
            EXPECT_TRUE(log.contains("! Arrangement failed - the contact problem cannot be "
                                     "solved for " +
                                     c.what))
                << log.toStdString();
            EXPECT_FALSE(log.contains("Auto arrangement")) << log.toStdString();
        }
    }
    omp_set_num_threads(savedThreads);
    m_failWhen = nullptr;
}

// With the solvers and a setting they refuse (Lemke's method on the primal form), every solve
// fails: the arrangement shows the solver's "Warning" once, not once per solve, and its own
// box, over the current initial gap and over a cloud, with 1 and 4 threads.
TEST_F(nyCloudEvaluationTest, ARefusedSolverSettingGivesOneWarningAndNoArrangement)
{
    nyMultinet::setSolveHook(nullptr);
    const int savedThreads = omp_get_max_threads();
    nyCloudEvaluation::setThreadCount(0);
    for (const bool overCloud : {false, true}) {
        for (const int threads : {1, 4}) {
            SCOPED_TRACE(QString("cloud %1, threads %2").arg(overCloud).arg(threads).toStdString());
            omp_set_num_threads(threads);
            open({0.10, 0.30, 0.15, 0.25, 0.12}, {}, 0.05);
            const QString folder = writeCloud({{0.10f, 0.30f, 0.15f, 0.25f, 0.12f},
                                               {0.10f, 0.12f, 0.15f, 0.35f, 0.12f},
                                               {0.30f, 0.12f, 0.15f, 0.25f, 0.12f}});
            m_scene->m_solverMethod = nyLM;
            m_dialogs.m_shown.clear();
            m_stack.clear();

            EXPECT_EQ(m_scene->startArrangeByNumber(false, 2, 15.0f, 2, 1, -1.0f, overCloud,
                                                    overCloud ? folder : QString()),
                      ARRANGE_SOLVE_FAILED);

            EXPECT_TRUE(installedHoles().isEmpty());
            EXPECT_EQ(m_stack.count(), 0);
            const QString what =
                overCloud ? "the gap file " + folder + "/a.bin" : "the current initial gap";
            EXPECT_EQ(boxes(), (QStringList{"warning|Warning|The chosen problem type is not "
                                            "compatible with the chosen solver. Choose another "
                                            "configuration.",
                                            "critical|Error log|The contact problem cannot be "
                                            "solved for " +
                                                what +
                                                ".\nAuto arrangement is stopped without a "
                                                "result."}));
        }
    }
    omp_set_num_threads(savedThreads);
}

// Geodesic positioning takes its order from node forces of a solution: where that solution
// fails (a setting the solvers refuse), the run ends with code 17 before installing anything,
// over the current initial gap and over a cloud, rather than ordering by forces of zero.
TEST_F(nyCloudEvaluationTest, GeodesicPositioningEndsWhereItsForcesCannotBeSolved)
{
    nyMultinet::setSolveHook(nullptr);
    for (const bool overCloud : {false, true}) {
        SCOPED_TRACE(overCloud ? "over a cloud" : "over the current initial gap");
        open({0.10, 0.30, 0.15, 0.25, 0.12}, {}, 0.05);
        const QString folder =
            writeCloud({{0.10f, 0.30f, 0.15f, 0.25f, 0.12f}, {0.10f, 0.12f, 0.15f, 0.35f, 0.12f}});
        m_scene->m_solverMethod = nyLM;
        m_dialogs.m_shown.clear();
        m_stack.clear();
        m_dialogs.answer(1.0);
        m_dialogs.answer(3);

        EXPECT_EQ(m_scene->startArrangeByNumber(false, 2, 25.0f, 1, 0, 0.0f, overCloud,
                                                overCloud ? folder : QString()),
                  ARRANGE_SOLVE_FAILED);

        EXPECT_TRUE(installedHoles().isEmpty());
        EXPECT_EQ(m_stack.count(), 0);
        const QString what =
            overCloud ? "the gap file " + folder + "/a.bin" : "the current initial gap";
        const QStringList shown = boxes();
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.last(), "critical|Error log|The contact problem cannot be solved for " +
                                    what + ".\nAuto arrangement is stopped without a result.");
        EXPECT_EQ(shown.filter("warning|Warning|").size(), 1) << shown.join("\n").toStdString();
    }
}
