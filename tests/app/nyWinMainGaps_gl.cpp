// The window's gap file and stencil actions, driven through their tool-bar actions with
// scripted dialogs.

#include "app/nyWinMain.h"
#include "gaps/nyGapStencil.h"
#include "gaps/nyStgModeChoice.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"
#include "ui/nyLeftToolBar.h"
#include "ui/nyToolBar.h"

#include "nyScriptedDialogs.h"
#include "nyTestProject.h"
#include "nyWindowTest.h"
#include "tests/gaps/nyStencilTestSupport.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

class WindowGapsTest : public nyWindowTest
{
protected:
    nyWinMain& openSample() { return openWindow(writeSample(12, 4)); }

    nyGapField initialGaps() const
    {
        nyGapField field;
        scene()->initialGapField(field);
        return field;
    }

    // The field with every value plus delta.
    static nyGapField shifted(nyGapField field, float delta)
    {
        for (QVector<float>& entry : field)
            for (float& v : entry)
                v += delta;
        return field;
    }

    // Dialogs of kinds other than file and folder dialogs, as "title|text".
    static QStringList boxes(const nyScriptedDialogs& dialogs)
    {
        QStringList list;
        for (const nyScriptedDialogs::Shown& s : dialogs.m_shown)
            if (s.kind != "open" && s.kind != "openMany" && s.kind != "save" && s.kind != "dir")
                list << s.kind + "|" + s.title + "|" + s.text;
        return list;
    }
};

} // namespace

TEST_F(WindowGapsTest, TextGapsOfSeveralNetsAreLoadedFromAFolderAndSavedPerNet)
{
    nyTestProjectLayout layout;
    layout.netCount = 2;
    const nyTestProject project = writeTestProject(m_dir.file("two"), layout);
    ASSERT_FALSE(project.projectFile.isEmpty());
    nyWinMain& w = openWindow(project.projectFile);
    ASSERT_NE(scene(), nullptr);
    ASSERT_EQ(scene()->multinet()->m_nets.size(), 1);
    const QString data = w.dataPath();

    // Too few "initgap" files: the specific warning, then the reader's text.
    QDir().mkpath(m_dir.file("few"));
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("few"));
        trigger("Load Init gap from txt file");
        ASSERT_GE(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].kind, "dir");
        EXPECT_EQ(dialogs.m_shown[0].title, "Open Directory with txt gaps...");
        EXPECT_EQ(dialogs.m_shown[0].dir, data);
        EXPECT_EQ(boxes(dialogs),
                  (QStringList{"warning|Can't read gap from txt|Number of input files is less "
                               "than number of multinets",
                               "warning|Can't read gap from txt|Number of files is not enough"}));
    }

    // Net 1 given the base net's file with a row of a node no net has. (The base net's own
    // nodes name net 1's copies of its stacks, which a save writes there.)
    QDir().mkpath(m_dir.file("wrong"));
    ASSERT_TRUE(QFile::copy(project.initialGapFiles[0], m_dir.file("wrong/a_initgap0.txt")));
    ASSERT_TRUE(m_dir.write("wrong/a_initgap1.txt",
                            m_dir.read(project.initialGapFiles[0]) + "1  999999  0.1\r\n"));
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("wrong"));
        trigger("Load Init gap from txt file");
        EXPECT_EQ(boxes(dialogs),
                  QStringList{"warning|Can't read gap from txt|Node doesn't exist"});
    }

    // The saved initial gaps: one file per net, the base cut at the folder's dot.
    QDir().mkpath(m_dir.file("out.v1"));
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("out.v1/gaps"));
        trigger("Save Init gap to txt file");
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].title, "Save gap to txt ...");
        EXPECT_EQ(dialogs.m_shown[0].text, "Txt files (*.txt);;All Files (*)");
    }
    EXPECT_TRUE(QFile::exists(m_dir.file("out_initgap_net0.txt")));
    EXPECT_TRUE(QFile::exists(m_dir.file("out_initgap_net1.txt")));

    // The project's own files under "initgap" names load, after a change of the gaps.
    const nyGapField before = initialGaps();
    scene()->setInitialGapField(shifted(before, 1.0f));
    QDir().mkpath(m_dir.file("good"));
    ASSERT_TRUE(QFile::copy(project.initialGapFiles[0], m_dir.file("good/a_initgap0.txt")));
    ASSERT_TRUE(QFile::copy(project.initialGapFiles[1], m_dir.file("good/a_initgap1.txt")));
    {
        nyScriptedDialogs dialogs;
        w.getHorToolBar()->action("Save Init gap to txt file")->setEnabled(false);
        dialogs.answer(m_dir.file("good"));
        trigger("Load Init gap from txt file");
        EXPECT_EQ(boxes(dialogs), QStringList{"information|Read gap from txt|Initial gap is "
                                              "loaded successfully"});
        EXPECT_TRUE(w.getHorToolBar()->action("Save Init gap to txt file")->isEnabled());
    }
    // The nets' own stacks have their gaps from the files again.
    const nyGapField after = initialGaps();
    int restored = 0;
    for (int i = 0; i < after.size(); ++i)
        restored += after[i] == before[i] ? 1 : 0;
    EXPECT_GE(restored, after.size() * 2 / 3);
}

TEST_F(WindowGapsTest, BinGapsAreSavedLoadedComparedAndSolvedAsACloud)
{
    nyWinMain& w = openSample();
    ASSERT_NE(scene(), nullptr);
    const QString data = w.dataPath();
    const nyGapField original = initialGaps();

    // Save: starts in the data folder (no test folder yet), remembers the folder.
    QDir().mkpath(m_dir.file("bins"));
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("bins/a.bin"));
        trigger("Save Init gap to bin file");
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].title, "Save gap to bin...");
        EXPECT_EQ(dialogs.m_shown[0].text, "Bin Files (*.bin);;All Files (*)");
        EXPECT_EQ(dialogs.m_shown[0].dir, data);
    }
    ASSERT_TRUE(QFile::exists(m_dir.file("bins/a.bin")));
    scene()->setInitialGapField(shifted(original, 0.5f));
    ASSERT_TRUE(scene()->saveRandomGapToBinFile(m_dir.file("bins/b.bin"), true));

    // Load: starts in the remembered folder; the loaded gap is solved and shown.
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("bins/a.bin"));
        trigger("Load Init gap from bin file");
        ASSERT_GE(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].title, "Load gap from bin...");
        EXPECT_EQ(dialogs.m_shown[0].dir, m_dir.file("bins"));
        EXPECT_EQ(boxes(dialogs), QStringList());
    }
    EXPECT_EQ(initialGaps(), original);

    // Compare: the test folder is made; a folder without gap files is named and unequal
    // counts warn, neither writing to the log; a pair appends to the log.
    QDir().mkpath(m_dir.file("single"));
    ASSERT_TRUE(QFile::copy(m_dir.file("bins/a.bin"), m_dir.file("single/a.bin")));
    QDir().mkpath(m_dir.file("empty"));
    QDir().mkpath(m_dir.file("three"));
    for (const char* name : {"a.bin", "b.bin", "c.bin"})
        ASSERT_TRUE(QFile::copy(m_dir.file("bins/a.bin"), m_dir.file("three/") + name));
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("bins"));
        dialogs.answer(m_dir.file("empty"));
        trigger("Compare Init gaps");
        ASSERT_EQ(dialogs.m_shown.size(), 3);
        EXPECT_EQ(dialogs.m_shown[0].title, "Open Directory with bin gaps...");
        EXPECT_EQ(dialogs.m_shown[0].dir, data + "/gaps_TEST/");
        EXPECT_EQ(boxes(dialogs), QStringList{"warning|Warning|Cannot read gap from folder:\r\n" +
                                              m_dir.file("empty")});
        dialogs.answer(m_dir.file("bins"));
        dialogs.answer(m_dir.file("three"));
        trigger("Compare Init gaps");
        EXPECT_EQ(boxes(dialogs).last(), "warning|Warning|Different number of gaps in two folders");
        EXPECT_FALSE(QFile::exists(data + "/gaps_TEST/gaps_comparison_log.txt"));
        dialogs.answer(m_dir.file("bins"));
        dialogs.answer(m_dir.file("single"));
        trigger("Compare Init gaps");
    }
    const QByteArray log = QFile(data + "/gaps_TEST/gaps_comparison_log.txt").exists()
                               ? m_dir.read("sample/gaps_TEST/gaps_comparison_log.txt")
                               : QByteArray();
    EXPECT_TRUE(log.startsWith("New comparison:\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("\r\na.bin  0  0  0    0  ")) << log.toStdString();
    EXPECT_TRUE(log.contains("\r\nb.bin  ")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("\r\n\r\n"));

    // The remembered folder deleted: the bin dialogs fall back to the test folder.
    ASSERT_TRUE(QDir(m_dir.file("single")).removeRecursively());
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("single/a.bin"));
        trigger("Load Init gap from bin file"); // the file is gone: the scene's box
        trigger("Load statistics");
        ASSERT_GE(dialogs.m_shown.size(), 3);
        EXPECT_EQ(dialogs.m_shown.last().kind, "open");
        EXPECT_EQ(dialogs.m_shown.last().dir, data + "/gaps_TEST/");
    }

    // Cloud: each file solved and saved; the project keeps its own initial gap, so that a
    // later Save does not write a member's.
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("bins"));
        dialogs.answer(m_dir.file("cloud/out"));
        trigger("Save cloud of current gaps");
        ASSERT_GE(dialogs.m_shown.size(), 2);
        EXPECT_EQ(dialogs.m_shown[0].title, "Choose folder with initial gaps");
        EXPECT_EQ(dialogs.m_shown[1].title, "Choose output folder");
        EXPECT_EQ(boxes(dialogs), QStringList());
    }
    EXPECT_EQ(QDir(m_dir.file("cloud/out")).entryList(QDir::Files),
              (QStringList{"a_gap0.bin", "a_gap0_net0.dat", "b_gap1.bin", "b_gap1_net0.dat"}));
    EXPECT_EQ(initialGaps(), original);
    EXPECT_EQ(w.progressBar(), nullptr);
}

// The comparison and the cloud take as members only the names ending in ".bin" in that case,
// as every gap cloud tool does; a member that cannot be read (here one holding a NaN) ends the
// comparison with a box naming it.
TEST_F(WindowGapsTest, ComparisonAndCloudTakeLowerCaseBinMembersAndNameAnUnreadableFile)
{
    nyWinMain& w = openSample();
    ASSERT_NE(scene(), nullptr);
    const QString log = w.dataPath() + "/gaps_TEST/gaps_comparison_log.txt";
    const nyGapField original = initialGaps();
    QDir().mkpath(m_dir.file("one"));
    QDir().mkpath(m_dir.file("two"));
    ASSERT_TRUE(scene()->saveRandomGapToBinFile(m_dir.file("two/a.bin"), true));
    scene()->setInitialGapField(shifted(original, 0.25f));
    for (const char* name : {"one/a.bin", "one/b.Bin", "one/X.BIN"})
        ASSERT_TRUE(scene()->saveRandomGapToBinFile(m_dir.file(name), true));
    scene()->setInitialGapField(original);

    {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("one"));
        dialogs.answer(m_dir.file("two"));
        trigger("Compare Init gaps");
        EXPECT_EQ(boxes(dialogs), QStringList());
    }
    QByteArray text = m_dir.read(log);
    EXPECT_TRUE(text.contains("\r\na.bin  ")) << text.toStdString();
    EXPECT_FALSE(text.contains("b.Bin")) << text.toStdString();
    EXPECT_FALSE(text.contains("X.BIN")) << text.toStdString();
    EXPECT_TRUE(text.contains("\r\nSummary:\r\n")) << text.toStdString();

    // n.bin holds a NaN: the comparison stops at it, without summary, and names it.
    QByteArray nan = m_dir.read("one/a.bin");
    nan.replace(8, 4, QByteArray::fromHex("0000c07f"));
    m_dir.write("one/n.bin", nan);
    QFile::remove(log);
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("one"));
        dialogs.answer(m_dir.file("two"));
        trigger("Compare Init gaps");
        EXPECT_EQ(boxes(dialogs), QStringList{"critical|Error|Cannot read gap from file:\r\n" +
                                              m_dir.file("one/n.bin")});
    }
    // A failed comparison leaves its log as it was before the run: absent here.
    EXPECT_FALSE(QFile::exists(log));
    QFile::remove(m_dir.file("one/n.bin"));

    // The cloud solves and saves a.bin alone.
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("one"));
        dialogs.answer(m_dir.file("out"));
        trigger("Save cloud of current gaps");
        EXPECT_EQ(boxes(dialogs), QStringList());
    }
    EXPECT_EQ(QDir(m_dir.file("out")).entryList(QDir::Files),
              (QStringList{"a_gap0.bin", "a_gap0_net0.dat"}));
    // The member's gap was the initial gap only while it was solved.
    EXPECT_EQ(initialGaps(), original);
}

TEST_F(WindowGapsTest, StgDataAsksForTheModeThatTheMasterNamesAllow)
{
    openSample();
    ASSERT_NE(scene(), nullptr);
    {
        nyScriptedDialogs dialogs;
        trigger("Load Init gaps based on stg points");
        EXPECT_EQ(boxes(dialogs), QStringList{"warning|Error|There is no stg template"});
    }

    auto addStencil = [this](const QString& master) {
        auto* stencil = new nyGapStencil;
        stencil->m_part1 = 0;
        stencil->m_part2 = 1;
        fillStencil(*stencil, {stgPoint(0, 0, 0, master, 0.1f), stgPoint(1, 0, 0, "x", 0.1f)},
                    {true, false});
        scene()->m_stencils.append(stencil);
    };
    struct Case {
        QStringList masters;
        QStringList buttons;
        QString text;
    };
    const QVector<Case> cases = {
        {{"A1"}, {"Standard loading", "Auto A/B", "Cancel"},
         "There are A and B points in stg template."},
        {{"C1"}, {"Standard loading", "Auto C/D", "Cancel"},
         "There are A, B, C and D points in stg template."},
        {{"C1", "A1"},
         {"Standard loading", "Auto A/B", "Auto C/D", "Auto A/B/C/D", "Mix A/B and C/D", "Cancel"},
         "There are A, B, C and D points in stg template."},
    };
    for (const Case& c : cases) {
        qDeleteAll(scene()->m_stencils);
        scene()->m_stencils.clear();
        for (const QString& m : c.masters)
            addStencil(m);
        nyScriptedDialogs dialogs; // no answer: the Escape key, which is Cancel
        trigger("Load Init gaps based on stg points");
        ASSERT_EQ(dialogs.m_shown.size(), 1) << c.masters.join(",").toStdString();
        const nyScriptedDialogs::Shown& box = dialogs.m_shown[0];
        EXPECT_EQ(box.kind, "details");
        EXPECT_EQ(box.title, "Loading gap to stg points");
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.informativeText, "Please, choose the loading mode:");
        EXPECT_EQ(box.detailedText, stgModeDetailedText());
        EXPECT_EQ(box.buttonTexts, c.buttons);
    }

    // A chosen mode asks for the data file; a file that cannot be read gives the error box.
    nyScriptedDialogs dialogs;
    dialogs.answer(1);
    dialogs.answer(m_dir.file("missing.txt"));
    trigger("Load Init gaps based on stg points");
    ASSERT_GE(dialogs.m_shown.size(), 2);
    EXPECT_EQ(dialogs.m_shown[1].title, "Open file with gaps for stg Points...");
    EXPECT_EQ(dialogs.m_shown[1].text, "Txt files ( *.txt);;All Files (*)");
    EXPECT_EQ(boxes(dialogs).last(),
              "warning|Error|Gaps were not loaded. Check file or stg template");
    EXPECT_EQ(m_window->progressBar(), nullptr);
}

TEST_F(WindowGapsTest, SavedStencilsReadBackAndAnUnreadableFileGetsItsOwnBox)
{
    nyWinMain& w = openSample();
    ASSERT_NE(scene(), nullptr);
    nyNetScene* s = scene();
    // Two stencils of the one part pair, on net nodes.
    for (int pair = 0; pair < 2; ++pair) {
        auto* stencil = new nyGapStencil;
        stencil->m_part1 = pair;
        stencil->m_part2 = 1 - pair;
        QVector<nyStgPoint> points;
        for (int k = 0; k < 4; ++k) {
            const nyNetNode n = s->m_netNodes.at(k * 2 + pair);
            points << stgPoint(n.m_position.x, n.m_position.y, n.m_position.z,
                               QString("A%1").arg(k), 0.1f * k, k * 2 + pair);
        }
        fillStencil(*stencil, points, {true, true, true, false});
        stencil->addQuadrangle(stgQuadrangle(*stencil, 1, 2, 3, 4));
        s->m_stencils.append(stencil);
    }
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("t.stg"));
        trigger("Save stg template");
        ASSERT_EQ(dialogs.m_shown.size(), 1);
        EXPECT_EQ(dialogs.m_shown[0].title, "Save Current stencil...");
        EXPECT_EQ(dialogs.m_shown[0].dir, w.dataPath());
    }
    const QByteArray first = m_dir.read("t_0_1.stg");
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.contains(QByteArray(" 4  -") +
                               QByteArray::number(s->m_netNodes.at(6).m_id) + "  "));
    ASSERT_FALSE(m_dir.read("t_1_0.stg").isEmpty());
    EXPECT_FALSE(QFile::exists(m_dir.file("t.stg")));

    qDeleteAll(s->m_stencils);
    s->m_stencils.clear();
    nyScriptedDialogs dialogs;
    dialogs.answer(QStringList{m_dir.file("t_0_1.stg"), m_dir.file("gone.stg"),
                               m_dir.file("t_1_0.stg")});
    trigger("Reset stg template");
    ASSERT_GE(dialogs.m_shown.size(), 1);
    EXPECT_EQ(dialogs.m_shown[0].kind, "openMany");
    EXPECT_EQ(dialogs.m_shown[0].title, "Open stg template file...");
    EXPECT_EQ(dialogs.m_shown[0].text, "Stencil gap files ( *.stg);;All Files (*)");
    // The third file is of the same (unordered) pair: the reader asks before rewriting, and
    // the scripted "No" keeps the stencil read from the first file.
    EXPECT_EQ(boxes(dialogs),
              (QStringList{"critical|Error reading stg file|\r\nCan't open file : \r\ngone.stg\r\n",
                           "warning|Read init gap stencil|Do you want to rewrite existing stencil?"}));
    ASSERT_EQ(s->m_stencils.size(), 1);
    const nyGapStencil& read = *s->m_stencils[0];
    EXPECT_EQ(read.m_part1, 0);
    EXPECT_EQ(read.m_masterPoints, (QVector<int>{1, 2, 3}));
    EXPECT_EQ(read.m_slavePoints, QVector<int>{4});
    EXPECT_EQ(read.point(3).node, 6);
    EXPECT_FLOAT_EQ(read.point(2).gap, 0.2f);
    EXPECT_EQ(read.point(2).name, "A2");
}

// The interpolation writes a stencil file only for a project that names none: the file a
// saved project names is Save's, and the interpolation of stencils changed since must not put
// them into the project as it reopens without saving.
TEST_F(WindowGapsTest, InterpolationLeavesTheStencilFileTheSavedProjectNames)
{
    const QString project = writeSample(12, 4);
    openWindow(project);
    nyScriptedDialogs& dialogs = scriptDialogs();
    nyNetScene* s = scene();
    ASSERT_NE(s, nullptr);
    auto* stencil = new nyGapStencil;
    stencil->m_part1 = 0;
    stencil->m_part2 = 1;
    QVector<nyStgPoint> points;
    for (int k = 0; k < 4; ++k) {
        const nyNetNode n = s->m_netNodes.at(k * 2);
        points << stgPoint(n.m_position.x, n.m_position.y, n.m_position.z,
                           QString("p%1").arg(k), 0.1f * k, k * 2);
    }
    fillStencil(*stencil, points, {true, true, true, true});
    stencil->addQuadrangle(stgQuadrangle(*stencil, 1, 2, 3, 4));
    s->m_stencils.append(stencil);
    dialogs.answer(int(QMessageBox::Yes));
    m_window->onActionSaveProject();
    ASSERT_FALSE(m_window->hasUnsavedChanges());
    m_window->onActionOpenProject(project);
    s = scene();
    ASSERT_NE(s, nullptr);
    const QString named = s->m_project.initGapStencil;
    ASSERT_FALSE(named.isEmpty());
    ASSERT_EQ(s->m_stencils.size(), 1);
    const QByteArray savedFile = m_dir.read(named);
    ASSERT_FALSE(savedFile.isEmpty());
    const QByteArray savedImage = nyWinMain::outsideHistoryImage(s);

    // Other master gaps, as a new template gives, then interpolated.
    s->m_stencils[0]->m_points[0].gap += 0.5f;
    QAction* interpolate = m_window->getVertToolBar()->action("Interpolate initial gap");
    interpolate->setEnabled(true);
    interpolate->trigger();
    EXPECT_TRUE(m_window->hasUnsavedChanges());
    EXPECT_EQ(m_dir.read(named), savedFile);

    // Open without saving: the project as saved.
    dialogs.answer(project);
    dialogs.answer(int(QMessageBox::No));
    m_window->onActionOpenProject();
    ASSERT_NE(scene(), nullptr);
    EXPECT_EQ(nyWinMain::outsideHistoryImage(scene()), savedImage);
    EXPECT_FALSE(m_window->hasUnsavedChanges());
}

// "Save cloud of current gaps" names a folder without gap files before asking for the output
// folder, and a member whose contact problem cannot be solved.
TEST_F(WindowGapsTest, SaveCloudNamesAnEmptyFolderAndAMemberThatCannotBeSolved)
{
    openSample();
    ASSERT_NE(scene(), nullptr);
    QDir().mkpath(m_dir.file("empty"));
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("empty"));
        trigger("Save cloud of current gaps");
        EXPECT_EQ(boxes(dialogs), QStringList{"warning|Save cloud of current gaps|Cannot read gap "
                                              "from folder:\r\n" +
                                              m_dir.file("empty")});
        EXPECT_EQ(dialogs.m_shown.size(), 2); // no output folder asked for
    }

    QDir().mkpath(m_dir.file("cloud"));
    ASSERT_TRUE(scene()->saveRandomGapToBinFile(m_dir.file("cloud/a.bin"), true));
    ASSERT_TRUE(scene()->saveRandomGapToBinFile(m_dir.file("cloud/b.bin"), true));
    int solves = 0;
    nyMultinet::setSolveHook([&](nyMultinet&, nyCalcNet&) { return ++solves < 2; });
    struct HookReset
    {
        ~HookReset() { nyMultinet::setSolveHook(nullptr); }
    } reset;
    {
        nyScriptedDialogs dialogs;
        dialogs.answer(m_dir.file("cloud"));
        dialogs.answer(m_dir.file("out"));
        trigger("Save cloud of current gaps");
        EXPECT_EQ(boxes(dialogs).last(), "critical|Save cloud of current gaps|The contact problem "
                                         "cannot be solved for the gap file " +
                                             m_dir.file("cloud") + "/b.bin");
    }
}
