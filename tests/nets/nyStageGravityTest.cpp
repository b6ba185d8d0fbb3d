// The gravity forces of the nets follow the current stage: the matrices of its load file, taken
// only when the file reads whole, else the project's gravity matrices.

#include "core/nyAppLog.h"
#include "nets/nyGravityForces.h"
#include "nyGravityFiles.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "tests/nets/nyNetTestModel.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// The first node number of a table's first record, which tells the tables apart here.
qint32 firstNode(const QVector<nyGravityPartForces>& table)
{
    return table.isEmpty() || table[0].nodes.isEmpty() ? -1 : table[0].nodes[0].nodeNumber;
}

// Parts Skin and Frame on the base net and one further net; two free bodies. The project's
// own matrices carry node number 900 + net, each stage file's matrices 100 * file + net.
class StageGravityTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        services.m_dataPath = dir.path();
        previousLog = nyAppLog::fileName();
        nyAppLog::setFileName(dir.file("test.log"));
        model.m_partNames = QStringList{"Skin", "Frame"};
        model.m_freeBodies = 2;
        for (int i = 0; i < 2; ++i) {
            nyCalcNet* net = model.net(i);
            model.addNode(net, 0, 1000 * i + 10);
            model.addNode(net, 1, 1000 * i + 20);
            net->m_projectGravityForces = {record(900 + i)};
            net->m_gravityForces = net->m_projectGravityForces;
        }
        model.m_stage = &stage;
    }
    void TearDown() override { nyAppLog::setFileName(previousLog); }

    static nyGravityPartForces record(qint32 node)
    {
        return nyGravityPartForces{0, false, {{1, node, {1.0f}}}};
    }
    QString log() const { return QString::fromLatin1(dir.read("test.log")); }
    // Load file k: value and direction, and per listed net both parts' matrices, whose first
    // node number is 100 k + net; missingNet names a matrix of that net that is not there.
    QString loadFile(int k, const QVector<int>& nets, int missingNet = -1)
    {
        QByteArray text = "Value = 2\nDirection = 0 0 -1\n";
        const QString folder = QString("load%1/").arg(k);
        EXPECT_TRUE(QDir(dir.path()).mkpath(folder));
        for (const int i : nets) {
            for (const char* part : {"Skin", "Frame"}) {
                const QString name = QString("GravMatr%1_%2.bnr").arg(part).arg(i);
                text += "GravityMatrix =" + name.toUtf8() + "\n";
                if (i != missingNet)
                    EXPECT_TRUE(
                        dir.write(folder + name, nyGravityMatrixBytes({{1, 100 * k + i, {1.0f}}})));
            }
        }
        EXPECT_TRUE(dir.write(folder + "load.txt", text));
        return dir.file(folder + "load.txt");
    }
    qint32 netLoad(int i) { return firstNode(model.net(i)->m_gravityForces); }

    nyTestDir dir;
    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    QString previousLog;
    nyNetTestModel model;
    nyOperationStage stage;
};

} // namespace

// A load file whose matrices of a later net cannot be read changes no net, not even those read
// before the failure.
TEST_F(StageGravityTest, ALoadFileIsTakenOnlyWhole)
{
    const QString broken = loadFile(1, {0, 1}, 1);
    const nyV3d g = model.loadGravityFile(broken);
    EXPECT_EQ(lengthSquared(g), 0.0f);
    EXPECT_EQ(netLoad(0), 900);
    EXPECT_EQ(netLoad(1), 901);
    EXPECT_TRUE(log().contains("Error loading gravity file: net index = 1")) << log().toStdString();

    // Reading for a check changes nothing either; loading gives the listed nets the file's.
    const QString whole = loadFile(2, {0, 1});
    nyV3d read;
    QVector<QVector<nyGravityPartForces>> tables;
    ASSERT_TRUE(model.readGravityFile(whole, read, tables));
    EXPECT_EQ(read.z, -2.0f);
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(firstNode(tables[1]), 201);
    EXPECT_EQ(netLoad(0), 900);
    EXPECT_EQ(model.loadGravityFile(whole).z, -2.0f);
    EXPECT_EQ(netLoad(0), 200);
    EXPECT_EQ(netLoad(1), 201);
}

// Whatever load was read last, the nets take the current stage's: its file for the nets it
// lists, the project's matrices for the others, for a stage without a file and for one whose
// file cannot be read.
TEST_F(StageGravityTest, TheNetsCarryTheCurrentStagesLoad)
{
    const QString onlyBase = loadFile(1, {0});
    const QString both = loadFile(2, {0, 1});
    const QString broken = loadFile(3, {0, 1}, 1);
    nyOperationStage other;
    other.setGravityLoadFile(both);

    struct Step
    {
        const char* what;
        std::function<void()> act;
        bool reread;
        bool read;
        qint32 base, further;
    };
    const Step steps[] = {
        {"a stage without a file", [] {}, false, true, 900, 901},
        {"its file lists the base net", [&] { stage.setGravityLoadFile(onlyBase); }, false, true,
         100, 901},
        {"another file read for another stage", [&] { model.loadGravityFile(both); }, false, true,
         100, 901},
        {"the other stage current", [&] { model.m_stage = &other; }, false, true, 200, 201},
        {"the first stage current again", [&] { model.m_stage = &stage; }, false, true, 100, 901},
        {"its load taken back", [&] { stage.setGravityLoadFile(QString()); }, false, true, 900,
         901},
        {"a file that cannot be read whole", [&] { stage.setGravityLoadFile(broken); }, true, false,
         900, 901},
        {"no stage current", [&] { model.m_stage = nullptr; }, false, true, 900, 901},
    };
    for (const Step& s : steps) {
        s.act();
        nyV3d gravity{1.0f, 1.0f, 1.0f};
        EXPECT_EQ(model.followStageGravity(s.reread, &gravity), s.read) << s.what;
        EXPECT_EQ(netLoad(0), s.base) << s.what;
        EXPECT_EQ(netLoad(1), s.further) << s.what;
        if (!s.read)
            EXPECT_EQ(lengthSquared(gravity), 0.0f) << s.what;
    }
}

// Value times Direction is a float the stage keeps and saves: a product beyond the float range
// is refused with the file named, like a number beyond it.
TEST_F(StageGravityTest, AnOverflowingProductIsRefused)
{
    const struct
    {
        const char* text;
        float z;
    } cases[] = {
        {"Value = 1e30\nDirection = 0 0 -1e10\n", 0.0f},
        {"Value = -3e38\nDirection = 0 0 2\n", 0.0f},
        {"Value = 1e19\nDirection = 0 0 -1e19\n", -1e38f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QFile::remove(dir.file("test.log"));
        ASSERT_TRUE(dir.write("load.txt", c.text));
        const nyV3d g = model.loadGravityFile(dir.file("load.txt"));
        EXPECT_EQ(g.x, 0.0f);
        EXPECT_EQ(g.z, c.z);
        if (c.z == 0.0f)
            EXPECT_TRUE(log().contains("Error loading gravity file: number out of range in " +
                                       dir.file("load.txt")))
                << log().toStdString();
    }
}
