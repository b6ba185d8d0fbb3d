#include "core/nyAppLog.h"
#include "core/nyErrorTexts.h"
#include "tests/nets/nyNetTestModel.h"
#include "tests/support/nyChildProcess.h"
#include "tests/support/nyRecordingServices.h"
#include "tests/support/nyScriptedDialogs.h"
#include "tests/support/nyTestDir.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Stacks of 2, 3 and 2 nodes (parts 0, 1, 2) with their gaps.
class GapFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousLog = nyAppLog::fileName();
        nyAppLog::setFileName(dir.file("app.log"));
        for (int i = 0; i < 7; ++i)
            nodes.append(model.addNode(nullptr, i % 3, i + 1));
        model.addStack(nullptr, {nodes[0], nodes[1]}, {0.5f}, {1.0f});
        model.addStack(nullptr, {nodes[2], nodes[3], nodes[4]}, {-1.0f, 0.25f}, {-0.5f, 2.0f});
        model.addStack(nullptr, {nodes[5], nodes[6]}, {-1.0f}, {0.125f});
        model.m_needsComputation = false;
    }
    void TearDown() override { nyAppLog::setFileName(previousLog); }

    nyGapField initialGaps() const
    {
        nyGapField field;
        model.initialGapField(field);
        return field;
    }

    nyTestDir dir;
    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    nyNetTestModel model;
    QVector<int> nodes;
    QString previousLog;
};

const QByteArray modelInitialBytes = hex("03000000"
                                         "01000000"
                                         "0000803f"
                                         "02000000"
                                         "000000bf00000040"
                                         "01000000"
                                         "0000003e");

} // namespace

TEST_F(GapFileTest, WritesTheExactBytesAndReadsThemBack)
{
    ASSERT_TRUE(model.saveRandomGapToBinFile(dir.file("init.bin"), true));
    EXPECT_EQ(dir.read("init.bin"), modelInitialBytes);
    ASSERT_TRUE(model.saveRandomGapToBinFile(dir.file("current.bin"), false));
    EXPECT_EQ(dir.read("current.bin"), hex("03000000"
                                           "01000000"
                                           "0000003f"
                                           "02000000"
                                           "000080bf0000803e"
                                           "01000000"
                                           "000080bf"));
    EXPECT_EQ(model.readGapBin(dir.file("current.bin")),
              nyGapField({{0.5f}, {-1.0f, 0.25f}, {-1.0f}}));

    // Loading the initial-gap file back restores changed initial gaps and marks the model.
    const nyGapField original = initialGaps();
    model.setInitialGapField({{9.0f}, {9.0f, 9.0f}, {9.0f}});
    EXPECT_FALSE(model.m_needsComputation);
    ASSERT_TRUE(model.loadInitialGapFromBin(dir.file("init.bin"), true));
    EXPECT_EQ(initialGaps(), original);
    EXPECT_TRUE(model.m_needsComputation);
    EXPECT_EQ(services.callsStartingWith("calcState"), QStringList({"calcState 1"}));
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
    // Nothing was logged.
    EXPECT_FALSE(QFile::exists(dir.file("app.log")));
}

TEST_F(GapFileTest, NanValuesAreLoggedAndTheFileRenamed)
{
    nyComplexNode c = model.complexNode(1);
    c.m_pairs[0].initialGap = std::numeric_limits<float>::quiet_NaN();
    c.m_pairs[1].initialGap = std::numeric_limits<float>::quiet_NaN();
    model.setComplexNode(1, c);
    QDir(dir.path()).mkdir("x.bin.d");

    struct Case
    {
        QString name;
        QString renamed;
    };
    const QVector<Case> cases = {{"run.bin", "run.bad"},
                                 {"RUN.BIN", "RUN.bad"},
                                 {"a.bin.bin", "a.bad.bad"},
                                 {"gaps.dat", "gaps.dat"},
                                 {"x.bin.d/run.Bin", "x.bin.d/run.bad"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name.toStdString());
        QFile::remove(dir.file("app.log"));
        const QString path = dir.file(k.name);
        EXPECT_FALSE(model.saveRandomGapToBinFile(path, true));
        // The file is complete under its new name.
        const QByteArray bytes = dir.read(dir.file(k.renamed));
        EXPECT_EQ(bytes.size(), modelInitialBytes.size());
        EXPECT_EQ(bytes.left(16), modelInitialBytes.left(16));
        if (k.renamed != k.name) {
            EXPECT_FALSE(QFile::exists(path));
        }
        // One log line per NaN value.
        const QByteArray line = "Error ocurred while saving gap to bin file " + path.toLatin1() +
                                ", gap value is NAN\r\n\r\n";
        EXPECT_EQ(dir.read("app.log"), line + line);
    }
    // The current gaps hold no NaN: that file is fine.
    EXPECT_TRUE(model.saveRandomGapToBinFile(dir.file("fine.bin"), false));
    EXPECT_FALSE(model.saveRandomGapToBinFile(dir.file("no/such/folder/x.bin"), true));
}

// An older ".bad" of the name replaces nothing of the new file: the NaN file is moved over it.
// Where no file can take the ".bad" name (a folder holds it) the NaN file is removed, so that
// no folder of gap files counts it as a member.
TEST_F(GapFileTest, NanFileTakesTheBadNameOfAnOlderFile)
{
    nyComplexNode c = model.complexNode(0);
    c.m_pairs[0].initialGap = std::numeric_limits<float>::quiet_NaN();
    model.setComplexNode(0, c);
    ASSERT_TRUE(dir.write("run.bad", "older"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("held.bad/inside"));

    EXPECT_FALSE(model.saveRandomGapToBinFile(dir.file("run.bin"), true));
    EXPECT_FALSE(QFile::exists(dir.file("run.bin")));
    EXPECT_EQ(dir.read("run.bad").size(), modelInitialBytes.size());

    EXPECT_FALSE(model.saveRandomGapToBinFile(dir.file("held.bin"), true));
    EXPECT_FALSE(QFile::exists(dir.file("held.bin")));
    EXPECT_TRUE(QDir(dir.file("held.bad/inside")).exists());
    EXPECT_EQ(QDir(dir.path()).entryList({"*.bin"}, QDir::Files), QStringList());
}

TEST_F(GapFileTest, NameEndingsOfTheReaders)
{
    for (const char* name : {"gaps.BIN", "gapsbin", "gaps.bin", "stat.BIN"})
        dir.write(name, modelInitialBytes);
    EXPECT_TRUE(model.readGapBin(dir.file("gaps.BIN")).isEmpty());
    EXPECT_EQ(model.readGapBin(dir.file("gapsbin")), initialGaps());
    EXPECT_EQ(model.readGapBin(dir.file("gaps.bin")), initialGaps());
    EXPECT_FALSE(model.loadStatisticFromBin(dir.file("gapsbin")));
    EXPECT_FALSE(model.loadStatisticFromBin(dir.file("stat.BIN")));
    EXPECT_TRUE(model.loadStatisticFromBin(dir.file("gaps.bin")));
}

TEST_F(GapFileTest, FilesThatDoNotFitChangeNothing)
{
    const nyGapField original = initialGaps();
    struct Case
    {
        const char* name;
        QByteArray bytes;
    };
    const QVector<Case> cases = {
        {"node count", hex("02000000") + modelInitialBytes.mid(4)},
        {"third record has one pair too many",
         modelInitialBytes.left(24) + hex("02000000") + hex("0000003e0000003e")},
        {"negative pair count", modelInitialBytes.left(12) + hex("feffffff")},
        {"values cut short", modelInitialBytes.left(modelInitialBytes.size() - 2)},
        {"last record missing", modelInitialBytes.left(24)},
        {"count cut short", hex("0300")},
        {"empty file", QByteArray()},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        dialogs.m_shown.clear();
        services.m_calls.clear();
        dir.write("bad.bin", k.bytes);
        EXPECT_TRUE(model.readGapBin(dir.file("bad.bin")).isEmpty());
        EXPECT_FALSE(model.loadInitialGapFromBin(dir.file("bad.bin"), false));
        EXPECT_TRUE(dialogs.m_shown.isEmpty());
        EXPECT_FALSE(model.loadInitialGapFromBin(dir.file("bad.bin"), true));
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].kind, "critical");
        EXPECT_EQ(dialogs.m_shown[0].title, "Error");
        EXPECT_EQ(dialogs.m_shown[0].text, "Cannot read gap from file:\r\n" + dir.file("bad.bin"));
        EXPECT_EQ(dialogs.m_shown[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(initialGaps(), original);
        EXPECT_FALSE(model.m_needsComputation);
        EXPECT_TRUE(services.m_calls.isEmpty());
    }
    EXPECT_TRUE(model.readGapBin(dir.file("missing.bin")).isEmpty());
}

// A value that is not a number or is infinite makes the file unreadable to every reader, as
// a file that does not fit the model: nothing is loaded and the load names the file.
TEST_F(GapFileTest, NonFiniteValuesAreRefusedByEveryReader)
{
    const nyGapField original = initialGaps();
    struct Case
    {
        const char* name;
        int offset; // of the float replaced in modelInitialBytes
        QByteArray value;
    };
    const QVector<Case> cases = {
        {"NaN as the only value of the first stack", 8, hex("0000c07f")},
        {"NaN beside finite values of the second stack", 20, hex("0000c07f")},
        {"infinity as the last value", 28, hex("0000807f")},
        {"minus infinity", 16, hex("000080ff")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        dialogs.m_shown.clear();
        services.m_calls.clear();
        QByteArray bytes = modelInitialBytes;
        bytes.replace(k.offset, 4, k.value);
        dir.write("bad.bin", bytes);

        EXPECT_TRUE(model.readGapBin(dir.file("bad.bin")).isEmpty());
        EXPECT_FALSE(model.loadInitialGapFromBin(dir.file("bad.bin"), true));
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].title, "Error");
        EXPECT_EQ(dialogs.m_shown[0].text, "Cannot read gap from file:\r\n" + dir.file("bad.bin"));
        // The same bytes are a statistic file of this model (every part known).
        EXPECT_FALSE(model.loadStatisticFromBin(dir.file("bad.bin")));
        EXPECT_EQ(initialGaps(), original);
        EXPECT_FALSE(model.m_needsComputation);
        EXPECT_TRUE(services.m_calls.isEmpty());
    }
    // The unchanged bytes are read by all three.
    dir.write("good.bin", modelInitialBytes);
    EXPECT_EQ(model.readGapBin(dir.file("good.bin")), original);
    EXPECT_TRUE(model.loadInitialGapFromBin(dir.file("good.bin"), true));
    EXPECT_TRUE(model.loadStatisticFromBin(dir.file("good.bin")));
}

TEST_F(GapFileTest, StatisticFileSkipsStacksWithAnUnknownPart)
{
    // Stack 1 gets a missing node of an unknown part: no record, zeros on load.
    nyComplexNode c = model.complexNode(1);
    c.m_nodes[1] = -1;
    c.m_parts[1] = -1;
    model.setComplexNode(1, c);
    const QByteArray statistic = hex("02000000"
                                     "01000000"
                                     "00002040" // 2.5
                                     "01000000"
                                     "0000c03f"); // 1.5
    dir.write("s.bin", statistic);
    ASSERT_TRUE(model.loadStatisticFromBin(dir.file("s.bin")));
    EXPECT_EQ(initialGaps(), nyGapField({{2.5f}, {0.0f, 0.0f}, {1.5f}}));
    EXPECT_TRUE(model.m_needsComputation);
    EXPECT_EQ(services.callsStartingWith("calcState"), QStringList({"calcState 1"}));

    // Files that do not fit leave the initial gaps as they are.
    model.setInitialGapField({{7.0f}, {7.0f, 7.0f}, {7.0f}});
    const nyGapField before = initialGaps();
    for (const QByteArray& bad :
         {modelInitialBytes, statistic.left(statistic.size() - 1),
          statistic.left(12) + hex("02000000") + hex("0000c03f0000c03f"), hex("02000000")}) {
        dir.write("s.bin", bad);
        EXPECT_FALSE(model.loadStatisticFromBin(dir.file("s.bin")));
        EXPECT_EQ(initialGaps(), before);
    }
}

TEST_F(GapFileTest, ModelWithoutComplexNodes)
{
    nyNetTestModel empty;
    ASSERT_TRUE(empty.saveRandomGapToBinFile(dir.file("e.bin"), true));
    EXPECT_EQ(dir.read("e.bin"), hex("00000000"));
    EXPECT_TRUE(empty.readGapBin(dir.file("e.bin")).isEmpty());
    EXPECT_FALSE(empty.loadInitialGapFromBin(dir.file("e.bin"), false));
    EXPECT_FALSE(empty.loadStatisticFromBin(dir.file("e.bin")));
    EXPECT_EQ(empty.maxComputedGap(), 0.0f);
    // No complex node has the gap: 0, not 0 / 0.
    EXPECT_EQ(empty.percentNodesWithGapAtLeast(0.0f), 0.0f);
}

TEST_F(GapFileTest, CurrentGapQueries)
{
    // All current gaps -1 or negative: 0.
    nyNetTestModel m;
    const int a = m.addNode(nullptr, 0, 1), b = m.addNode(nullptr, 1, 2),
              d = m.addNode(nullptr, 2, 3);
    m.addStack(nullptr, {a, b}, {-1.0f}, {0.3f});
    m.addStack(nullptr, {a, b, d}, {-0.25f, -1.0f}, {0.3f, 0.4f});
    EXPECT_EQ(m.maxComputedGap(), 0.0f);
    EXPECT_EQ(m.percentNodesWithGapAtLeast(-0.5f), 50.0f);

    m.addStack(nullptr, {a, b}, {0.7f}, {0.1f});
    m.addStack(nullptr, {b}, {}, {});
    EXPECT_FLOAT_EQ(m.maxComputedGap(), 0.7f);
    EXPECT_FLOAT_EQ(m.percentNodesWithGapAtLeast(0.7f), 25.0f);
    EXPECT_FLOAT_EQ(m.percentNodesWithGapAtLeast(-1.0f), 75.0f);
    EXPECT_FLOAT_EQ(m.percentNodesWithGapAtLeast(0.8f), 0.0f);

    // A pair beyond the stacked nodes keeps its current gap; initial gaps stay.
    nyComplexNode extra = m.complexNode(2);
    extra.m_pairs.append(nyNodePairGap{b, a, 0.9f, 0.2f});
    m.setComplexNode(2, extra);
    m.m_needsComputation = false;
    m.clearComputedGaps();
    EXPECT_EQ(m.complexNode(2).m_pairs,
              QVector<nyNodePairGap>({{a, b, -1.0f, 0.1f}, {b, a, 0.9f, 0.2f}}));
    EXPECT_EQ(m.complexNode(1).m_pairs,
              QVector<nyNodePairGap>({{a, b, -1.0f, 0.3f}, {b, d, -1.0f, 0.4f}}));
    EXPECT_FALSE(m.m_needsComputation);
}

TEST_F(GapFileTest, GapFieldsFollowTheTableOrder)
{
    nyGapField field = {{42.0f}};
    model.initialGapField(field);
    EXPECT_EQ(field, nyGapField({{42.0f}, {1.0f}, {-0.5f, 2.0f}, {0.125f}}));

    // Values beyond the model's shape are passed over.
    model.setInitialGapField({{3.0f, 4.0f}, {5.0f}, {6.0f}, {7.0f}});
    EXPECT_EQ(initialGaps(), nyGapField({{3.0f}, {5.0f, 2.0f}, {6.0f}}));
    EXPECT_FALSE(model.m_needsComputation);
}

namespace {

// Two nets: the base net with nodes (part 0, id 1) and (part 1, id 2), net 1 with (0, 3) and
// (1, 4). Gap files are written to the folder "in", the fastening map lies in "proj".
class GapFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDir(dir.path()).mkdir("in");
        QDir(dir.path()).mkdir("proj");
        model.m_fasteningMapPath = dir.file("proj/fastening.map");
        nyCalcNet* base = model.net(0);
        model.addNode(base, 0, 1);
        model.addNode(base, 1, 2);
        nyCalcNet* net1 = model.net(1);
        model.addNode(net1, 0, 3);
        model.addNode(net1, 1, 4);
        model.m_needsComputation = false;
    }

    void writeGap(const QString& name, int id1, int id2, const QByteArray& gap)
    {
        dir.write("in/" + name, "SubAreaId = 1\r\nPartId1 = 0\r\nPartId2 = 1\r\n" +
                                    QByteArray::number(id1) + " " + QByteArray::number(id2) + " " +
                                    gap + "\r\n");
    }

    // The initial gap of the only stack of net i; -100 when it has none.
    float netGap(int i) const
    {
        const nyCalcNet* net = model.m_multinet->net(i);
        if (net->complexNodeCount() != 1)
            return -100.0f;
        return model.complexNode(net->complexNodeIndex(0)).m_pairs[0].initialGap;
    }

    nyTestDir dir;
    nyRecordingServices services;
    nyNetTestModel model;
};

} // namespace

TEST_F(GapFolderTest, MatchesNetIndicesAsSubstringsInNameOrder)
{
    writeGap("p_initgap0.dat", 1, 2, "0.1");
    writeGap("p_initgap1.dat", 3, 4, "0.2");
    writeGap("p_initgap10.dat", 3, 4, "0.3");
    dir.write("in/notes.txt", "x");
    ASSERT_EQ(model.loadInitialGapFromTxt(dir.file("in")), 0);
    EXPECT_FLOAT_EQ(netGap(0), 0.1f);
    EXPECT_FLOAT_EQ(netGap(1), 0.2f);
    EXPECT_TRUE(model.m_needsComputation);
    EXPECT_EQ(services.callsStartingWith("calcState"), QStringList({"calcState 1"}));

    // The files were copied next to the fastening map and became the nets' files.
    EXPECT_EQ(model.m_initialGapFiles,
              QStringList({dir.file("proj/p_initgap0.dat"), dir.file("proj/p_initgap1.dat")}));
    EXPECT_EQ(dir.read("proj/p_initgap1.dat"), dir.read("in/p_initgap1.dat"));
}

TEST_F(GapFolderTest, ListingOrderDecidesBetweenCandidates)
{
    writeGap("a_initgap0.dat", 1, 2, "0.1");
    writeGap("a_initgap10.dat", 3, 4, "0.3");
    writeGap("B_initgap1.dat", 3, 4, "0.2");
    // A copy of an earlier folder is replaced: the net's file holds what the net read.
    dir.write("proj/a_initgap10.dat", "old");
    ASSERT_EQ(model.loadInitialGapFromTxt(dir.file("in")), 0);
    EXPECT_FLOAT_EQ(netGap(1), 0.3f);
    EXPECT_EQ(dir.read("proj/a_initgap10.dat"), dir.read("in/a_initgap10.dat"));
    EXPECT_EQ(model.m_initialGapFiles.value(1), dir.file("proj/a_initgap10.dat"));
    EXPECT_EQ(QDir(dir.file("proj")).entryList(QDir::Files),
              QStringList({"a_initgap0.dat", "a_initgap10.dat"}));
}

// On a full disk the copies cannot be written: the load fails, naming the copy, and leaves
// every net, its file and the folder of the fastening map as they were. A file that fails to
// read never replaces an older copy either.
TEST_F(GapFolderTest, CopiesThatCannotBeWrittenFailTheLoadAndChangeNothing)
{
    writeGap("p_initgap0.dat", 1, 2, "0.1");
    writeGap("p_initgap1.dat", 3, 4, "0.2");
    dir.write("proj/p_initgap1.dat", "old");
    const int result = runWithFileSizeLimit(16, [&] {
        const int code = model.loadInitialGapFromTxt(dir.file("in"));
        const bool unchanged = netGap(0) == -100.0f && netGap(1) == -100.0f &&
                               model.m_initialGapFiles.isEmpty() && !model.m_needsComputation &&
                               currentFileName == dir.file("proj/p_initgap0.dat");
        return unchanged ? code : 100 + code;
    });
    EXPECT_EQ(result, nyNetModel::initialGapCopyFailed);
    EXPECT_EQ(QDir(dir.file("proj")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"p_initgap1.dat"}));
    EXPECT_EQ(dir.read("proj/p_initgap1.dat"), QByteArray("old"));

    // Net 1's file names a node of net 0: net 0 is read and its copy made, net 1's older copy
    // stays.
    writeGap("p_initgap1.dat", 1, 2, "0.2");
    EXPECT_EQ(model.loadInitialGapFromTxt(dir.file("in")), 7);
    EXPECT_FLOAT_EQ(netGap(0), 0.1f);
    EXPECT_EQ(dir.read("proj/p_initgap1.dat"), QByteArray("old"));
    EXPECT_EQ(QDir(dir.file("proj")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"p_initgap0.dat", "p_initgap1.dat"}));
}

TEST_F(GapFolderTest, ErrorCodes)
{
    // 5: fewer "initgap" names (case-sensitive) than nets; nothing read.
    writeGap("p_initgap0.dat", 1, 2, "0.1");
    writeGap("P_INITGAP1.dat", 3, 4, "0.2");
    EXPECT_EQ(model.loadInitialGapFromTxt(dir.file("in")), 5);
    EXPECT_FLOAT_EQ(netGap(0), -100.0f);

    // 6: no name for net 1; net 0 has been read and its file taken.
    writeGap("p_initgap2.dat", 3, 4, "0.2");
    EXPECT_EQ(model.loadInitialGapFromTxt(dir.file("in")), 6);
    EXPECT_FLOAT_EQ(netGap(0), 0.1f);
    EXPECT_FLOAT_EQ(netGap(1), -100.0f);
    EXPECT_EQ(model.m_initialGapFiles, QStringList({dir.file("proj/p_initgap0.dat")}));
    EXPECT_FALSE(model.m_needsComputation);
    EXPECT_TRUE(services.callsStartingWith("calcState").isEmpty());

    // The reader's code: net 1's file names a node of net 0.
    writeGap("p_initgap1.dat", 1, 2, "0.2");
    EXPECT_EQ(model.loadInitialGapFromTxt(dir.file("in")), 7);
    EXPECT_FLOAT_EQ(netGap(1), -100.0f);
    EXPECT_FALSE(model.m_needsComputation);

    // Without a folder for the fastening map the nets keep the files where they were read.
    writeGap("p_initgap1.dat", 3, 4, "0.2");
    model.m_fasteningMapPath.clear();
    ASSERT_EQ(model.loadInitialGapFromTxt(dir.file("in")), 0);
    EXPECT_EQ(model.m_initialGapFiles,
              QStringList({dir.file("in/p_initgap0.dat"), dir.file("in/p_initgap1.dat")}));
}
