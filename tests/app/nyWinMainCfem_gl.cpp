// The coarse-model coupling from the window: the "cfem" folder read when a project opens, and
// "Run CFEM" of the Tools menu with a fake solver, on a small generated sample.

#include "app/nyWinMain.h"
#include "core/nyAppSettings.h"
#include "fem/nyCfem.h"
#include "fem/nyPointProjector.h"
#include "scene/nyNetScene.h"
#include "ui/nyToolBar.h"
#include "view/nyGlWidget.h"

#include "nyBdfDeck.h"
#include "nyTestData.h"
#include "nyWindowTest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

class WindowCfemTest : public nyWindowTest
{
protected:
    void SetUp() override
    {
        nyWindowTest::SetUp();
        m_project = writeSample(16, 4);
        ASSERT_FALSE(m_project.isEmpty());
        QDir().mkpath(m_dir.file("sample/cfem"));
        // The coarse model: a quadrilateral of grids 1 to 4 including its MPC file.
        m_dir.write("sample/cfem/coarse.bdf", deck({line8({"GRID", "1", "", "0.0", "0.0", "0.0"}),
                                                    line8({"GRID", "2", "", "10.0", "0.0", "0.0"}),
                                                    line8({"GRID", "3", "", "10.0", "10.0", "0.0"}),
                                                    line8({"GRID", "4", "", "0.0", "10.0", "0.0"}),
                                                    line8({"MAT1", "1", "70000.", "", "0.3"}),
                                                    line8({"PSHELL", "5", "1", "1.0", "1"}),
                                                    line8({"CQUAD4", "1", "5", "1", "2", "3", "4"}),
                                                    "INCLUDE 'MPC_root.bdf'"}));
        m_dir.write("sample/cfem/MPC_root.bdf",
                    deck({line8({"MPC", "5", "1", "1", "1.0", "2", "1", "-1.0"})}));
        // The run deck includes the model, which includes the MPC file: their contact versions
        // name the one that holds the constraints.
        m_dir.write("sample/cfem/run.bdf",
                    "SOL 101\r\nCEND\r\nBEGIN BULK\r\nINCLUDE 'coarse.bdf'\r\nENDDATA\r\n");
    }

    // Gives the coarse model a grid for each net node of the opened sample (far below the
    // quadrilateral, away from the points), as a coupling model holds the grids its contact
    // pairs name, and reads the coupling again.
    void addNetNodeGrids()
    {
        QSet<qint64> ids;
        for (int i = 0; i < m_scene->m_netNodes.size(); ++i)
            ids.insert(qint64(m_scene->m_netNodes[i].m_id) + 1);
        QByteArray model = m_dir.read("sample/cfem/coarse.bdf");
        for (const qint64 id : ids) {
            if (id > 4)
                model += QByteArray("GRID").leftJustified(8) +
                         QByteArray::number(id).leftJustified(16) + "0.0     0.0     -1000.0\r\n";
        }
        m_dir.write("sample/cfem/coarse.bdf", model);
        ASSERT_EQ(m_scene->readCfem(m_dir.file("sample")), -1);
    }

    // Opens the sample with scripted dialogs answering from the start.
    void open()
    {
        makeWindow();
        scriptDialogs();
        m_window->setStartProject(m_project);
        m_window->onSignalTimerIntro();
        m_scene = m_window->view()->scene();
    }

    // The boxes shown, as "title: text".
    QStringList boxes() const
    {
        QStringList shown;
        for (const auto& s : m_dialogs->m_shown)
            shown << s.title + ": " + s.text;
        return shown;
    }

    QString m_project;
    nyNetScene* m_scene = nullptr;
};

} // namespace

TEST_F(WindowCfemTest, ACouplingFolderWithoutKeyFileShowsNoBox)
{
    open();
    ASSERT_NE(m_scene, nullptr);
    EXPECT_FALSE(boxes().contains(QStringLiteral("Read CFEM: Point 1 cannot be projected")));
    for (const QString& box : boxes())
        EXPECT_FALSE(box.startsWith("Read CFEM")) << box.toStdString();
    EXPECT_EQ(m_scene->m_pointProjector, nullptr);
}

TEST_F(WindowCfemTest, OnlyAPointThatCannotBeProjectedIsReported)
{
    m_dir.write("sample/cfem/cfem.dat", "INTERPOLATE = coarse.bdf\r\nPOINTS = points.xyz\r\n");
    m_dir.write("sample/cfem/points.xyz", "A 0 0 0\r\nB 5 0 0\r\nFar 500 500 500\r\n");
    open();
    ASSERT_NE(m_scene, nullptr);
    EXPECT_TRUE(boxes().contains(QStringLiteral("Read CFEM: Point Far cannot be projected")))
        << boxes().join(" | ").toStdString();
    EXPECT_EQ(m_dir.read("sample/projections.dat"),
              QByteArray("A 0.000 0.000 0.000\r\nB 5.000 0.000 0.000\r\n"));
}

TEST_F(WindowCfemTest, RunFromTheToolsMenuWithTheFakeSolver)
{
    m_dir.write("sample/cfem/cfem.dat", "BDF = run.bdf\r\nINTERPOLATE = coarse.bdf\r\n"
                                        "POINTS = points.xyz\r\nOUT = moved.dat\r\n");
    m_dir.write("sample/cfem/points.xyz", "A 0 0 0\r\nB 10 10 0\r\n");
    open();
    ASSERT_NE(m_scene, nullptr);
    for (const QString& box : boxes())
        EXPECT_FALSE(box.startsWith("Read CFEM")) << box.toStdString();
    addNetNodeGrids();
    QAction* run = m_window->getHorToolBar()->action("Run CFEM");
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(run->isEnabled());

    // No solver named: the error box says so, no result files.
    m_dialogs->m_shown.clear();
    run->trigger();
    EXPECT_EQ(boxes(), QStringList{"Run CFEM: Cannot  read Nastran results:\nno solver is named "
                                   "in the setting \"CFEM solver\""});
    EXPECT_FALSE(QFile::exists(m_dir.file("sample/cfem/outCFEM.dat")));

    m_dialogs->m_shown.clear();
    appSettings().setValue(cfemSolverSettingKey, nyTestData::path("cfem/fake_nastran.sh"));
    run->trigger();
    EXPECT_EQ(boxes(), QStringList{"Run CFEM: CFEM executed"});
    EXPECT_TRUE(m_dir.read("sample/cfem/run_contact.bdf").contains("INCLUDE 'coarse_contact.bdf'"));
    EXPECT_TRUE(m_dir.read("sample/cfem/MPC_root_contact.bdf").startsWith("$ Multipoint"));
    EXPECT_EQ(m_dir.read("sample/cfem/moved.dat"),
              QByteArray("A 0.100 0.200 0.300\r\nB 10.000 10.000 1.000\r\n"));
    EXPECT_TRUE(m_dir.read("sample/cfem/outCFEM.dat").startsWith("Ux   Uy   Uz"));
    EXPECT_EQ(m_dir.read("sample/cfem/outGAP.dat").count("\r\n"), 2);
}

// "Run CFEM" on a run deck whose INCLUDE of the model runs over two lines: the contact run deck
// names the contact version of that file too, joined as the reader joins it.
TEST_F(WindowCfemTest, RunWithAnIncludeOverTwoLines)
{
    m_dir.write("sample/cfem/run.bdf", "SOL 101\r\nCEND\r\nBEGIN BULK\r\nINCLUDE 'coar\r\n"
                                       "        se.bdf'\r\nENDDATA\r\n");
    m_dir.write("sample/cfem/cfem.dat", "BDF = run.bdf\r\nINTERPOLATE = coarse.bdf\r\n"
                                        "POINTS = points.xyz\r\nOUT = moved.dat\r\n");
    m_dir.write("sample/cfem/points.xyz", "A 0 0 0\r\nB 10 10 0\r\n");
    appSettings().setValue(cfemSolverSettingKey, nyTestData::path("cfem/fake_nastran.sh"));
    open();
    ASSERT_NE(m_scene, nullptr);
    addNetNodeGrids();
    QAction* run = m_window->getHorToolBar()->action("Run CFEM");
    ASSERT_NE(run, nullptr);
    m_dialogs->m_shown.clear();
    run->trigger();
    EXPECT_EQ(boxes(), QStringList{"Run CFEM: CFEM executed"});
    const QByteArray contact = m_dir.read("sample/cfem/run_contact.bdf");
    EXPECT_EQ(cfemIncludeNames(contact), (QStringList{"coarse_contact.bdf"}))
        << contact.constData();
    EXPECT_TRUE(m_dir.read("sample/cfem/MPC_root_contact.bdf").startsWith("$ Multipoint"));
    appSettings().remove(cfemSolverSettingKey);
}

// "Run CFEM" with a coupling model that includes no "MPC_" file (the run deck includes one, the
// model does not): the constraints have no file to go to, the run says so and writes nothing.
TEST_F(WindowCfemTest, RunWithoutAnMpcIncludeSaysWhyItCannotStart)
{
    QByteArray model = m_dir.read("sample/cfem/coarse.bdf");
    model.replace("INCLUDE 'MPC_root.bdf'", "$ no constraints file");
    m_dir.write("sample/cfem/plain.bdf", model);
    m_dir.write("sample/cfem/cfem.dat", "BDF = run.bdf\r\nINTERPOLATE = plain.bdf\r\n"
                                        "POINTS = points.xyz\r\nOUT = moved.dat\r\n");
    m_dir.write("sample/cfem/points.xyz", "A 0 0 0\r\nB 10 10 0\r\n");
    appSettings().setValue(cfemSolverSettingKey, nyTestData::path("cfem/fake_nastran.sh"));
    open();
    ASSERT_NE(m_scene, nullptr);
    QAction* run = m_window->getHorToolBar()->action("Run CFEM");
    ASSERT_NE(run, nullptr);
    m_dialogs->m_shown.clear();
    run->trigger();
    EXPECT_EQ(boxes(), QStringList{"Run CFEM: The coupling model " +
                                   m_dir.file("sample/cfem/plain.bdf") +
                                   " includes no file whose name holds \"MPC_\", which would take "
                                   "the contact constraints"});
    for (const char* name : {"sample/cfem/run_contact.bdf", "sample/cfem/MPC_root_contact.bdf",
                             "sample/cfem/moved.dat"})
        EXPECT_FALSE(QFile::exists(m_dir.file(name))) << name;
    appSettings().remove(cfemSolverSettingKey);
}
