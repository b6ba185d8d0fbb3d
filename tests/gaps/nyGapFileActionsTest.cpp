// The model side of the gap file and stencil actions: the comparison log, the names of the
// written files, the stencil text the stencil save writes and the offered loading modes.

#include "core/nyAppLog.h"
#include "core/nyErrorTexts.h"
#include "gaps/nyGapComparison.h"
#include "gaps/nyGapFileNames.h"
#include "gaps/nyGapStencil.h"
#include "gaps/nyStencilTextWriter.h"
#include "gaps/nyStgModeChoice.h"
#include "tests/gaps/nyStencilTestSupport.h"
#include "tests/nets/nyNetTestModel.h"
#include "tests/support/nyRecordingServices.h"
#include "tests/support/nyScriptedDialogs.h"
#include "tests/support/nyTestDir.h"

#include <QDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Stacks of 2, 3 and 2 nodes: four initial gaps 1, -0.5, 2 and 0.125.
class GapComparisonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousLog = nyAppLog::fileName();
        nyAppLog::setFileName(dir.file("app.log"));
        QVector<int> nodes;
        for (int i = 0; i < 7; ++i)
            nodes.append(model.addNode(nullptr, i % 3, i + 1));
        model.addStack(nullptr, {nodes[0], nodes[1]}, {0.5f}, {1.0f});
        model.addStack(nullptr, {nodes[2], nodes[3], nodes[4]}, {-1.0f, 0.25f}, {-0.5f, 2.0f});
        model.addStack(nullptr, {nodes[5], nodes[6]}, {-1.0f}, {0.125f});
        model.initialGapField(original);
        for (const QString& folder : {"one", "two"})
            QDir().mkpath(dir.file(folder));
    }
    void TearDown() override { nyAppLog::setFileName(previousLog); }

    // Writes the model's initial gaps, with the field's values, through the model's writer.
    void writeGaps(const QString& name, const nyGapField& field)
    {
        model.setInitialGapField(field);
        ASSERT_TRUE(model.saveRandomGapToBinFile(dir.file(name), true));
        model.setInitialGapField(original);
    }

    nyGapCompareResult compare(QVector<std::pair<int, int>>* progress = nullptr,
                               QString* failedFile = nullptr)
    {
        return compareGapFolders(
            model, dir.file("one"), dir.file("two"), dir.file("log.txt"),
            [progress](int phase, int value) {
                if (progress)
                    progress->append({phase, value});
            },
            failedFile);
    }

    QByteArray header() const
    {
        return ("New comparison:\r\n" + dir.file("one") + "\r\n" + dir.file("two") +
                "\r\nFileName  L2_norm  Linf_norm  DeltaMax  DeltaMin  Max1  Max2  Min1  Min2\r\n")
            .toLatin1();
    }

    nyTestDir dir;
    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    nyNetTestModel model;
    nyGapField original;
    QString previousLog;
};

} // namespace

// A folder without gap files has nothing to compare: no block of the search's start values
// (which would read as a result), and the empty folder is named.
TEST_F(GapComparisonTest, AnEmptyFolderIsNamedAndNothingIsWritten)
{
    struct Case
    {
        const char* firstFiles;
        const char* secondFiles;
        const char* named;
    };
    const Case cases[] = {{"", "", "one"}, {"", "a", "one"}, {"a", "", "two"}};
    for (const Case& c : cases) {
        QDir(dir.file("one")).removeRecursively();
        QDir(dir.file("two")).removeRecursively();
        QDir().mkpath(dir.file("one"));
        QDir().mkpath(dir.file("two"));
        if (*c.firstFiles)
            writeGaps("one/a.bin", original);
        if (*c.secondFiles)
            writeGaps("two/a.bin", original);
        QVector<std::pair<int, int>> progress;
        QString failed;
        EXPECT_EQ(compare(&progress, &failed), nyGapCompareResult::NoFiles) << c.named;
        EXPECT_EQ(failed, dir.file(c.named));
        EXPECT_FALSE(QFile::exists(dir.file("log.txt"))) << c.named;
        EXPECT_TRUE(progress.isEmpty());
    }
}

TEST_F(GapComparisonTest, IdenticalAndChangedFilesGiveTheirNormsAndTheLogGrows)
{
    writeGaps("one/a.bin", original);
    writeGaps("two/a.bin", original);
    writeGaps("one/b.bin", original);
    // One of the four values differs by 1: L2 = sqrt(1) / (4 + 1), the count starting at 1.
    writeGaps("two/b.bin", {{1.0f}, {-0.5f, 3.0f}, {0.125f}});
    QVector<std::pair<int, int>> progress;
    ASSERT_EQ(compare(&progress), nyGapCompareResult::Done);
    const QByteArray block = header() + "a.bin  0  0  0    0  2  2  -0.5  -0.5\r\n" +
                             "b.bin  0.2  1  1    0  2  3  -0.5  -0.5\r\n" +
                             "Summary:\r\n0.2  1  1    0  2  3  -0.5  -0.5\r\n\r\n";
    EXPECT_EQ(dir.read("log.txt"), block);
    EXPECT_EQ(progress, (QVector<std::pair<int, int>>{{0, 0}, {2, 0}, {2, 127}, {1, 0}}));

    // A second comparison appends its own block.
    ASSERT_EQ(compare(), nyGapCompareResult::Done);
    EXPECT_EQ(dir.read("log.txt"), block + block);
}

TEST_F(GapComparisonTest, ASingleFileInTheSecondFolderIsComparedWithEveryFile)
{
    writeGaps("one/a.bin", original);
    writeGaps("one/B.bin", {{1.0f}, {-2.5f, 2.0f}, {0.125f}});
    writeGaps("two/ref.bin", original);
    ASSERT_EQ(compare(), nyGapCompareResult::Done);
    EXPECT_EQ(dir.read("log.txt"),
              header() + "a.bin  0  0  0    0  2  2  -0.5  -0.5\r\n" +
                  "B.bin  0.4  2  0    2  2  2  -2.5  -0.5\r\n" +
                  "Summary:\r\n0.4  2  0    2  2  2  -2.5  -0.5\r\n\r\n");
}

TEST_F(GapComparisonTest, UnequalCountsWarnBeforeWritingAndAnUnreadableFileEndsWithoutSummary)
{
    writeGaps("one/a.bin", original);
    writeGaps("one/b.bin", original);
    writeGaps("one/c.bin", original);
    writeGaps("two/a.bin", original);
    writeGaps("two/b.bin", original);
    EXPECT_EQ(compare(), nyGapCompareResult::DifferentCounts);
    EXPECT_FALSE(QFile::exists(dir.file("log.txt")));

    // The third pair's file does not fit the model: the log is left as it was (no block
    // without its summary), and the file is named.
    dir.write("two/c.bin", "\x01\x00\x00\x00");
    QVector<std::pair<int, int>> progress;
    QString failed;
    EXPECT_EQ(compare(&progress, &failed), nyGapCompareResult::Unreadable);
    EXPECT_FALSE(QFile::exists(dir.file("log.txt")));
    EXPECT_EQ(progress.last(), std::make_pair(1, 0));
    EXPECT_EQ(failed, dir.file("two/c.bin"));
}

// Only names ending in ".bin" in that case are compared, as every gap cloud tool takes them;
// a file holding a NaN is unreadable like one that does not fit, and is named.
TEST_F(GapComparisonTest, MembersEndInLowerCaseBinAndANanFileIsNamed)
{
    for (const char* folder : {"one", "two"}) {
        writeGaps(QString(folder) + "/a.bin", original);
        // Files the reader refuses by name: they must not count or stop the comparison.
        writeGaps(QString(folder) + "/b.Bin", original);
        writeGaps(QString(folder) + "/X.BIN", original);
    }
    writeGaps("two/only.bin.txt", original);
    QString failed;
    ASSERT_EQ(compare(nullptr, &failed), nyGapCompareResult::Done);
    EXPECT_EQ(dir.read("log.txt"), header() + "a.bin  0  0  0    0  2  2  -0.5  -0.5\r\n" +
                                       "Summary:\r\n0  0  0    0  2  2  -0.5  -0.5\r\n\r\n");
    EXPECT_TRUE(failed.isEmpty());

    // A NaN in the first folder's c.bin: named, the log as it was.
    writeGaps("one/c.bin", original);
    writeGaps("two/c.bin", original);
    QByteArray bytes = dir.read("one/c.bin");
    bytes.replace(8, 4, QByteArray::fromHex("0000c07f"));
    dir.write("one/c.bin", bytes);
    QFile::remove(dir.file("log.txt"));
    EXPECT_EQ(compare(nullptr, &failed), nyGapCompareResult::Unreadable);
    EXPECT_EQ(failed, dir.file("one/c.bin"));
    EXPECT_FALSE(QFile::exists(dir.file("log.txt")));
}

TEST(GapFileNames, BaseCloudAndStartFolders)
{
    EXPECT_EQ(gapBaseName("C:/r/gap.txt"), "C:/r/gap");
    EXPECT_EQ(gapBaseName("/data/run.v2/gap"), "/data/run");
    EXPECT_EQ(gapBaseName("/data/gap"), "/data/gap");
    EXPECT_EQ(gapCloudName("/in/Field.BIN.bin"), "Field");
    EXPECT_EQ(gapCloudBase("/out", "/in/f.bin", 3), "/out/f_gap3");
    EXPECT_EQ(gapFileFolder("/g/one/a.bin"), "/g/one");

    nyTestDir dir;
    const QString data = dir.path();
    EXPECT_EQ(gapStartFolder(data), data);
    ASSERT_TRUE(QDir().mkpath(data + "/gaps_TEST"));
    EXPECT_EQ(gapStartFolder(data), data + "/gaps_TEST/");
    ASSERT_TRUE(QDir().mkpath(data + "/bins"));
    EXPECT_EQ(gapBinStartFolder(data + "/bins", data), data + "/bins");
    // A remembered folder deleted since falls back to the test folder.
    ASSERT_TRUE(QDir(data + "/bins").removeRecursively());
    EXPECT_EQ(gapBinStartFolder(data + "/bins", data), data + "/gaps_TEST/");
    EXPECT_EQ(gapBinStartFolder(QString(), data), data + "/gaps_TEST/");

    // Files only, ending in ".bin" in that case, sorted with case ignored.
    for (const char* name : {"b.bin", "A.BIN", "c.Bin", "C.bin", "c.txt", "a.bin.old", "e.bin"})
        dir.write(QString("gaps_TEST/") + name, "x");
    QDir().mkpath(data + "/gaps_TEST/d.bin");
    EXPECT_EQ(gapBinFiles(data + "/gaps_TEST"), (QStringList{"b.bin", "C.bin", "e.bin"}));
    EXPECT_TRUE(gapBinFiles(QString()).isEmpty());
}

TEST(GapTextResultTexts, TableAndOutOfRange)
{
    EXPECT_EQ(gapTextResultText(0), "OK");
    EXPECT_EQ(gapTextResultText(5), "Number of files is not enough");
    EXPECT_EQ(gapTextResultText(7), "Node doesn't exist");
    EXPECT_EQ(gapTextResultText(8), "");
    EXPECT_EQ(gapTextResultText(-1), "");
}

namespace {

// A stencil of parts (p1, p2): a master point on net node 0, a slave point without a node, one
// quadrangle.
std::unique_ptr<nyGapStencil> twoPointStencil(int p1, int p2, const QString& master = "A1")
{
    auto stencil = std::make_unique<nyGapStencil>();
    stencil->m_part1 = p1;
    stencil->m_part2 = p2;
    fillStencil(*stencil,
                {stgPoint(125.0f, -0.5f, 0.0f, master, 0.0125f, 0),
                 stgPoint(1.5e-7f, 3.0f, -2.0f, "B 1", -3.4e38f, -1)},
                {true, false});
    stencil->addQuadrangle(stgQuadrangle(*stencil, 1, 2, 2, 1));
    return stencil;
}

int nodeIdOf(int node)
{
    return node == 0 ? 4711 : 1;
}

} // namespace

TEST(StencilText, ExactBytesOfAMasterAndASlavePoint)
{
    nyTestDir dir;
    auto stencil = twoPointStencil(3, 5);
    ASSERT_TRUE(saveStencilTexts({stencil.get()}, dir.file("gap.stg"), nodeIdOf));
    EXPECT_FALSE(QFile::exists(dir.file("gap.stg")));
    EXPECT_EQ(dir.read("gap_3_5.stg"),
              QByteArray("method = 1\r\n"
                         "numSlots = 1\r\n"
                         "numPoints = 0 : pivotPart slotPart x y z Nx Ny Nz\r\n"
                         "slotParts1 = 3 5\r\n"
                         "numStencilNodes = 2 : n nodeID x y z GAP point_name\r\n"
                         " 1  4711  1.250000e+02 -5.000000e-01 0.000000e+00  0.0125  \t A1\r\n"
                         " 2  -1  1.500000e-07 3.000000e+00 -2.000000e+00  -3.4e+38  \t B 1\r\n"
                         "\r\n"
                         "NumQuadrangles = 1\r\n"
                         "1  2  2  1  \r\n"));
}

TEST(StencilText, FileNamesPerPairAndANameWithoutTheEnding)
{
    EXPECT_EQ(stencilTextFileName("C:/t/gap.stg", 3, 5), "C:/t/gap_3_5.stg");
    EXPECT_EQ(stencilTextFileName("/t/a.stg.stg", 1, 2), "/t/a_1_2.stg_1_2.stg");
    EXPECT_EQ(stencilTextFileName("/t/gap.STG", 1, 2), "/t/gap.STG");

    nyTestDir dir;
    auto first = twoPointStencil(3, 5);
    auto second = twoPointStencil(0, 1, "C7");
    ASSERT_TRUE(saveStencilTexts({first.get(), second.get()}, dir.file("g.stg"), nodeIdOf));
    EXPECT_TRUE(dir.read("g_3_5.stg").contains("slotParts1 = 3 5\r\n"));
    EXPECT_TRUE(dir.read("g_0_1.stg").contains("slotParts1 = 0 1\r\n"));

    // Without ".stg" every stencil writes the same file: the last one remains.
    ASSERT_TRUE(saveStencilTexts({first.get(), second.get()}, dir.file("plain.STG"), nodeIdOf));
    EXPECT_TRUE(dir.read("plain.STG").contains("slotParts1 = 0 1\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);

    // A file that cannot be created stops the save; earlier files stay.
    EXPECT_FALSE(saveStencilTexts({first.get()}, dir.file("missing/x.stg"), nodeIdOf));
}

TEST(StgModeChoice, OfferedModesFollowTheMasterNames)
{
    struct Case
    {
        QStringList names; // master names of stencils 0, 1, 2
        bool ask;
        QVector<int> modes;
        int abStencil;
        QString text;
    };
    const QString ab = "There are A and B points in stg template.";
    const QString abcd = "There are A, B, C and D points in stg template.";
    const QVector<Case> cases = {
        {{"B1", "x", "b"}, false, {0}, 0, ab},
        {{"A1", "A2", "B"}, true, {0, 1}, 1, ab},
        {{"C1", "D", "c"}, true, {0, 2}, 0, abcd},
        {{"C1", "A1", "D"}, true, {0, 1, 2, 3, 4}, 1, abcd},
        // Lower case letters do not count.
        {{"a", "c", "ac"}, false, {0}, 0, ab},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<nyGapStencil>> owned;
        QVector<nyGapStencil*> stencils;
        for (int s = 0; s < c.names.size(); ++s) {
            owned.push_back(twoPointStencil(s, s + 1, c.names.at(s)));
            stencils << owned.back().get();
        }
        const nyStgModeChoice choice = scanStgMasterNames(stencils);
        EXPECT_EQ(stgModeNeedsQuestion(choice), c.ask) << c.names.join(",").toStdString();
        EXPECT_EQ(stgOfferedModes(choice), c.modes) << c.names.join(",").toStdString();
        EXPECT_EQ(choice.abStencil, c.abStencil) << c.names.join(",").toStdString();
        if (c.ask)
            EXPECT_EQ(stgModeQuestionText(choice), c.text);
    }
}
