#include "core/nyAppLog.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "solvers/nyQuadraticProblem.h"
#include "ui/nyCustomizeTestSolversMode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The solver test on a generated project of two plates (k I each) with two installed
// fasteners; its table "TestSolvers.csv" lies next to the project file.

namespace {

const QByteArray header = "Problem dimension; Number of fasteners; Time, s; Accuracy; "
                          "Problem type; Method; Number of active constraints;\r\n";

class SolverTestModeTest : public ::testing::Test
{
protected:
    SolverTestModeTest()
    {
        m_services.m_dataPath = m_dir.path();
        m_previousLog = nyAppLog::fileName();
        nyAppLog::setFileName(m_dir.file("app.log"));
    }
    ~SolverTestModeTest() override { nyAppLog::setFileName(m_previousLog); }

    // Opens the project with its dual problem and the relative problem built.
    void open()
    {
        nyTestProjectLayout layout;
        layout.holes = {QPoint(0, 0), QPoint(2, 0)};
        layout.fastenedHoles = {0, 1};
        layout.flexibilityFiles = true;
        layout.gapField = [](int, int, int column, int row) {
            return row == 0 && column != 1 ? 0.3 : 0.1;
        };
        m_project = writeTestProject(m_dir.file("p"), layout);
        ASSERT_FALSE(m_project.projectFile.isEmpty());
        m_scene = std::make_unique<nyNetScene>(nullptr);
        ASSERT_EQ(m_scene->openProject(m_project.projectFile), 0);
        // The window names the open project's file.
        m_scene->m_projectPath = m_project.projectFile;
        nyQuadraticProblemSet& set = *m_scene->m_problemSet;
        ASSERT_NE(set.find(0, 1, false, 0), nullptr);
        if (!set.find(0, 0, false, 1)) {
            ASSERT_TRUE(set.addRelativeProblem(0, false));
        }
        m_dialogs.answer(QMessageBox::Yes);
        ASSERT_TRUE(set.buildRelativeMatrices(0, false));
        m_dialogs.m_shown.clear();
    }

    void configure(const QVector<nySolverTestConfig>& configurations)
    {
        m_scene->m_problemSet->m_testConfigurations = configurations;
    }

    QString tablePath() const { return m_dir.file("p") + "/TestSolvers.csv"; }
    QByteArray table() const
    {
        QFile f(tablePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    }
    // The result rows of the table, split into their fields (the empty field after the last
    // ";" dropped).
    QVector<QStringList> rows() const
    {
        QVector<QStringList> out;
        const QList<QByteArray> lines = table().split('\n');
        for (int i = 1; i < lines.size(); ++i) {
            // Messages of fixture sets that cannot be read are no rows.
            if (!lines[i].endsWith(";\r"))
                continue;
            QStringList fields = QString::fromLatin1(lines[i]).chopped(1).split(';');
            fields.removeLast();
            out << fields;
        }
        return out;
    }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    QString m_previousLog;
    nyTestProject m_project;
    std::unique_ptr<nyNetScene> m_scene;
};

} // namespace

TEST_F(SolverTestModeTest, GapModeWritesOneRowPerConfigurationForTheInstalledFixtures)
{
    open();
    configure({{nyPRIMAL, nyASM, false},
               {nyPRIMAL, nyGPM, false},
               {nyPRIMAL, nyASM, true},
               {nyDUAL, nyGPM, false}});
    const nyOperationStage* stage = m_scene->m_stages.at(m_scene->m_currentStage);
    const nyThroughConnectionTerm* first = stage->fixture(0);

    m_scene->m_problemSet->runSolverTests(0, true);

    ASSERT_TRUE(table().startsWith(header)) << table().constData();
    const QVector<QStringList> r = rows();
    ASSERT_EQ(r.size(), 4) << table().constData();
    const QStringList types = {"nyPRIMAL", "nyPRIMAL", "nyPRIMAL RELATIVE", "nyDUAL"};
    const QStringList methods = {"nyASM", "nyGPM", "nyASM", "nyGPM"};
    for (int i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(r[i].size(), 7);
        // The relative and dual problems have one unknown per contact pair.
        EXPECT_EQ(r[i][0],
                  QString::number(i < 2 ? m_project.unknownsPerNet : m_project.unknownsPerNet / 2));
        EXPECT_EQ(r[i][1], "2");
        bool ok = false;
        EXPECT_GE(r[i][2].toDouble(&ok), 0.0);
        EXPECT_TRUE(ok);
        // Exponent notation with four decimals; the solutions are accurate.
        EXPECT_TRUE(QRegExp("-?\\d\\.\\d{4}e[+-]\\d{2}").exactMatch(r[i][3]))
            << r[i][3].toStdString();
        EXPECT_LT(std::fabs(r[i][3].toDouble()), 1e-6);
        EXPECT_EQ(r[i][4], types[i]);
        EXPECT_EQ(r[i][5], methods[i]);
        // The fasteners close the two pairs at the holes (in the dual form, the
        // constraints left inactive).
        EXPECT_EQ(r[i][6], "2");
    }
    // The fixtures installed now stay installed.
    EXPECT_EQ(stage->fixtureCount(), 2);
    EXPECT_EQ(stage->fixture(0), first);
    EXPECT_EQ(static_cast<const nyThroughConnectionTerm*>(m_scene->m_holes[0]->installedFixture),
              first);
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
}

TEST_F(SolverTestModeTest, ForceModeKeepsTheAccuracyAndSolvesTheDualOnlyByGradientProjection)
{
    open();
    configure({{nyPRIMAL, nyASM, false},
               {nyDUAL, nyLM, false},
               {nyDUAL, nyGPM, false},
               {nyPRIMAL, nyASM, true}});

    m_scene->m_problemSet->runSolverTests(0, false);

    const QVector<QStringList> r = rows();
    ASSERT_EQ(r.size(), 3) << table().constData();
    const QStringList types = {"nyPRIMAL", "nyDUAL", "nyPRIMAL RELATIVE"};
    const QStringList methods = {"nyASM", "nyGPM", "nyASM"};
    for (int i = 0; i < r.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(r[i].size(), 7);
        EXPECT_EQ(r[i][1], "2");
        EXPECT_EQ(r[i][3], "-1.0000e+01");
        EXPECT_EQ(r[i][4], types[i]);
        EXPECT_EQ(r[i][5], methods[i]);
    }
    // With the loads gone the fasteners' constraints close the two pairs at the holes.
    EXPECT_EQ(r[0][6], "2");
    EXPECT_EQ(r[2][6], "2");
}

TEST_F(SolverTestModeTest, FixtureSetsAreTestedInNameOrderAndBadOnesReported)
{
    open();
    configure({{nyPRIMAL, nyASM, false}});
    const QString sets = m_dir.file("p") + "/fixinst/";
    ASSERT_TRUE(QDir().mkpath(sets));

    // An empty folder: only the header.
    m_scene->m_problemSet->runSolverTests(0, true);
    EXPECT_EQ(table(), header);

    // The fixtures installed now as a set, and a set that cannot be read after it.
    ASSERT_TRUE(m_scene->saveInstalledFixtures(sets + "A.dat"));
    {
        QFile bad(sets + "b.dat");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a fixture list\r\n");
    }
    QFile(sets + "notes.txt").open(QIODevice::WriteOnly);
    m_scene->m_needsComputation = false;

    m_scene->m_problemSet->runSolverTests(0, true);

    const QByteArray text = table();
    ASSERT_TRUE(text.startsWith(header)) << text.constData();
    const QVector<QStringList> r = rows();
    ASSERT_GE(r.size(), 1) << text.constData();
    EXPECT_EQ(r[0][1], "2");
    EXPECT_TRUE(text.endsWith(
        "\n Cannot  load fastenings. Error while reading:" + (sets + "b.dat").toLatin1() + "\n\n "))
        << text.constData();
    // The stage keeps what the last set left: nothing, and no hole points at a fixture that
    // is gone. The model must be computed again.
    EXPECT_EQ(m_scene->m_stages.at(m_scene->m_currentStage)->fixtureCount(), 0);
    for (const nyHoleTerm* hole : m_scene->m_holes)
        EXPECT_EQ(hole->installedFixture, nullptr);
    EXPECT_TRUE(m_scene->m_needsComputation);
}

// The page's "Test solvers" runs the test as a whole: the table it puts in place holds every
// row of the run. A run whose table cannot be written stops, names the file and leaves the
// table's place as it was.
TEST_F(SolverTestModeTest, ThePagesRunKeepsEveryRowOrNothing)
{
    open();
    configure({{nyPRIMAL, nyASM, false}, {nyPRIMAL, nyGPM, false}});
    nyCustomizeTestSolversMode page(m_scene.get());
    QTest::mouseClick(page.m_testButton, Qt::LeftButton);
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
    ASSERT_TRUE(table().startsWith(header)) << table().constData();
    EXPECT_EQ(rows().size(), 2) << table().constData();

    // A folder where the table goes: no file can take its place.
    ASSERT_TRUE(QFile::remove(tablePath()));
    ASSERT_TRUE(QDir().mkpath(tablePath()));
    QTest::mouseClick(page.m_testButton, Qt::LeftButton);
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, "warning");
    EXPECT_TRUE(m_dialogs.m_shown[0].text.contains(tablePath()))
        << m_dialogs.m_shown[0].text.toStdString();
    EXPECT_TRUE(QFileInfo(tablePath()).isDir());
    EXPECT_TRUE(QDir(tablePath()).isEmpty());
}
