// Names an engineer types (blanks, tabs, signs, letters outside Latin-1, empty, very long) come
// back exactly from every file a save writes: the fastening map, the stages file, the installed
// fixtures, the fixture library and the fastener-hole links; and Save As names the side files
// after the name given, with or without its extension.

#include "core/nyAppLog.h"
#include "core/nyStoredName.h"
#include "nyHardNames.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "nyTestTerms.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureLibrary.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"

#include <QDir>
#include <QFile>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Every name the project holds, labelled by field.
QStringList names(const nyNetScene& s)
{
    QStringList out;
    for (const nyHoleTerm* h : s.m_holes)
        out << "hole: " + h->name;
    for (const nyOperationStage* stage : s.m_stages) {
        out << "stage: " + stage->name();
        for (const nyThroughConnectionTerm* t : stage->terms())
            out << t->typeName() + ": " + t->name;
    }
    for (const nyFixtureTerm* e : s.m_fixtureLibrary.entries())
        out << "library: " + e->name;
    for (const nyFastenerHoleLink& link : s.m_fastenerHoleLinks)
        out << "link: " + link.fastenerName;
    return out;
}

class ProjectNamesTest : public ::testing::Test
{
protected:
    ProjectNamesTest()
    {
        m_services.m_mainWindow = &m_window;
        nyAppLog::setFileName(m_dir.file("app.log"));
    }
    ~ProjectNamesTest() override { nyAppLog::setFileName(QString()); }

    // The test project "lap" in folder: three holes, a fastener in the first.
    QString writeProject(const QString& folder)
    {
        nyTestProjectLayout layout;
        layout.baseName = "lap";
        layout.holes = {QPoint(0, 0), QPoint(1, 1), QPoint(2, 2)};
        layout.fastenedHoles = {0};
        const nyTestProject project = writeTestProject(m_dir.file(folder), layout);
        EXPECT_FALSE(project.projectFile.isEmpty());
        m_services.m_dataPath = m_dir.file(folder);
        m_services.m_projectFileName = "lap.nyr";
        return project.projectFile;
    }

    // Opens a project with its library, as the window does.
    static std::unique_ptr<nyNetScene> open(const QString& path, int* code = nullptr)
    {
        auto scene = std::make_unique<nyNetScene>(nullptr);
        const int r = scene->openProject(path);
        if (code)
            *code = r;
        if (r == 0)
            scene->m_fixtureLibrary.load(path.left(path.lastIndexOf('/') + 1) + "fixlib.dat");
        return scene;
    }

    // Adds a fixture of every other kind to the first stage (a rivet, a drill, a clamp and a
    // probe beside the installed fastener) and a second stage holding copies of them.
    static void addEveryKind(nyNetScene& s)
    {
        ASSERT_EQ(s.m_holes.size(), 3);
        ASSERT_EQ(s.m_stages.size(), 1);
        ASSERT_GT(s.m_fixtureLibrary.count(), 0);
        ASSERT_GT(s.m_fastenerHoleLinks.size(), 0);
        nyOperationStage* stage = s.m_stages[0];
        ASSERT_EQ(stage->fixtureCount(), 1);
        stage->addFixture(throughBothParts<nyRivetTerm>(1, "R"));
        auto* drill = throughBothParts<nyDrillTerm>(2, "D");
        drill->partForces = {30.0f, 50.0f};
        stage->addFixture(drill);
        auto* clamp = new nyClampTerm;
        clamp->partIndices = {0, 1};
        clamp->posStart = {nyV3d{15, 5, 0}, nyV3d{15, 5, 0}};
        clamp->posEnd = clamp->posStart;
        clamp->forces = {nyV3d{0, 0, 1}, nyV3d{0, 0, 2}};
        stage->addFixture(clamp);
        auto* probe = new nyProbeTerm;
        probe->partIndices = {0};
        probe->posStart = {nyV3d{5, 5, 0}};
        probe->posEnd = probe->posStart;
        stage->addFixture(probe);
        s.createStage("second")->setFixtures(stage->terms());
        s.setCurrentStage(0);
        s.attachStageFixturesToHoles();
    }

    // Gives name to every named thing of the project: holes, stages, the fixtures of every
    // kind in them, the library entries and the default fasteners.
    static void nameEverything(nyNetScene& s, const QString& name)
    {
        for (nyHoleTerm* h : s.m_holes)
            h->name = name;
        for (nyOperationStage* stage : s.m_stages) {
            stage->setName(name);
            for (nyThroughConnectionTerm* t : stage->terms())
                t->name = name;
        }
        for (nyFixtureTerm* e : s.m_fixtureLibrary.entries())
            e->name = name;
        for (nyFastenerHoleLink& link : s.m_fastenerHoleLinks)
            link.fastenerName = name;
    }

    nyTestDir m_dir;
    QWidget m_window;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
};

} // namespace

TEST(StoredNames, PlainNamesKeepTheirBytesAndEveryNameComesBack)
{
    // Names today's files hold read as before, and are written byte for byte as before.
    for (const char* old : {"F1", "41-32-00-17-", "Hole07", "50%", "%41", "\xc9\xdf"}) {
        const QString name = QString::fromLatin1(old);
        EXPECT_EQ(nyStoredName::toToken(name), QByteArray(old)) << old;
        EXPECT_EQ(nyStoredName::toBytes(name), QByteArray(old)) << old;
        EXPECT_EQ(nyStoredName::fromStored(QByteArray(old)), name) << old;
    }
    // Text that starts like the escaped form but is not one of its forms stays as it is.
    for (const char* old : {"\x7f%4", "\x7f%zz", "\x7f%FF",
                            "\x7f"
                            "a b"})
        EXPECT_EQ(nyStoredName::fromStored(QByteArray(old)), QString::fromLatin1(old)) << old;

    for (const nyHardName& hard : hardNames() + controlCharacterNames()) {
        SCOPED_TRACE(hard.label);
        const QByteArray token = nyStoredName::toToken(hard.name);
        // One token of a text record: no separator, nothing the code page cannot hold.
        EXPECT_FALSE(token.isEmpty());
        for (const char c : token)
            EXPECT_TRUE(c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != ',' && c != '=');
        EXPECT_EQ(nyStoredName::fromStored(token), hard.name);
        EXPECT_EQ(nyStoredName::fromStored(nyStoredName::toBytes(hard.name)), hard.name);
        // A binary record's text ends at its first NUL for its readers.
        EXPECT_FALSE(nyStoredName::toBytes(hard.name).contains('\0'));
    }
    // Blanks need no escape in a binary record.
    EXPECT_EQ(nyStoredName::toBytes("Hole 1"), QByteArray("Hole 1"));
}

TEST_F(ProjectNamesTest, EveryNameComesBackFromSaveAndSaveAs)
{
    const QString path = writeProject("p");
    ASSERT_TRUE(QDir().mkpath(m_dir.file("p/copy")));
    std::unique_ptr<nyNetScene> scene = open(path);
    addEveryKind(*scene);
    ASSERT_FALSE(HasFatalFailure());
    for (const nyHardName& hard : hardNames() + controlCharacterNames()) {
        SCOPED_TRACE(hard.label);
        nameEverything(*scene, hard.name);
        const QStringList expected = names(*scene);
        ASSERT_EQ(expected.filter(hard.name).size(), expected.size());
        ASSERT_GE(expected.size(), 17);

        for (const bool saveAs : {false, true}) {
            SCOPED_TRACE(saveAs ? "Save As" : "Save");
            const QString target = saveAs ? m_dir.file("p/copy/other.nyr") : path;
            ASSERT_EQ(scene->saveProject(target, saveAs ? 1 : 0), 0);
            int code = -1;
            std::unique_ptr<nyNetScene> reopened = open(target, &code);
            EXPECT_EQ(code, 0);
            if (code != 0)
                continue;
            EXPECT_EQ(names(*reopened).join('\n').toStdString(), expected.join('\n').toStdString());

            // The installed-fixtures file, read when a project has no stages file, holds them
            // as well.
            const int installed =
                reopened->m_stages.value(reopened->m_currentStage)->fixtureCount();
            nyOperationStage* fresh = reopened->createStage("fresh");
            reopened->attachStageFixturesToHoles();
            const QString fixtures = saveAs ? m_dir.file("p/copy/other_fixinst.dat")
                                            : reopened->m_project.fixtureInstalled;
            EXPECT_TRUE(reopened->loadInstalledFixtures(fixtures));
            EXPECT_EQ(fresh->fixtureCount(), installed);
            for (const nyThroughConnectionTerm* t : fresh->terms())
                EXPECT_EQ(t->name, hard.name) << t->typeName().toStdString();
        }
    }
    for (const nyScriptedDialogs::Shown& shown : m_dialogs.m_shown)
        ADD_FAILURE() << shown.title.toStdString() << ": " << shown.text.toStdString();
}

TEST_F(ProjectNamesTest, SaveAsNamesTheSideFilesAfterTheNameGiven)
{
    const QString path = writeProject("one");
    std::unique_ptr<nyNetScene> scene = open(path);
    ASSERT_TRUE(QDir().mkpath(m_dir.file("two")));
    struct Case
    {
        const char* target; // under the test folder
        const char* base;   // of the side files
    };
    const Case cases[] = {
        {"two/v1", "v1"},   {"two/v2", "v2"},     {"two/joint2", "joint2"}, {"two/a.nyr", "a"},
        {"two/B.NYR", "B"}, {"two/v1.2", "v1.2"}, {"one/lap.nyr", "lap"}, // the project's own name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Each save leaves its own trace in the stage's name.
        scene->m_stages[0]->setName(QString("saved as ") + c.target);
        const QString target = m_dir.file(c.target);
        ASSERT_EQ(scene->saveProject(target, 1), 0);
        const QString folder = target.left(target.lastIndexOf('/') + 1);
        for (const char* side :
             {"_fixinst.dat", "_fastmap.dat", "_fasthole.dat", "_stages.bin", "_initgap0.dat"})
            EXPECT_TRUE(QFile::exists(folder + c.base + side)) << side;
        const QByteArray project = m_dir.read(c.target);
        EXPECT_TRUE(project.contains(QByteArray("InitialGap = ") + c.base + "_initgap0.dat\r\n"));
        EXPECT_TRUE(project.contains(QByteArray("FasteningMap = ") + c.base + "_fastmap.dat\r\n"));
    }
    // Every copy opens to its own save, not to a neighbour's side files.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        int code = -1;
        std::unique_ptr<nyNetScene> reopened = open(m_dir.file(c.target), &code);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(reopened->m_stages.value(0)->name(), QString("saved as ") + c.target);
        EXPECT_EQ(reopened->m_holes.size(), 3);
    }
}

TEST_F(ProjectNamesTest, ASaveUnderANameTheProjectFileCannotListWritesNothing)
{
    const QString path = writeProject("one");
    std::unique_ptr<nyNetScene> scene = open(path);
    ASSERT_TRUE(QDir().mkpath(m_dir.file("two")));
    for (const char* name : {"two/my joint.nyr", "two/a,b.nyr", "two/a=b.nyr", "two/.nyr",
                             "two/\xd0\x91\xd0\xbe\xd0\xbb\xd1\x82.nyr", "two/a\\b.nyr"}) {
        const QString target = m_dir.file(QString::fromUtf8(name));
        SCOPED_TRACE(target.toStdString());
        EXPECT_NE(scene->saveProject(target, 1), 0);
        EXPECT_TRUE(QDir(m_dir.file("two")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}
