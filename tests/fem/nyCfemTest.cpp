#include "fem/nyCfem.h"
#include "core/nyAppSettings.h"
#include "fem/bdf/nyBdfReader.h"
#include "fem/export/nyBdfMerge.h"
#include "fem/model/nyBdfModel.h"
#include "fem/nyPointProjector.h"
#include "scene/nyNetScene.h"

#include "nyBdfDeck.h"
#include "nyChildProcess.h"
#include "nyLogCapture.h"
#include "nyNetBuilder.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nySolverBulkData.h"
#include "nyTestData.h"
#include "nyTestDir.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QSettings>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

#include <sys/stat.h>

namespace {

using Pairs = QVector<QPair<QByteArray, QByteArray>>;

// A 10 x 10 quadrilateral of grids 1 to 4 (z = 0) whose deck includes "MPC_root.bdf" with one
// MPC set (5), and the grids 10 and 20 of the scene's stacked pair.
QByteArray coarseDeck()
{
    return deck({line8({"GRID", "1", "", "0.0", "0.0", "0.0"}),
                 line8({"GRID", "2", "", "10.0", "0.0", "0.0"}),
                 line8({"GRID", "3", "", "10.0", "10.0", "0.0"}),
                 line8({"GRID", "4", "", "0.0", "10.0", "0.0"}),
                 line8({"GRID", "10", "", "3.0", "3.0", "0.0"}),
                 line8({"GRID", "20", "", "3.0", "3.0", "0.0"}),
                 line8({"MAT1", "1", "70000.", "", "0.3"}), line8({"PSHELL", "5", "1", "1.0", "1"}),
                 line8({"CQUAD4", "1", "5", "1", "2", "3", "4"}), "INCLUDE 'MPC_root.bdf'"});
}

} // namespace

TEST(CfemFiles, KeyFileTokens)
{
    const struct
    {
        const char* name;
        QByteArray text;
        Pairs pairs;
    } cases[] = {
        // Two tokens are too few to count.
        {"a lone pair", "BDF = run.bdf\r\n", {}},
        {"two lines",
         "BDF = run.bdf\r\nOUT = out.dat\r\n",
         {{"BDF ", " run.bdf"}, {"OUT ", " out.dat"}}},
        // Commas and line ends both separate tokens.
        {"three pairs",
         "BDF=run.bdf\nINTERPOLATE=coarse.bdf,POINTS=p.xyz\n",
         {{"BDF", "run.bdf"}, {"INTERPOLATE", "coarse.bdf"}, {"POINTS", "p.xyz"}}},
        {"an odd last token", "BDF=a\r\nOUT=b\r\nPOINTS\r\n", {{"BDF", "a"}, {"OUT", "b"}}},
        {"empty tokens dropped", "==BDF==a,,\r\n\r\nOUT=b", {{"BDF", "a"}, {"OUT", "b"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cfemPairs(c.text), c.pairs);
    }
}

TEST(CfemFiles, RunDeckAndIncludeNames)
{
    EXPECT_EQ(cfemContactName("/p/cfem/coarse.BDF"), QStringLiteral("/p/cfem/coarse_contact.bdf"));
    EXPECT_EQ(cfemContactName("/p/cfem/MPC_root.Bdf"),
              QStringLiteral("/p/cfem/MPC_root_contact.bdf"));
    // A name without ".bdf" never names its own file.
    EXPECT_EQ(cfemContactName("/p/cfem/run.dat"), QStringLiteral("/p/cfem/run.dat_contact.bdf"));
    // Folders keep their names: only the file's suffix changes, here and in INCLUDE lines.
    EXPECT_EQ(cfemContactName("/p/run.bdf.d/MPC_root.bdf"),
              QStringLiteral("/p/run.bdf.d/MPC_root_contact.bdf"));
    EXPECT_EQ(
        cfemContactRunDeck("INCLUDE 'run.bdf.d/MPC_root.bdf'\r\nINCLUDE sub.BDF/mesh.bdf\r\n"),
        QByteArray("INCLUDE 'run.bdf.d/MPC_root_contact.bdf'\r\n"
                   "INCLUDE sub.BDF/mesh_contact.bdf\r\n"));

    const QByteArray run = "SOL 101\nCEND\r\n\r\nBEGIN BULK\r\n$ mesh.bdf stays\r\n"
                           "INCLUDE 'MPC_root.bdf'\rINCLUDE 'Mesh.BDF'\r\nINCLUDE 'loads.dat'\r\n"
                           "ENDDATA";
    EXPECT_EQ(cfemContactRunDeck(run),
              QByteArray("SOL 101\r\nCEND\r\nBEGIN BULK\r\n$ mesh.bdf stays\r\n"
                         "INCLUDE 'MPC_root_contact.bdf'\r\nINCLUDE 'Mesh_contact.bdf'\r\n"
                         "INCLUDE 'loads.dat'\r\nENDDATA\r\n"));

    EXPECT_EQ(cfemPrintoutName("/p/c.d/run_contact.bdf"), QStringLiteral("/p/c.d/run_contact.f06"));
    EXPECT_EQ(cfemPrintoutName("/p/c.d/run"), QStringLiteral("/p/c.d/run.f06"));
    EXPECT_EQ(cfemSolverArguments("/p/cfem/run_contact.bdf"),
              (QStringList{"/p/cfem/run_contact.bdf", "out=/p/cfem/", "notify = no", "scratch=yes",
                           "old =no", "news=no", "delete=f04"}));
}

// An INCLUDE name that runs over several lines is joined as the reader joins it and rewritten
// whole: line by line its ".bdf" is not seen and the run would take the original file.
TEST(CfemFiles, IncludeNamesOverSeveralLinesAreRewrittenWhole)
{
    const QByteArray folder = "/a/folder/whose/name/is/long/enough/to/need/a/second/line/";
    const struct
    {
        const char* name;
        QByteArray runDeck;
        QStringList names; // the contact deck's include names
        QByteArray contactDeck;
    } cases[] = {
        {"a name on two lines", "INCLUDE 'MPC_\r\n        root.bdf'\r\nENDDATA\r\n",
         {"MPC_root_contact.bdf"}, "INCLUDE 'MPC_root_contact.bdf'\r\nENDDATA\r\n"},
        {"the suffix cut by the line end", "INCLUDE 'MPC_root.b\r\ndf'\r\n",
         {"MPC_root_contact.bdf"}, "INCLUDE 'MPC_root_contact.bdf'\r\n"},
        {"lower case, a blank line between", "include 'mesh\r\n\r\n  .BDF'\r\n",
         {"mesh_contact.bdf"}, "include 'mesh_contact.bdf'\r\n"},
        {"too long for one line",
         "INCLUDE '" + folder + "\r\n" + "MPC_root.bdf'\r\n",
         {QString::fromLatin1(folder) + "MPC_root_contact.bdf"},
         "INCLUDE '" + folder + "MPC_r\r\noot_contact.bdf'\r\n"},
        {"a name that never ends", "INCLUDE 'MPC_root.bdf\r\nGRID    1\r\n", {},
         "INCLUDE 'MPC_root_contact.bdf\r\nGRID    1\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray contact = cfemContactRunDeck(c.runDeck);
        EXPECT_EQ(contact, c.contactDeck);
        EXPECT_EQ(cfemIncludeNames(contact), c.names);
        for (const QByteArray& line : contact.split('\n'))
            EXPECT_LE(line.size(), 73) << line.constData(); // 72 columns and the CR
    }
}

TEST(CfemFiles, PrintoutSearch)
{
    const QByteArray printout = nyTestData::bytes("cfem/canned.f06");
    ASSERT_FALSE(printout.isEmpty());
    QVector<nyV3d> t, r;
    cfemReadPrintout(printout, {2, 12, 1, 3, 7}, t, r);
    ASSERT_EQ(t.size(), 5);
    ASSERT_EQ(r.size(), 5);
    // Grid 2 is not found in the row of grid 12: the pattern starts with a blank.
    EXPECT_FLOAT_EQ(t[0].x, 0.2f);
    EXPECT_FLOAT_EQ(r[0].z, 0.006f);
    EXPECT_FLOAT_EQ(t[1].x, -99.99999f);
    // The first row of grid 1 counts, not that of the later table.
    EXPECT_FLOAT_EQ(t[2].y, 0.2f);
    EXPECT_FLOAT_EQ(r[2].x, 0.001f);
    // A short row of grid 3 is passed over for the next one.
    EXPECT_FLOAT_EQ(t[3].z, 1.0f);
    EXPECT_FLOAT_EQ(r[3].z, 0.01f);
    // An id without a row keeps zeros.
    EXPECT_EQ(t[4].x, 0.0f);
    EXPECT_EQ(r[4].z, 0.0f);
}

// Which row each grid id takes: a blank, the id as printed, six blanks and "G" anywhere in a row
// of at least eight fields, the first such row in the printout. The table holds the values read
// from this printout, id by id.
TEST(CfemFiles, PrintoutRowsMatchedById)
{
    const QByteArray printout =
        "1    PRINTOUT WITH ROWS THAT MATCH AND ROWS THAT DO NOT\r\n"
        "      POINT ID.   TYPE          T1             T2             T3             R1\n"
        "            21      G      2.1 2.2 2.3 2.4 2.5 2.6\r\n"
        "           121      G      12.1 12.2 12.3 12.4 12.5 12.6\r"
        "            31       G     3.1 3.2 3.3 3.4 3.5 3.6\r\n" // seven blanks: no row of 31
        "            41\t     G     4.1 4.2 4.3 4.4 4.5 4.6\r\n" // a tab: no row of 41
        "51      G      5.1 5.2 5.3 5.4 5.5 5.6\r\n"             // no blank before the id
        "           x61      G      6.1 6.2 6.3 6.4 6.5 6.6\r\n" // another character before it
        "           071      G      7.1 7.2 7.3 7.4 7.5 7.6\r\n" // "071" is not 71 as printed
        "            -8      G      8.1 8.2 8.3 8.4 8.5 8.6\r\n"
        "            91      G      9.1 9.2 9.3\r\n" // too short: passed over
        "0 0 1 2\t3 4 5 6 92      G 93      G\r\n"   // both ids, mid-row
        "            91      G      -1.0E+01 +1.0E-2 -0.0 1.5E-3 2 3.40282347E+38\r\n"
        "            21      G      0.0 0.0 0.0 0.0 0.0 0.0\r\n" // a later table: not taken
        "             0      G      1 2 3 4 5 6\r\n"
        "                 32766      G      1 1 1 1 1 1\r\n"
        "        -2147483648      G      -3 -3 -3 -3 -3 -3\r\n"
        "    31      G      3.7 3.8 3.9 3.0 3.1 3.2\r\n";
    struct Row
    {
        qint32 id;
        nyV3d translation;
        nyV3d rotation;
    };
    const Row rows[] = {
        {21, {2.1f, 2.2f, 2.3f}, {2.4f, 2.5f, 2.6f}},
        {121, {12.1f, 12.2f, 12.3f}, {12.4f, 12.5f, 12.6f}},
        {1, {0, 0, 0}, {0, 0, 0}},
        {31, {3.7f, 3.8f, 3.9f}, {3.0f, 3.1f, 3.2f}},
        {41, {0, 0, 0}, {0, 0, 0}},
        {51, {0, 0, 0}, {0, 0, 0}},
        {61, {0, 0, 0}, {0, 0, 0}},
        {71, {0, 0, 0}, {0, 0, 0}},
        {-8, {8.1f, 8.2f, 8.3f}, {8.4f, 8.5f, 8.6f}},
        {91, {-10.0f, 0.01f, 0.0f}, {0.0015f, 2.0f, FLT_MAX}},
        {92, {1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}},
        {93, {1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}},
        {0, {1, 2, 3}, {4, 5, 6}},
        {32766, {1, 1, 1}, {1, 1, 1}},
        {-2147483647 - 1, {-3, -3, -3}, {-3, -3, -3}},
        {21, {2.1f, 2.2f, 2.3f}, {2.4f, 2.5f, 2.6f}}, // an id asked for twice gets the same row
    };
    QVector<qint32> ids;
    for (const Row& row : rows)
        ids << row.id;
    QVector<nyV3d> t, r;
    ASSERT_TRUE(cfemReadPrintout(printout, ids, t, r));
    ASSERT_EQ(t.size(), ids.size());
    ASSERT_EQ(r.size(), ids.size());
    for (int j = 0; j < ids.size(); ++j) {
        SCOPED_TRACE(ids[j]);
        const Row& row = rows[j];
        EXPECT_FLOAT_EQ(t[j].x, row.translation.x);
        EXPECT_FLOAT_EQ(t[j].y, row.translation.y);
        EXPECT_FLOAT_EQ(t[j].z, row.translation.z);
        EXPECT_FLOAT_EQ(r[j].x, row.rotation.x);
        EXPECT_FLOAT_EQ(r[j].y, row.rotation.y);
        EXPECT_FLOAT_EQ(r[j].z, row.rotation.z);
    }

    // No ids: empty lists; an empty printout: zeros.
    cfemReadPrintout(printout, {}, t, r);
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(r.isEmpty());
    cfemReadPrintout(QByteArray(), {21}, t, r);
    ASSERT_EQ(t.size(), 1);
    EXPECT_EQ(t[0].x, 0.0f);
}

// A diverged or garbled solution is refused, naming the grid and the value, never read as a
// zero displacement: one row per printout, the first of the grids asked for.
TEST(CfemFiles, PrintoutRowsWithoutFloatsAreRefused)
{
    const struct
    {
        const char* values; // T1 to R3 of grid 7's row
        const char* field;  // the field named
    } cases[] = {
        {"nan 0.0 0.0 0.0 0.0 0.0", "nan"},
        {"0.0 -nan 0.0 0.0 0.0 0.0", "-nan"},
        {"0.0 0.0 inf 0.0 0.0 0.0", "inf"},
        {"0.0 0.0 0.0 -INF 0.0 0.0", "-INF"},
        {"0.0 0.0 0.0 0.0 1.0E+39 0.0", "1.0E+39"},
        {"0.0 0.0 0.0 0.0 0.0 -1.E+40", "-1.E+40"},
        {"3.402824E+38 0.0 0.0 0.0 0.0 0.0", "3.402824E+38"},
        {"1.0E+400 0.0 0.0 0.0 0.0 0.0", "1.0E+400"},
        {"0.0 1.0-2 0.0 0.0 0.0 0.0", "1.0-2"},
        {"0.0 0.0 ******** 0.0 0.0 0.0", "********"},
        {"0.0 0.0 0.0 1.5E 0.0 0.0", "1.5E"},
        {"0.0 0.0 0.0 0.0 . 0.0", "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.values);
        const QByteArray printout = "             4      G      1 2 3 4 5 6\r\n"
                                    "             7      G      " +
                                    QByteArray(c.values) + "\r\n";
        QVector<nyV3d> t, r;
        QString why;
        EXPECT_FALSE(cfemReadPrintout(printout, {4, 7}, t, r, &why));
        EXPECT_EQ(why, QStringLiteral("The row of grid 7 holds \"%1\", which is no number within "
                                      "the float range")
                           .arg(QLatin1String(c.field)));
        // Nothing is taken from the printout, not even the sound row of grid 4.
        ASSERT_EQ(t.size(), 2);
        EXPECT_EQ(t[0].x, 0.0f);
        EXPECT_EQ(r[0].z, 0.0f);
        // A grid not asked for is not read: its row stands in no way.
        EXPECT_TRUE(cfemReadPrintout(printout, {4}, t, r));
        EXPECT_EQ(t[0].x, 1.0f);
    }
}

namespace {

// A project folder with a "cfem" folder holding the coarse model, its MPC include, a run deck
// and named points; a scene with one net whose one pair is closed.
struct CfemRun : ::testing::Test
{
    void SetUp() override
    {
        services.m_mainWindow = &window;
        QDir().mkpath(dir.file("cfem"));
        dir.write("cfem/coarse.bdf", coarseDeck());
        dir.write("cfem/MPC_root.bdf",
                  deck({line8({"MPC", "5", "1", "1", "1.0", "2", "1", "-1.0"})}));
        dir.write("cfem/run.bdf",
                  "SOL 101\r\nCEND\r\nBEGIN BULK\r\nINCLUDE 'coarse.bdf'\r\nENDDATA\r\n");
        // On grid 1, the middle of edge 1-2, on grid 3.
        dir.write("cfem/points.xyz", "P1 0 0 0\r\nP2 5 0 0\r\nP3 10 10 0\r\n");
        writeKeys("POINTS = points.xyz\r\nINTERPOLATE = coarse.bdf\r\nBDF = run.bdf\r\n"
                  "OUT = out.dat\r\n");

        scene.m_project.partCount = 2;
        scene.m_project.partNames[0] = "Skin";
        scene.m_project.partNames[1] = "Frame";
        net = nyTestNet(scene, 0);
        const int a = nyTestAddNode(scene, net, 0, 9, nyV3d{3, 3, 0});
        const int b = nyTestAddNode(scene, net, 1, 19, nyV3d{3, 3, 0});
        nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});
        appSettings().setValue(cfemSolverSettingKey, nyTestData::path("cfem/fake_nastran.sh"));
    }

    void TearDown() override { appSettings().remove(cfemSolverSettingKey); }

    void writeKeys(const QByteArray& text) { dir.write("cfem/cfem.dat", text); }

    // The boxes shown, as "title: text".
    QStringList boxes() const
    {
        QStringList shown;
        for (const auto& s : dialogs.m_shown)
            shown << s.title + ": " + s.text;
        return shown;
    }

    nyTestDir dir;
    QWidget window;
    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    nyNetScene scene{nullptr};
    nyCalcNet* net = nullptr;
};

} // namespace

TEST_F(CfemRun, ReadingTheKeyFileProjectsThePoints)
{
    // POINTS before INTERPOLATE: the points wait for the model.
    EXPECT_EQ(scene.readCfem(dir.path()), -1);
    ASSERT_NE(scene.m_pointProjector, nullptr);
    ASSERT_NE(scene.m_pointProjector->model(), nullptr);
    EXPECT_EQ(scene.m_cfemModelPath, dir.file("cfem/run.bdf"));
    EXPECT_EQ(scene.m_cfemOutPath, dir.file("cfem/out.dat"));
    EXPECT_EQ(dir.read("projections.dat"),
              QByteArray("P1 0.000 0.000 0.000\r\nP2 5.000 0.000 0.000\r\nP3 10.000 10.000 "
                         "0.000\r\n"));
    EXPECT_TRUE(dialogs.m_shown.isEmpty());

    // A point off the model: its index.
    dir.write("cfem/points.xyz", "P1 0 0 0\r\nFar 500 500 500\r\n");
    EXPECT_EQ(scene.readCfem(dir.path()), 1);
    EXPECT_EQ(dir.read("projections.dat"), QByteArray("P1 0.000 0.000 0.000\r\n"));

    // A model that cannot be read: "Bad data" with the reader's reason, points but no model, so
    // none is placed.
    writeKeys("INTERPOLATE = missing.bdf\r\nPOINTS = points.xyz\r\n");
    EXPECT_EQ(scene.readCfem(dir.path()), 0);
    EXPECT_EQ(boxes(), QStringList{"Read CFEM: Bad data\n\nCannot open file " +
                                   dir.file("cfem/missing.bdf")});
    EXPECT_EQ(scene.m_pointProjector->model(), nullptr);
    EXPECT_EQ(scene.m_pointProjector->m_points.size(), 2);

    // No key file: -2, and the projector stays as it was.
    QFile::remove(dir.file("cfem/cfem.dat"));
    nyPointProjector* before = scene.m_pointProjector;
    EXPECT_EQ(scene.readCfem(dir.path()), -2);
    EXPECT_EQ(scene.m_pointProjector, before);
}

// Values may be relative paths below the "cfem" folder; a path that is absolute or climbs with
// ".." is not taken, and the application log says which.
TEST_F(CfemRun, KeyValuesAreRelativePathsInsideTheProject)
{
    QDir().mkpath(dir.file("cfem/models"));
    dir.write("cfem/models/coarse.bdf", coarseDeck());
    dir.write("cfem/models/MPC_root.bdf",
              deck({line8({"MPC", "5", "1", "1", "1.0", "2", "1", "-1.0"})}));
    dir.write("outside.bdf", coarseDeck());
    const struct
    {
        const char* name;
        QByteArray value;
        QString model; // the coupling model's first file, empty when none is loaded
        bool logged;
    } cases[] = {
        {"a folder below cfem", "models/coarse.bdf", "cfem/models/coarse.bdf", false},
        {"backslashes", "models\\coarse.bdf", "cfem/models/coarse.bdf", false},
        {"dot parts", "./models//coarse.bdf", "cfem/models/coarse.bdf", false},
        {"climbing", "../outside.bdf", "", true},
        {"climbing back in", "models/../models/coarse.bdf", "", true},
        {"absolute", dir.file("outside.bdf").toLatin1(), "", true},
        {"a drive", "C:\\models\\coarse.bdf", "", true},
        {"the folder itself", ".", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nyLogCapture log;
        dialogs.m_shown.clear();
        writeKeys("INTERPOLATE = " + c.value + "\r\nPOINTS = points.xyz\r\n");
        scene.readCfem(dir.path());
        const nyBdfModel* model = scene.m_pointProjector->model();
        if (c.model.isEmpty()) {
            EXPECT_EQ(model, nullptr);
            EXPECT_TRUE(dialogs.m_shown.isEmpty()); // refused, not tried
        } else {
            ASSERT_NE(model, nullptr);
            EXPECT_EQ(model->reader()->includeFileName(0), dir.file(c.model));
        }
        if (c.logged) {
            ASSERT_EQ(log.lines().size(), 1);
            EXPECT_EQ(log.lines()[0], QStringLiteral("Read CFEM: INTERPOLATE is ignored: \"") +
                                          QString::fromLatin1(c.value) +
                                          "\" is no relative path inside the project's folder");
        } else {
            EXPECT_FALSE(log.lines().join("|").contains("Read CFEM"));
        }
    }

    // The other keys take paths alike.
    writeKeys("BDF = runs/run.bdf\r\nOUT = /tmp/out.dat\r\n");
    scene.m_cfemOutPath.clear();
    scene.readCfem(dir.path());
    EXPECT_EQ(scene.m_cfemModelPath, dir.file("cfem/runs/run.bdf"));
    EXPECT_TRUE(scene.m_cfemOutPath.isEmpty());
}

namespace {

// A card of the run deck's own that uses set id of a kind.
QByteArray runDeckSetCard(nyBdfSetKind kind, int id)
{
    const QByteArray set = QByteArray::number(id);
    switch (kind) {
    case nyBdfSetKind::Load:
        return deck({line8({"FORCE", set.constData(), "3", "0", "1.", "1.", "0.", "0."})});
    case nyBdfSetKind::Spc:
        return deck({line8({"SPC1", set.constData(), "123", "4"})});
    case nyBdfSetKind::Mpc:
        return deck({line8({"MPC", set.constData(), "4", "2", "1.0", "3", "2", "-1.0"})});
    }
    return QByteArray();
}

} // namespace

// The run deck's own sets meet the contact include's as a merged model's sets meet a merge's:
// the new MPC sets lie above every MPC and MPCADD id of the run deck and of the coupling model
// (a run deck's MPCADD 5 is no new set), and each fixed set of the deck that the run deck has
// too is refused naming the set (nothing written, the solver not run), or, where no run deck
// selects it, left to the contact cards alone.
TEST_F(CfemRun, TheIncludesSetsMeetNoSetOfTheRunDeck)
{
    const QByteArray mesh = deck(
        {line8({"GRID", "1", "", "0.0", "0.0", "0.0"}),
         line8({"GRID", "2", "", "10.0", "0.0", "0.0"}),
         line8({"GRID", "3", "", "10.0", "10.0", "0.0"}),
         line8({"GRID", "4", "", "0.0", "10.0", "0.0"}),
         line8({"GRID", "10", "", "3.0", "3.0", "0.0"}),
         line8({"GRID", "20", "", "3.0", "3.0", "0.0"}), line8({"MAT1", "1", "70000.", "", "0.3"}),
         line8({"PSHELL", "5", "1", "1.0", "1"}), line8({"CQUAD4", "1", "5", "1", "2", "3", "4"})});
    dir.write("cfem/coarse.bdf", mesh + "INCLUDE 'MPC_root.bdf'\r\n");
    dir.write("cfem/MPC_root.bdf", deck({line8({"MPC", "1", "1", "1", "1.0", "2", "1", "-1.0"}),
                                         line8({"MPC", "2", "3", "1", "1.0", "4", "1", "-1.0"})}));
    // A second closed pair on the stack: two new sets.
    nyTestAddStack(scene, net, {0, 1}, {0.0f}, {0.5f});
    auto runWith = [&](const QByteArray& own) {
        dir.write("cfem/run.bdf", "SOL 101\r\nCEND\r\nMPC = 3\r\nBEGIN BULK\r\n" + mesh + own +
                                      "INCLUDE 'MPC_root.bdf'\r\nENDDATA\r\n");
        QFile::remove(dir.file("cfem/MPC_root_contact.bdf"));
        QFile::remove(dir.file("cfem/run_contact.bdf"));
        dialogs.m_shown.clear();
        EXPECT_EQ(scene.readCfem(dir.path()), -1);
        return scene.runCfem();
    };

    {
        SCOPED_TRACE("the run deck's MPCADD 5");
        ASSERT_TRUE(runWith(deck({line8({"MPCADD", "5", "1", "2"})})));
        EXPECT_EQ(boxes(), QStringList{"Run CFEM: CFEM executed"});
        const nySolverBulkData bulk = readBulkDataAsSolver(dir.file("cfem/run_contact.bdf"));
        ASSERT_TRUE(bulk.error.isEmpty()) << qPrintable(bulk.error);
        QSet<int> sets;
        for (const nySolverBulkData::Equation& e : bulk.equations())
            sets.insert(e.set);
        EXPECT_EQ(bulk.equations().size(), 4);
        EXPECT_EQ(sets.size(), 4);
        EXPECT_TRUE(sets.contains(1) && sets.contains(2));
        for (const int model : {3, 5})
            EXPECT_FALSE(sets.contains(model))
                << "a new set takes the run deck's MPCADD id " << model << ":\n"
                << dir.read("cfem/MPC_root_contact.bdf").constData();
        const QVector<int> combined = bulk.mpcAddSets(3);
        EXPECT_EQ(QSet<int>(combined.begin(), combined.end()), sets);
    }

    for (const nyContactDeckSet& set : contactDeckSets) {
        if (set.forceDeck)
            continue;
        SCOPED_TRACE(std::string(set.card) + " " + std::to_string(set.id));
        const bool ran = runWith(runDeckSetCard(set.kind, set.id));
        if (set.selectedByRuns) {
            EXPECT_FALSE(ran);
            ASSERT_EQ(boxes().size(), 1);
            const QString box = boxes()[0];
            EXPECT_TRUE(box.startsWith(QStringLiteral("Run CFEM: The contact deck cannot write "
                                                      "its %1 %2: the model has ")
                                           .arg(QLatin1String(set.card))
                                           .arg(set.id)) &&
                        box.endsWith(QStringLiteral(" set %1 of its own").arg(set.id)))
                << qPrintable(box);
            EXPECT_FALSE(QFile::exists(dir.file("cfem/MPC_root_contact.bdf")));
            EXPECT_FALSE(QFile::exists(dir.file("cfem/run_contact.bdf")));
            continue;
        }
        ASSERT_TRUE(ran) << qPrintable(boxes().join("|"));
        // The run deck's set keeps its one card; the deck's SPCADD combines another id.
        const nySolverBulkData bulk = readBulkDataAsSolver(dir.file("cfem/run_contact.bdf"));
        ASSERT_TRUE(bulk.error.isEmpty()) << qPrintable(bulk.error);
        EXPECT_EQ(bulk.ids(set.card).count(set.id), 1);
        const QVector<const nySolverCard*> spcadd = bulk.named("SPCADD");
        ASSERT_EQ(spcadd.size(), 1);
        EXPECT_FALSE(spcadd[0]->fields.mid(1).contains(QByteArray::number(set.id)))
            << dir.read("cfem/MPC_root_contact.bdf").constData();
    }
}

TEST_F(CfemRun, EndToEndWithTheFakeSolver)
{
    ASSERT_EQ(scene.readCfem(dir.path()), -1);
    EXPECT_TRUE(scene.runCfem());
    EXPECT_EQ(boxes(), QStringList{"Run CFEM: CFEM executed"});

    // The contact run deck names the contact version of the model, which names that of the
    // MPC include.
    EXPECT_EQ(dir.read("cfem/run_contact.bdf"),
              QByteArray("SOL 101\r\nCEND\r\nBEGIN BULK\r\nINCLUDE 'coarse_contact.bdf'\r\n"
                         "ENDDATA\r\n"));
    EXPECT_EQ(dir.read("cfem/coarse_contact.bdf"),
              QByteArray(coarseDeck()).replace("MPC_root.bdf", "MPC_root_contact.bdf"));
    // The MPC include's contact version holds the constraint deck with the model's set 5.
    const QByteArray mpc = dir.read("cfem/MPC_root_contact.bdf");
    EXPECT_TRUE(
        mpc.startsWith("$ Multipoint Constraints of Group : \r\nMPCADD  3       5       6  "))
        << mpc.constData();
    // An included file holds cards only: an ENDDATA in it would end the solver's bulk data.
    EXPECT_FALSE(mpc.contains("ENDDATA")) << mpc.constData();
    // The solver's arguments, and its log removed.
    EXPECT_EQ(dir.read("cfem/solver_args.txt"),
              (dir.file("cfem/run_contact.bdf") + "\nout=" + dir.file("cfem") +
               "/\nnotify = no\nscratch=yes\nold =no\nnews=no\ndelete=f04\n")
                  .toLatin1());
    EXPECT_FALSE(QFile::exists(dir.file("cfem/_NYRO.log")));

    // Grids 1, 2 and 3 of the canned printout, weighted by the projections.
    EXPECT_EQ(scene.m_pointProjector->m_resultGridIds, (QVector<qint32>{1, 2, 3}));
    EXPECT_EQ(dir.read("cfem/outCFEM.dat"), QByteArray("Ux   Uy   Uz   Rotx   Roty    Rotz\r\n"
                                                       "P1 0.1 0.2 0.3 0.001 0.002 0.003\r\n"
                                                       "P2 0.15 0.3 0.45 0.0015 0.003 0.0045\r\n"
                                                       "P3 0 0 1 0 0 0.01\r\n"));
    EXPECT_EQ(dir.read("cfem/out.dat"),
              QByteArray("P1 0.100 0.200 0.300\r\nP2 5.150 0.300 0.450\r\n"
                         "P3 10.000 10.000 1.000\r\n"));
    // No stencil: every gap is 0.
    EXPECT_EQ(dir.read("cfem/outGAP.dat"), QByteArray("P1 0.000\r\nP2 0.000\r\nP3 0.000\r\n"));
}

// On a full disk a contact version that cannot be written is named in a box and the solver is
// not run. The include is written before the run deck, which is not replaced after a failed
// include, so a new run deck never stands beside a stale include.
TEST_F(CfemRun, ContactDecksThatCannotBeWrittenAreReported)
{
    // A run deck whose contact version is longer than the include's.
    QByteArray run = "SOL 101\r\nCEND\r\nBEGIN BULK\r\n";
    for (int i = 0; i < 40; ++i)
        run += "$ a comment line that the contact run deck keeps\r\n";
    run += "INCLUDE 'coarse.bdf'\r\nENDDATA\r\n";
    dir.write("cfem/run.bdf", run);
    ASSERT_EQ(scene.readCfem(dir.path()), -1);
    ASSERT_TRUE(scene.runCfem());
    const QByteArray include = dir.read("cfem/MPC_root_contact.bdf");
    const qint64 modelSize = dir.read("cfem/coarse_contact.bdf").size();
    const qint64 runDeckSize = dir.read("cfem/run_contact.bdf").size();
    ASSERT_LT(std::max<qint64>(include.size(), modelSize) + 16, runDeckSize);

    const QByteArray old = "old deck\r\n";
    const struct
    {
        const char* name;
        qint64 limit;
        QString failed;         // the file named in the box
        QByteArray includeThen; // the include's bytes afterwards
    } cases[] = {
        {"no room for the include", 8, dir.file("cfem/MPC_root_contact.bdf"), old},
        {"no room for the run deck", std::max<qint64>(include.size(), modelSize) + 8,
         dir.file("cfem/run_contact.bdf"), include},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dir.write("cfem/MPC_root_contact.bdf", old));
        ASSERT_TRUE(dir.write("cfem/run_contact.bdf", old));
        QFile::remove(dir.file("cfem/solver_args.txt"));
        const QStringList expected{"Run CFEM: Can't write " + c.failed};
        EXPECT_EQ(runWithFileSizeLimit(c.limit,
                                       [&] {
                                           dialogs.m_shown.clear();
                                           const bool ran = scene.runCfem();
                                           return !ran && boxes() == expected ? 0 : 1;
                                       }),
                  0);
        EXPECT_EQ(dir.read("cfem/MPC_root_contact.bdf"), c.includeThen);
        EXPECT_EQ(dir.read("cfem/run_contact.bdf"), old);
        EXPECT_FALSE(QFile::exists(dir.file("cfem/solver_args.txt")));
    }
}

TEST_F(CfemRun, FailedSolverRunsShowTheErrorAndWriteNoResults)
{
    ASSERT_EQ(scene.readCfem(dir.path()), -1);
    const QString heading = "Run CFEM: Cannot  read Nastran results";
    const struct
    {
        const char* name;
        QString program;
        QString box; // its start: each box says why
    } cases[] = {
        {"no solver named", QString(),
         heading + ":\nno solver is named in the setting \"CFEM solver\""},
        {"cannot start", dir.file("no_such_solver"),
         heading + ":\n" + dir.file("no_such_solver") + " cannot be started: "},
        {"fails", QStringLiteral("/bin/false"), heading + ":\n/bin/false ended with code 1"},
        {"writes no printout", QStringLiteral("/bin/true"),
         heading + " from " + dir.file("cfem/run_contact.f06") + ":\nThe printout cannot be read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.m_shown.clear();
        appSettings().setValue(cfemSolverSettingKey, c.program);
        EXPECT_FALSE(scene.runCfem());
        ASSERT_EQ(boxes().size(), 1);
        EXPECT_TRUE(boxes()[0].startsWith(c.box)) << qPrintable(boxes()[0]);
        EXPECT_FALSE(QFile::exists(dir.file("cfem/outCFEM.dat")));
        EXPECT_FALSE(QFile::exists(dir.file("cfem/out.dat")));
        EXPECT_FALSE(QFile::exists(dir.file("cfem/outGAP.dat")));
    }
}

// A solver whose printout shows a diverged solution at a grid the points stand on: the run ends
// with a box naming the grid, and no result file is written.
TEST_F(CfemRun, ADivergedPrintoutIsRefusedNamingTheGrid)
{
    ASSERT_EQ(scene.readCfem(dir.path()), -1);
    // The fake solver copies the canned printout that stands beside it.
    QDir().mkpath(dir.file("solver"));
    ASSERT_TRUE(QFile::copy(nyTestData::path("cfem/fake_nastran.sh"), dir.file("solver/run.sh")));
    dir.write("solver/canned.f06",
              "             1      G      1.0E-01 2.0E-01 3.0E-01 0.0 0.0 0.0\r\n"
              "             2      G      nan nan nan nan nan nan\r\n"
              "             3      G      0.0 0.0 1.0 0.0 0.0 0.0\r\n"
              " * * * END OF JOB * * *\r\n");
    appSettings().setValue(cfemSolverSettingKey, dir.file("solver/run.sh"));
    EXPECT_FALSE(scene.runCfem());
    EXPECT_EQ(boxes(), QStringList{"Run CFEM: Cannot  read Nastran results from " +
                                   dir.file("cfem/run_contact.f06") +
                                   ":\nThe row of grid 2 holds \"nan\", which is no number "
                                   "within the float range"});
    EXPECT_FALSE(QFile::exists(dir.file("cfem/outCFEM.dat")));
    EXPECT_FALSE(QFile::exists(dir.file("cfem/out.dat")));
    EXPECT_FALSE(QFile::exists(dir.file("cfem/outGAP.dat")));
}

// A run deck whose INCLUDE of the model runs over two lines names the contact version; one whose
// name cannot be written again within 72 columns is refused before anything is written.
TEST_F(CfemRun, AnIncludeOverTwoLinesNamesTheContactVersionOrTheRunIsRefused)
{
    dir.write("cfem/run.bdf", "SOL 101\r\nCEND\r\nBEGIN BULK\r\nINCLUDE 'coar\r\n"
                              "        se.bdf'\r\nENDDATA\r\n");
    ASSERT_EQ(scene.readCfem(dir.path()), -1);
    EXPECT_TRUE(scene.runCfem());
    EXPECT_EQ(boxes(), QStringList{"Run CFEM: CFEM executed"});
    EXPECT_EQ(cfemIncludeNames(dir.read("cfem/run_contact.bdf")),
              (QStringList{"coarse_contact.bdf"}));
    EXPECT_TRUE(dir.read("cfem/MPC_root_contact.bdf").startsWith("$ Multipoint"));

    // A first line longer than a card's 72 columns whose name has blanks on both sides of every
    // place where it could be cut again (the reader's trimming would lose them): the run deck
    // would keep naming the original file, so the run is refused.
    dialogs.m_shown.clear();
    for (const char* name : {"cfem/run_contact.bdf", "cfem/MPC_root_contact.bdf",
                             "cfem/solver_args.txt", "cfem/out.dat"})
        QFile::remove(dir.file(name));
    QByteArray spaced;
    for (int i = 0; i < 40; ++i)
        spaced += "a ";
    dir.write("cfem/run.bdf",
              "BEGIN BULK\r\nINCLUDE '" + spaced + "\r\n" + "/../MPC_root.bdf'\r\nENDDATA\r\n");
    EXPECT_FALSE(scene.runCfem());
    ASSERT_EQ(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].title, QStringLiteral("Run CFEM"));
    EXPECT_TRUE(dialogs.m_shown[0].text.startsWith("Can't name the contact version of a a"))
        << dialogs.m_shown[0].text.toStdString();
    for (const char* name : {"cfem/run_contact.bdf", "cfem/MPC_root_contact.bdf",
                             "cfem/solver_args.txt", "cfem/out.dat"})
        EXPECT_FALSE(QFile::exists(dir.file(name))) << name;
}

// Without a coupling model there is nothing to run on and nothing is said (the opening has
// reported the model that could not be read). A model that includes no "MPC_" file leaves the
// constraints no file to go to: the run says so and writes nothing.
TEST_F(CfemRun, WithoutACouplingModelTheRunStopsAndWithoutAnMpcIncludeItSaysWhy)
{
    // No projector, then a projector without a model.
    EXPECT_FALSE(scene.runCfem());
    writeKeys("BDF = run.bdf\r\nINTERPOLATE = missing.bdf\r\nOUT = out.dat\r\n");
    scene.readCfem(dir.path());
    dialogs.m_shown.clear();
    EXPECT_FALSE(scene.runCfem());
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
    EXPECT_FALSE(QFile::exists(dir.file("cfem/run_contact.bdf")));

    // A model without an "MPC_" include (the run deck includes one, the model does not): no
    // constraint deck, no solver run, and a box that says why.
    dir.write("cfem/plain.bdf", coarseDeck().replace("INCLUDE 'MPC_root.bdf'", "$"));
    writeKeys("BDF = run.bdf\r\nINTERPOLATE = plain.bdf\r\nOUT = out.dat\r\n");
    ASSERT_EQ(scene.readCfem(dir.path()), -1);
    ASSERT_NE(scene.m_pointProjector->model(), nullptr);
    EXPECT_FALSE(scene.runCfem());
    EXPECT_EQ(boxes(), QStringList{"Run CFEM: The coupling model " + dir.file("cfem/plain.bdf") +
                                   " includes no file whose name holds \"MPC_\", which would "
                                   "take the contact constraints"});
    dialogs.m_shown.clear();
    EXPECT_FALSE(QFile::exists(dir.file("cfem/MPC_root_contact.bdf")));
    EXPECT_FALSE(QFile::exists(dir.file("cfem/run_contact.bdf")));
    EXPECT_FALSE(QFile::exists(dir.file("cfem/solver_args.txt")));

    // A missing run deck, and one that is a FIFO (whose open would wait for a writer).
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("cfem/pipe.bdf")).constData(), 0600), 0);
    for (const char* deckName : {"gone.bdf", "pipe.bdf"}) {
        SCOPED_TRACE(deckName);
        writeKeys(QByteArray("BDF = ") + deckName +
                  "\r\nINTERPOLATE = coarse.bdf\r\nOUT = out.dat\r\n");
        ASSERT_EQ(scene.readCfem(dir.path()), -1);
        EXPECT_FALSE(scene.runCfem());
        EXPECT_TRUE(dialogs.m_shown.isEmpty());
        EXPECT_FALSE(QFile::exists(dir.file("cfem/solver_args.txt")));
    }
}

// Every deck the run writes, read as a solver reads it: the contact run deck with the contact
// version of its MPC include spliced where the INCLUDE stands, the bulk data ending at the
// first ENDDATA wherever it stands. The model's cards after the INCLUDE are all there, every
// equation's dependent freedom stands in one equation only, and the MPCADD the run selects
// combines exactly the sets the deck defines, over grids it defines.
TEST_F(CfemRun, TheRunDeckReadsAsASolverReadsItWithEveryEquationOnce)
{
    // The coupling model is the run deck itself: the stack's two grids (10 and 20, one per
    // part, at one position), an equation of its own (set 7) before the include of set 5, and
    // the elements after it.
    dir.write(
        "cfem/model.bdf",
        deck({"SOL 101", "CEND", "MPC = 3", "BEGIN BULK",
              line8({"GRID", "1", "", "0.0", "0.0", "0.0"}),
              line8({"GRID", "2", "", "10.0", "0.0", "0.0"}),
              line8({"GRID", "3", "", "10.0", "10.0", "0.0"}),
              line8({"GRID", "4", "", "0.0", "10.0", "0.0"}),
              line8({"GRID", "10", "", "3.0", "3.0", "0.0"}),
              line8({"GRID", "20", "", "3.0", "3.0", "0.0"}),
              line8({"MPC", "7", "3", "3", "1.0", "4", "3", "-1.0"}), "INCLUDE 'MPC_root.bdf'",
              line8({"MAT1", "1", "70000.", "", "0.3"}), line8({"PSHELL", "5", "1", "1.0", "1"}),
              line8({"CQUAD4", "1", "5", "1", "2", "3", "4"}), "ENDDATA"}));
    writeKeys("POINTS = points.xyz\r\nINTERPOLATE = model.bdf\r\nBDF = model.bdf\r\n"
              "OUT = out.dat\r\n");
    ASSERT_EQ(scene.readCfem(dir.path()), -1);
    ASSERT_TRUE(scene.runCfem());
    EXPECT_EQ(boxes(), QStringList{"Run CFEM: CFEM executed"});

    const nySolverBulkData bulk = readBulkDataAsSolver(dir.file("cfem/model_contact.bdf"));
    ASSERT_TRUE(bulk.error.isEmpty()) << qPrintable(bulk.error);
    EXPECT_EQ(bulk.files, (QStringList{dir.file("cfem/model_contact.bdf"),
                                       dir.file("cfem/MPC_root_contact.bdf")}));
    EXPECT_TRUE(bulk.ended);
    // Every card of the model, the ones after the INCLUDE too, and the additional grid.
    QVector<int> grids = bulk.ids("GRID");
    std::sort(grids.begin(), grids.end());
    EXPECT_EQ(grids, (QVector<int>{1, 2, 3, 4, 10, 20, 5550000}));
    EXPECT_EQ(bulk.ids("CQUAD4"), QVector<int>{1});
    EXPECT_EQ(bulk.ids("MAT1"), QVector<int>{1});

    // One equation per dependent freedom (the first term of an MPC), over defined grids: the
    // model's two and the one tying the stack's pair to the additional grid.
    QMap<QPair<int, int>, int> dependents;
    QSet<int> sets;
    for (const nySolverBulkData::Equation& e : bulk.equations()) {
        ASSERT_FALSE(e.terms.isEmpty());
        ++dependents[e.terms.first()];
        sets.insert(e.set);
        for (const QPair<int, int>& term : e.terms)
            EXPECT_TRUE(grids.contains(term.first)) << "set " << e.set << " grid " << term.first;
    }
    EXPECT_EQ(bulk.equations().size(), 3);
    for (auto it = dependents.cbegin(); it != dependents.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << "grid " << it.key().first << " component " << it.key().second
                                 << " is dependent in several equations";
    EXPECT_EQ(sets, (QSet<int>{5, 7, 8}));
    const QVector<int> combined = bulk.mpcAddSets(3);
    EXPECT_EQ(QSet<int>(combined.begin(), combined.end()), sets);
    EXPECT_EQ(bulk.named("MPCADD").size(), 1);
}

TEST_F(CfemRun, ResultNamesAndUnreadablePrintout)
{
    ASSERT_EQ(scene.readCfem(dir.path()), -1);
    QVector<nyV3d> t, r;
    EXPECT_EQ(scene.readCfemResults(dir.file("cfem/none.f06"), t, r), 104);
    QByteArray zero = "             1      G  1 2 3 4 5 6";
    zero += '\0';
    dir.write("cfem/zero.f06", zero);
    EXPECT_EQ(scene.readCfemResults(dir.file("cfem/zero.f06"), t, r), 104);

    // A point past the name list gets an empty name.
    scene.m_pointProjector->m_pointNames = QStringList{"P1"};
    scene.m_pointProjector->fillResultGridIds();
    t = QVector<nyV3d>(3, nyV3d{0, 0, 0});
    r = t;
    ASSERT_TRUE(scene.writeCfemResults(t, r));
    EXPECT_EQ(dir.read("cfem/outGAP.dat"), QByteArray("P1 0.000\r\n 0.000\r\n 0.000\r\n"));
    // An OUT file that cannot be created (a folder stands there): none of the three is written.
    QFile::remove(dir.file("cfem/outGAP.dat"));
    QFile::remove(dir.file("cfem/outCFEM.dat"));
    QDir().mkpath(dir.file("cfem/blocked"));
    scene.m_cfemOutPath = dir.file("cfem/blocked");
    EXPECT_FALSE(scene.writeCfemResults(t, r));
    EXPECT_FALSE(QFile::exists(dir.file("cfem/outGAP.dat")));
    EXPECT_FALSE(QFile::exists(dir.file("cfem/outCFEM.dat")));
}

// An MPC include not named "*.bdf" gets its constraints in "<name>_contact.bdf", which the files
// that include it do not name: the solver would run without them, so the run is refused before
// anything is written or run.
TEST_F(CfemRun, ARunDeckThatDoesNotIncludeTheConstraintsIsRefused)
{
    for (const QString& include : QStringList{"MPC_root.dat", "MPC_root.inc", "MPC_root"}) {
        SCOPED_TRACE(include.toStdString());
        dir.write("cfem/" + include,
                  deck({line8({"MPC", "5", "1", "1", "1.0", "2", "1", "-1.0"})}));
        dir.write("cfem/other.bdf", coarseDeck().replace("MPC_root.bdf", include.toLatin1()));
        dir.write("cfem/run.bdf", "SOL 101\r\nCEND\r\nBEGIN BULK\r\nINCLUDE 'other.bdf'\r\n"
                                  "INCLUDE '" +
                                      include.toLatin1() + "'\r\nENDDATA\r\n");
        writeKeys("POINTS = points.xyz\r\nINTERPOLATE = other.bdf\r\nBDF = run.bdf\r\n"
                  "OUT = out.dat\r\n");
        ASSERT_EQ(scene.readCfem(dir.path()), -1);
        dialogs.m_shown.clear();
        EXPECT_FALSE(scene.runCfem());
        EXPECT_EQ(boxes(), QStringList{"Run CFEM: Can't name the contact version of " + include +
                                       " in " + dir.file("cfem/other.bdf")});
        for (const QString& name :
             QStringList{"cfem/run_contact.bdf", "cfem/" + include + "_contact.bdf",
                         "cfem/other_contact.bdf", "cfem/solver_args.txt"})
            EXPECT_FALSE(QFile::exists(dir.file(name))) << qPrintable(name);
    }
}

// A solver that ends well without writing a printout leaves none: the printout of an earlier
// run is never read as this run's result.
TEST_F(CfemRun, APrintoutOfAnEarlierRunIsNeverReadAsThisRunsResult)
{
    ASSERT_EQ(scene.readCfem(dir.path()), -1);
    ASSERT_TRUE(scene.runCfem());
    ASSERT_TRUE(QFile::exists(dir.file("cfem/run_contact.f06")));
    for (const char* name : {"cfem/outCFEM.dat", "cfem/out.dat", "cfem/outGAP.dat"})
        ASSERT_TRUE(QFile::remove(dir.file(name)));
    appSettings().setValue(cfemSolverSettingKey, QStringLiteral("/bin/true"));
    dialogs.m_shown.clear();
    EXPECT_FALSE(scene.runCfem());
    EXPECT_EQ(boxes(),
              QStringList{"Run CFEM: Cannot  read Nastran results from " +
                          dir.file("cfem/run_contact.f06") + ":\nThe printout cannot be read"});
    for (const char* name : {"cfem/outCFEM.dat", "cfem/out.dat", "cfem/outGAP.dat"})
        EXPECT_FALSE(QFile::exists(dir.file(name))) << name;
}

// Run CFEM as the window starts it: a Calculate that fails (it shows why) ends the run before
// a contact deck is written from an earlier solution; one that succeeds runs on; a scene that
// needs none is not calculated.
TEST_F(CfemRun, AFailedCalculateEndsTheRun)
{
    ASSERT_EQ(scene.readCfem(dir.path()), -1);
    int calls = 0;
    scene.m_needsComputation = true;
    dialogs.m_shown.clear();
    EXPECT_FALSE(scene.runCfem([&calls] {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(dialogs.m_shown.isEmpty());
    for (const char* name :
         {"cfem/MPC_root_contact.bdf", "cfem/run_contact.bdf", "cfem/solver_args.txt"})
        EXPECT_FALSE(QFile::exists(dir.file(name))) << name;

    EXPECT_TRUE(scene.runCfem([&calls] {
        ++calls;
        return true;
    }));
    EXPECT_EQ(calls, 2);
    scene.m_needsComputation = false;
    EXPECT_TRUE(scene.runCfem([&calls] {
        ++calls;
        return false;
    }));
    EXPECT_EQ(calls, 2);
}

namespace {

// A displacement-table row as the solver prints it: the id, "G" and six values in exponent form.
QByteArray printedRow(int id, const float values[6])
{
    QByteArray row = QString::asprintf("%14d      G    ", id).toLatin1();
    for (int k = 0; k < 6; ++k)
        row += QString::asprintf(" %14.6E", double(values[k])).toLatin1();
    return row + "\r\n";
}

const char* const kPrintoutHead =
    "1    COUPLING RUN                                            PAGE     1\r\n"
    "                 D I S P L A C E M E N T   V E C T O R\r\n"
    "      POINT ID.   TYPE          T1             T2             T3"
    "             R1             R2             R3\r\n";
const char* const kEndOfJob = "                                        * * * END OF JOB * * *\r\n";

// The numbers of a result file's lines after the name, line by line.
QVector<QVector<double>> resultNumbers(const QByteArray& text)
{
    QVector<QVector<double>> lines;
    for (const QByteArray& line : text.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() < 2)
            continue;
        QVector<double> numbers;
        for (int k = 1; k < fields.size(); ++k)
            numbers << fields[k].toDouble();
        lines << numbers;
    }
    return lines;
}

} // namespace

// The run over printouts built from the table's row layout: a printout of a finished job gives
// the points the printed values weighted by their projections (P1 on grid 1, P2 halfway between
// grids 1 and 2, P3 on grid 3), rows missing for some grids count as zero there; every other
// printout is refused with its reason in the box, and the results of the earlier run stay.
TEST_F(CfemRun, OnlyAWholePrintoutOfAFinishedJobIsAResult)
{
    ASSERT_EQ(scene.readCfem(dir.path()), -1);
    QDir().mkpath(dir.file("solver"));
    ASSERT_TRUE(QFile::copy(nyTestData::path("cfem/fake_nastran.sh"), dir.file("solver/run.sh")));
    appSettings().setValue(cfemSolverSettingKey, dir.file("solver/run.sh"));

    const float values[4][6] = {{0.1f, -0.2f, 0.3f, 1.0e-3f, 2.0e-3f, 3.0e-3f},
                                {0.5f, 0.25f, -1.5f, 2.7e-3f, -4.0e-3f, 2.7e-3f},
                                {1.25f, 0.0f, 2.0f, 0.0f, 5.0e-3f, 1.0e-2f},
                                {9.0f, 9.0f, 9.0f, 9.0f, 9.0f, 9.0f}};
    QByteArray rows[4];
    for (int g = 0; g < 4; ++g)
        rows[g] = printedRow(g + 1, values[g]);
    const QByteArray whole = kPrintoutHead + rows[0] + rows[1] + rows[2] + rows[3] + kEndOfJob;
    const QString printout = dir.file("cfem/run_contact.f06");

    // The expected numbers of outCFEM.dat and out.dat from the printed values, row by row.
    auto expectResults = [&](bool grid2Printed) {
        const QVector<QVector<double>> cfem = resultNumbers(dir.read("cfem/outCFEM.dat"));
        const QVector<QVector<double>> out = resultNumbers(dir.read("cfem/out.dat"));
        ASSERT_EQ(cfem.size(), 4); // the header and three points
        ASSERT_EQ(out.size(), 3);
        const double points[3][3] = {{0, 0, 0}, {5, 0, 0}, {10, 10, 0}};
        for (int k = 0; k < 6; ++k) {
            const double v1 = values[0][k], v2 = grid2Printed ? values[1][k] : 0.0,
                         v3 = values[2][k];
            const double expected[3] = {v1, 0.5 * v1 + 0.5 * v2, v3};
            for (int p = 0; p < 3; ++p) {
                EXPECT_NEAR(cfem[p + 1][k], expected[p], 1e-5 * (1 + std::fabs(expected[p])))
                    << "point " << p + 1 << " value " << k;
                if (k < 3)
                    EXPECT_NEAR(out[p][k], points[p][k] + expected[p], 1e-3);
            }
        }
    };
    dir.write("solver/canned.f06", whole);
    ASSERT_TRUE(scene.runCfem());
    EXPECT_EQ(boxes(), QStringList{"Run CFEM: CFEM executed"});
    expectResults(true);
    const QByteArray earlier[3] = {dir.read("cfem/outCFEM.dat"), dir.read("cfem/out.dat"),
                                   dir.read("cfem/outGAP.dat")};

    const QString unfinished = "The printout does not end as a finished run ends (\"* * * END "
                               "OF JOB * * *\"): the solver stopped before it, or the printout "
                               "is incomplete";
    struct Case
    {
        QString name;
        QByteArray printout;
        QString reason; // empty: a result
    };
    QVector<Case> cases;
    // Cut inside grid 2's row: after each field, and inside each value (the last one's "2.700"
    // reads as a number 1000 times too large).
    const QByteArray row = rows[1];
    for (int at = 1; at < row.size() - 2; ++at) {
        const bool fieldEnd = row.at(at) == ' ' && row.at(at - 1) != ' ';
        const bool inValue = row.at(at - 1) == 'E' || row.at(at - 1) == '.';
        if (fieldEnd || inValue)
            cases.append({"cut at column " + QString::number(at),
                          kPrintoutHead + rows[0] + row.left(at), unfinished});
    }
    cases.append({"cut between rows", kPrintoutHead + rows[0] + rows[1], unfinished});
    cases.append({"cut before the end line", whole.left(whole.size() - 10), unfinished});
    cases.append({"empty", QByteArray(), unfinished});
    cases.append({"no displacement table", QByteArray(kPrintoutHead) + kEndOfJob,
                  "The printout holds no displacement of the grids the points stand on"});
    cases.append({"a fatal message",
                  QByteArray("0    *** USER FATAL MESSAGE 9050 (SEKRRS)\r\n"
                             "     RUN TERMINATED DUE TO EXCESSIVE PIVOT RATIOS\r\n") +
                      kEndOfJob,
                  "The solver reports: 0 *** USER FATAL MESSAGE 9050 (SEKRRS)"});
    cases.append({"a fatal message after the table",
                  kPrintoutHead + rows[0] + rows[1] + rows[2] +
                      "  *** SYSTEM FATAL MESSAGE 4276 (IONAST)\r\n" + kEndOfJob,
                  "The solver reports: *** SYSTEM FATAL MESSAGE 4276 (IONAST)"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        dialogs.m_shown.clear();
        dir.write("solver/canned.f06", c.printout);
        EXPECT_FALSE(scene.runCfem());
        EXPECT_EQ(boxes(), QStringList{"Run CFEM: Cannot  read Nastran results from " + printout +
                                       ":\n" + c.reason});
        EXPECT_EQ(dir.read("cfem/outCFEM.dat"), earlier[0]);
        EXPECT_EQ(dir.read("cfem/out.dat"), earlier[1]);
        EXPECT_EQ(dir.read("cfem/outGAP.dat"), earlier[2]);
    }

    // Rows for some grids only: the others' share is zero, as the log says.
    nyLogCapture log;
    dialogs.m_shown.clear();
    dir.write("solver/canned.f06", kPrintoutHead + rows[2] + rows[0] + kEndOfJob);
    ASSERT_TRUE(scene.runCfem());
    EXPECT_EQ(boxes(), QStringList{"Run CFEM: CFEM executed"});
    expectResults(false);
    EXPECT_TRUE(log.lines().contains("Run CFEM: no displacement printed for grids 2; their share "
                                     "of the points is taken as zero"))
        << qPrintable(log.lines().join("\n"));

    // Page ejects and trailer lines after the end line, as solvers end their printouts: read.
    for (const QByteArray& ending :
         {QByteArray("1\r\n"), QByteArray("\r\n0    COUPLING RUN\r\n     DECEMBER 16, 2026\r\n"
                                          "     WALL CLOCK TIME 0:00:03\r\n\r\n1\r\n")}) {
        SCOPED_TRACE(ending.constData());
        dialogs.m_shown.clear();
        dir.write("solver/canned.f06", whole + ending);
        ASSERT_TRUE(scene.runCfem());
        EXPECT_EQ(boxes(), QStringList{"Run CFEM: CFEM executed"});
        expectResults(true);
    }
}

// The endings a solver's printout writer gives a finished job: the end-of-job line with page
// ejects, the job's title, date and times or blank lines after it is a result; a printout cut
// before that line, one that goes on with result tables after it, or one that reports a fatal
// message or error anywhere is none.
TEST(CfemFiles, PrintoutEndingsOfAFinishedJob)
{
    const float values[6] = {0.1f, -0.2f, 0.3f, 1.0e-3f, 2.0e-3f, 3.0e-3f};
    const QByteArray table = kPrintoutHead + printedRow(1, values) + printedRow(2, values);
    const QByteArray end = kEndOfJob;
    const QByteArray trailer = "0    COUPLING RUN\r\n"
                               "     DECEMBER 16, 2026\r\n"
                               "     WALL CLOCK TIME      0:00:03    CPU TIME     2.41 SECONDS\r\n";
    const QString unfinished = "The printout does not end as a finished run ends (\"* * * END "
                               "OF JOB * * *\"): the solver stopped before it, or the printout "
                               "is incomplete";
    const QString goesOn = "The printout goes on with result tables after \"* * * END OF JOB "
                           "* * *\": that line does not end it, so it is no printout of one "
                           "finished run";
    const struct
    {
        const char* name;
        QByteArray printout;
        QString reason; // empty: a result
    } cases[] = {
        {"the end line last", table + end, QString()},
        {"a page eject after it", table + end + "1\r\n", QString()},
        {"a page eject with its heading",
         table + end + "1    COUPLING RUN          DECEMBER 16, 2026   SOLVER 2024.1   PAGE 12\r\n",
         QString()},
        {"the title, date and times", table + end + trailer, QString()},
        {"blank lines, a trailer and a page eject",
         table + end + "   \r\n\r\n\t\r\n" + trailer + "\r\n1\r\n\r\n", QString()},
        {"the end line behind a carriage control, LF line ends",
         QByteArray(table).replace("\r\n", "\n") + "0" + QByteArray(end).mid(1).replace("\r", "") +
             "1\n",
         QString()},
        {"cut before the end line", table, unfinished},
        {"cut inside the end line", table + end.left(end.size() - 12), unfinished},
        {"only a trailer", table + trailer + "1\r\n", unfinished},
        {"empty", QByteArray(), unfinished},
        {"the end line before the table", end + table, goesOn},
        {"the end line, a page eject and the table", end + "1\r\n" + table + trailer, goesOn},
        {"the end line before one more row", table + end + printedRow(3, values), goesOn},
        {"the end line before a cut row", table + end + "             3      G     1.0E+00\r\n",
         goesOn},
        {"a fatal error", "0 *** USER FATAL ERROR 2101 (GP1)\r\n" + table + end,
         "The solver reports: 0 *** USER FATAL ERROR 2101 (GP1)"},
        {"a fatal message in the trailer", table + end + " *** SYSTEM FATAL MESSAGE 3001\r\n",
         "The solver reports: *** SYSTEM FATAL MESSAGE 3001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cfemUnfinishedPrintout(c.printout).toStdString(), c.reason.toStdString());
    }
}

namespace {

// The check before the solver starts, on a run deck "/deck/run.bdf" and the files it includes
// given by their paths: why it is refused, or empty.
QString runDeckProblem(const QMap<QString, QByteArray>& files)
{
    nyCfemSolverDeck read;
    const QString unread = cfemReadAsSolver(
        QStringLiteral("/deck/run.bdf"),
        [&files](const QString& path, QByteArray& bytes, QString& why) {
            if (!files.contains(path)) {
                why = path + QStringLiteral(" is not there");
                return false;
            }
            bytes = files.value(path);
            return true;
        },
        read);
    return unread.isEmpty() ? cfemSolverDeckProblem(read) : unread;
}

// A large-field line: the name with its "*" in 8 columns, then up to four fields of 16.
QByteArray line16(const char* name, std::initializer_list<const char*> fields)
{
    QByteArray line = QByteArray(name).leftJustified(8, ' ');
    for (const char* field : fields)
        line += QByteArray(field).leftJustified(16, ' ');
    return line;
}

} // namespace

// The check of the run deck as a solver reads it, rule by rule: each rule has a deck it accepts
// or refuses only by that rule, so a rule lost is a row that fails.
TEST(CfemFiles, TheRunDeckCheckKeepsEveryRule)
{
    const QByteArray grids = deck({line8({"GRID", "1", "", "0.0", "0.0", "0.0"}),
                                   line8({"GRID", "2", "", "1.0", "0.0", "0.0"})});
    const QByteArray mpc5 = line8({"MPC", "5", "1", "1", "1.0", "2", "1", "-1.0"});
    const QByteArray spc2 = line8({"SPC1", "2", "123", "1"});
    auto run = [](const QByteArray& caseControl, const QByteArray& bulk) {
        return "SOL 101\r\nCEND\r\n" + caseControl + "BEGIN BULK\r\n" + bulk + "ENDDATA\r\n";
    };
    auto undefinedGrid = [](int grid) {
        return QStringLiteral("an MPC of set 5 in /deck/run.bdf names grid %1, which the bulk "
                              "data does not define")
            .arg(grid);
    };
    auto unselected = [](const char* kind, int set) {
        return QStringLiteral("its case control selects %1 set %2, which its bulk data does not "
                              "define")
            .arg(QLatin1String(kind))
            .arg(set);
    };
    using Files = QMap<QString, QByteArray>;
    const struct
    {
        const char* rule;
        Files files;
        QString problem; // empty: accepted
    } cases[] = {
        {"the deck as the contact run writes it",
         {{"/deck/run.bdf", run("MPC = 5\r\nSPC = 2\r\n", grids + deck({mpc5, spc2}))}},
         QString()},
        // SPOINT ... THRU: every id of the range is a point, the ids beyond it none.
        {"an MPC on a scalar point inside a THRU range",
         {{"/deck/run.bdf",
           run("MPC = 5\r\n",
               grids + deck({line8({"SPOINT", "100", "THRU", "105"}),
                             line8({"MPC", "5", "1", "1", "1.0", "103", "0", "-1.0"})}))}},
         QString()},
        {"an MPC on a scalar point past a THRU range",
         {{"/deck/run.bdf",
           run("MPC = 5\r\n",
               grids + deck({line8({"SPOINT", "100", "THRU", "105"}),
                             line8({"MPC", "5", "1", "1", "1.0", "106", "0", "-1.0"})}))}},
         undefinedGrid(106)},
        // The second term of an MPC line, and the terms of its continuation lines.
        {"an MPC's second term on no grid",
         {{"/deck/run.bdf", run("MPC = 5\r\n", grids + deck({line8({"MPC", "5", "1", "1", "1.0",
                                                                    "99", "1", "-1.0"})}))}},
         undefinedGrid(99)},
        {"an MPC's continuation term on no grid",
         {{"/deck/run.bdf",
           run("MPC = 5\r\n", grids + deck({mpc5, line8({"", "", "98", "1", "1.0"})}))}},
         undefinedGrid(98)},
        // The sets a LOAD combines, each after its scale.
        {"a LOAD of defined sets",
         {{"/deck/run.bdf",
           run("LOAD = 54\r\n",
               grids + deck({line8({"LOAD", "54", "1.0", "1.0", "7", "2.0", "8"}),
                             line8({"FORCE", "7", "1", "", "1.0", "0.0", "0.0", "1.0"}),
                             line8({"SPCD", "8", "1", "1", "0.1"})}))}},
         QString()},
        {"a LOAD combining a set nothing defines",
         {{"/deck/run.bdf",
           run("LOAD = 54\r\n",
               grids + deck({line8({"LOAD", "54", "1.0", "1.0", "7", "2.0", "8"}),
                             line8({"FORCE", "7", "1", "", "1.0", "0.0", "0.0", "1.0"})}))}},
         "LOAD 54 in /deck/run.bdf combines LOAD set 8, which the bulk data does not define"},
        {"an MPCADD combining a set nothing defines",
         {{"/deck/run.bdf",
           run("MPC = 3\r\n", grids + deck({mpc5, line8({"MPCADD", "3", "5", "6"})}))}},
         "MPCADD 3 in /deck/run.bdf combines MPC set 6, which the bulk data does not define"},
        {"an SPCADD combining a set nothing defines",
         {{"/deck/run.bdf",
           run("SPC = 4\r\n", grids + deck({spc2, line8({"SPCADD", "4", "9", "2"})}))}},
         "SPCADD 4 in /deck/run.bdf combines SPC set 9, which the bulk data does not define"},
        // Each set the case control selects.
        {"a LOAD selection nothing defines",
         {{"/deck/run.bdf", run("LOAD = 9\r\n", grids)}},
         unselected("LOAD", 9)},
        {"an SPC selection nothing defines",
         {{"/deck/run.bdf", run("SPC = 9\r\n", grids)}},
         unselected("SPC", 9)},
        {"an MPC selection nothing defines",
         {{"/deck/run.bdf", run("MPC = 9\r\n", grids)}},
         unselected("MPC", 9)},
        // Large fields: two lines of four fields make one line of eight.
        {"an MPC on a large-field grid",
         {{"/deck/run.bdf",
           run("MPC = 5\r\n",
               grids + deck({line16("GRID*", {"7", "", "1.0", "2.0"}) + "*", line16("*", {"3.0"}),
                             line8({"MPC", "5", "1", "1", "1.0", "7", "1", "-1.0"})}))}},
         QString()},
        {"a large-field MPC's second term on no grid",
         {{"/deck/run.bdf",
           run("MPC = 5\r\n", grids + deck({line16("MPC*", {"5", "1", "1", "1.0"}) + "*",
                                            line16("*", {"97", "1", "-1.0"})}))}},
         undefinedGrid(97)},
        // ENDDATA inside an included file ends the bulk data: the run deck's cards after that
        // INCLUDE are never read.
        {"a set defined after an include that ends the bulk data",
         {{"/deck/run.bdf", run("SPC = 2\r\n", "INCLUDE 'mesh.bdf'\r\n" + deck({spc2}))},
          {"/deck/mesh.bdf", grids + "ENDDATA\r\n"}},
         unselected("SPC", 2)},
        {"a set defined after an include that does not end it",
         {{"/deck/run.bdf", run("SPC = 2\r\n", "INCLUDE 'mesh.bdf'\r\n" + deck({spc2}))},
          {"/deck/mesh.bdf", grids}},
         QString()},
        // Card names in any letter case.
        {"cards in lower case",
         {{"/deck/run.bdf", run("MPC = 5\r\nSPC = 2\r\n",
                                deck({line8({"grid", "1", "", "0.0", "0.0", "0.0"}),
                                      line8({"Grid", "2", "", "1.0", "0.0", "0.0"}),
                                      line8({"mpc", "5", "1", "1", "1.0", "2", "1", "-1.0"}),
                                      line8({"spc1", "2", "123", "1"})}))}},
         QString()},
        {"a lower-case MPC on no grid",
         {{"/deck/run.bdf", run("MPC = 5\r\n", grids + deck({line8({"mpc", "5", "1", "1", "1.0",
                                                                    "96", "1", "-1.0"})}))}},
         undefinedGrid(96)},
        // Case-control selections in any letter case.
        {"a lower-case selection nothing defines",
         {{"/deck/run.bdf", run("mpc = 9\r\n", grids + deck({mpc5}))}},
         unselected("MPC", 9)},
        {"a mixed-case selection nothing defines",
         {{"/deck/run.bdf", run("Load=9\r\n", grids)}},
         unselected("LOAD", 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        EXPECT_EQ(runDeckProblem(c.files).toStdString(), c.problem.toStdString());
    }
}

// The run deck as the solver would read it is checked before the solver starts: a set its case
// control or a combining card selects that nothing defines, a grid an MPC names that is no grid
// of the deck, a card of the MPC include that its contact version would drop, and an include
// that is neither written by the run nor an unchanged file of the coupling model are each
// refused with a box naming them; nothing is written then and the solver does not run.
TEST_F(CfemRun, TheRunDeckIsCheckedBeforeTheSolverStarts)
{
    const QByteArray runHead =
        "SOL 101\r\nCEND\r\nMPC = 3\r\nSPC = 2\r\nLOAD = 54\r\nBEGIN BULK\r\n";
    const QByteArray mpc5 = line8({"MPC", "5", "1", "1", "1.0", "2", "1", "-1.0"});
    const QString contactRun = dir.file("cfem/run_contact.bdf");
    const QString notStarted = "Run CFEM: The solver is not started on " + contactRun + ": ";
    const struct
    {
        const char* name;
        QByteArray model;   // coarse.bdf
        QByteArray include; // MPC_root.bdf
        QByteArray run;     // run.bdf
        QString box;        // empty: the run goes ahead
        std::function<void()> afterReading = {};
    } cases[] = {
        {"the contact sets selected", coarseDeck(), deck({mpc5}),
         runHead + "INCLUDE 'coarse.bdf'\r\nENDDATA\r\n", QString()},
        {"a mesh in an include of its own", deck({"INCLUDE 'mesh.bdf'", "INCLUDE 'MPC_root.bdf'"}),
         deck({mpc5}), runHead + "INCLUDE 'coarse.bdf'\r\nENDDATA\r\n", QString()},
        {"a selected set nothing defines", coarseDeck(), deck({mpc5}),
         "SOL 101\r\nCEND\r\nSPC = 9\r\nBEGIN BULK\r\nINCLUDE 'coarse.bdf'\r\nENDDATA\r\n",
         notStarted + "its case control selects SPC set 9, which its bulk data does not define"},
        {"an MPCADD of a set nothing defines",
         coarseDeck() + deck({line8({"MPCADD", "4", "5", "99"})}), deck({mpc5}),
         "SOL 101\r\nCEND\r\nMPC = 4\r\nBEGIN BULK\r\nINCLUDE 'coarse.bdf'\r\nENDDATA\r\n",
         notStarted + "MPCADD 4 in " + dir.file("cfem/coarse_contact.bdf") +
             " combines MPC set 99, which the bulk data does not define"},
        {"a model without the pair's grids", QByteArray(coarseDeck()).replace("GRID    10", "$"),
         deck({mpc5}), runHead + "INCLUDE 'coarse.bdf'\r\nENDDATA\r\n",
         notStarted + "an MPC of set 6 in " + dir.file("cfem/MPC_root_contact.bdf") +
             " names grid 10, which the bulk data does not define"},
        {"a GRID in the MPC include", coarseDeck(),
         deck({mpc5, line8({"GRID", "30", "", "1.0", "1.0", "0.0"})}),
         runHead + "INCLUDE 'coarse.bdf'\r\nENDDATA\r\n",
         "Run CFEM: The MPC include " + dir.file("cfem/MPC_root.bdf") +
             " holds a GRID card: its contact version keeps MPC cards only, so no other card "
             "may stand in it"},
        {"an RBE2 in the MPC include", coarseDeck(),
         deck({line8({"RBE2", "40", "1", "123456", "2"}), mpc5}),
         runHead + "INCLUDE 'coarse.bdf'\r\nENDDATA\r\n",
         "Run CFEM: The MPC include " + dir.file("cfem/MPC_root.bdf") +
             " holds a RBE2 card: its contact version keeps MPC cards only, so no other card "
             "may stand in it"},
        {"an SPC1 in the MPC include", coarseDeck(), deck({mpc5, line8({"SPC1", "7", "123", "4"})}),
         runHead + "INCLUDE 'coarse.bdf'\r\nENDDATA\r\n",
         "Run CFEM: The MPC include " + dir.file("cfem/MPC_root.bdf") +
             " holds a SPC1 card: its contact version keeps MPC cards only, so no other card "
             "may stand in it"},
        {"an include the model does not read", coarseDeck(), deck({mpc5}),
         runHead + "INCLUDE 'coarse.bdf'\r\nINCLUDE 'loads.bdf'\r\nENDDATA\r\n",
         "Run CFEM: The run deck includes " + dir.file("cfem/loads.bdf") +
             ", which is no file of the coupling model nor one this run writes"},
        {"the MPC include named twice", coarseDeck(), deck({mpc5}),
         runHead + "INCLUDE 'coarse.bdf'\r\nINCLUDE 'MPC_root.bdf'\r\nENDDATA\r\n",
         "Run CFEM: The run deck includes " + dir.file("cfem/MPC_root_contact.bdf") +
             " a second time"},
        {"a missing include", coarseDeck(), deck({mpc5}),
         runHead + "INCLUDE 'coarse.bdf'\r\nINCLUDE 'gone.bdf'\r\nENDDATA\r\n",
         "Run CFEM: The run deck includes " + dir.file("cfem/gone.bdf") + ", which does not exist"},
        {"a model file changed since it was read",
         deck({"INCLUDE 'mesh.bdf'", "INCLUDE 'MPC_root.bdf'"}), deck({mpc5}),
         runHead + "INCLUDE 'coarse.bdf'\r\nENDDATA\r\n",
         "Run CFEM: The run deck includes " + dir.file("cfem/mesh.bdf") +
             ", which has changed since the coupling model was read",
         [this] { dir.write("cfem/mesh.bdf", coarseDeck() + "$ changed\r\n"); }},
    };
    const QStringList written{"cfem/run_contact.bdf", "cfem/coarse_contact.bdf",
                              "cfem/MPC_root_contact.bdf", "cfem/mesh_contact.bdf",
                              "cfem/solver_args.txt"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString& name : written)
            QFile::remove(dir.file(name));
        // The mesh include holds the model but its own include of the MPC file.
        dir.write("cfem/mesh.bdf", QByteArray(coarseDeck()).replace("INCLUDE 'MPC_root.bdf'", "$"));
        // A stale contact version of the mesh from an earlier action, ending in ENDDATA.
        dir.write("cfem/mesh_contact.bdf", "ENDDATA\r\n");
        dir.write("cfem/loads.bdf",
                  deck({line8({"FORCE", "60", "1", "", "1.0", "0.0", "0.0", "1.0"})}));
        dir.write("cfem/coarse.bdf", c.model);
        dir.write("cfem/MPC_root.bdf", c.include);
        dir.write("cfem/run.bdf", c.run);
        ASSERT_EQ(scene.readCfem(dir.path()), -1);
        if (c.afterReading)
            c.afterReading();
        dialogs.m_shown.clear();
        const bool ran = scene.runCfem();
        if (!c.box.isEmpty()) {
            EXPECT_FALSE(ran);
            ASSERT_EQ(boxes().size(), 1);
            EXPECT_EQ(boxes()[0], c.box) << qPrintable(boxes()[0]);
            for (const QString& name : written)
                if (name != "cfem/mesh_contact.bdf")
                    EXPECT_FALSE(QFile::exists(dir.file(name))) << qPrintable(name);
            continue;
        }
        EXPECT_TRUE(ran);
        EXPECT_EQ(boxes(), QStringList{"Run CFEM: CFEM executed"});
        // As a solver reads it: the mesh file as the model read it (not its stale contact
        // version), every grid the equations name, and the sets the case control selects.
        const nySolverBulkData bulk = readBulkDataAsSolver(contactRun);
        ASSERT_TRUE(bulk.error.isEmpty()) << qPrintable(bulk.error);
        EXPECT_TRUE(bulk.ended);
        EXPECT_FALSE(bulk.files.contains(dir.file("cfem/mesh_contact.bdf")));
        EXPECT_TRUE(bulk.files.contains(dir.file("cfem/MPC_root_contact.bdf")));
        const QVector<int> grids = bulk.ids("GRID");
        for (const nySolverBulkData::Equation& e : bulk.equations())
            for (const QPair<int, int>& term : e.terms)
                EXPECT_TRUE(grids.contains(term.first)) << "grid " << term.first;
        EXPECT_EQ(bulk.mpcAddSets(3), (QVector<int>{5, 6}));
        EXPECT_EQ(bulk.named("SPCADD").size(), 1);
        const QVector<int> enforced = bulk.ids("SPCD");
        EXPECT_EQ(QSet<int>(enforced.begin(), enforced.end()), QSet<int>{54});
    }
}

// With no closed pair the run deck would select constraint sets nothing defines: the run says
// there are no contact constraints and starts nothing.
TEST_F(CfemRun, WithoutAClosedPairThereAreNoContactConstraints)
{
    nyNetScene open{nullptr};
    open.m_project.partCount = 2;
    open.m_project.partNames[0] = "Skin";
    open.m_project.partNames[1] = "Frame";
    nyCalcNet* openNet = nyTestNet(open, 0);
    const int a = nyTestAddNode(open, openNet, 0, 9, nyV3d{3, 3, 0});
    const int b = nyTestAddNode(open, openNet, 1, 19, nyV3d{3, 3, 0});
    nyTestAddStack(open, openNet, {a, b}, {0.5f}, {0.25f});
    ASSERT_EQ(open.readCfem(dir.path()), -1);
    EXPECT_FALSE(open.runCfem());
    EXPECT_EQ(boxes(), QStringList{"Run CFEM: There are no contact constraints: no contact pair "
                                   "of the current solution is closed"});
    for (const char* name :
         {"cfem/run_contact.bdf", "cfem/MPC_root_contact.bdf", "cfem/solver_args.txt"})
        EXPECT_FALSE(QFile::exists(dir.file(name))) << name;
}

// What the run makes of one row of numbers after the end-of-job line, a row that is no grid's
// row of the displacement table (an element's forces, a continuation line of values): the job
// went on with result tables after that line, so the printout is refused and the results of the
// run before stay. A trailer line with fewer numbers (the job's statistics) is no result row:
// the printout is read.
TEST_F(CfemRun, ARowOfNumbersAfterTheEndLineIsNoPrintoutOfAFinishedRun)
{
    ASSERT_EQ(scene.readCfem(dir.path()), -1);
    QDir().mkpath(dir.file("solver"));
    ASSERT_TRUE(QFile::copy(nyTestData::path("cfem/fake_nastran.sh"), dir.file("solver/run.sh")));
    appSettings().setValue(cfemSolverSettingKey, dir.file("solver/run.sh"));

    // The run before, and the printout of this run with other values, grids 1 to 3.
    const float before[6] = {0.1f, -0.2f, 0.3f, 1.0e-3f, 2.0e-3f, 3.0e-3f};
    const float now[6] = {0.5f, 0.25f, -1.5f, 2.7e-3f, -4.0e-3f, 2.7e-3f};
    QByteArray earlierPrintout = kPrintoutHead;
    QByteArray table = kPrintoutHead;
    for (int g = 1; g <= 3; ++g) {
        earlierPrintout += printedRow(g, before);
        table += printedRow(g, now);
    }
    dir.write("solver/canned.f06", earlierPrintout + kEndOfJob);
    ASSERT_TRUE(scene.runCfem());
    const QByteArray earlier[3] = {dir.read("cfem/outCFEM.dat"), dir.read("cfem/out.dat"),
                                   dir.read("cfem/outGAP.dat")};
    ASSERT_NEAR(resultNumbers(earlier[0]).value(1).value(0), before[0], 1e-6);

    const QString printout = dir.file("cfem/run_contact.f06");
    const QString goesOn = "The printout goes on with result tables after \"* * * END OF JOB "
                           "* * *\": that line does not end it, so it is no printout of one "
                           "finished run";
    const struct
    {
        const char* name;
        QByteArray after; // the line after the end-of-job line
        bool read;
    } cases[] = {
        {"an element's forces behind a carriage control",
         "0       101    2.500000E+01  -1.250000E+01   0.000000E+00   3.000000E+00"
         "   4.000000E+00   5.000000E+00\r\n",
         false},
        {"a continuation line of six values",
         "                     1.000000E-01   2.000000E-01   3.000000E-01   4.000000E-01"
         "   5.000000E-01   6.000000E-01\r\n",
         false},
        {"the job's statistics, five numbers",
         "     STATISTICS   12 PAGES   3 SUBCASES   2.41 SECONDS   0.5 MB   1 WARNING\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.m_shown.clear();
        dir.write("solver/canned.f06", table + kEndOfJob + c.after);
        if (!c.read) {
            EXPECT_FALSE(scene.runCfem());
            EXPECT_EQ(boxes().join('\n').toStdString(),
                      ("Run CFEM: Cannot  read Nastran results from " + printout + ":\n" + goesOn)
                          .toStdString());
            EXPECT_EQ(dir.read("cfem/outCFEM.dat"), earlier[0]);
            EXPECT_EQ(dir.read("cfem/out.dat"), earlier[1]);
            EXPECT_EQ(dir.read("cfem/outGAP.dat"), earlier[2]);
            continue;
        }
        EXPECT_TRUE(scene.runCfem());
        EXPECT_EQ(boxes(), QStringList{"Run CFEM: CFEM executed"});
        // P1 stands on grid 1: its row holds grid 1's printed values.
        const QVector<QVector<double>> cfem = resultNumbers(dir.read("cfem/outCFEM.dat"));
        ASSERT_EQ(cfem.size(), 4);
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(cfem[1].value(k), now[k], 1e-5 * (1 + std::fabs(now[k]))) << k;
        // Put the run before back for the next case.
        dir.write("cfem/outCFEM.dat", earlier[0]);
        dir.write("cfem/out.dat", earlier[1]);
        dir.write("cfem/outGAP.dat", earlier[2]);
    }
}
