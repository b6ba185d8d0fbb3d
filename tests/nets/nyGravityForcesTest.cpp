/*
 * Tests the gravity-force path of a net. A matrix file name gives the part, the 3-D flag and the
 * net; readGravityMatrices fills a net's m_gravityForces table from the binary matrices;
 * gravityForces looks a node up in that table; applyGravityForces subtracts the scaled forces from
 * a quadratic problem's linear term; loadGravityFile reads the text file that names the matrices
 * and gives the gravity vector. Each test either reads matrices or sets the table by hand before
 * it looks up or applies forces. The fixture points the application log into a temporary folder,
 * and the tests check return codes, the table, the exact log text and the dialogs the scripted
 * dialog service recorded.
 */
#include "nets/nyGravityForces.h"
#include "core/nyAppLog.h"
#include "nets/nyQuadraticProblemSet.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestBytes.h"
#include "nyTestDir.h"
#include "solvers/nyQuadraticProblem.h"
#include "tests/nets/nyNetTestModel.h"

#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

using nyTestBytes::putFloat;
using nyTestBytes::putInt32;

using V = nyNetTestModel;

// One node's record in a matrix file: a count, the node number, then the float values.
struct Block
{
    // Written as given rather than taken from values.size(), so a test can make it disagree with
    // the floats that follow (-1, or 5 with one value).
    qint32 count;
    qint32 nodeNumber;
    QVector<float> values;
};

// A gravity matrix file: the name, the block count (the number of blocks unless given), two
// unused words and the blocks.
QByteArray matrixFile(const QVector<Block>& blocks, qint32 blockCount = -1,
                      const QByteArray& name = "GRAV")
{
    // Layout: int32 name length, the name bytes, a zero byte not counted in that length, the block
    // count, two zero words, then count, node number and floats for each block. matrixFile({}) is
    // 4 + 4 + 1 + 4 + 4 + 4 = 21 bytes.
    QByteArray out;
    putInt32(out, name.size());
    out.append(name);
    out.append('\0');
    // With three given for one block, the header claims more blocks than the file holds.
    putInt32(out, blockCount >= 0 ? blockCount : blocks.size());
    putInt32(out, 0);
    putInt32(out, 0);
    for (const Block& b : blocks) {
        putInt32(out, b.count);
        putInt32(out, b.nodeNumber);
        for (const float v : b.values)
            putFloat(out, v);
    }
    return out;
}

// Parts Skin (0) and Frame (1) on the base net: Skin nodes 10 (1-D) and 11 (3-D), Frame node
// 20 (1-D); node numbers in the files are the ids plus one.
class GravityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        services.m_dataPath = dir.path();
        // The log file name is global, so it is saved here and set back in TearDown; otherwise
        // later tests would log into this test's temporary folder.
        previousLog = nyAppLog::fileName();
        nyAppLog::setFileName(dir.file("test.log"));
        model.m_partNames = QStringList{"Skin", "Frame"};
        net = model.net(0);
        model.addNode(net, 0, 10);
        // The final true makes node 11 3-D, so it takes three values in a 3-D matrix, while nodes
        // 10 and 20 take one value.
        model.addNode(net, 0, 11, V::v(0, 0, 0), 0, true);
        model.addNode(net, 1, 20);
    }
    void TearDown() override { nyAppLog::setFileName(previousLog); }

    // The log is compared as Latin-1 text, and its lines end in "\r\n".
    QString log() const { return QString::fromLatin1(dir.read("test.log")); }
    QString write(const QString& name, const QByteArray& bytes)
    {
        // EXPECT rather than ASSERT: a failed write is reported and the path is still returned.
        EXPECT_TRUE(dir.write(name, bytes));
        return dir.file(name);
    }
    // The usual 2-D matrices of both parts.
    void writeGoodMatrices()
    {
        // Node numbers 11 and 12 are nodes 10 and 11 of Skin, and 21 is node 20 of Frame; each has
        // one value, as a 2-D matrix needs.
        write("GravMatrSkin_0.bnr", matrixFile({{1, 11, {0.5f}}, {1, 12, {0.25f}}}));
        write("GravMatrFrame_0.bnr", matrixFile({{1, 21, {2.0f}}}));
    }

    nyTestDir dir;
    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    QString previousLog;
    nyNetTestModel model;
    nyCalcNet* net = nullptr;
};

} // namespace

TEST(GravityMatrixName, PartAnd3dFlagFromTheName)
{
    struct Case
    {
        const char* path;
        const char* remainder;
        const char* part;
        bool is3D;
    };
    // The cases require the "GravMatr" prefix and any folder to be stripped. The part ends before
    // the first underscore or dot, or is empty if neither occurs. Only an upper-case "3D" in the
    // remainder sets the 3-D flag.
    const Case cases[] = {
        {"GravMatrSkin.bnr", "Skin.bnr", "Skin", false},
        {"GravMatrWing3D_1.bnr", "Wing3D_1.bnr", "Wing3D", true},
        {"GravMatrSkin_3D_2.bnr", "Skin_3D_2.bnr", "Skin", true},
        {"GravMatrSkin_3d_2.bnr", "Skin_3d_2.bnr", "Skin", false},
        {"/data/GravMatrSets/GravMatrFrame_0.bnr", "Frame_0.bnr", "Frame", false},
        {"GravMatrAB", "AB", "", false},
        {"Skin_0.bnr", "Skin_0.bnr", "Skin", false},
    };
    for (const Case& c : cases) {
        const nyGravityMatrixName name = parseGravityMatrixName(c.path);
        EXPECT_EQ(name.remainder, c.remainder) << c.path;
        EXPECT_EQ(name.partName, c.part) << c.path;
        EXPECT_EQ(name.is3D, c.is3D) << c.path;
    }
}

// --- Gravity matrix files ---

TEST_F(GravityTest, MatricesAreReadIntoTheNetTable)
{
    writeGoodMatrices();
    write("GravMatrSkin_3D_0.bnr", matrixFile({{1, 11, {0.5f}}, {3, 12, {1, 2, 3}}}));
    const QStringList files = {dir.file("GravMatrSkin_0.bnr"), dir.file("GravMatrFrame_0.bnr"),
                               dir.file("GravMatrSkin_3D_0.bnr")};
    // The first two arguments act as a range of the list, [0, 3) here; 0 means every file was
    // read.
    ASSERT_EQ(net->readGravityMatrices(0, 3, files), 0);
    ASSERT_EQ(net->m_gravityForces.size(), 3);
    const nyGravityPartForces& skin = net->m_gravityForces[0];
    EXPECT_EQ(skin.part, 0);
    EXPECT_FALSE(skin.is3D);
    // Records keep the file's block order, so nodes[1] is the second block, node number 12.
    ASSERT_EQ(skin.nodes.size(), 2);
    EXPECT_EQ(skin.nodes[1].valueCount, 1);
    EXPECT_EQ(skin.nodes[1].nodeNumber, 12);
    EXPECT_EQ(skin.nodes[1].values, QVector<float>{0.25f});
    EXPECT_EQ(net->m_gravityForces[1].part, 1);
    EXPECT_TRUE(net->m_gravityForces[2].is3D);
    EXPECT_EQ(net->m_gravityForces[2].nodes[1].values, (QVector<float>{1, 2, 3}));
    // The start line is followed by an empty line, hence the two line ends.
    EXPECT_TRUE(log().contains("Started reading gravity matrix Skin_0.bnr for part Skin\r\n\r\n"));
    EXPECT_TRUE(log().contains("Finished reading gravity matrix Frame_0.bnr for part Frame\r\n"));

    // A second read replaces the table.
    ASSERT_EQ(net->readGravityMatrices(1, 2, files), 0);
    // The range [1, 2) takes only the Frame file, and the result replaces the three earlier
    // records.
    EXPECT_EQ(net->m_gravityForces.size(), 1);
    EXPECT_EQ(net->m_gravityForces[0].part, 1);
}

TEST_F(GravityTest, MalformedMatricesAreRefused)
{
    QByteArray hugeName;
    // A name length of 10^9, far beyond the bytes that follow.
    putInt32(hugeName, 1000000000);
    hugeName.append("GRAV");
    QByteArray shortHeader = matrixFile({});
    // Cuts 21 bytes to 19, inside the last zero word of the header.
    shortHeader.chop(2);
    struct Case
    {
        const char* name;
        QByteArray bytes;
        const char* logText; // expected in the log, or null
    };
    const Case cases[] = {
        {"GravMatrSkin_0.bnr", matrixFile({{1, 11, {0.5f}}}, 3), "shorter than its header"},
        {"GravMatrSkin_0.bnr", hugeName, "shorter than its header"},
        {"GravMatrSkin_0.bnr", shortHeader, "shorter than its header"},
        {"GravMatrSkin_0.bnr", matrixFile({{-1, 11, {}}}), "shorter than its header"},
        {"GravMatrSkin_0.bnr", matrixFile({{5, 11, {0.5f}}}), "shorter than its header"},
        {"GravMatrSkin_0.bnr", matrixFile({{1, 11, {0.5f}}}, 100000), "shorter than its header"},
        // Node 11 is 1-D in a 2-D matrix; node 12 is 3-D in a 3-D one.
        {"GravMatrSkin_0.bnr", matrixFile({{2, 11, {0.5f, 1}}}),
         "Error: gravity matrix Skin_0.bnr: node = 11 has 2 values, expected 1\r\n"},
        {"GravMatrSkin_3D_0.bnr", matrixFile({{1, 12, {0.5f}}}),
         "Error: gravity matrix Skin_3D_0.bnr: node = 12 has 1 values, expected 3\r\n"},
        {"GravMatrSkin_0.dat", matrixFile({{1, 11, {0.5f}}}), nullptr},
    };
    for (const Case& c : cases) {
        QFile::remove(dir.file("test.log"));
        // The table starts with one record, so the check below shows that a refused read empties
        // it.
        net->m_gravityForces = {nyGravityPartForces{}};
        write(c.name, c.bytes);
        EXPECT_EQ(net->readGravityMatrices(0, 1, {dir.file(c.name)}), 1) << c.name;
        EXPECT_TRUE(net->m_gravityForces.isEmpty()) << c.name;
        if (c.logText) {
            EXPECT_TRUE(log().contains(c.logText)) << c.name << " " << log().toStdString();
        }
        QFile::remove(dir.file(c.name));
    }
    // None of these refusals opens a dialog; only an unknown part does, as the next test shows.
    EXPECT_TRUE(dialogs.m_shown.isEmpty());

    // A list shorter than asked for, and a missing file.
    writeGoodMatrices();
    // The range asks for two files while the list holds one. The call fails, yet the Skin record
    // read before the failure stays in the table.
    EXPECT_EQ(net->readGravityMatrices(0, 2, {dir.file("GravMatrSkin_0.bnr")}), 1);
    EXPECT_EQ(net->m_gravityForces.size(), 1);
    EXPECT_EQ(net->readGravityMatrices(0, 1, {dir.file("GravMatrNone_0.bnr")}), 1);
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
}

TEST_F(GravityTest, AMatrixOfAnUnknownPartShowsTheErrorBox)
{
    write("GravMatrWing_0.bnr", matrixFile({{1, 11, {0.5f}}}));
    // "Wing" is not in m_partNames, so the part cannot be resolved.
    EXPECT_EQ(net->readGravityMatrices(0, 1, {dir.file("GravMatrWing_0.bnr")}), 1);
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "warning");
    EXPECT_EQ(dialogs.m_shown[0].title, "Error");
    EXPECT_EQ(dialogs.m_shown[0].text, "Problems with gravity matrices: no such part in the model");
    EXPECT_EQ(dialogs.m_shown[0].buttons, QMessageBox::Ok);
}

TEST_F(GravityTest, LookupMatchesPartNodeAndThe3dSetting)
{
    nyGravityPartForces frame{1, false, {{1, 21, {2.0f}}}};
    nyGravityPartForces skin3d{0, true, {{3, 12, {1, 2, 3}}}};
    nyGravityPartForces skin{0, false, {{1, 12, {0.5f}}}};
    net->m_gravityForces = {frame, skin3d, skin};
    QVector<float> values;
    // A record must match the part, the node number and the model's m_solve3d flag. Here the 2-D
    // Skin record gives 0.5 for node 12, although a 3-D Skin record lies before it in the table.
    EXPECT_TRUE(net->gravityForces(0, 12, values));
    EXPECT_EQ(values, QVector<float>{0.5f});
    EXPECT_TRUE(net->gravityForces(1, 21, values));
    EXPECT_EQ(values, QVector<float>{2.0f});
    EXPECT_FALSE(net->gravityForces(1, 12, values));
    // A negative part finds nothing, even though node 21 exists.
    EXPECT_FALSE(net->gravityForces(-1, 21, values));
    model.m_solve3d = true;
    EXPECT_TRUE(net->gravityForces(0, 12, values));
    EXPECT_EQ(values, (QVector<float>{1, 2, 3}));
    // With m_solve3d set, Frame has no 3-D record, so the 2-D one is not used.
    EXPECT_FALSE(net->gravityForces(1, 21, values));

    // Part 1 is found by its index even when it has the only record.
    net->m_gravityForces = {frame};
    model.m_solve3d = false;
    EXPECT_TRUE(net->gravityForces(1, 21, values));
}

// --- Applying the forces ---

TEST_F(GravityTest, ForcesAreSubtractedFromTheLoadVector)
{
    net->m_gravityForces = {nyGravityPartForces{0, false, {{1, 11, {0.5f}}, {1, 12, {0.25f}}}},
                            nyGravityPartForces{1, false, {{1, 21, {2.0f}}}},
                            nyGravityPartForces{0, true, {{1, 11, {0.5f}}, {3, 12, {1, 2, 3}}}},
                            nyGravityPartForces{1, true, {{1, 21, {4.0f}}}}};
    nyQuadraticProblem problem;
    problem.m_linear = {1, 1, 1};
    // One unknown per node, in the order the nodes were added. With a scale of 2: 1 - 2*0.5 = 0, 1
    // - 2*0.25 = 0.5 and 1 - 2*2 = -3. A return of 0 means every node was found.
    EXPECT_EQ(applyGravityForces(*net, problem, 2.0f), 0);
    EXPECT_EQ(problem.m_linear, (std::vector<double>{0, 0.5, -3}));

    // 3-D: node 11 has the unknowns 1-3, each loses twice its value.
    model.m_solve3d = true;
    nyQuadraticProblem problem3d;
    problem3d.m_threeD = true;
    problem3d.m_linear = {0, 0, 0, 0, 0};
    EXPECT_EQ(applyGravityForces(*net, problem3d, 2.0f), 0);
    // Index 0 is node 10 with -2*0.5 = -1; index 4 is node 20 with -2*4 = -8.
    EXPECT_EQ(problem3d.m_linear, (std::vector<double>{-1, -2, -4, -6, -8}));
    // A successful application writes nothing to the log.
    EXPECT_EQ(log(), "");
}

TEST_F(GravityTest, ANodeWithoutFittingForcesStopsTheApplication)
{
    nyQuadraticProblem problem;
    // Node 21 has no record: the nodes before it got their forces, nothing after.
    net->m_gravityForces = {nyGravityPartForces{0, false, {{1, 11, {0.5f}}, {1, 12, {0.25f}}}}};
    problem.m_linear = {1, 1, 1};
    // 7 is the failure code. Scale 1: the first two entries become 1 - 0.5 and 1 - 0.25, and the
    // third keeps 1.
    EXPECT_EQ(applyGravityForces(*net, problem, 1.0f), 7);
    EXPECT_EQ(problem.m_linear, (std::vector<double>{0.5, 0.75, 1}));
    EXPECT_TRUE(log().contains("Error: could not find gravity forces for node = 21\r\n"));

    // A record of three values for a node with one entry is not applied, and the load vector
    // is never written beyond its end.
    net->m_gravityForces = {nyGravityPartForces{0, false, {{3, 11, {1, 2, 3}}}}};
    // The linear term has one entry, fewer than the net's unknowns, and three values are offered
    // for the first node.
    problem.m_linear = {1};
    EXPECT_EQ(applyGravityForces(*net, problem, 1.0f), 7);
    EXPECT_EQ(problem.m_linear, std::vector<double>{1});
    EXPECT_TRUE(log().contains("Error: gravity forces do not fit node = 11\r\n"));
}

// --- Gravity load files ---

TEST_F(GravityTest, GravityLoadFiles)
{
    writeGoodMatrices();
    write("GravMatrSkin_1.bnr", matrixFile({{1, 11, {0.5f}}}));
    // Part 7 is no part of the model; finding it alone afterwards proves the load file left the
    // table untouched.
    const nyGravityPartForces marker{7, false, {}};
    struct Case
    {
        const char* name;
        const char* text;
        int freeBodies;
        nyV3d result;
        int tableSize;       // of the base net afterwards; -1 = left as it was
        const char* logText; // the whole log
    };
    // The cases show the following rules. The result is Value times Direction, and Value is 1 when
    // missing. CR, LF and tabs are accepted. A direction needs three numbers. The matrix name must
    // follow "=" directly. There must be at least as many matrices as free bodies, and each must
    // be a .bnr file in the same folder. Every refusal returns the zero vector.
    const Case cases[] = {
        {"value and direction only", "Value = 2\r\nDirection = 0 0 -1\r\n", 2, V::v(0, 0, -2), -1,
         ""},
        {"no value line", "Direction = 0 0 -1\r\n", 2, V::v(0, 0, -1), -1, ""},
        {"CR line ends, tabs", "Value = 2\rDirection = 1\t1  1\r\r", 2, V::v(2, 2, 2), -1, ""},
        {"GravityValue counts as Value", "GravityValue = 3\nDirection = 1 0 0\n", 2, V::v(3, 0, 0),
         -1, ""},
        {"two numbers of direction", "Direction = 0 -1\nGravityMatrix =GravMatrSkin_0.bnr\n", 1,
         V::v(0, 0, 0), -1, ""},
        {"blank after the equals sign",
         "Value = 1\nDirection = 0 0 1\n"
         "GravityMatrix = GravMatrSkin_0.bnr\n",
         1, V::v(0, 0, 0), -1,
         "Error loading gravity file: net index = 0, file number = 1\r\n\r\n"},
        {"fewer matrices than free bodies",
         "Value = 1\nDirection = 0 0 1\n"
         "GravityMatrix =GravMatrSkin_0.bnr\n",
         2, V::v(0, 0, 0), -1, "Error loading gravity file: numMatr = 1, netMatr = 2\r\n\r\n"},
        {"not a bnr file", "Direction = 0 0 1\nGravityMatrix =GravMatrSkin_0.dat\n", 1,
         V::v(0, 0, 0), -1, "Error loading gravity file: file type must be bnr\r\n\r\n"},
        {"both matrices",
         "Value = 9.5\nDirection = 0 0 -1\nGravityMatrix =GravMatrSkin_0.bnr\n"
         "GravityMatrix =GravMatrFrame_0.bnr\n",
         2, V::v(0, 0, -9.5f), 2, nullptr},
        {"a line naming no net is ignored",
         "Value = 1\nDirection = 0 0 1\nGravityMatrix =GravMatrSkin_5.bnr\n"
         "GravityMatrix =GravMatrSkin_0.bnr\n",
         1, V::v(0, 0, 1), 1, nullptr},
        {"a matrix in another folder", "Direction = 0 0 1\nGravityMatrix =../GravMatrSkin_0.bnr\n",
         1, V::v(0, 0, 0), -1, nullptr},
    };
    for (const Case& c : cases) {
        QFile::remove(dir.file("test.log"));
        dialogs.m_shown.clear();
        // Reset before each case so the untouched-table check holds for that case alone.
        net->m_gravityForces = {marker};
        model.m_freeBodies = c.freeBodies;
        const nyV3d g = model.loadGravityFile(write("load.txt", c.text));
        EXPECT_EQ(g.x, c.result.x) << c.name;
        EXPECT_EQ(g.y, c.result.y) << c.name;
        EXPECT_EQ(g.z, c.result.z) << c.name;
        if (c.tableSize < 0) {
            ASSERT_EQ(net->m_gravityForces.size(), 1) << c.name;
            EXPECT_EQ(net->m_gravityForces[0].part, 7) << c.name;
        } else {
            EXPECT_EQ(net->m_gravityForces.size(), c.tableSize) << c.name;
        }
        if (c.logText) {
            EXPECT_EQ(log(), c.logText) << c.name;
        }
    }
    // Refusals of a load file are only logged, never shown in a dialog.
    EXPECT_TRUE(dialogs.m_shown.isEmpty());

    // The ignored line and the refused folder are logged.
    model.m_freeBodies = 1;
    model.loadGravityFile(
        write("load.txt", "Direction = 0 0 1\nGravityMatrix =GravMatrSkin_5.bnr\n"));
    // The line for the missing net 5 is skipped and logged, while the other lines are still read.
    EXPECT_TRUE(log().contains("Error loading gravity file: no net 5 for GravMatrSkin_5.bnr\r\n"));
    model.loadGravityFile(write("load.txt", "GravityMatrix =sub/GravMatrSkin_0.bnr\n"));
    EXPECT_TRUE(log().contains("Error loading gravity file: matrix file must lie in the folder"));
    // A file that cannot be opened.
    const nyV3d none = model.loadGravityFile(dir.file("missing.txt"));
    // A file that cannot be opened yields the zero vector, checked here by its squared length.
    EXPECT_EQ(none.x * none.x + none.y * none.y + none.z * none.z, 0.0f);
}

TEST_F(GravityTest, MatricesGoToTheNetsTheirNamesGive)
{
    nyCalcNet* second = model.net(1);
    model.addNode(second, 0, 11);
    write("GravMatrSkin_0.bnr", matrixFile({{1, 11, {0.5f}}}));
    // The digit after the underscore selects the net: Skin_1 goes to the second net, whose node 11
    // has node number 12.
    write("GravMatrSkin_1.bnr", matrixFile({{1, 12, {0.25f}}}));
    model.m_freeBodies = 1;
    const nyV3d g = model.loadGravityFile(write("load.txt", "Direction = 1 0 0\n"
                                                            "GravityMatrix =GravMatrSkin_1.bnr\n"
                                                            "GravityMatrix =GravMatrSkin_0.bnr\n"));
    EXPECT_EQ(g.x, 1.0f);
    ASSERT_EQ(net->m_gravityForces.size(), 1);
    EXPECT_EQ(net->m_gravityForces[0].nodes[0].nodeNumber, 11);
    ASSERT_EQ(second->m_gravityForces.size(), 1);
    EXPECT_EQ(second->m_gravityForces[0].nodes[0].nodeNumber, 12);
}

// Two parts with stiffness k = 100 each and one contact pair of initial gap 0.5: gravity of
// -100 at the Skin node pushes it onto the Frame node. By hand, with the constraint
// x0 - x1 >= -0.5 active: x1 = (0.5 k - 100) / 2k = -0.25, x0 = -0.75 and the contact force
// k x0 + f0 = 25.
TEST_F(GravityTest, GravityLoadsTheContactProblem)
{
    nyNetTestModel twoNodes;
    twoNodes.m_partNames = QStringList{"Skin", "Frame"};
    nyCalcNet* base = twoNodes.net(0);
    const int a = twoNodes.addNode(base, 0, 10);
    const int b = twoNodes.addNode(base, 1, 20);
    // A stack of a and b with one initial gap of 0.5, giving the single contact pair.
    twoNodes.addStack(base, {a, b}, {}, {0.5f});
    write("GravMatrSkin_0.bnr", matrixFile({{1, 11, {-100.0f}}}));
    write("GravMatrFrame_0.bnr", matrixFile({{1, 21, {0.0f}}}));
    const nyV3d g =
        twoNodes.loadGravityFile(write("load.txt", "Value = 1\nDirection = 0 0 -1\n"
                                                   "GravityMatrix =GravMatrSkin_0.bnr\n"
                                                   "GravityMatrix =GravMatrFrame_0.bnr\n"));
    EXPECT_EQ(g.z, -1.0f);

    nyQuadraticProblemSet set(&twoNodes);
    nyQuadraticProblem* p = set.addBaseProblem(0, false);
    p->m_blockCount = 2;
    p->m_blockSizes = {1, 1};
    // The base problem is built by hand: two 1x1 stiffness blocks of 100, two unknowns, and a zero
    // start and load.
    p->m_blocks = {new nyDenseMatrix(1, 1), new nyDenseMatrix(1, 1)};
    p->m_blocks[0]->data[0] = 100;
    p->m_blocks[1]->data[0] = 100;
    p->m_size = 2;
    p->m_solution = {0, 0};
    p->m_linear = {0, 0};
    ASSERT_TRUE(set.buildContactConstraints(0));
    ASSERT_EQ(applyGravityForces(*base, *p, 1.0f), 0);
    // Subtracting with scale 1: 0 - (-100) = 100 for Skin, and 0 - 0 = 0 for Frame.
    EXPECT_EQ(p->m_linear, (std::vector<double>{100, 0}));

    nyQuadraticProblem::cacheFolder(true);
    // 0 means the factors were built; the two paths name the cache files for base net 0.
    ASSERT_EQ(p->buildFactors(nyQuadraticProblem::cacheFilePath("_init_chol_", 0, false),
                              nyQuadraticProblem::cacheFilePath("_init_ichol_", 0, false)),
              0);
    p->solveAsm(p, nullptr, false);
    EXPECT_EQ(p->m_status, 0);
    ASSERT_EQ(p->m_solution.size(), 2u);
    // These match the hand solution in the comment above the test, with the constraint active at
    // x0 - x1 = -0.5.
    EXPECT_NEAR(p->m_solution[0], -0.75, 1e-9);
    EXPECT_NEAR(p->m_solution[1], -0.25, 1e-9);
    ASSERT_EQ(p->m_multipliers.size(), 1u);
    // The one multiplier is the contact force: 100 * (-0.75) + 100 = 25.
    EXPECT_NEAR(p->m_multipliers[0], 25.0, 1e-9);
}

// The numbers of a gravity load file are read in the C format first: a German number format
// must not turn "1.000" into a thousand, while a file written with decimal commas still
// reads. A number out of the float range is refused, naming the file and the line.
TEST_F(GravityTest, NumbersReadAsCFirstAndOutOfRangeIsRefused)
{
    // A default-constructed QLocale is the current default, and it is set back at the end. The
    // loop uses only EXPECTs, so that line is always reached.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    model.m_freeBodies = 2;
    const struct
    {
        const char* text;
        nyV3d result;
    } cases[] = {
        {"Value = 1.000\nDirection = 0.5 0 -1\n", V::v(0.5f, 0, -1)},
        {"Value = 2,5\nDirection = 0 0 -1\n", V::v(0, 0, -2.5f)},
        {"Value = 1\nDirection = 0,5 0 -1,0\n", V::v(0.5f, 0, -1)},
        {"Value = 1e40\nDirection = 0 0 -1\n", V::v(0, 0, 0)},
        {"Value = 1\nDirection = 0 nan -1\n", V::v(0, 0, 0)},
        {"Value = 1\nDirection = 0 0 -1e39\n", V::v(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QFile::remove(dir.file("test.log"));
        const QString file = write("load.txt", c.text);
        const nyV3d g = model.loadGravityFile(file);
        EXPECT_EQ(g.x, c.result.x);
        EXPECT_EQ(g.y, c.result.y);
        EXPECT_EQ(g.z, c.result.z);
        // A zero z marks the refused cases, since every accepted case has a nonzero z.
        if (c.result.z == 0.0f) {
            EXPECT_TRUE(log().contains("Error loading gravity file: number out of range in " +
                                       file + ", line \""));
        } else {
            // An accepted file, decimal commas included, leaves the log empty.
            EXPECT_EQ(log(), "");
        }
    }
    QLocale::setDefault(previous);
}
