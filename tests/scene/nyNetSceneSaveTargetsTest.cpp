// Saving a project whatever became of its folder since the opening, into every kind of target
// folder: each save either writes a project that reopens to the model in memory, to the bit,
// leaving every other file of the target folder as it was, or is refused naming a file (or
// cancelled by the user) with no file changed and the work still unsaved.

#include "core/nyAppLog.h"
#include "core/nyErrorTexts.h"
#include "gaps/nyBestFitQuad.h"
#include "gaps/nyGapStencil.h"
#include "nets/nyCalcNet.h"
#include "nets/nyComplexNode.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetNode.h"
#include "nyChildProcess.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProjectFileFields.h"
#include "tests/gaps/nyStencilTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

QString bits(float value)
{
    quint32 b = 0;
    std::memcpy(&b, &value, sizeof b);
    return QString::number(b, 16);
}

// What the model holds that a save writes: parts, holes, stages, stencils and every initial gap
// of every net to the bit, with the node ids of its pair.
QStringList modelOf(const nyNetScene& s)
{
    QStringList out;
    for (int i = 0; i < s.m_project.partCount; ++i)
        out << "part " + s.m_project.partNames[i] + " " +
                   QFileInfo(s.m_project.partFiles[i]).fileName();
    for (const nyHoleTerm* h : s.m_holes)
        out << "hole " + h->name + " " + bits(h->size);
    for (const nyOperationStage* st : s.m_stages)
        out << QString("stage %1 fixtures %2").arg(st->name()).arg(st->fixtureCount());
    for (const nyGapStencil* st : s.m_stencils) {
        out << QString("stencil %1 %2").arg(st->m_part1).arg(st->m_part2);
        for (const nyStgPoint& p : st->m_points)
            out << "stg " + p.name + " " + bits(p.gap);
    }
    for (const nyComplexNode& c : s.m_complexNodes.records())
        for (int k = 0; k + 1 < c.m_nodes.size() && k < c.m_pairs.size(); ++k) {
            const nyNodePairGap& p = c.m_pairs.at(k);
            out << QString("pair %1 %2 initial %3")
                       .arg(s.m_netNodes.at(p.nodeA).m_id)
                       .arg(s.m_netNodes.at(p.nodeB).m_id)
                       .arg(bits(p.initialGap));
        }
    return out;
}

// The lines in which a model differs from the one wanted (the first few), empty when none.
std::string differences(const QStringList& model, const QStringList& wanted)
{
    QStringList out;
    for (int i = 0; i < std::max(model.size(), wanted.size()) && out.size() < 6; ++i)
        if (model.value(i) != wanted.value(i))
            out << "line " + QString::number(i) + ": " + model.value(i) + " (wanted " +
                       wanted.value(i) + ")";
    return out.join('\n').toStdString();
}

enum class Target {
    SaveInPlace,
    SaveAsOwnFolder,
    SaveAsOwnNameOtherCase,
    SaveAsEmptyFolder,
    SaveAsBesideAnother
};
enum class State {
    AsOpened,
    GapFileRemoved,
    GapFileShorter,
    FolderMoved,
    ReadOnlyWithUnread,
    GapsFromBinaryFile,
    GapsFromTextFiles,
    GapsFromStencil,
    StencilFileEdited,
    GapsFromBestFit,
    CopyFolderGone
};
enum class Outcome { Saved, Refused, Asked };

const char* targetName(Target t)
{
    switch (t) {
    case Target::SaveInPlace:
        return "Save in place";
    case Target::SaveAsOwnFolder:
        return "Save As into the project's folder under a new name";
    case Target::SaveAsOwnNameOtherCase:
        return "Save As into the project's folder under its name in other letter case";
    case Target::SaveAsEmptyFolder:
        return "Save As into an empty folder";
    case Target::SaveAsBesideAnother:
        return "Save As beside another project of the same names";
    }
    return "";
}

const char* stateName(State s)
{
    switch (s) {
    case State::AsOpened:
        return "as opened";
    case State::GapFileRemoved:
        return "initial-gap file removed";
    case State::GapFileShorter:
        return "initial-gap file replaced by a shorter one";
    case State::FolderMoved:
        return "project folder moved away";
    case State::ReadOnlyWithUnread:
        return "read-only folder with a file the opening could not read";
    case State::GapsFromBinaryFile:
        return "initial gaps loaded from a binary gap file";
    case State::GapsFromTextFiles:
        return "initial gaps loaded from a folder of per-net text files";
    case State::GapsFromStencil:
        return "initial gaps interpolated from a stencil, no stencil file";
    case State::StencilFileEdited:
        return "stencil saved in the project's stencil file and edited since";
    case State::GapsFromBestFit:
        return "initial gaps interpolated from best-fit data";
    case State::CopyFolderGone:
        return "saved as a copy whose folder was renamed since";
    }
    return "";
}

class SaveTargets : public ::testing::Test
{
protected:
    SaveTargets()
    {
        m_services.m_mainWindow = &m_window;
        nyAppLog::setFileName(m_logDir.file("app.log"));
    }
    ~SaveTargets() override { nyAppLog::setFileName(QString()); }

    // The project "lap" of three parts and two nets in dir/src, opened, with initial gaps that
    // six digits do not hold, every pair its own (the further net's copies of the base net's
    // stacks too), as a binary gap file or a generator gives them; then the gaps of the state's
    // loader.
    void openSource(const nyTestDir& dir, State state)
    {
        nyTestProjectLayout layout;
        layout.baseName = "lap";
        layout.partCount = 3;
        layout.netCount = 2;
        layout.holes = {QPoint(0, 0), QPoint(2, 1)};
        layout.fastenedHoles = {1};
        m_project = writeTestProject(dir.file("src"), layout);
        ASSERT_FALSE(m_project.projectFile.isEmpty());
        if (state == State::ReadOnlyWithUnread) {
            // A fixture count the reader refuses: the opening goes on without the file.
            QByteArray bytes = dir.read("src/lap_fixinst.dat");
            bytes.replace(0, bytes.indexOf("\r\n"), "numFixtures=-4");
            ASSERT_TRUE(dir.write("src/lap_fixinst.dat", bytes));
        }
        m_services.m_dataPath = dir.file("src");
        m_services.m_projectFileName = "lap.nyr";
        m_scene = std::make_unique<nyNetScene>(nullptr);
        ASSERT_EQ(m_scene->openProject(m_project.projectFile), 0);
        // The window names the project file once it is open.
        m_scene->m_projectPath = m_project.projectFile;
        ASSERT_TRUE(m_scene->loadFixtureLibrary(m_project.projectFile));
        ASSERT_EQ(m_scene->m_unreadFiles.isEmpty(), state != State::ReadOnlyWithUnread);
        setEveryGap([](int k) { return std::nextafter(0.12469136f + 0.001f * float(k), 1.0f); });
        m_scene->m_stages[0]->setName("Edited");
        loadGaps(dir, state);
    }

    // Every initial gap of the model, pair k of the table given value(k).
    void setEveryGap(const std::function<float(int)>& value)
    {
        int k = 0;
        for (int c = 0; c < m_scene->m_complexNodes.size(); ++c) {
            nyComplexNode node = m_scene->complexNode(c);
            for (nyNodePairGap& pair : node.m_pairs)
                pair.initialGap = value(k++);
            m_scene->setComplexNode(c, node);
        }
        ASSERT_GT(k, 4);
    }

    // A change of every stencil's first point.
    void editStencils()
    {
        for (nyGapStencil* stencil : m_scene->m_stencils) {
            nyStgPoint p = stencil->m_points.at(0);
            p.gap += 0.01f;
            stencil->setPoint(0, p);
        }
    }

    // The initial gaps from the state's loader, which the model had not before.
    void loadGaps(const nyTestDir& dir, State state)
    {
        nyNetScene& s = *m_scene;
        // The four corners of a field over both nets (x 0 to 60, y 0 to 20).
        const float corners[4][3] = {
            {0, 0, 0.02f}, {60, 0, 0.05f}, {60, 20, 0.08f}, {0, 20, 0.03f}};
        QVector<nyStgPoint> points;
        for (int i = 0; i < 4; ++i) {
            nyStgPoint p;
            p.node = i + 1;
            p.x = corners[i][0];
            p.y = corners[i][1];
            p.z = 0.0f;
            p.name = QString("P%1").arg(i + 1);
            p.gap = corners[i][2];
            points << p;
        }
        const QStringList before = modelOf(s);
        switch (state) {
        case State::GapsFromBinaryFile: {
            ASSERT_TRUE(s.saveRandomGapToBinFile(dir.file("gaps.bin"), true));
            setEveryGap([](int) { return 0.25f; });
            ASSERT_TRUE(s.loadInitialGapFromBin(dir.file("gaps.bin"), false));
            // Every pair back to its own value, the copies in the further net too.
            ASSERT_EQ(modelOf(s), before);
            return;
        }
        case State::GapsFromTextFiles:
            ASSERT_TRUE(QDir(dir.path()).mkdir("txt"));
            for (int n = 0; n < 2; ++n) {
                ASSERT_TRUE(s.m_multinet->net(n)->writeGapFile(dir.file("txt/g"), true, false));
                ASSERT_TRUE(QFile::rename(dir.file(QString("txt/g_initgap_net%1.dat").arg(n)),
                                          dir.file(QString("txt/g_initgap%1.dat").arg(n))));
            }
            setEveryGap([](int) { return 0.25f; });
            ASSERT_EQ(s.loadInitialGapFromTxt(dir.file("txt")), 0);
            break;
        case State::GapsFromStencil:
        case State::StencilFileEdited: {
            auto* stencil = new nyGapStencil;
            stencil->m_part1 = 0;
            stencil->m_part2 = 1;
            stencil->setPointCount(points.size());
            for (int i = 0; i < points.size(); ++i) {
                stencil->setPoint(i, points[i]);
                stencil->addMasterPoint(i + 1);
            }
            nyStgQuadrangle quad;
            for (int i = 0; i < 4; ++i)
                quad.corners[i] = i + 1;
            quad.known = {1, 2, 3, 4};
            stencil->addQuadrangle(quad);
            s.addStencil(stencil);
            s.addStencilFlag();
            ASSERT_EQ(s.interpolateStencilGap(), 0);
            if (state == State::GapsFromStencil)
                break;
            // Saved, the project names its own stencil file; edited since.
            ASSERT_EQ(s.saveProject(m_project.projectFile, 0), 0);
            ASSERT_FALSE(dir.read("src/lap_initGapStencil.bin").isEmpty());
            editStencils();
            break;
        }
        case State::GapsFromBestFit:
            s.m_bestFitPoints = points;
            s.m_bestFitQuads = {nyBestFitQuad{{1, 2, 3, 4}}};
            s.m_bestFitParts = {1, 2};
            ASSERT_TRUE(s.interpolateBestFitGap());
            break;
        case State::CopyFolderGone:
            // The parts now name the copies, whose folder is renamed away.
            ASSERT_TRUE(QDir(dir.path()).mkdir("first"));
            ASSERT_EQ(s.saveProject(dir.file("first/copy.nyr"), 1), 0);
            ASSERT_TRUE(QDir(dir.path()).rename("first", "firstGone"));
            return;
        default:
            return;
        }
        ASSERT_NE(modelOf(s), before);
    }

    // Another project of the same file names, of another net size and gaps, in dir/other.
    static void writeOtherProject(const nyTestDir& dir)
    {
        nyTestProjectLayout layout;
        layout.baseName = "lap";
        layout.columns = 5;
        layout.initialGap = 0.3;
        ASSERT_FALSE(writeTestProject(dir.file("other"), layout).projectFile.isEmpty());
    }

    // Every target from every source state in turn, each case in a folder of its own.
    void checkEveryTarget(const std::vector<State>& states);

    // The project "lap" in folder with a file under every file field a test project can
    // have, opened, edited (gaps, stage name, a stencil) and saved once, so that its stages and
    // stencil files exist and a first save's files are what later saves compare with.
    void openSavedSource(const QString& folder, const QString& openAs = QString())
    {
        m_dialogs.m_shown.clear();
        nyTestProjectLayout layout;
        layout.baseName = "lap";
        layout.holes = {QPoint(0, 0), QPoint(2, 1)};
        layout.fastenedHoles = {1};
        layout.threeD = true;
        layout.flexibilityFiles = true;
        layout.monitorPoints = true;
        m_project = writeTestProject(folder, layout);
        ASSERT_FALSE(m_project.projectFile.isEmpty());
        m_services.m_dataPath = folder;
        m_services.m_projectFileName = "lap.nyr";
        m_scene = std::make_unique<nyNetScene>(nullptr);
        ASSERT_EQ(m_scene->openProject(m_project.projectFile), 0);
        ASSERT_TRUE(m_scene->loadFixtureLibrary(m_project.projectFile));
        m_scene->addStencil(fourCornerStencil());
        m_scene->addStencilFlag();
        ASSERT_EQ(m_scene->saveProject(m_project.projectFile, 0), 0);
        ASSERT_TRUE(m_dialogs.m_shown.isEmpty());
        if (!openAs.isEmpty()) {
            m_scene = std::make_unique<nyNetScene>(nullptr);
            ASSERT_EQ(m_scene->openProject(openAs), 0) << currentFileName.toStdString();
            ASSERT_TRUE(m_scene->loadFixtureLibrary(openAs));
        }
        edit(*m_scene, 0.25f);
    }

    // Edits what a save writes: every initial gap (to values six digits do not hold), the
    // first stage's name.
    static void edit(nyNetScene& scene, float base)
    {
        int k = 0;
        for (int c = 0; c < scene.m_complexNodes.size(); ++c) {
            nyComplexNode node = scene.complexNode(c);
            for (nyNodePairGap& pair : node.m_pairs)
                pair.initialGap = std::nextafter(base + 0.001f * float(k++), 1.0f);
            scene.setComplexNode(c, node);
        }
        scene.m_stages[0]->setName(QString("Edited %1").arg(double(base)));
    }

    // The files the last question listed, or none when the last dialog was no question.
    QStringList filesAskedAbout() const
    {
        if (m_dialogs.m_shown.isEmpty() || m_dialogs.m_shown.last().kind != "buttons")
            return {};
        return m_dialogs.m_shown.last().text.section("\n\n", 1, 1).split('\n');
    }

    nyTestDir m_logDir;
    QWidget m_window;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    nyTestProject m_project;
    std::unique_ptr<nyNetScene> m_scene;
};

} // namespace

void SaveTargets::checkEveryTarget(const std::vector<State>& states)
{
    const Target targets[] = {Target::SaveInPlace, Target::SaveAsOwnFolder,
                              Target::SaveAsOwnNameOtherCase, Target::SaveAsEmptyFolder,
                              Target::SaveAsBesideAnother};
    const auto expected = [](State state, Target target) {
        // Beside another project Save As asks first, and Save over a file changed since it
        // was read (the test answers Cancel), unless a file it needs is gone. Under the
        // project's own name in other letter case the copy's files would be the open
        // project's own: refused, as Save As leaves that project be.
        if (state == State::FolderMoved)
            return Outcome::Refused;
        if (target == Target::SaveAsBesideAnother)
            return Outcome::Asked;
        if (target == Target::SaveAsOwnNameOtherCase)
            return Outcome::Refused;
        // Save in place would replace a file changed since the opening read it.
        if (state == State::GapFileShorter && target == Target::SaveInPlace)
            return Outcome::Asked;
        if (state == State::ReadOnlyWithUnread && target != Target::SaveAsEmptyFolder)
            return Outcome::Refused;
        return Outcome::Saved;
    };
    // Every file of every folder of dir, by folder.
    const auto everyFolder = [](const nyTestDir& dir) {
        QMap<QString, QMap<QString, QByteArray>> files;
        for (const QString& f : QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            files[f] = folderBytes(dir.file(f));
        return files;
    };
    for (const State state : states) {
        for (const Target target : targets) {
            const Outcome outcome = expected(state, target);
            SCOPED_TRACE(std::string(stateName(state)) + ", " + targetName(target));
            nyTestDir dir;
            openSource(dir, state);
            if (HasFatalFailure())
                return;
            const QStringList model = modelOf(*m_scene);
            const QString partFile = m_scene->m_project.partFiles[0];
            ASSERT_TRUE(QDir(dir.path()).mkdir("empty"));
            writeOtherProject(dir);

            // What became of the source folder since the opening.
            const QString gapFile = m_project.initialGapFiles.value(0);
            ASSERT_TRUE(QFileInfo(gapFile).isFile());
            if (state == State::GapFileRemoved)
                ASSERT_TRUE(QFile::remove(gapFile));
            if (state == State::GapFileShorter) {
                QFile in(gapFile);
                ASSERT_TRUE(in.open(QIODevice::ReadOnly));
                const QByteArray text = in.readAll();
                in.close();
                ASSERT_TRUE(dir.write("src/" + QFileInfo(gapFile).fileName(),
                                      text.left(text.indexOf("\r\n", text.size() / 2) + 2)));
            }
            if (state == State::FolderMoved)
                ASSERT_TRUE(QDir(dir.path()).rename("src", "moved"));

            QString path;
            switch (target) {
            case Target::SaveInPlace:
                path = m_project.projectFile;
                break;
            case Target::SaveAsOwnFolder:
                path = dir.file("src/again.nyr");
                break;
            case Target::SaveAsOwnNameOtherCase:
                path = dir.file("src/lap.NYR");
                break;
            case Target::SaveAsEmptyFolder:
                path = dir.file("empty/copy.nyr");
                break;
            case Target::SaveAsBesideAnother:
                path = dir.file("other/variant.nyr");
                break;
            }
            const int mode = target == Target::SaveInPlace ? 0 : 1;
            const QString folder = QFileInfo(path).path();
            const QMap<QString, QMap<QString, QByteArray>> before = everyFolder(dir);

            setLastFailedFileName(QString());
            int result = -2;
            if (state == State::ReadOnlyWithUnread) {
                ASSERT_TRUE(handOverToUnprivileged(dir.path()));
                ASSERT_TRUE(QFile(dir.file("src"))
                                .setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner |
                                                QFileDevice::ReadOther | QFileDevice::ExeOther));
                // The child's file name is checked there: a refusal that names none is 1000.
                result = runUnprivileged([&] {
                    const int r = m_scene->saveProject(path, mode);
                    return r != 0 && r != nyNetScene::saveCancelled && currentFileName.isEmpty()
                               ? 1000
                               : r;
                });
                setLastFailedFileName(result != 0 ? QStringLiteral("named in the child") : "");
                QFile(dir.file("src"))
                    .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner);
            } else {
                result = m_scene->saveProject(path, mode);
            }

            if (outcome == Outcome::Saved) {
                EXPECT_EQ(result, 0) << currentFileName.toStdString();
                const auto reopensToTheModel = [&](const QString& project,
                                                   const QStringList& wanted) {
                    nyNetScene reopened(nullptr);
                    const int opened = reopened.openProject(project);
                    EXPECT_EQ(opened, 0)
                        << project.toStdString() << ": " << currentFileName.toStdString();
                    if (opened == 0)
                        EXPECT_EQ(differences(modelOf(reopened), wanted), "")
                            << project.toStdString();
                };
                reopensToTheModel(path, model);
                // Save writes its own folder; Save As adds the copy's files and changes no file
                // that was there, also in the open project's own folder.
                const QMap<QString, QMap<QString, QByteArray>> after = everyFolder(dir);
                for (auto f = before.cbegin(); f != before.cend(); ++f) {
                    if (mode == 0 && dir.file(f.key()) == folder)
                        continue;
                    for (auto file = f.value().cbegin(); file != f.value().cend(); ++file)
                        EXPECT_EQ(after[f.key()].value(file.key()), file.value())
                            << (f.key() + "/" + file.key()).toStdString();
                }
                if (target == Target::SaveAsEmptyFolder)
                    EXPECT_TRUE(
                        QStringList(folderBytes(folder).keys()).filter(".unread").isEmpty());
                if (target != Target::SaveAsOwnFolder || state == State::ReadOnlyWithUnread)
                    continue;
                // A Save of the open project after it writes that project again, into files of
                // its own, not the copy's beside them: the copy keeps its files, and both
                // reopen to their model.
                const QString copyBase = QFileInfo(path).completeBaseName();
                QMap<QString, QByteArray> copyFiles;
                for (auto file = after[QFileInfo(folder).fileName()].cbegin();
                     file != after[QFileInfo(folder).fileName()].cend(); ++file)
                    if (file.key().startsWith(copyBase))
                        copyFiles.insert(file.key(), file.value());
                ASSERT_FALSE(copyFiles.isEmpty());
                m_scene->m_stages[0]->setName("EditedAfterSaveAs");
                editStencils();
                const QStringList edited = modelOf(*m_scene);
                // The gap file replaced since the opening is asked about first (Cancel).
                if (state == State::GapFileShorter) {
                    EXPECT_EQ(m_scene->saveProject(m_project.projectFile, 0),
                              nyNetScene::saveCancelled);
                    EXPECT_EQ(folderBytes(folder), after[QFileInfo(folder).fileName()]);
                    continue;
                }
                EXPECT_EQ(m_scene->saveProject(m_project.projectFile, 0), 0)
                    << currentFileName.toStdString();
                const QMap<QString, QByteArray> now = folderBytes(folder);
                for (auto file = copyFiles.cbegin(); file != copyFiles.cend(); ++file)
                    EXPECT_EQ(now.value(file.key()), file.value())
                        << "after Save: " << file.key().toStdString();
                reopensToTheModel(path, model);
                reopensToTheModel(m_project.projectFile, edited);
                continue;
            }
            // Refused or cancelled: no file changed anywhere, and the parts name their files.
            if (outcome == Outcome::Refused) {
                EXPECT_NE(result, 0);
                EXPECT_NE(result, nyNetScene::saveCancelled);
                EXPECT_NE(result, 1000);
                EXPECT_FALSE(currentFileName.isEmpty());
            } else {
                EXPECT_EQ(result, nyNetScene::saveCancelled);
            }
            EXPECT_EQ(everyFolder(dir), before);
            EXPECT_EQ(differences(modelOf(*m_scene), model), "");
            EXPECT_EQ(m_scene->m_project.partFiles[0], partFile);
        }
    }
}

TEST_F(SaveTargets, EverySaveWhateverBecameOfTheFolderReopensToTheModelOrIsRefused)
{
    checkEveryTarget({State::AsOpened, State::GapFileRemoved, State::GapFileShorter,
                      State::FolderMoved, State::ReadOnlyWithUnread});
}

TEST_F(SaveTargets, GapsOfEveryLoaderInEveryNetReopenFromEverySave)
{
    checkEveryTarget({State::GapsFromBinaryFile, State::GapsFromTextFiles, State::GapsFromStencil,
                      State::StencilFileEdited, State::GapsFromBestFit});
}

TEST_F(SaveTargets, SaveAsFromACopyWhoseFolderIsGoneCopiesWhatTheModelWasReadFrom)
{
    checkEveryTarget({State::CopyFolderGone});
}

// A second writer changes one file of the project between the opening (or the last save) and the
// next save: Save asks before it replaces that file (a Save As into the project's folder before
// it replaces the library they share), naming it alone. Cancel leaves every file as the writer
// left it; Replace writes a project that reopens to the model. A file the save does not write
// keeps the writer's bytes without a question.
TEST_F(SaveTargets, ASaveAsksBeforeItReplacesAFileChangedSinceItWasReadOrWritten)
{
    // File fields of the description that the test project has no file for, with the reason.
    const QMap<QString, QString> leftOut = {
        {"relative matrices", "test projects are in absolute mode; a copied file like the "
                              "rigidity matrices"},
        {"gravity matrices", "not made by the test project; a copied file like the rigidity "
                             "matrices"},
        {"fictitious fixations", "not made by the test project; copied, never written, by a save"},
        {"coordinate grid", "not made by the test project; copied, never written, by a save"},
    };
    struct Member
    {
        QString what;
        bool writtenBySave;
    };
    QList<Member> members{{"project file", true}, {"fixture library", true}};
    for (const nyProjectFileField& field : projectFileFields())
        members.append({field.name, field.writtenBySave});

    for (const Member& member : qAsConst(members)) {
        for (const Target target : {Target::SaveInPlace, Target::SaveAsOwnFolder}) {
            // Of the open project's files, Save As into its folder writes only the library
            // they share; the others it names after the copy.
            if (target == Target::SaveAsOwnFolder && member.what != "fixture library")
                continue;
            SCOPED_TRACE(member.what.toStdString() + ", " + targetName(target));
            nyTestDir dir;
            openSavedSource(dir.file("src"));
            if (HasFatalFailure())
                return;
            m_dialogs.m_shown.clear();
            const QStringList model = modelOf(*m_scene);
            QString file;
            if (member.what == "project file")
                file = m_project.projectFile;
            else if (member.what == "fixture library")
                file = dir.file("src/fixlib.dat");
            for (const nyProjectFileField& field : projectFileFields())
                if (member.what == field.name)
                    file = projectFieldFiles(m_scene->m_project, field).value(0);
            if (file.isEmpty() || !QFileInfo(file).isFile()) {
                EXPECT_TRUE(leftOut.contains(member.what)) << "neither covered nor left out";
                continue;
            }
            EXPECT_FALSE(leftOut.contains(member.what)) << "covered, yet left out";
            ASSERT_EQ(QFileInfo(file).path(), dir.file("src"));
            const QString name = QFileInfo(file).fileName();

            // The second writer: another program, window or project.
            const QByteArray written = dir.read("src/" + name) + "changed by another writer\r\n";
            ASSERT_TRUE(dir.write("src/" + name, written));
            const QMap<QString, QByteArray> before = folderBytes(dir.file("src"));

            const QString path =
                target == Target::SaveInPlace ? m_project.projectFile : dir.file("src/again.nyr");
            const int mode = target == Target::SaveInPlace ? 0 : 1;
            const bool asked = target == Target::SaveInPlace ? member.writtenBySave
                                                             : member.what == "fixture library";
            setLastFailedFileName(QString());
            const int result = m_scene->saveProject(path, mode);
            if (!asked) {
                EXPECT_EQ(result, 0) << currentFileName.toStdString();
                EXPECT_TRUE(filesAskedAbout().isEmpty());
                EXPECT_EQ(dir.read("src/" + name), written);
                continue;
            }
            EXPECT_EQ(result, nyNetScene::saveCancelled);
            ASSERT_FALSE(m_dialogs.m_shown.isEmpty());
            EXPECT_EQ(m_dialogs.m_shown.last().title,
                      mode == 0 ? QString("Save project") : QString("Save Project File As..."));
            EXPECT_EQ(m_dialogs.m_shown.last().buttonTexts, QStringList({"Replace", "Cancel"}));
            EXPECT_EQ(filesAskedAbout(), QStringList{name});
            EXPECT_EQ(folderBytes(dir.file("src")), before);
            EXPECT_EQ(modelOf(*m_scene), model);

            // Replace: the project of the model, the writer's change replaced.
            m_dialogs.answer(0);
            EXPECT_EQ(m_scene->saveProject(path, mode), 0) << currentFileName.toStdString();
            EXPECT_NE(dir.read("src/" + name), written);
            nyNetScene reopened(nullptr);
            ASSERT_EQ(reopened.openProject(path), 0) << currentFileName.toStdString();
            EXPECT_EQ(modelOf(reopened).join('\n').toStdString(), model.join('\n').toStdString());
            // What it wrote is its own again: the next save asks nothing.
            m_dialogs.m_shown.clear();
            EXPECT_EQ(m_scene->saveProject(path, mode), 0);
            EXPECT_TRUE(filesAskedAbout().isEmpty());
        }
    }
}

// Whole projects changed by a second writer: another window on the project saved it since this
// one opened it (either window first), or the folder was renamed and another project put in its
// place. Save asks, listing the files; Cancel keeps every file, and the other window's save
// reopens whole.
TEST_F(SaveTargets, ASaveAsksBeforeItReplacesAnotherWindowsSaveOrAnotherProject)
{
    enum Writer { OtherWindowSaves, FolderReplacedByAnotherProject };
    for (const Writer writer : {OtherWindowSaves, FolderReplacedByAnotherProject}) {
        for (const bool secondWindowFirst : {true, false}) {
            if (writer == FolderReplacedByAnotherProject && !secondWindowFirst)
                continue;
            SCOPED_TRACE(writer == OtherWindowSaves
                             ? (secondWindowFirst ? "the other window saves first"
                                                  : "this window saves, then the other")
                             : "the folder renamed and another project put in its place");
            nyTestDir dir;
            openSavedSource(dir.file("src"));
            if (HasFatalFailure())
                return;
            m_dialogs.m_shown.clear();
            nyNetScene other(nullptr);
            ASSERT_EQ(other.openProject(m_project.projectFile), 0);
            ASSERT_TRUE(other.loadFixtureLibrary(m_project.projectFile));
            edit(other, 0.5f);
            // The window that saves first saves without a question; the other is asked.
            nyNetScene& first = secondWindowFirst ? other : *m_scene;
            nyNetScene& second = secondWindowFirst ? *m_scene : other;
            if (writer == OtherWindowSaves) {
                ASSERT_EQ(first.saveProject(m_project.projectFile, 0), 0);
                EXPECT_TRUE(filesAskedAbout().isEmpty());
            } else {
                ASSERT_TRUE(QDir(dir.path()).rename("src", "renamed"));
                writeOtherProject(dir);
                ASSERT_TRUE(QDir(dir.path()).rename("other", "src"));
            }
            const QMap<QString, QByteArray> before = folderBytes(dir.file("src"));
            const QMap<QString, QByteArray> renamed = folderBytes(dir.file("renamed"));
            const QStringList firstModel = modelOf(first);
            EXPECT_EQ(second.saveProject(m_project.projectFile, 0), nyNetScene::saveCancelled);
            // The files of other bytes: the other window's gaps and stages, or every file of
            // the other project.
            const QStringList asked = filesAskedAbout();
            EXPECT_TRUE(asked.contains("lap_initgap0.dat")) << asked.join(' ').toStdString();
            EXPECT_TRUE(asked.contains(writer == OtherWindowSaves ? "lap_stages.bin" : "lap.nyr"))
                << asked.join(' ').toStdString();
            EXPECT_EQ(folderBytes(dir.file("src")), before);
            EXPECT_EQ(folderBytes(dir.file("renamed")), renamed);
            if (writer == OtherWindowSaves) {
                nyNetScene reopened(nullptr);
                ASSERT_EQ(reopened.openProject(m_project.projectFile), 0);
                EXPECT_EQ(modelOf(reopened).join('\n').toStdString(),
                          firstModel.join('\n').toStdString());
            }
        }
    }
}

// Every file a save writes reached through a chain of two symbolic links, or through a relative
// link in a folder the project is reached through by a link: the save writes where the links
// lead, as the system follows them, every link stays a link, and the project reopens to the
// model with no other file changed.
TEST_F(SaveTargets, EveryFileASaveWritesIsWrittenWhereItsChainOfLinksLeads)
{
    enum Shape { ChainOfTwoLinks, RelativeLinkThroughALinkedFolder };
    for (const Shape shape : {ChainOfTwoLinks, RelativeLinkThroughALinkedFolder}) {
        SCOPED_TRACE(shape == ChainOfTwoLinks ? "a chain of two links"
                                              : "a relative link through a linked folder");
        nyTestDir dir;
        // The project lives in real/src; its side files in real/store, each reached from
        // real/src through links. The chain passes real/mid; the linked folder is "via".
        ASSERT_TRUE(QDir(dir.path()).mkpath("real/store"));
        ASSERT_TRUE(QDir(dir.path()).mkpath("real/mid"));
        const QString src = dir.file("real/src");
        const QString opened =
            shape == ChainOfTwoLinks ? src + "/lap.nyr" : dir.file("via/lap.nyr");
        if (shape == RelativeLinkThroughALinkedFolder)
            ASSERT_TRUE(QFile::link("real/src", dir.file("via")));
        // The files a save writes: those of the file fields every save writes, and the
        // library.
        const auto linkSideFiles = [&] {
            QStringList names{"fixlib.dat"};
            for (const nyProjectFileField& field : projectFileFields())
                if (field.writtenBySave)
                    for (const QString& f : projectFieldFiles(m_scene->m_project, field))
                        names << QFileInfo(f).fileName();
            for (const QString& name : qAsConst(names)) {
                EXPECT_TRUE(QFile::rename(src + "/" + name, dir.file("real/store/" + name)))
                    << name.toStdString();
                if (shape == ChainOfTwoLinks) {
                    EXPECT_TRUE(QFile::link("../mid/" + name, src + "/" + name));
                    EXPECT_TRUE(QFile::link("../store/" + name, dir.file("real/mid/" + name)));
                } else {
                    EXPECT_TRUE(QFile::link("../store/" + name, src + "/" + name));
                }
            }
            return names;
        };
        // Opened through the links as a user would, after a first save made every side file.
        QStringList names;
        {
            openSavedSource(src);
            if (HasFatalFailure())
                return;
            names = linkSideFiles();
            ASSERT_GE(names.size(), 7);
            m_scene = std::make_unique<nyNetScene>(nullptr);
            ASSERT_EQ(m_scene->openProject(opened), 0) << currentFileName.toStdString();
            ASSERT_TRUE(m_scene->loadFixtureLibrary(opened));
            edit(*m_scene, 0.75f);
        }
        m_dialogs.m_shown.clear();
        const QStringList model = modelOf(*m_scene);
        const QMap<QString, QByteArray> store = folderBytes(dir.file("real/store"));

        setLastFailedFileName(QString());
        EXPECT_EQ(m_scene->saveProject(opened, 0), 0) << currentFileName.toStdString();
        EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
        for (const QString& name : qAsConst(names)) {
            EXPECT_TRUE(QFileInfo(src + "/" + name).isSymLink()) << name.toStdString();
            if (shape == ChainOfTwoLinks)
                EXPECT_TRUE(QFileInfo(dir.file("real/mid/" + name)).isSymLink())
                    << name.toStdString();
        }
        // The files in the store were rewritten there (gaps and stages changed), nothing else.
        const QMap<QString, QByteArray> stored = folderBytes(dir.file("real/store"));
        EXPECT_EQ(stored.keys(), store.keys());
        EXPECT_NE(stored.value("lap_initgap0.dat"), store.value("lap_initgap0.dat"));
        EXPECT_NE(stored.value("lap_stages.bin"), store.value("lap_stages.bin"));
        // The chain's middle links stay links (above); no file was put beside them.
        EXPECT_TRUE(QDir(dir.file("real/mid"))
                        .entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)
                        .isEmpty());
        nyNetScene reopened(nullptr);
        ASSERT_EQ(reopened.openProject(opened), 0) << currentFileName.toStdString();
        EXPECT_EQ(modelOf(reopened).join('\n').toStdString(), model.join('\n').toStdString());
    }
}

// Project names up to the longest a file may have: a project of any such name opens (its save's
// journal and lock are named within the limit) and saves where every file it names fits; a save
// that would write a file of a longer name is refused naming that file, with no file written.
TEST_F(SaveTargets, ALongProjectNameOpensAndSavesOrTheSaveIsRefusedNamingTheFile)
{
    // The longest side-file suffix ("_fasthole.dat", "_initgap0.dat") takes 13 bytes in place
    // of ".nyr": names up to 246 bytes fit.
    for (const int length : {224, 246, 247, 255}) {
        SCOPED_TRACE(length);
        const bool fits = length <= 246;
        nyTestDir dir;
        openSource(dir, State::AsOpened);
        if (HasFatalFailure())
            return;
        const QStringList model = modelOf(*m_scene);
        const QString name = QString(length - 4, 'L') + ".nyr";

        // Save As to the name.
        ASSERT_TRUE(QDir(dir.path()).mkdir("copy"));
        setLastFailedFileName(QString());
        const int saved = m_scene->saveProject(dir.file("copy/" + name), 1);
        if (fits) {
            EXPECT_EQ(saved, 0) << currentFileName.toStdString();
            nyNetScene reopened(nullptr);
            ASSERT_EQ(reopened.openProject(dir.file("copy/" + name)), 0)
                << currentFileName.toStdString();
            EXPECT_EQ(modelOf(reopened).join('\n').toStdString(), model.join('\n').toStdString());
        } else {
            EXPECT_EQ(saved, 12);
            EXPECT_GT(QFile::encodeName(QFileInfo(currentFileName).fileName()).size(), 255)
                << currentFileName.toStdString();
            EXPECT_EQ(folderBytes(dir.file("copy")), (QMap<QString, QByteArray>()));
        }

        // A project file of the name whose side files have short names opens, and saves where
        // the files named after it fit.
        ASSERT_TRUE(QFile::copy(m_project.projectFile, dir.file("src/" + name)));
        nyNetScene opened(nullptr);
        setLastFailedFileName(QString());
        ASSERT_EQ(opened.openProject(dir.file("src/" + name)), 0) << currentFileName.toStdString();
        edit(opened, 0.375f);
        const QStringList openedModel = modelOf(opened);
        const QMap<QString, QByteArray> before = folderBytes(dir.file("src"));
        const int resaved = opened.saveProject(dir.file("src/" + name), 0);
        if (fits) {
            EXPECT_EQ(resaved, 0) << currentFileName.toStdString();
            nyNetScene reopened(nullptr);
            ASSERT_EQ(reopened.openProject(dir.file("src/" + name)), 0);
            EXPECT_EQ(modelOf(reopened).join('\n').toStdString(),
                      openedModel.join('\n').toStdString());
        } else {
            EXPECT_EQ(resaved, 12);
            EXPECT_GT(QFile::encodeName(QFileInfo(currentFileName).fileName()).size(), 255)
                << currentFileName.toStdString();
            EXPECT_EQ(folderBytes(dir.file("src")), before);
        }
    }
}
