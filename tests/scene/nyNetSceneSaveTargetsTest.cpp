// Saving a project whatever became of its folder since the opening, into every kind of target
// folder: each save either writes a project that reopens to the model in memory, to the bit,
// leaving every other file of the target folder as it was, or is refused naming a file (or
// cancelled by the user) with no file changed and the work still unsaved.

#include "core/nyAppLog.h"
#include "core/nyErrorTexts.h"
#include "nets/nyComplexNode.h"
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

// What the model holds that a save writes: parts, holes, stages and every initial gap to the
// bit, with the node ids of its pair.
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

enum class Target { SaveInPlace, SaveAsOwnFolder, SaveAsEmptyFolder, SaveAsBesideAnother };
enum class State { AsOpened, GapFileRemoved, GapFileShorter, FolderMoved, ReadOnlyWithUnread };
enum class Outcome { Saved, Refused, Asked };

const char* targetName(Target t)
{
    switch (t) {
    case Target::SaveInPlace:
        return "Save in place";
    case Target::SaveAsOwnFolder:
        return "Save As into the project's folder";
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

    // The project "lap" in dir/src, opened, with initial gaps that six digits do not hold (as a
    // binary gap file or a generator gives them).
    void openSource(const nyTestDir& dir, State state)
    {
        nyTestProjectLayout layout;
        layout.baseName = "lap";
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
        ASSERT_TRUE(m_scene->loadFixtureLibrary(m_project.projectFile));
        ASSERT_EQ(m_scene->m_unreadFiles.isEmpty(), state != State::ReadOnlyWithUnread);
        int k = 0;
        for (int c = 0; c < m_scene->m_complexNodes.size(); ++c) {
            nyComplexNode node = m_scene->complexNode(c);
            for (nyNodePairGap& pair : node.m_pairs)
                pair.initialGap = std::nextafter(0.12469136f + 0.001f * float(k++), 1.0f);
            m_scene->setComplexNode(c, node);
        }
        ASSERT_GT(k, 4);
        m_scene->m_stages[0]->setName("Edited");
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
        auto* stencil = new nyGapStencil;
        stencil->m_part1 = 0;
        stencil->m_part2 = 1;
        fillStencil(*stencil,
                    {stgPoint(0, 0, 0, "A1", 0.125f), stgPoint(3, 0, 0, "A2", 0.25f),
                     stgPoint(3, 2, 0, "B2", 0.5f), stgPoint(0, 2, 0, "B1", -0.75f)},
                    {true, true, true, true});
        stencil->addQuadrangle(stgQuadrangle(*stencil, 1, 2, 3, 4));
        m_scene->addStencil(stencil);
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

TEST_F(SaveTargets, EverySaveReopensToTheModelOrIsRefusedNamingAFile)
{
    struct Case
    {
        State state;
        Target target;
        Outcome outcome;
    };
    const Target targets[] = {Target::SaveInPlace, Target::SaveAsOwnFolder,
                              Target::SaveAsEmptyFolder, Target::SaveAsBesideAnother};
    const auto expected = [](State state, Target target) {
        // Beside another project Save As asks first, and Save over a file changed since it
        // was read (the test answers Cancel), unless a file it needs is gone.
        if (state == State::FolderMoved)
            return Outcome::Refused;
        if (target == Target::SaveAsBesideAnother)
            return Outcome::Asked;
        // Save in place would replace a file changed since the opening read it.
        if (state == State::GapFileShorter && target == Target::SaveInPlace)
            return Outcome::Asked;
        if (state == State::ReadOnlyWithUnread && target != Target::SaveAsEmptyFolder)
            return Outcome::Refused;
        return Outcome::Saved;
    };
    for (const State state : {State::AsOpened, State::GapFileRemoved, State::GapFileShorter,
                              State::FolderMoved, State::ReadOnlyWithUnread}) {
        for (const Target target : targets) {
            const Outcome outcome = expected(state, target);
            SCOPED_TRACE(std::string(stateName(state)) + ", " + targetName(target));
            nyTestDir dir;
            openSource(dir, state);
            if (HasFatalFailure())
                return;
            const QStringList model = modelOf(*m_scene);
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
            case Target::SaveAsEmptyFolder:
                path = dir.file("empty/copy.nyr");
                break;
            case Target::SaveAsBesideAnother:
                path = dir.file("other/variant.nyr");
                break;
            }
            const int mode = target == Target::SaveInPlace ? 0 : 1;
            const QString folder = QFileInfo(path).path();
            QMap<QString, QMap<QString, QByteArray>> before;
            for (const char* f : {"src", "moved", "empty", "other"})
                before[f] = folderBytes(dir.file(f));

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
                nyNetScene reopened(nullptr);
                const int opened = reopened.openProject(path);
                EXPECT_EQ(opened, 0) << currentFileName.toStdString();
                if (opened == 0)
                    EXPECT_EQ(modelOf(reopened).join('\n').toStdString(),
                              model.join('\n').toStdString());
                // Save As writes only into its own folder.
                for (auto f = before.cbegin(); f != before.cend(); ++f)
                    if (dir.file(f.key()) != folder)
                        EXPECT_EQ(folderBytes(dir.file(f.key())), f.value())
                            << f.key().toStdString();
                if (target == Target::SaveAsEmptyFolder)
                    EXPECT_TRUE(
                        QStringList(folderBytes(folder).keys()).filter(".unread").isEmpty());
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
            for (auto f = before.cbegin(); f != before.cend(); ++f)
                EXPECT_EQ(folderBytes(dir.file(f.key())), f.value()) << f.key().toStdString();
            EXPECT_EQ(modelOf(*m_scene), model);
            EXPECT_EQ(QFileInfo(m_scene->m_project.partFiles[0]).path(), dir.file("src"));
        }
    }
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
