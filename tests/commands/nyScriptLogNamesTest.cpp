#include "commands/nyUndoLibraryCommands.h"
#include "commands/nyUndoStageCommands.h"
#include "nyHardNames.h"
#include "nyScriptCommandsTest.h"
#include "nyWindowSession.h"

#include <QFile>

#include <memory>

namespace {

// The hard names and a name with each control character.
QList<nyHardName> logNames()
{
    return hardNames() + controlCharacterNames();
}

// The log file as the Script tab takes it: refused whole when it holds a NUL byte, else its
// text split at every CR and LF, empty pieces dropped.
QStringList runnerRows(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {"cannot open the log"};
    const QByteArray bytes = file.readAll();
    if (bytes.contains('\0'))
        return {};
    return nyScriptLog::decodeText(bytes).split(QRegularExpression("[\r\n]"), Qt::SkipEmptyParts);
}

// Whether a line holds no control character: its bytes in the log are then all text, and only
// the CR LF after it ends it.
bool withoutControls(const QString& line)
{
    for (const QChar c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

class nyScriptLogNamesTest : public nyScriptCommandTest
{
protected:
    // The last n rows of the log as the runner reads them, checked against the last n lines
    // written; empty when they differ.
    QStringList lastRows(int n)
    {
        const QStringList rows = runnerRows(m_window.m_log.path());
        const QStringList written = m_window.m_lines.mid(m_window.m_lines.size() - n);
        for (const QString& line : written)
            EXPECT_TRUE(withoutControls(line)) << line.toStdString();
        if (rows.size() < n || rows.mid(rows.size() - n) != written) {
            ADD_FAILURE() << "the log reads back as " << rows.join(" | ").toStdString();
            return {};
        }
        return written;
    }
    // Evaluates every row; false at the first one that fails.
    bool replay(const QStringList& rows)
    {
        for (const QString& row : rows) {
            const QString message = m_manager.evaluate(row, "log.js");
            if (!message.isEmpty()) {
                ADD_FAILURE() << row.toStdString() << ": " << message.toStdString();
                return false;
            }
        }
        return !rows.isEmpty();
    }
};

// A stage renamed to each hard name writes a line that the runner reads as written and that
// replays to the same name.
TEST_F(nyScriptLogNamesTest, StageNamesComeBackFromTheLog)
{
    ASSERT_TRUE(openScene(holes(2), {0, 1}));
    for (const nyHardName& hard : logNames()) {
        SCOPED_TRACE(hard.label);
        m_stack.push(new nyCommandStage(nyCommandStage::RENAME, 0, hard.name));
        ASSERT_EQ(stage()->name(), hard.name);
        const QStringList rows = lastRows(1);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_TRUE(rows[0].startsWith("RenameStage(0, ")) << rows[0].toStdString();
        stage()->setName("before");
        EXPECT_TRUE(replay(rows));
        EXPECT_EQ(stage()->name(), hard.name);
        // The model text the window tests compare shows the name as it is too.
        EXPECT_TRUE(nyWindowSession::modelText(m_scene.get())
                        .contains("stage [" + hard.name + "] current 1 parts 0,1 load "))
            << nyWindowSession::modelText(m_scene.get()).join('\n').toStdString();
        m_stack.clear();
    }
}

// A library entry and a default fastener named with each hard name write lines that the
// runner reads as written and that replay to the same library: no name's "%1", comma or colon
// takes the place of another part of the line.
TEST_F(nyScriptLogNamesTest, LibraryNamesComeBackFromTheLog)
{
    ASSERT_TRUE(openScene(holes(2), {0, 1}));
    ASSERT_GE(m_scene->m_fixtureLibrary.count(), 1);
    ASSERT_GE(m_scene->m_fastenerHoleLinks.size(), 1);
    for (const nyHardName& hard : logNames()) {
        SCOPED_TRACE(hard.label);
        auto before = std::make_shared<nyLibraryImage>(*m_scene);
        // As the library and default-fastener dialogs leave the scene.
        nyFixtureTerm* entry = m_scene->m_fixtureLibrary.entry(0);
        const QString oldEntryName = entry->name;
        const QString oldLinkName = m_scene->m_fastenerHoleLinks[0].fastenerName;
        entry->name = hard.name;
        entry->color = 0xff102030u;
        m_scene->m_fastenerHoleLinks[0].fastenerName = hard.name;
        for (qint32 h : qAsConst(m_scene->m_fastenerHoleLinks[0].holes))
            m_scene->m_holes[h]->defaultFastenerName = hard.name;
        auto after = std::make_shared<nyLibraryImage>(*m_scene);
        const int lines = m_window.m_lines.size();
        m_stack.push(new nyCommandFixtureLibrary("Library", before, after));
        const int written = m_window.m_lines.size() - lines;
        ASSERT_EQ(written, 2);
        const QStringList rows = lastRows(written);
        ASSERT_EQ(rows.size(), 2);
        EXPECT_TRUE(rows[0].startsWith("SetLibraryEntry(0, \"FIXTURE_")) << rows[0].toStdString();
        EXPECT_TRUE(rows[0].endsWith(", " + QString::number(0xff102030u) + ");"))
            << rows[0].toStdString();
        EXPECT_TRUE(rows[1].startsWith("SetDefaultFastener(0, ")) << rows[1].toStdString();

        m_stack.undo();
        ASSERT_EQ(m_scene->m_fixtureLibrary.entry(0)->name, oldEntryName);
        ASSERT_EQ(m_scene->m_fastenerHoleLinks[0].fastenerName, oldLinkName);
        EXPECT_TRUE(replay(rows));
        EXPECT_TRUE(nyLibraryImage(*m_scene) == *after);
        EXPECT_EQ(m_scene->m_fixtureLibrary.entry(0)->name, hard.name);
        EXPECT_EQ(m_scene->m_fastenerHoleLinks[0].fastenerName, hard.name);
        // Back to the library the project opened with, for the next name.
        before->apply(*m_scene);
        m_stack.clear();
    }
}

} // namespace
