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

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QWidget>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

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
        // Beside another project Save As asks first (and the test answers Cancel), unless a
        // file it needs is gone.
        if (state == State::FolderMoved)
            return Outcome::Refused;
        if (target == Target::SaveAsBesideAnother)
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
