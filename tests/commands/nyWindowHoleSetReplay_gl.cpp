// Clearing a group of holes, undoing and redoing it, replays from the log on the sample joint
// when a fastener sits on the places of another hole's fastener: a fixture read from a list
// keeps its record's places while it stays on its hole's parts, so two fasteners may differ in
// nothing but their hole. The window creates the GL view, so this runs under Xvfb.

#include "app/nyWinMain.h"
#include "commands/nyTermText.h"
#include "commands/nyUndoCommands.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "ui/nyDialogScript.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nyWindowSession.h"
#include "nyWindowTest.h"

#include <QDir>
#include <QLineEdit>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class HoleSetReplayWindowTest : public nyWindowTest
{
protected:
    std::string model() const
    {
        return nyWindowSession::modelText(scene()).join('\n').toStdString();
    }
};

TEST_F(HoleSetReplayWindowTest, ClearedHoleBesideATwinFastenerReplaysToTheSameModel)
{
    // The sample joint with four holes: the first, third and fourth fastened, the second empty.
    const QString project = writeSample(22, 4);
    ASSERT_FALSE(project.isEmpty());
    nyWinMain& w = makeWindow();
    scriptDialogs();
    w.setTempPath(m_dir.file("temp"));
    w.onActionOpenProject(project);
    nyNetScene* s = scene();
    ASSERT_NE(s, nullptr);
    ASSERT_GE(s->m_holes.size(), 2);
    ASSERT_NE(s->hole(0)->installedFixture, nullptr);
    ASSERT_EQ(s->hole(1)->installedFixture, nullptr);

    // The second hole takes a copy of the first hole's fastener, places and all, from a script
    // line, as a fixture list read after the holes were renumbered gives it.
    std::unique_ptr<nyThroughConnectionTerm> twin(s->hole(0)->installedFixture->clone());
    static_cast<nyFixtureTerm*>(twin.get())->holeIndex = 1;
    const QVector<nyThroughConnectionTerm*> terms{twin.get()};
    const QString line = "AddFixtureSet(" + writeFixtureTypeListText(terms, "FixtureTypes") +
                         ", \"Indices(" + QString::number(s->stageFixtureCount()) + ")\", " +
                         writeTermListText(terms, "Fixtures", "Fixture") + ");\n";
    ASSERT_TRUE(m_dir.write("twin.js", line.toUtf8()));
    m_dialogs->answer(m_dir.file("twin.js"));
    nyDialogScript* runner = w.workspace()->scriptRunner();
    runner->onButtonOpen();
    runner->onButtonRun();
    ASSERT_EQ(runner->m_lineStatus->text(), "Script executed successfully");
    const nyThroughConnectionTerm* placed = s->hole(1)->installedFixture;
    ASSERT_NE(placed, nullptr);
    ASSERT_EQ(placed->pivotPosition.x, s->hole(0)->installedFixture->pivotPosition.x);

    // The second hole cleared, the clearing undone and redone: the first hole keeps its own.
    QUndoStack* stack = w.undoStack();
    stack->push(new nyCommandClearHolesSet({1}));
    stack->undo();
    stack->redo();
    ASSERT_EQ(s->hole(1)->installedFixture, nullptr);
    ASSERT_NE(s->hole(0)->installedFixture, nullptr);
    const std::string live = model();

    EXPECT_EQ(replayLog(project), "Script executed successfully");
    EXPECT_EQ(model(), live);
}

} // namespace
