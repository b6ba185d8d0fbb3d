// A tool run is whole or leaves nothing. The tools are the program's own guarded runs (every
// function that holds a nyToolRunSnapshot, found in the sources) and the runs that write a
// cloud or a report without one. Each runs against a solve that fails at a member of the
// cloud, a member that cannot be read, a member that is a FIFO, a folder without members, a
// full disk and folders it may not write to: a run that fails leaves every stage's fixtures,
// the initial gap, the undo stack and every byte of the project folder as they were, and shows
// a box that names what stopped it. A run that succeeds is one undo step (arrangements) or
// nothing at all for the model (tools that only evaluate or export), and the project's own
// initial gap is what a save writes.

#include "arrange/nyProbabilityArranger.h"
#include "arrange/nyRandomForceTest.h"
#include "arrange/nyRandomGapCloud.h"
#include "arrange/nyVerifyArrangement.h"
#include "arrange/nyVerifySettings.h"
#include "core/nyAppLog.h"
#include "core/nyDialogs.h"
#include "core/nyTextFile.h"
#include "gaps/nyGapComparison.h"
#include "nyArrangeTestFixture.h"
#include "nySourceScan.h"
#include "ui/nyCustomizeTestSolversMode.h"
#include "ui/nyWinDialogArrangeProb.h"

#include "gaps/nyGapField.h"
#include "scene/nyFasteningCommand.h"
#include "scene/nyFixtureList.h"
#include "scene/nyOperationStage.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <iterator>
#include <memory>

namespace {

// A progress window that is never cancelled, for the arrangement by probability.
struct nyQuietProgress : public nyArrangeAbortProgress
{
    bool wasCanceled() override { return false; }
    void setValue(int) override {}
    void cancel() override {}
};

// The places where a source declares a guard: a variable with parentheses or braces, a
// temporary, or one made on the heap; each as the function that holds it ("class::function",
// members defined in a class body too). The guard's type counts under every name a source
// gives it (using Guard = nyToolRunSnapshot; typedef nyToolRunSnapshot Guard;). A reference or
// pointer to a guard (a parameter), a declaration of the class and an alias guard nothing;
// every other mention of the type is one the scan cannot tell, named in unclear (file, line and
// text), so that no new way of making a guard goes unseen.
QStringList guardsIn(const QVector<nySourceFile>& sources, QStringList* unclear = nullptr,
                     QMap<QString, QString>* where = nullptr)
{
    // The guard's own class.
    const auto own = [](const nySourceFile& file) {
        return file.path.startsWith(QLatin1String("arrange/nyToolRunSnapshot."));
    };
    // Every name of the type, aliases of aliases too.
    QStringList names{QStringLiteral("nyToolRunSnapshot")};
    for (bool grown = true; grown;) {
        grown = false;
        const QString type = "(?:" + names.join('|') + ")";
        const QRegularExpression alias("\\busing\\s+(\\w+)\\s*=\\s*(?:const\\s+)?(?:::)?" + type +
                                       "\\s*;|\\btypedef\\s+(?:const\\s+)?(?:::)?" + type +
                                       "\\s+(\\w+)\\s*;");
        for (const nySourceFile& file : sources) {
            for (const QString& code : file.code) {
                for (auto it = alias.globalMatch(code); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    const QString name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
                    if (!names.contains(name)) {
                        names << name;
                        grown = true;
                    }
                }
            }
        }
    }
    const QString type = "\\b(?:" + names.join('|') + ")\\b";
    const QRegularExpression guard(
        type + "\\s*(?:\\w+\\s*)?[({]|" +
        "\\b(?:make_unique|make_shared|unique_ptr|shared_ptr|optional)\\s*<\\s*" + type +
        "\\s*>");
    const QRegularExpression mention(type);
    const QRegularExpression harmless(
        type + "\\s*(?:const\\s*)?[&*]|\\b(?:class|struct)\\s+" + type + "\\s*;|" +
        "\\busing\\s+\\w+\\s*=\\s*(?:const\\s+)?(?:::)?" + type + "\\s*;|" +
        "\\btypedef\\s+(?:const\\s+)?(?:::)?" + type + "\\s+\\w+\\s*;");
    QStringList runs;
    for (const nySourceFile& file : sources) {
        if (own(file))
            continue;
        for (int i = 0; i < file.code.size(); ++i) {
            const QString& code = file.code.at(i);
            // The stretches of the line that declare a guard or mention the type harmlessly.
            QVector<QPair<int, int>> told;
            for (auto it = guard.globalMatch(code); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                runs << file.enclosingFunction(i, m.capturedStart());
                if (where)
                    where->insert(runs.last(), QString("%1:%2").arg(file.path).arg(i + 1));
                told.append({m.capturedStart(), m.capturedEnd()});
            }
            for (auto it = harmless.globalMatch(code); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                told.append({m.capturedStart(), m.capturedEnd()});
            }
            for (auto it = mention.globalMatch(code); unclear && it.hasNext();) {
                const int at = it.next().capturedStart();
                if (std::none_of(told.cbegin(), told.cend(), [at](const QPair<int, int>& t) {
                        return t.first <= at && at < t.second;
                    }))
                    *unclear << QString("%1:%2: %3").arg(file.path).arg(i + 1).arg(
                                    file.lines.at(i).trimmed());
            }
        }
    }
    return runs;
}

// The functions that guard a run with a nyToolRunSnapshot, found in the program's sources, each
// once (a function that declares two guards runs two tools under one name: a key met twice).
QStringList guardedRuns(QStringList* unclear = nullptr, QMap<QString, QString>* where = nullptr)
{
    QStringList runs = guardsIn(programSourceFiles(), unclear, where);
    runs.sort();
    return runs;
}

// The guarded runs that the table leaves out, with the reason.
const std::pair<const char*, const char*> kExcludedRuns[] = {
    {"nyNetScene::saveScreenshotsForGapFolder",
     "draws the 3-D view (a GL test: nyScreenshotsOverCloud_gl); each picture is a result "
     "of its own, put in place as it is taken"},
    {"nyWinMain::onActionLoadFastenings",
     "a stage edit made one undo step through the guard (WindowEditHistoryTest); it reads the "
     "chosen file and writes no output of its own"},
    {"nyWinMain::onActionRunFastCommand",
     "a stage edit made one undo step through the guard (WindowEditHistoryTest); it reads the "
     "command files and writes no output of its own"},
    {"nyWinMain::onActionLibrary",
     "the library dialog's copy of an entry into the installed fixtures, one undo step "
     "through the guard; the library itself is written by Save"},
    {"nyWinMain::onActionTranslateGaps",
     "a main-window slot around nyClusterExport::translateGaps, whose one output is a single "
     "file written whole (nyAtomicFile) or not at all"},
};

const QMap<QString, QString>& excludedRuns()
{
    static const QMap<QString, QString> runs = [] {
        QMap<QString, QString> map;
        for (const auto& [run, reason] : kExcludedRuns)
            map.insert(run, reason);
        return map;
    }();
    return runs;
}

// The ways a run is made to fail.
enum class nyFailure { SolveFails, Unreadable, Fifo, EmptyFolder, FullDisk, ReadOnly };

struct nyFailureCase
{
    nyFailure failure;
    const char* name;
    bool concernsCloud; // a failure of a member of the cloud the tool reads
};

const nyFailureCase failureCases[] = {
    {nyFailure::SolveFails, "solve fails at b.bin", true},
    {nyFailure::Unreadable, "b.bin unreadable", true},
    {nyFailure::Fifo, "b.bin a FIFO", true},
    {nyFailure::EmptyFolder, "empty folder", true},
    {nyFailure::FullDisk, "full disk", false},
    {nyFailure::ReadOnly, "read-only folders", false},
};

// Six holes; the user's fasteners in holes 0 and 5 (the one in 5 with a force of its own) on
// the current stage, and a second stage holding a fastener in hole 2. Initial gap 0.4 on row 0.
// A cloud of three members; member "b.bin" is the one whose solve fails when asked (its gap at
// column 0 is 0.77, which no other member and not the project have).
class nyToolRunTest : public nyArrangeTest
{
public:
    nyScriptedDialogs& dialogs() { return m_dialogs; }
    const nyTestDir& dir() const { return m_dir; }
    nyNetScene* scene() const { return m_scene.get(); }
    QWidget* window() { return &m_mainWindow; }
    QString reference() const { return m_reference; }

protected:
    void SetUp() override
    {
        nyWinDialogArrangeProb::setProgressFactory([](QWidget*) {
            return std::unique_ptr<nyArrangeAbortProgress>(std::make_unique<nyQuietProgress>());
        });
        prepare();
    }
    void TearDown() override
    {
        nyWinDialogArrangeProb::setProgressFactory(nullptr);
        probabilityStopFlag = false;
        setWritable(true);
    }

    // Opens the project afresh, with the cloud and the batch files, and an empty undo stack.
    void prepare()
    {
        nyMultinet::setSolveHook([this](nyMultinet&, nyCalcNet& net) { return fakeSolve(net); });
        open({0.4, 0.4, 0.4, 0.4, 0.4, 0.4}, {0, 5});
        m_scene->m_projectPath = m_project.projectFile;
        m_scene->m_boundGaps = {0.1f, 0.2f};
        dynamic_cast<nyFixtureTerm*>(m_scene->stageFixture(1))->forceN = 1234.5f;
        // A second stage with a fastener of its own; the first stays current.
        m_scene->copyStage(m_scene->m_currentStage);
        nyOperationStage* other = m_scene->m_stages.last();
        other->setCurrent(false);
        while (other->fixtureCount() > 1)
            other->removeFixture(other->fixtureCount() - 1);
        dynamic_cast<nyFixtureTerm*>(other->fixture(0))->holeIndex = 2;
        m_scene->attachStageFixturesToHoles();
        ASSERT_EQ(installedHoles(), (QVector<int>{0, 5}));

        QDir().mkpath(m_dir.file("gaps_TEST"));
        ASSERT_TRUE(m_dir.write("gaps_TEST/boundsVerifyGap.txt", "0.1 0.2\r\n"));
        ASSERT_TRUE(m_dir.write("gaps_TEST/order.slv", "3 1\r\n"));
        // "no": the fastenings are removed first, then sets {2} and {4} are added in turn.
        ASSERT_TRUE(m_dir.write("gaps_TEST/__slavesList.txt", "no\r\n2\r\n4\r\n"));
        m_cloud = m_dir.file("cloud");
        QDir().mkpath(m_cloud);
        nyGapField project;
        m_scene->initialGapField(project);
        writeCloudFile(m_cloud + "/a.bin", {0.5f, 0.3f, 0.6f, 0.2f, 0.5f, 0.3f});
        writeCloudFile(m_cloud + "/b.bin", {0.77f, 0.4f, 0.3f, 0.5f, 0.2f, 0.6f});
        writeCloudFile(m_cloud + "/c.bin", {0.3f, 0.6f, 0.4f, 0.3f, 0.6f, 0.2f});
        m_reference = m_dir.file("reference");
        QDir().mkpath(m_reference);
        writeCloudFile(m_reference + "/r.bin", {0.4f, 0.4f, 0.4f, 0.4f, 0.4f, 0.4f});
        m_scene->setInitialGapField(project);
        m_emptyFolder = m_dir.file("empty");
        QDir().mkpath(m_emptyFolder);
        m_stack.clear();
        m_dialogs.m_shown.clear();
        m_dialogs.m_answers.clear();
    }

    // What a tool may change, as text: per stage each fixture's kind, hole and normal force
    // with a hash of its whole record; the holes that hold one; the initial gap.
    QString modelState() const
    {
        QString text;
        for (const nyOperationStage* stage : m_scene->m_stages) {
            text += "stage:";
            for (int i = 0; i < stage->fixtureCount(); ++i) {
                const nyThroughConnectionTerm* term = stage->fixture(i);
                QByteArray record;
                QBuffer buffer(&record);
                buffer.open(QIODevice::WriteOnly);
                term->writeBinary(&buffer);
                const auto* fixture = dynamic_cast<const nyFixtureTerm*>(term);
                text += QString(" %1@%2 f=%3 #%4")
                            .arg(term->typeName())
                            .arg(fixture ? fixture->holeIndex : -1)
                            .arg(fixture ? double(fixture->forceN) : 0.0)
                            .arg(qHash(record));
            }
            text += "\n";
        }
        text += "holes:";
        for (const int h : installedHoles())
            text += QString(" %1").arg(h);
        text += "\ngap:";
        nyGapField gaps;
        m_scene->initialGapField(gaps);
        for (const QVector<float>& pairs : gaps)
            for (const float g : pairs)
                text += QString(" %1").arg(double(g));
        return text;
    }

    // The folders a tool writes to: the project's folder and the process's current folder.
    QStringList projectFolders() const
    {
        QStringList folders{m_dir.path()};
        if (QDir::currentPath() != m_dir.path())
            folders << QDir::currentPath();
        return folders;
    }

    // Every file and folder of the project folders with its bytes ("<folder>" for a folder,
    // "<special>" for a FIFO); the application log, which every failure may add to, left out.
    QMap<QString, QByteArray> folderBytes() const
    {
        QMap<QString, QByteArray> bytes;
        const QString log = QFileInfo(nyAppLog::fileName()).absoluteFilePath();
        for (const QString& root : projectFolders()) {
            QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System |
                                      QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QFileInfo info(path);
                if (info.absoluteFilePath() == log)
                    continue;
                if (info.isDir()) {
                    bytes[path] = "<folder>";
                } else if (!info.isFile()) {
                    bytes[path] = "<special>";
                } else {
                    QFile file(path);
                    bytes[path] = file.open(QIODevice::ReadOnly) ? file.readAll() : "<unreadable>";
                }
            }
        }
        return bytes;
    }

    // Takes the right to write from every folder and file of the project folders, or gives
    // it back.
    void setWritable(bool writable)
    {
        for (const QString& root : projectFolders()) {
            QStringList paths{root};
            QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                paths << it.next();
            for (const QString& path : paths) {
                const bool folder = QFileInfo(path).isDir();
                const mode_t mode = writable ? (folder ? 0755 : 0644) : (folder ? 0555 : 0444);
                ::chmod(QFile::encodeName(path).constData(), mode);
            }
        }
    }

    // Solves fail for the member "b.bin" while failing is set.
    void failAtMemberB()
    {
        nyMultinet::setSolveHook([this](nyMultinet&, nyCalcNet& net) {
            for (int i = 0; i < m_scene->m_complexNodes.size(); ++i)
                for (const nyNodePairGap& p : m_scene->m_complexNodes.at(i).m_pairs)
                    if (qAbs(p.initialGap - 0.77f) < 1e-6f)
                        return false;
            return fakeSolve(net);
        });
    }

    QString m_cloud;
    QString m_reference;
    QString m_emptyFolder;
};

// One tool: the guarded run it goes through (empty for a run without a guard), whether a
// success leaves a result for the project, and the run over a cloud folder, true when the tool
// reported success.
struct nyToolCase
{
    const char* name;
    const char* guardedBy;
    bool arranges;
    std::function<bool(nyToolRunTest&, const QString&)> run;
    // False for a tool that reads no cloud (only the full disk and the read-only folders make
    // it fail).
    bool readsCloud = true;
    // False for a tool that writes no file (the full disk and the read-only folders cannot make
    // it fail).
    bool writesFiles = true;
    // False for the forces over a cloud, whose force problems are solved by the solvers
    // themselves, not by the substituted solve (their failure has its own test).
    bool usesSubstitutedSolve = true;
    // False where the tool's success needs more than this fixture gives.
    bool succeedsHere = true;
    // False for a run that fills every hole, which leaves none for a fastener loaded after it.
    bool leavesAHoleFree = true;
};

// The random gap generator's cloud: three fields over the slot of the two plates.
nyGapSlotSettings generatorSettings()
{
    nyGapSlotSettings settings;
    settings.upPart = 1;
    settings.lowPart = 0;
    settings.cloud = true;
    settings.tests = 3;
    settings.alpha = settings.beta = 20.0f;
    settings.amplitude = 0.2f;
    return settings;
}

QVector<nyToolCase> toolCases()
{
    return {
        {"arrange by number over a cloud", "nyNetScene::startArrangeByNumber", true,
         [](nyToolRunTest& t, const QString& f) {
             return t.scene()->startArrangeByNumber(false, 2, 100.0f, 0, 0, -1.0f, true, f) ==
                    ARRANGE_BY_NUMBER_DONE;
         },
         true, false},
        {"rearrange by number (two phases)", "nyNetScene::startRearrangeByNumber", true,
         [](nyToolRunTest& t, const QString& f) {
             return t.scene()->startRearrangeByNumber(false, 1, 25.0f, 2, 1, -1.0f, true, f) ==
                    ARRANGE_BY_NUMBER_DONE;
         },
         true, false},
        {"arrange by gap over a cloud", "nyNetScene::startArrangeByGap", true,
         [](nyToolRunTest& t, const QString& f) {
             return t.scene()->startArrangeByGap(false, 0.5f, 100.0f, 0, 0, true, f) ==
                    ARRANGE_BY_GAP_DONE;
         },
         true, false},
        {"rearrange by gap (two phases)", "nyNetScene::startRearrangeByGap", true,
         [](nyToolRunTest& t, const QString& f) {
             return t.scene()->startRearrangeByGap(false, 0.5f, 25.0f, 2, 1, true, f) ==
                    ARRANGE_BY_GAP_DONE;
         },
         true, false},
        {"verification with fastener sets", "nyNetScene::verifyGapArrangement", false,
         [](nyToolRunTest& t, const QString& f) {
             return t.scene()->verifyGapArrangement(f, false);
         }},
        {"verification in fastener-order mode", "nyNetScene::verifyGapArrangementByOrder", false,
         [](nyToolRunTest& t, const QString& f) {
             t.dialogs().answer(t.dir().file("gaps_TEST/order.slv"));
             return t.scene()->verifyGapArrangementByOrder(f);
         }},
        {"forces over a cloud", "nyNetScene::calculateForcesForGapCloud", false,
         [](nyToolRunTest& t, const QString& f) {
             t.scene()->calculateForcesForGapCloud(nullptr, f, t.dir().file("forces.txt"), 0.1f);
             const auto& shown = t.dialogs().m_shown;
             return !shown.isEmpty() && shown.last().kind == "information";
         },
         true, true, false},
        {"random-force test with the check", "nyNetScene::testRandomForces", false,
         [](nyToolRunTest& t, const QString& f) {
             t.dialogs().answer(f);
             t.dialogs().answer(t.dir().file("random.txt"));
             int failed = -1;
             nyRunOutput out;
             // As the generator's dialog ends it.
             if (t.scene()->testRandomForces(failed, 0.2f, 2, 10.0f, true, true, &out))
                 return true;
             if (!nyDialogs::reportRunFailure(t.window(), "Generator results", out))
                 nyDialogs::critical(t.window(), "Generator results",
                                     "Cannot run test fastener configuration for FORCES");
             return false;
         }},
        // Its level (1, as the spin box takes 10) is out of reach here: the run that succeeds is
        // the one that runs out of holes, which keeps what it placed.
        {"arrangement by probability (runs out of holes)", "nyWinDialogArrangeProb::runArrangement",
         true,
         [](nyToolRunTest& t, const QString& f) {
             nyWinDialogArrangeProb dialog(t.scene(), t.window());
             dialog.m_form.m_probLimit->setValue(10.0);
             dialog.m_form.m_gapLimit->setValue(0.25);
             dialog.runArrangement(f, 0, false);
             const auto& shown = t.dialogs().m_shown;
             return !shown.isEmpty() && shown.last().title == "Result" &&
                    shown.last().text.contains("No empty hole is left");
         },
         true, true, true, true, false},
        {"save cloud of current gaps", "nyNetScene::saveCloudOfCurrentGaps", false,
         [](nyToolRunTest& t, const QString& f) {
             return t.scene()->saveCloudOfCurrentGaps(f, t.dir().file("gaps_TEST/current"));
         }},
        {"geodesic positioning with two arrangements", "nyNetScene::startArrangeByNumber", false,
         [](nyToolRunTest& t, const QString&) {
             t.dialogs().answer(1.0);
             t.dialogs().answer(3);
             return t.scene()->startArrangeByNumber(false, 2, 10.0f, 5, 0, 0.05f, false,
                                                    QString()) == ARRANGE_BY_NUMBER_DONE;
         },
         false},
        {"random gap generator (cloud)", "", false,
         [](nyToolRunTest& t, const QString&) {
             QString unwritten;
             if (generateGapCloud(*t.scene(), generatorSettings(), {}, &unwritten))
                 return true;
             // As the generator's dialog ends it.
             if (!unwritten.isEmpty())
                 nyDialogs::cannotWrite(t.window(), "Generate", unwritten);
             return false;
         },
         false},
        {"Test solvers (the fixtures installed now)", "nyCustomizeTestSolversMode::onPressedTest",
         false,
         [](nyToolRunTest& t, const QString&) {
             // Its fixture sets (one undo step, WindowEditHistoryTest) are no cloud: the run
             // solves the fixtures installed now and writes its table.
             nyCustomizeTestSolversMode page(t.scene(), t.window());
             page.m_chkPP_GPM->setChecked(true);
             page.onPressedTest();
             for (const nyScriptedDialogs::Shown& shown : t.dialogs().m_shown)
                 if (shown.kind == "critical" || shown.kind == "warning")
                     return false;
             return true;
         },
         false, true, false},
        {"Compare Init gaps", "", false,
         [](nyToolRunTest& t, const QString& f) {
             QString failedFile;
             const nyGapCompareResult result =
                 compareGapFolders(*t.scene(), f, t.reference(),
                                   t.dir().file("gaps_TEST/gaps_comparison_log.txt"), {},
                                   &failedFile);
             reportGapComparison(t.window(), result, failedFile);
             return result == nyGapCompareResult::Done;
         },
         true, true, false},
    };
}

// Runs work with this process's file size limit (RLIMIT_FSIZE) lowered to bytes, as on a full
// disk, and SIGXFSZ ignored; both as they were afterwards.
int withFileSizeLimit(rlim_t bytes, const std::function<int()>& work)
{
    rlimit old;
    if (getrlimit(RLIMIT_FSIZE, &old) != 0)
        return -1;
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return -1;
    const int result = work();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    return result;
}

// Runs work without the rights of root to write where the modes forbid it: with the effective
// user "nobody" while it runs, when the process is root.
int withoutRootRights(const std::function<int()>& work)
{
    if (geteuid() != 0)
        return work();
    if (seteuid(65534) != 0)
        return -1;
    const int result = work();
    return seteuid(0) == 0 ? result : -1;
}

// The log a box sends the user to for the details ("... See details in "<file>""); empty when
// it names none.
QString namedLog(const QString& box)
{
    static const QRegularExpression details(QStringLiteral("See details in \"([^\"]+)\""));
    return details.match(box).captured(1);
}

// What a failed run left, as bits: 1 it reported success, 2 no box names what stopped it, 4
// the model changed, 8 an undo step.
QString describe(int code)
{
    if (code < 0)
        return "the run did not end";
    QStringList faults;
    if (code & 1)
        faults << "reported success";
    if (code & 2)
        faults << "no box names the cause";
    if (code & 4)
        faults << "model changed";
    if (code & 8)
        faults << "undo step";
    return faults.isEmpty() ? QString("as it was") : faults.join(", ");
}

} // namespace

// Every guarded run of the program is a tool of the table or left out with its reason, and
// every guard the table names is one of the program's.
TEST(nyToolRunList, EveryGuardedRunIsInTheTableOrLeftOut)
{
    QStringList unclear;
    QMap<QString, QString> where;
    const QStringList guarded = guardedRuns(&unclear, &where);
    ASSERT_FALSE(guarded.isEmpty());
    EXPECT_TRUE(unclear.isEmpty())
        << "the guarded-run check cannot tell whether these uses of nyToolRunSnapshot make a "
           "guard (declare it as nyToolRunSnapshot run(scene), or teach the scan the form):\n"
        << unclear.join('\n').toStdString();
    for (const QString& run : guarded) {
        EXPECT_FALSE(run.isEmpty()) << "a guard outside any function";
        EXPECT_EQ(guarded.count(run), 1) << run.toStdString() << " declares more than one guard";
    }
    QSet<QString> covered;
    for (const nyToolCase& tool : toolCases()) {
        if (*tool.guardedBy == '\0')
            continue;
        covered.insert(tool.guardedBy);
        EXPECT_TRUE(guarded.contains(tool.guardedBy)) << tool.guardedBy << " guards no run";
    }
    for (const QString& run : guarded)
        EXPECT_TRUE(covered.contains(run) || excludedRuns().contains(run))
            << where.value(run).toStdString() << ": " << run.toStdString()
            << " guards a run (the guarded-run check) that is neither in the tool table nor "
               "left out with a reason";
    for (auto it = excludedRuns().begin(); it != excludedRuns().end(); ++it)
        EXPECT_TRUE(guarded.contains(it.key())) << it.key().toStdString() << " guards no run";
    EXPECT_EQ(size_t(excludedRuns().size()), std::size(kExcludedRuns)) << "a run is left out twice";
}

// The scan itself, over made-up sources: each declares one guard in its own way, and the scan
// names the function that holds it.
TEST(nyToolRunList, TheScanFindsEveryFormOfGuard)
{
    struct Form
    {
        const char* path;
        const char* text;
        const char* function;
    };
    const Form forms[] = {
        {"arrange/nyMadeUp.cpp",
         "void nyNetScene::madeUp()\n{\n    nyToolRunSnapshot run(this);\n}", "nyNetScene::madeUp"},
        {"arrange/nyMadeUp.cpp",
         "void nyNetScene::madeUp()\n{\n    nyToolRunSnapshot run{this};\n}", "nyNetScene::madeUp"},
        {"arrange/nyMadeUp.cpp",
         "void nyNetScene::madeUp()\n{\n    auto run = nyToolRunSnapshot(this);\n}",
         "nyNetScene::madeUp"},
        {"arrange/nyMadeUp.cpp",
         "void nyNetScene::madeUp()\n{\n    auto run = "
         "std::make_unique<nyToolRunSnapshot>(this);\n}",
         "nyNetScene::madeUp"},
        {"arrange/nyMadeUp.cpp",
         "bool madeUp(nyNetScene* scene)\n{\n    std::optional<nyToolRunSnapshot> run;\n"
         "    run.emplace(scene);\n}",
         "madeUp"},
        {"ui/nyMadeUp.cpp",
         "void nyMadeUp::run()\n{\n    connect(m_button, &QPushButton::clicked, [this] {\n"
         "        nyToolRunSnapshot run(m_scene);\n    });\n}",
         "nyMadeUp::run"},
        {"ui/nyMadeUp.h",
         "class nyMadeUp : public QDialog\n{\npublic:\n    void run()\n    {\n"
         "        nyToolRunSnapshot run(m_scene);\n    }\n};",
         "nyMadeUp::run"},
        {"ui/nyMadeUp.h",
         "class nyMadeUp\n{\n    void run() { nyToolRunSnapshot guard{m_scene}; }\n};",
         "nyMadeUp::run"},
        {"arrange/nyMadeUp.cpp",
         "using Guard = nyToolRunSnapshot;\nvoid nyNetScene::madeUp()\n{\n    Guard run(this);\n}",
         "nyNetScene::madeUp"},
        {"arrange/nyMadeUp.cpp",
         "void nyNetScene::madeUp()\n{\n    typedef nyToolRunSnapshot Snapshot;\n"
         "    using Run = Snapshot;\n    Run run{this};\n}",
         "nyNetScene::madeUp"},
    };
    for (const Form& form : forms) {
        nySourceFile file;
        file.path = form.path;
        file.lines = QString(form.text).split('\n');
        file.code = file.lines;
        QStringList unclear;
        EXPECT_EQ(guardsIn({file}, &unclear), QStringList{form.function}) << form.text;
        EXPECT_TRUE(unclear.isEmpty()) << form.text << ": " << unclear.join('\n').toStdString();
    }
    // A guard whose type is named through another source's alias.
    nySourceFile aliasHeader;
    aliasHeader.path = "arrange/nyMadeUpGuard.h";
    aliasHeader.lines = QStringList{"#pragma once", "using nyMadeUpGuard = nyToolRunSnapshot;"};
    aliasHeader.code = aliasHeader.lines;
    nySourceFile user;
    user.path = "arrange/nyMadeUp.cpp";
    user.lines = QStringList{"void nyNetScene::madeUp()", "{", "    nyMadeUpGuard run(this);", "}"};
    user.code = user.lines;
    EXPECT_EQ(guardsIn({aliasHeader, user}), QStringList{"nyNetScene::madeUp"});
    // A use the scan cannot tell is named, not passed over.
    nySourceFile derived;
    derived.path = "arrange/nyMadeUp.h";
    derived.lines = QStringList{"class nyMadeUpRun : public nyToolRunSnapshot", "{", "};"};
    derived.code = derived.lines;
    QStringList unclear;
    EXPECT_TRUE(guardsIn({derived}, &unclear).isEmpty());
    EXPECT_EQ(unclear,
              QStringList{"arrange/nyMadeUp.h:1: class nyMadeUpRun : public nyToolRunSnapshot"});
    // A reference to a guard and the guard's own class guard nothing.
    nySourceFile passing;
    passing.path = "arrange/nyMadeUp.cpp";
    passing.lines = QStringList{"class nyToolRunSnapshot;",
                                "int endRun(nyToolRunSnapshot& run, int code)", "{", "}",
                                "void keep(const nyToolRunSnapshot* run);"};
    passing.code = passing.lines;
    unclear.clear();
    EXPECT_TRUE(guardsIn({passing}, &unclear).isEmpty());
    EXPECT_TRUE(unclear.isEmpty()) << unclear.join('\n').toStdString();
    nySourceFile own = passing;
    own.path = "arrange/nyToolRunSnapshot.cpp";
    own.lines = QStringList{"nyToolRunSnapshot::nyToolRunSnapshot(nyNetScene* scene)", "{", "}"};
    own.code = own.lines;
    EXPECT_TRUE(guardsIn({own}).isEmpty());
}

// Each tool against each failure: the model, the undo stack and the project folder's bytes as
// before, no success reported, and a box that names the member, the folder or the file that
// stopped the run.
TEST_F(nyToolRunTest, AFailedRunLeavesTheModelAndTheFilesAsTheyWere)
{
    for (const nyToolCase& tool : toolCases()) {
        for (const nyFailureCase& failure : failureCases) {
            if ((failure.concernsCloud && !tool.readsCloud) ||
                (!failure.concernsCloud && !tool.writesFiles))
                continue;
            if (failure.failure == nyFailure::SolveFails && !tool.usesSubstitutedSolve)
                continue;
            SCOPED_TRACE(std::string(tool.name) + ", " + failure.name);
            prepare();
            ASSERT_FALSE(HasFatalFailure());
            QString folder = m_cloud;
            QByteArray member;
            QString cause; // what the box must name
            switch (failure.failure) {
            case nyFailure::SolveFails:
                failAtMemberB();
                cause = "b.bin";
                break;
            case nyFailure::Unreadable:
                member = m_dir.read("cloud/b.bin");
                ASSERT_TRUE(m_dir.write("cloud/b.bin", "not a gap file"));
                cause = "b.bin";
                break;
            case nyFailure::Fifo:
                member = m_dir.read("cloud/b.bin");
                ASSERT_TRUE(QFile::remove(m_dir.file("cloud/b.bin")));
                ASSERT_EQ(mkfifo(QFile::encodeName(m_dir.file("cloud/b.bin")).constData(), 0644),
                          0);
                cause = "b.bin";
                break;
            case nyFailure::EmptyFolder:
                // The arrangements' own message names no folder.
                folder = m_emptyFolder;
                break;
            case nyFailure::FullDisk:
            case nyFailure::ReadOnly:
                cause = "write";
                break;
            }
            const QMap<QString, QByteArray> before = folderBytes();
            const QString model = modelState();
            const auto work = [&]() {
                m_dialogs.m_shown.clear();
                const bool succeeded = tool.run(*this, folder);
                // A write that fails names its file, in one of the project folders; a failure
                // may also send the user to a log that tells the details.
                bool named = false;
                for (const QString& box : boxes()) {
                    bool inFolder = failure.concernsCloud;
                    for (const QString& root : projectFolders())
                        inFolder = inFolder || box.contains(root);
                    const bool error = box.startsWith("critical|") || box.startsWith("warning|");
                    named = named ||
                            (error && box.contains(cause, Qt::CaseInsensitive) && inFolder) ||
                            (error && !namedLog(box).isEmpty());
                }
                return (succeeded ? 1 : 0) | (named ? 0 : 2) |
                       (modelState() == model ? 0 : 4) | (m_stack.count() == 0 ? 0 : 8);
            };
            // In this process: a child forked after the solvers' OpenMP threads started would
            // wait for threads it does not have.
            int code = -1;
            if (failure.failure == nyFailure::FullDisk) {
                code = withFileSizeLimit(1, work);
            } else if (failure.failure == nyFailure::ReadOnly) {
                setWritable(false);
                code = withoutRootRights(work);
                setWritable(true);
            } else {
                // A reader that waits for a writer ends the test process rather than hanging.
                alarm(60);
                code = work();
                alarm(0);
            }
            // A FIFO is no gap file: a tool may also leave it out of the cloud and succeed.
            const bool leftOut = failure.failure == nyFailure::Fifo && code > 0 && (code & 1);
            if (!leftOut) {
                EXPECT_EQ(code, 0) << describe(code).toStdString() << "\n"
                                   << boxes().join("\n").toStdString();
                const QMap<QString, QByteArray> after = folderBytes();
                QStringList logs;
                for (const QString& box : boxes())
                    logs << namedLog(box);
                for (auto it = after.begin(); it != after.end(); ++it)
                    if (!logs.contains(QFileInfo(it.key()).fileName()))
                        EXPECT_EQ(it.value(), before.value(it.key(), "<absent>"))
                            << it.key().toStdString() << " changed";
                for (auto it = before.begin(); it != before.end(); ++it)
                    EXPECT_TRUE(after.contains(it.key())) << it.key().toStdString() << " went";
            }
            if (failure.failure == nyFailure::Fifo)
                ASSERT_TRUE(QFile::remove(m_dir.file("cloud/b.bin")));
            if (!member.isEmpty())
                ASSERT_TRUE(m_dir.write("cloud/b.bin", member));
        }
    }
}

// A run that succeeds: an arrangement is one undo step that Undo takes back exactly and Redo
// gives again; a tool that only evaluates leaves the model as it was and no step; every tool
// has put its files in place and left no temporary behind. Either way a save writes the
// project's own initial gap.
TEST_F(nyToolRunTest, ASuccessfulRunIsOneUndoStepOrNothing)
{
    nyGapField project;
    m_scene->initialGapField(project);
    const QString before = modelState();
    for (const nyToolCase& tool : toolCases()) {
        if (!tool.succeedsHere)
            continue;
        SCOPED_TRACE(tool.name);
        m_stack.clear();
        m_dialogs.m_answers.clear();
        m_dialogs.m_shown.clear();
        const QMap<QString, QByteArray> filesBefore = folderBytes();

        ASSERT_TRUE(tool.run(*this, m_cloud)) << boxes().join("\n").toStdString();

        const QString after = modelState();
        if (tool.arranges) {
            EXPECT_NE(after, before);
            ASSERT_EQ(m_stack.count(), 1);
            m_stack.undo();
            EXPECT_EQ(modelState().toStdString(), before.toStdString());
            m_stack.redo();
            EXPECT_EQ(modelState().toStdString(), after.toStdString());
            m_stack.undo();
        } else {
            EXPECT_EQ(after.toStdString(), before.toStdString());
            EXPECT_EQ(m_stack.count(), 0);
        }
        ASSERT_EQ(modelState().toStdString(), before.toStdString());
        const QMap<QString, QByteArray> filesAfter = folderBytes();
        for (auto it = filesAfter.begin(); it != filesAfter.end(); ++it)
            EXPECT_FALSE(QFileInfo(it.key()).fileName().contains(".run"))
                << it.key().toStdString() << " left behind";
        if (tool.writesFiles)
            EXPECT_NE(filesAfter, filesBefore) << "no file written";
    }
    // The project saved and opened again has the initial gap it had before the runs.
    const QString saved = m_dir.file("saved/project.nyr");
    QDir().mkpath(m_dir.file("saved"));
    ASSERT_EQ(m_scene->saveProject(saved, 1), 0);
    nyNetScene reopened(nullptr);
    ASSERT_EQ(reopened.openProject(saved), 0);
    nyGapField reread;
    reopened.initialGapField(reread);
    EXPECT_EQ(reread, project);
}

// Undo of an arrangement takes back only what the run changed: fasteners loaded from a file
// after it (a change the run's step did not make) stay through Undo and Redo, and the run's own
// fasteners go and come back.
TEST_F(nyToolRunTest, UndoOfARunKeepsFastenersLoadedAfterIt)
{
    for (const nyToolCase& tool : toolCases()) {
        if (!tool.arranges || !tool.succeedsHere || !tool.leavesAHoleFree)
            continue;
        SCOPED_TRACE(tool.name);
        prepare();
        ASSERT_TRUE(tool.run(*this, m_cloud));
        ASSERT_EQ(m_stack.count(), 1);
        const QVector<int> arranged = installedHoles();
        // A hole empty before and after the run takes the loaded fastener.
        int free = -1;
        for (int h = 1; h < m_scene->m_holes.size() - 1 && free < 0; ++h)
            if (!arranged.contains(h))
                free = h;
        ASSERT_GE(free, 0);
        std::unique_ptr<nyThroughConnectionTerm> loaded(m_scene->stageFixture(0)->clone());
        auto* fastener = dynamic_cast<nyFixtureTerm*>(loaded.get());
        ASSERT_NE(fastener, nullptr);
        fastener->holeIndex = free;
        fastener->name = "Loaded";
        fastener->forceN = 321.0f;
        QBuffer list;
        list.open(QIODevice::WriteOnly);
        writeFixtureList(&list, {loaded.get()});
        ASSERT_TRUE(m_dir.write("loaded.dat", list.data()));

        // The model Undo should give: the project with the file loaded and no run.
        prepare();
        loadFasteningsFile(m_scene.get(), m_dir.file("loaded.dat"));
        const QString loadedOnly = modelState();

        prepare();
        ASSERT_TRUE(tool.run(*this, m_cloud));
        loadFasteningsFile(m_scene.get(), m_dir.file("loaded.dat"));
        const QString afterRunAndLoad = modelState();
        ASSERT_NE(loadedOnly, afterRunAndLoad);
        m_stack.undo();
        EXPECT_EQ(modelState().toStdString(), loadedOnly.toStdString());
        m_stack.redo();
        EXPECT_EQ(modelState().toStdString(), afterRunAndLoad.toStdString());
    }
}

// The view writes its values (a fastener's pressure, its place on the net) on the live fixtures
// outside the history; the run's fixtures are still its own, and Undo and Redo take them back
// and again.
TEST_F(nyToolRunTest, UndoOfARunOverlooksWhatTheViewWorksOut)
{
    for (const nyToolCase& tool : toolCases()) {
        if (!tool.arranges || !tool.succeedsHere)
            continue;
        SCOPED_TRACE(tool.name);
        prepare();
        const QVector<int> before = installedHoles();
        ASSERT_TRUE(tool.run(*this, m_cloud));
        ASSERT_EQ(m_stack.count(), 1);
        const QVector<int> arranged = installedHoles();
        ASSERT_NE(arranged, before);
        for (int i = 0; i < m_scene->stageFixtureCount(); ++i)
            if (auto* fixture = dynamic_cast<nyFixtureTerm*>(m_scene->stageFixture(i)))
                fixture->pressure += 0.9f;
        for (int i = 0; i < m_scene->stageFixtureCount(); i += 2) {
            m_scene->stageFixture(i)->pivotPartIndex = 0;
            m_scene->stageFixture(i)->pivotCellIndex = 1;
            m_scene->stageFixture(i)->uTexCoord = 0.5f;
        }
        m_stack.undo();
        EXPECT_EQ(installedHoles(), before);
        m_stack.redo();
        EXPECT_EQ(installedHoles(), arranged);
    }
}

// The order file of the fastener-order mode is read only when it is a regular file: a missing
// one, a folder and a FIFO (which would block the window for good) each stop the run with a box
// naming the file, before anything is written or removed.
TEST_F(nyToolRunTest, AnOrderFileThatCannotBeReadStopsTheOrderMode)
{
    const QString before = modelState();
    const QString fifo = m_dir.file("gaps_TEST/pipe.slv");
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QDir().mkpath(m_dir.file("gaps_TEST/folder.slv"));
    for (const QString& name : {QString("missing.slv"), QString("folder.slv"), QString("pipe.slv")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = m_dir.file("gaps_TEST/" + name);
        m_dialogs.m_shown.clear();
        m_dialogs.answer(path);

        // A reader that waits for a writer ends the test process rather than hanging it.
        alarm(60);
        EXPECT_FALSE(m_scene->verifyGapArrangementByOrder(m_cloud));
        alarm(0);

        EXPECT_EQ(boxes().mid(1), QStringList{"critical|Error|Cannot read file:\r\n" + path});
        EXPECT_EQ(modelState().toStdString(), before.toStdString());
        EXPECT_EQ(m_stack.count(), 0);
        EXPECT_FALSE(QFileInfo::exists(m_dir.file("gaps_TEST/__verify_TABLE.txt")));
        EXPECT_EQ(m_solves, 0);
    }
}
