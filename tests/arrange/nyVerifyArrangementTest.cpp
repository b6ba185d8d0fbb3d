#include "arrange/nyVerifyArrangement.h"
#include "nyArrangeTestFixture.h"

#include "core/nyTextFile.h"
#include "gaps/nyGapField.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>

namespace {

// A two-plate project with holes along row 0, opened with the deterministic solve of the
// arrangement fixture: with no fastener the computed gap equals the initial gap (zero load).
// Gap bounds 0.1 and 0.2, a cloud folder and the batch-test folder under the data folder.
class nyVerifyArrangementTest : public nyArrangeTest
{
protected:
    void openProject(int columns)
    {
        open(QVector<double>(columns, 0.0));
        m_scene->m_boundGaps = {0.1f, 0.2f};
        QDir().mkpath(reportFolder());
        m_cloud = m_dir.file("cloud");
        QDir().mkpath(m_cloud);
    }
    QString reportFolder() const { return m_dir.file("gaps_TEST"); }
    QString report(const QString& name) const
    {
        QFile file(reportFolder() + "/" + name);
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
    }
    void writeReportFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(reportFolder() + "/" + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Writes cloud file name with row-0 gaps, then puts the project's gaps back.
    void addGapFile(const QString& name, const QVector<float>& gaps)
    {
        nyGapField saved;
        m_scene->initialGapField(saved);
        writeCloudFile(m_cloud + "/" + name, gaps);
        m_scene->setInitialGapField(saved);
    }
    QVector<float> initialGaps() const
    {
        QVector<float> gaps;
        for (const nyComplexNode& c : m_scene->m_complexNodes)
            for (const nyNodePairGap& p : c.m_pairs)
                gaps << p.initialGap;
        return gaps;
    }
    QString header() const
    {
        return "\r\n" + m_cloud + "\r\nBoundGaps:  0.1      0.2      \r\n";
    }

    QString m_cloud;
};

} // namespace

// A cloud whose only file ends in upper-case ".BIN" holds no gap file: the box, false, and
// nothing written or started.
TEST_F(nyVerifyArrangementTest, UpperCaseBinIsNoGapFile)
{
    openProject(3);
    addGapFile("a.BIN", {0.1f, 0.1f, 0.1f});
    EXPECT_FALSE(m_scene->verifyGapArrangement(m_cloud, false));
    EXPECT_EQ(boxes(), QStringList{"warning|Choose folder|Cannot read gap from folder:\r\n" +
                                   m_cloud});
    EXPECT_TRUE(report("__verify_TABLE.txt").isEmpty());
    EXPECT_TRUE(m_services.callsStartingWith("progress").isEmpty());

    m_dialogs.m_shown.clear();
    EXPECT_FALSE(m_scene->verifyGapArrangementByOrder(m_cloud));
    EXPECT_EQ(boxes(), QStringList{"warning|Choose folder|Cannot  read gap from folder:\r\n" +
                                   m_cloud});
}

// Two gap files: the header, a short block per file in the information file, one "numFast"
// block with the all-slots line over both files in the table, progress 128 and 256, and the
// initial gaps put back with the results marked stale.
TEST_F(nyVerifyArrangementTest, TwoGapFilesWriteBlocksTableLineAndProgress)
{
    openProject(3);
    // Row 1 is 0 in every file: a.bin counts 4, 1, 1 (at or below 0.1, in (0.1, 0.2], above).
    addGapFile("a.bin", {0.05f, 0.15f, 0.25f});
    addGapFile("B.bin", {0.3f, 0.3f, 0.3f});
    const QVector<float> before = initialGaps();

    ASSERT_TRUE(m_scene->verifyGapArrangement(m_cloud, false));

    // Cumulative shares over the gaps at or below the last bound and above it.
    EXPECT_EQ(report("__verify_INFO.txt"), header() +
                                               " a.bin All_slots N = 6\r\n    66.67    83.33\r\n"
                                               " B.bin All_slots N = 6\r\n    50.00    50.00\r\n");
    EXPECT_EQ(report("__verify_TABLE.txt"),
              header() + "numFast = 0\r\n      All_slots       58.33    66.67\r\n");
    EXPECT_EQ(m_services.callsStartingWith("progress"),
              (QStringList{"progress 0 0", "progress 2 0", "progress 2 128", "progress 2 256",
                           "progress 1 0"}));
    EXPECT_EQ(initialGaps(), before);
    EXPECT_TRUE(m_scene->m_needsComputation);
    EXPECT_EQ(m_services.m_lastCalcState, 1);
    EXPECT_EQ(m_solves, 2);

    // A second run appends after the first.
    ASSERT_TRUE(m_scene->verifyGapArrangement(m_cloud, false));
    EXPECT_EQ(report("__verify_TABLE.txt").count("BoundGaps:"), 2);
}

// The four-slot layout follows the part names: with the four words present every set writes
// the four slot lines after the all-slots line; with one word missing only the all-slots line.
TEST_F(nyVerifyArrangementTest, FourSlotLayoutFromPartNames)
{
    struct Case
    {
        QStringList names;
        QStringList labels;
    };
    const QVector<Case> cases = {
        {{"LH_Wing_CWB_Panel", "TRIFORM_1 Buttstrap_2"},
         {"All_slots", "wing/triform", "wing/buttstrap", "cwb/triform", "cwb/buttstrap"}},
        {{"LH_Wing_Skin", "TRIFORM_1 Buttstrap_2"}, {"All_slots"}},
    };
    openProject(2);
    addGapFile("a.bin", {0.05f, 0.15f});
    for (const Case& c : cases) {
        QFile::remove(reportFolder() + "/__verify_TABLE.txt");
        for (int p = 0; p < c.names.size(); ++p)
            m_scene->m_project.partNames[p] = c.names[p];
        ASSERT_TRUE(m_scene->verifyGapArrangement(m_cloud, false));
        QStringList labels;
        for (const QString& line : report("__verify_TABLE.txt").split("\r\n"))
            if (line.startsWith("      "))
                labels << line.simplified().section(' ', 0, 0);
        EXPECT_EQ(labels, c.labels) << c.names.join(",").toStdString();
    }
}

// A fastener-set list of two sets: the header counts them, the table gets three "numFast"
// blocks as the sets add up, and the per-point shares of each set are shares (the mend: a later
// set no longer adds raw counts to the finished statistics of the set before).
TEST_F(nyVerifyArrangementTest, FastenerSetsAccumulateWithFreshPerPointStatistics)
{
    openProject(4);
    addGapFile("a.bin", {0.3f, 0.3f, 0.3f, 0.3f});
    addGapFile("b.bin", {0.4f, 0.4f, 0.4f, 0.4f});
    writeReportFile("__slavesList.txt", "0\r\n1 2\r\n");

    ASSERT_TRUE(m_scene->verifyGapArrangement(m_cloud, false));

    const QString table = report("__verify_TABLE.txt");
    EXPECT_TRUE(table.startsWith("\r\n" + m_cloud +
                                 "\r\nNumber of fasteners sets to install is 2\r\nBoundGaps:"));
    QStringList counts;
    for (const QString& line : table.split("\r\n"))
        if (line.startsWith("numFast = "))
            counts << line.mid(10);
    EXPECT_EQ(counts, (QStringList{"0", "1", "3"}));
    // The sets were installed only to be verified.
    EXPECT_TRUE(installedHoles().isEmpty());
    EXPECT_EQ(m_solves, 6);

    // Every share of every set lies in [0, 1]; hole 3 is never fastened, so its gaps stay
    // above 0.05 in every solution: share 1 in each set.
    const QDir inNodes(m_cloud + "/Verify in nodes");
    const QStringList shares = inNodes.entryList({"*Perc b=0.05*"}, QDir::Files, QDir::Name);
    ASSERT_EQ(shares.size(), 3);
    for (const QString& name : shares) {
        const nyGapField field = m_scene->readGapBin(inNodes.filePath(name));
        float largest = 0.0f;
        for (const QVector<float>& pairs : field)
            for (const float g : pairs)
                largest = std::max(largest, g);
        EXPECT_FLOAT_EQ(largest, 1.0f) << name.toStdString();
    }
}

// A run after the user deleted one of an earlier run's per-point statistic files takes a
// number that no file in the folder carries: every earlier file keeps its bytes and the run adds
// its seven files per fastener set under new names.
TEST_F(nyVerifyArrangementTest, NoRunReplacesEarlierStatisticFilesAfterOneIsDeleted)
{
    openProject(3);
    addGapFile("a.bin", {0.1f, 0.3f, 0.2f});
    const QString inNodes = m_cloud + "/Verify in nodes";
    const auto files = [&inNodes]() {
        QMap<QString, QByteArray> hashes;
        for (const QString& name : QDir(inNodes).entryList(QDir::Files)) {
            QFile file(inNodes + "/" + name);
            hashes[name] = file.open(QIODevice::ReadOnly)
                               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                               : QByteArray("<unreadable>");
        }
        return hashes;
    };
    struct Case
    {
        const char* name;
        QByteArray slavesList; // empty: no list
        int perRun;
    };
    const Case cases[] = {
        {"one set", "", 7},
        {"two fastener sets, each with its files", "0\r\n", 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(inNodes).removeRecursively();
        QFile::remove(reportFolder() + "/__slavesList.txt");
        if (!c.slavesList.isEmpty())
            writeReportFile("__slavesList.txt", c.slavesList);
        for (int run = 0; run < 3; ++run)
            ASSERT_TRUE(m_scene->verifyGapArrangement(m_cloud, false));
        ASSERT_EQ(files().size(), 3 * c.perRun);
        // A mean file (which the numbering counts) of the first run, then one of the second.
        for (const QString& prefix : {QString("Ver0 Mean "), QString("Ver1 Mean ")}) {
            SCOPED_TRACE(prefix.toStdString());
            const QStringList means = QDir(inNodes).entryList({prefix + "*"}, QDir::Files);
            ASSERT_FALSE(means.isEmpty());
            ASSERT_TRUE(QFile::remove(inNodes + "/" + means.first()));
            const QMap<QString, QByteArray> before = files();
            ASSERT_TRUE(m_scene->verifyGapArrangement(m_cloud, false));
            const QMap<QString, QByteArray> after = files();
            for (auto it = before.cbegin(); it != before.cend(); ++it)
                EXPECT_EQ(after.value(it.key()), it.value())
                    << it.key().toStdString() << " of an earlier run was replaced";
            EXPECT_EQ(after.size(), before.size() + c.perRun)
                << QStringList(after.keys()).join('|').toStdString();
            // The new files take numbers that no earlier file carries.
            const auto run = [](const QString& name) { return name.section(' ', 0, 0); };
            QSet<QString> earlierRuns;
            for (const QString& name : before.keys())
                earlierRuns.insert(run(name));
            for (const QString& name : after.keys())
                if (!before.contains(name))
                    EXPECT_FALSE(earlierRuns.contains(run(name)))
                        << name.toStdString() << " takes the number of an earlier run";
        }
    }
}

// A middle file that cannot be read ends the run: false after the loader's box, no report
// written (not even the earlier information block), the saved initial gaps back and the results
// stale.
TEST_F(nyVerifyArrangementTest, UnreadableMiddleFileEndsTheRun)
{
    openProject(3);
    addGapFile("a.bin", {0.05f, 0.15f, 0.25f});
    ASSERT_TRUE(m_dir.write("cloud/b.bin", QByteArray("not a gap file")));
    addGapFile("c.bin", {0.3f, 0.3f, 0.3f});
    const QVector<float> before = initialGaps();

    EXPECT_FALSE(m_scene->verifyGapArrangement(m_cloud, false));

    // No report of a run that failed.
    EXPECT_FALSE(QFile::exists(m_dir.file("gaps_TEST/__verify_INFO.txt")));
    EXPECT_FALSE(QFile::exists(m_dir.file("gaps_TEST/__verify_TABLE.txt")));
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].title, QString("Error"));
    EXPECT_EQ(initialGaps(), before);
    EXPECT_EQ(m_services.m_lastCalcState, 1);
    EXPECT_EQ(m_services.callsStartingWith("progress").last(), QString("progress 1 0"));

    // A failed solve ends it the same way.
    QFile::remove(m_cloud + "/b.bin");
    int solves = 0;
    nyMultinet::setSolveHook([&](nyMultinet&, nyCalcNet& net) {
        return ++solves == 2 ? false : fakeSolve(net);
    });
    EXPECT_FALSE(m_scene->verifyGapArrangement(m_cloud, false));
    EXPECT_EQ(initialGaps(), before);
}

// Order mode: the order file's holes are installed for each gap file after all fixtures are
// removed, with a calculation after each but the last and then the final solution and
// calculation.
TEST_F(nyVerifyArrangementTest, OrderModeInstallsInOrderWithIntermediateSolves)
{
    openProject(3);
    addGapFile("a.bin", {0.3f, 0.3f, 0.3f});
    addGapFile("b.bin", {0.3f, 0.3f, 0.3f});
    ASSERT_TRUE(m_dir.write("gaps_TEST/order.slv", "2 0\r\n1\r\n"));
    QVector<QVector<int>> installedAtSolve;
    m_onSolve = [&](int) { installedAtSolve << installedHoles(); };
    const int steps = m_stack.count();
    m_dialogs.answer(reportFolder() + "/order.slv");

    ASSERT_TRUE(m_scene->verifyGapArrangementByOrder(m_cloud));

    // The calculation after the final solution finds the results current.
    const QVector<QVector<int>> perFile = {{2}, {0, 2}, {0, 1, 2}};
    EXPECT_EQ(installedAtSolve, perFile + perFile);
    // The verification only evaluates: no step, and the stage as the user left it.
    EXPECT_EQ(m_stack.count(), steps);
    EXPECT_TRUE(installedHoles().isEmpty());
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, QString("open"));
    EXPECT_EQ(m_dialogs.m_shown[0].title, QString("Load fastenings"));
    EXPECT_EQ(m_dialogs.m_shown[0].dir, reportFolder());
    EXPECT_EQ(m_services.callsStartingWith("progress"),
              (QStringList{"progress 0 0", "progress 2 128", "progress 2 256", "progress 1 0"}));
}

// The order file's refusals: a hole index equal to the hole count (and a negative one), and a
// name with ".SLV" in capitals; nothing is written to the reports.
TEST_F(nyVerifyArrangementTest, OrderModeRefusesBadOrderFiles)
{
    struct Case
    {
        QString file;
        QByteArray content;
        QString box;
    };
    const QVector<Case> cases = {
        {"a.slv", "0 3", "warning|ERROR|Wrong hole numbers to insert FFE. Check "
                         "nyro_kld/testSLV.slv.\r"},
        {"b.slv", "-1", "warning|ERROR|Wrong hole numbers to insert FFE. Check "
                        "nyro_kld/testSLV.slv.\r"},
        {"order.SLV", "0", "warning|ERROR|Wrong file format.\r"},
    };
    openProject(3);
    addGapFile("a.bin", {0.3f, 0.3f, 0.3f});
    for (const Case& c : cases) {
        ASSERT_TRUE(m_dir.write("gaps_TEST/" + c.file, c.content));
        m_dialogs.m_shown.clear();
        m_dialogs.answer(reportFolder() + "/" + c.file);
        EXPECT_FALSE(m_scene->verifyGapArrangementByOrder(m_cloud));
        EXPECT_EQ(boxes().mid(1), QStringList{c.box}) << c.file.toStdString();
        EXPECT_TRUE(report("__verify_TABLE.txt").isEmpty());
        EXPECT_EQ(m_services.callsStartingWith("progress").last(), QString("progress 1 0"));
    }
    // Index 2, the last hole, is accepted.
    ASSERT_TRUE(m_dir.write("gaps_TEST/c.slv", "2"));
    m_dialogs.answer(reportFolder() + "/c.slv");
    EXPECT_TRUE(m_scene->verifyGapArrangementByOrder(m_cloud));
}

// Order mode reports: per file the histogram block of its own counts, and after the last file
// the "numFast" line and the cumulative line over all files (no "TangGaps" line in 2-D).
TEST_F(nyVerifyArrangementTest, OrderModeHistogramBlocksAndTableLine)
{
    openProject(6);
    // With row 1 at 0: counts 6, 4, 2 in the bins (0, 0.1], (0.1, 0.2], above 0.2.
    addGapFile("a.bin", {0.15f, 0.15f, 0.15f, 0.15f, 0.25f, 0.25f});
    // Counts 9, 0, 3.
    addGapFile("second_gap_file_20.bin", {0.05f, 0.05f, 0.05f, 0.3f, 0.3f, 0.3f});
    ASSERT_TRUE(m_dir.write("gaps_TEST/empty.slv", ""));
    m_dialogs.answer(reportFolder() + "/empty.slv");

    ASSERT_TRUE(m_scene->verifyGapArrangementByOrder(m_cloud));

    EXPECT_EQ(report("__verify_INFO.txt"),
              header() + " " + QString("a.bin").leftJustified(16) + " N = 12     \r\n"
                         "              50.00    83.33    100.00\r\n"
                         " second_gap_file_20.bin N = 12     \r\n"
                         "              75.00    75.00    100.00\r\n");
    // Totals 15, 4, 5 of 24.
    EXPECT_EQ(report("__verify_TABLE.txt"), header() + "numFast = 0\r\n62.50   79.17   \r\n");
}

// The installation-order reader ends at the first token that is not an integer (the mend), so
// that "12 x 5" gives one index.
TEST(nyInstallationOrder, ReadingEndsAtTheFirstTokenThatIsNotAnInteger)
{
    nyTestDir dir;
    struct Case
    {
        QByteArray content;
        QVector<int> holes;
    };
    const QVector<Case> cases = {
        {"12 x 5", {12}},
        {"12\t5\r\n-7 +3", {12, 5, -7, 3}},
        {"", {}},
        {"x 1", {}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(dir.write("o.slv", c.content));
        QVector<int> holes = {99};
        EXPECT_TRUE(readInstallationOrder(dir.file("o.slv"), holes));
        EXPECT_EQ(holes, c.holes) << c.content.toStdString();
    }
    QVector<int> holes = {1};
    EXPECT_FALSE(readInstallationOrder(dir.file("missing.slv"), holes));
    EXPECT_TRUE(holes.isEmpty());
}

// The fastener-set list: its lines, the "no" line, and the holes each line installs.
TEST_F(nyVerifyArrangementTest, SlavesListLinesAndInstallation)
{
    struct Case
    {
        QByteArray content;
        QStringList lines;
        bool removeAll;
    };
    const QVector<Case> cases = {
        {"no fasteners at start\r\n12, 15; 40\n7 8 9\r", {"12, 15; 40", "7 8 9"}, true},
        {"There are No holes", {}, true},
        {"1 2\r\n\r\nno\r\n", {"1 2", "no"}, false},
        {"", {}, false},
        {QByteArray("3 4\n5\0\n6", 8), {"3 4", "5"}, false},
    };
    nyTestDir dir;
    for (const Case& c : cases) {
        ASSERT_TRUE(dir.write("__slavesList.txt", c.content));
        QStringList lines = {"old"};
        bool removeAll = !c.removeAll;
        ASSERT_TRUE(readSlavesListFile(dir.path(), lines, removeAll));
        EXPECT_EQ(lines, c.lines) << c.content.toStdString();
        EXPECT_EQ(removeAll, c.removeAll) << c.content.toStdString();
    }
    QStringList kept = {"old"};
    bool removeAll = false;
    EXPECT_FALSE(readSlavesListFile(dir.file("none"), kept, removeAll));
    EXPECT_EQ(kept, QStringList{"old"});

    EXPECT_EQ(slavesListLineHoles("3,3 x;-1\t4 4.5 5"), (QVector<int>{3, -1, 4, 5}));

    // Duplicates once, out-of-range and non-numeric fields skipped; an occupied hole stops
    // the line there.
    openProject(4);
    const QStringList sets = {"2, 2; 4 -1 x 0", "1 0 3"};
    EXPECT_TRUE(installSlavesListLine(sets, 0, m_scene.get()));
    EXPECT_EQ(installedHoles(), (QVector<int>{0, 2}));
    EXPECT_FALSE(installSlavesListLine(sets, 1, m_scene.get()));
    EXPECT_EQ(installedHoles(), (QVector<int>{0, 1, 2}));
}

// Reading the list for a run: the count, and a "no" first line removing every fastening as
// one undo step.
TEST_F(nyVerifyArrangementTest, ReadingTheListRemovesFasteningsAsOneStep)
{
    open({0.1, 0.1, 0.1}, {0, 2});
    QDir().mkpath(reportFolder());
    const int steps = m_stack.count();
    writeReportFile("__slavesList.txt", "no\r\n1\r\n");
    QStringList lines;
    int count = 0;
    nyVerifyWindow::readSlavesList(reportFolder(), lines, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(lines, QStringList{"1"});
    EXPECT_TRUE(installedHoles().isEmpty());
    EXPECT_EQ(m_stack.count(), steps + 1);
    m_stack.undo();
    EXPECT_EQ(installedHoles(), (QVector<int>{0, 2}));

    // An empty file: count 1, no set, nothing removed.
    writeReportFile("__slavesList.txt", "");
    nyVerifyWindow::readSlavesList(reportFolder(), lines, count);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(installedHoles(), (QVector<int>{0, 2}));
}

// Every report of a verification run goes through the checked writers: one that cannot be
// written (a folder stands in its place) ends the run with "Can't write " and the file, false,
// so that no plot is offered over missing or cut tables, and the initial gaps come back.
TEST_F(nyVerifyArrangementTest, AReportThatCannotBeWrittenEndsTheRunWithTheFileNamed)
{
    struct Case
    {
        const char* what;
        bool byOrder;
        QString blocked; // made a folder (or, for the in-nodes folder, a file)
        QString named;   // the start of the file the box names
    };
    openProject(3);
    addGapFile("a.bin", {0.05f, 0.15f, 0.25f});
    addGapFile("b.bin", {0.3f, 0.3f, 0.3f});
    ASSERT_TRUE(m_dir.write("gaps_TEST/order.slv", "2 0"));
    const QString table = reportFolder() + "/__verify_TABLE.txt";
    const QString info = reportFolder() + "/__verify_INFO.txt";
    const QString curve = reportFolder() + "/Verify_results/results_data.txt";
    const QString inNodes = m_cloud + "/Verify in nodes";
    const Case cases[] = {
        {"table", false, table, table},
        {"information", false, info, info},
        {"distribution", false, curve, curve},
        {"per-point gap files", false, inNodes, inNodes + "/Ver0 "},
        {"order mode: table", true, table, table},
        {"order mode: information", true, info, info},
        {"order mode: distribution", true, curve, curve},
    };
    const QVector<float> before = initialGaps();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(reportFolder()).removeRecursively();
        QDir(inNodes).removeRecursively();
        QFile::remove(inNodes);
        QDir().mkpath(reportFolder());
        ASSERT_TRUE(m_dir.write("gaps_TEST/order.slv", "2 0"));
        if (c.blocked == inNodes)
            ASSERT_TRUE(m_dir.write("cloud/Verify in nodes", "a file"));
        else
            ASSERT_TRUE(QDir().mkpath(c.blocked));
        m_dialogs.m_shown.clear();
        if (c.byOrder) {
            m_dialogs.answer(reportFolder() + "/order.slv");
            EXPECT_FALSE(m_scene->verifyGapArrangementByOrder(m_cloud));
        } else {
            EXPECT_FALSE(m_scene->verifyGapArrangement(m_cloud, false));
            EXPECT_EQ(initialGaps(), before);
        }
        ASSERT_FALSE(m_dialogs.m_shown.isEmpty());
        const auto& box = m_dialogs.m_shown.last();
        EXPECT_EQ(box.kind + "|" + box.title, "warning|Verify arrangement for gap cloud");
        EXPECT_TRUE(box.text.startsWith("Can't write " + c.named)) << box.text.toStdString();
    }
}

// A cloud member whose contact problem cannot be solved is named, in both modes, besides the
// solver's own warning.
TEST_F(nyVerifyArrangementTest, AMemberThatCannotBeSolvedIsNamed)
{
    openProject(3);
    addGapFile("a.bin", {0.05f, 0.15f, 0.25f});
    addGapFile("b.bin", {0.3f, 0.3f, 0.3f});
    ASSERT_TRUE(m_dir.write("gaps_TEST/order.slv", "2"));
    const QString named = "critical|Verify arrangement for gap cloud|The contact problem cannot be "
                          "solved for the gap file " +
                          m_cloud + "/b.bin";
    // The solve of b.bin's gaps (0.3 everywhere on row 0) fails.
    nyMultinet::setSolveHook([&](nyMultinet&, nyCalcNet& net) {
        return initialGaps().contains(0.3f) ? false : fakeSolve(net);
    });
    EXPECT_FALSE(m_scene->verifyGapArrangement(m_cloud, false));
    EXPECT_EQ(boxes(), QStringList{named});

    m_dialogs.m_shown.clear();
    m_dialogs.answer(reportFolder() + "/order.slv");
    EXPECT_FALSE(m_scene->verifyGapArrangementByOrder(m_cloud));
    EXPECT_EQ(boxes().last(), named);
}
