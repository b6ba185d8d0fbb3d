// Every undo command acts on the stage it was made on: undone and redone after the user made
// another stage current, it changes that stage back and forth exactly and leaves the current
// one as it was.

#include "commands/nyScriptManager.h"
#include "commands/nyScriptText.h"
#include "commands/nyTermText.h"
#include "commands/nyUndoCommands.h"
#include "commands/nyUndoStageCommands.h"
#include "nyUndoTestFixture.h"
#include "scene/nyClampTerm.h"
#include "scene/nyDrillTerm.h"

#include <functional>

namespace {

std::string text(const QStringList& lines)
{
    return lines.join("\n").toStdString();
}

// A project of six holes; every stage fastens holes 0, 1 and 2, each stage with forces of its
// own, so that a fixture of one stage cannot pass for one of the other.
class nyUndoStageTest : public nyUndoCommandTest
{
protected:
    bool openTwoStages()
    {
        QVector<QPoint> holes;
        for (int i = 0; i < 6; ++i)
            holes << QPoint(i % 4, i / 4);
        if (!open(holes, {0, 1, 2}))
            return false;
        m_scene->copyStage(0);
        if (m_scene->m_stages.size() != 2)
            return false;
        for (int s = 0; s < 2; ++s)
            for (nyThroughConnectionTerm* t : m_scene->m_stages[s]->terms())
                if (auto* f = dynamic_cast<nyFixtureTerm*>(t))
                    f->forceN = 100.0f * (s + 1) + f->holeIndex;
        makeCurrent(0);
        return true;
    }
    void makeCurrent(int stage)
    {
        m_scene->setCurrentStage(stage);
        m_scene->attachStageFixturesToHoles();
    }
    // A stage as kind, name, hole, diameter, force, selection and points of each term, sorted:
    // some undo steps put fixtures back at the end of their stage.
    QStringList stageText(int stage) const
    {
        QStringList out;
        for (const nyThroughConnectionTerm* t : m_scene->m_stages[stage]->terms()) {
            QString line = QString("%1 %2 sel=%3 ").arg(t->type).arg(t->name).arg(t->selected) +
                           writeVector3ListText(t->posStart, "S", false);
            if (const auto* f = dynamic_cast<const nyFixtureTerm*>(t))
                line +=
                    QString(" hole=%1 d=%2 F=%3").arg(f->holeIndex).arg(f->diameter).arg(f->forceN);
            out << line;
        }
        out.sort();
        return out;
    }
    QStringList holeText() const
    {
        QStringList out;
        for (const nyHoleTerm* h : m_scene->m_holes)
            out << QString("%1 %2").arg(h->name).arg(h->size);
        return out;
    }
    // Every hole holds the current stage's fixture of its index, or none.
    bool holesShowCurrentStage() const
    {
        for (int i = 0; i < m_scene->m_holes.size(); ++i) {
            const nyFixtureTerm* installed = m_scene->m_holes[i]->installedFixture;
            const nyFixtureTerm* expected = nullptr;
            for (int k = 0; k < m_scene->stageFixtureCount(); ++k) {
                auto* f = dynamic_cast<nyFixtureTerm*>(m_scene->stageFixture(k));
                if (f && f->holeIndex == i && f->isFastenerKind())
                    expected = f;
            }
            if (installed != expected)
                return false;
        }
        return true;
    }
    struct Model
    {
        QStringList stages[2];
        QStringList holes;
    };
    Model model() const { return {{stageText(0), stageText(1)}, holeText()}; }
    void expectModel(const Model& m, const char* when)
    {
        SCOPED_TRACE(when);
        EXPECT_EQ(text(stageText(0)), text(m.stages[0]));
        EXPECT_EQ(text(stageText(1)), text(m.stages[1]));
        EXPECT_EQ(text(holeText()), text(m.holes));
    }
};

struct Kind
{
    const char* name;
    std::function<QUndoCommand*(nyNetScene*)> make;
};

const Kind kKinds[] = {
    {"AddClampProbe",
     [](nyNetScene* s) {
         return new nyCommandAddClampProbe(FIXTURE_CLAMP, 0, s->findNetNode(0, 6));
     }},
    {"SelectSet",
     [](nyNetScene*) {
         return new nyCommandSelectSet({0, 2}, SELECTION_MODE_FFE_GROUP, true);
     }},
    {"AddFFE",
     [](nyNetScene* s) {
         return new nyCommandAddFFE(s->m_fixtureLibrary.find("TF-32"), 4,
                                    s->m_fixtureLibrary.indexOf("TF-32"));
     }},
    {"AddFFEToSelected",
     [](nyNetScene* s) {
         s->m_holes[3]->selected = true;
         s->m_holes[5]->selected = true;
         static nyDrillTerm drill;
         drill.name = "D-4";
         drill.diameter = 4.0f;
         return new nyCommandAddFFEToSelected(&drill);
     }},
    {"AddFFEToSet",
     [](nyNetScene*) {
         return new nyCommandAddFFEToSet({3, 4});
     }},
    {"DelFixture", [](nyNetScene* s) { return new nyCommandDelFixture(s->stageFixture(1)); }},
    {"DelFixtureSet",
     [](nyNetScene*) {
         return new nyCommandDelFixtureSet({0, 2});
     }},
    {"DelHolesSet", [](nyNetScene*) { return new nyCommandDelHolesSet({5}); }},
    {"ClearHolesSet",
     [](nyNetScene*) {
         return new nyCommandClearHolesSet({0, 1});
     }},
    {"DelAllFixtures", [](nyNetScene*) { return new nyCommandDelAllFixtures; }},
    {"ModFixture",
     [](nyNetScene* s) {
         std::unique_ptr<nyThroughConnectionTerm> edited(s->stageFixture(1)->clone());
         static_cast<nyFixtureTerm*>(edited.get())->forceN = 555.0f;
         edited->name = "Edited";
         return new nyCommandModFixture(1, edited.get());
     }},
    {"ModiFixtureSet",
     [](nyNetScene*) {
         nyFastenerTerm record;
         record.forceN = 777.0f;
         record.diameter = 7.0f;
         return new nyCommandModiFixtureSet(
             {0, 1}, nyCommandModiFixtureSet::MASK_FORCE | nyCommandModiFixtureSet::MASK_DIAMETER,
             record);
     }},
};

TEST_F(nyUndoStageTest, EveryCommandUndoesAndRedoesOnItsOwnStage)
{
    for (const Kind& kind : kKinds) {
        for (const int made : {0, 1}) {
            SCOPED_TRACE(std::string(kind.name) +
                         (made == 0 ? ", made on stage 0" : ", made on 1"));
            m_stack.clear();
            m_window.m_scene = nullptr;
            m_scene.reset();
            ASSERT_TRUE(openTwoStages());
            const int other = 1 - made;
            makeCurrent(made);
            const Model before = model();
            m_stack.push(kind.make(m_scene.get()));
            const Model after = model();
            ASSERT_TRUE(after.stages[made] != before.stages[made] || after.holes != before.holes)
                << "the command changed nothing";
            EXPECT_EQ(text(after.stages[other]), text(before.stages[other]));

            makeCurrent(other);
            m_stack.undo();
            expectModel(before, "undone on the other stage");
            EXPECT_EQ(m_scene->m_currentStage, other);
            EXPECT_TRUE(holesShowCurrentStage());
            m_stack.redo();
            expectModel(after, "redone on the other stage");
            EXPECT_EQ(m_scene->m_currentStage, other);
            EXPECT_TRUE(holesShowCurrentStage());

            // And back on its own stage, as before.
            makeCurrent(made);
            m_stack.undo();
            expectModel(before, "undone on its own stage");
            EXPECT_TRUE(holesShowCurrentStage());
        }
    }
}

// The lines that an undo and a redo on another stage write replay on that stage: run on the
// project as it was, the whole log (the command, the user's stage switch, the undo and the
// redo) gives the model the window has.
TEST_F(nyUndoStageTest, EveryCommandUndoneOnAnotherStageReplaysFromTheLog)
{
    nyKLDScriptManager manager;
    for (const Kind& kind : kKinds) {
        for (const int made : {0, 1}) {
            SCOPED_TRACE(std::string(kind.name) +
                         (made == 0 ? ", made on stage 0" : ", made on 1"));
            const auto reopen = [&] {
                m_stack.clear();
                manager.m_scene = nullptr;
                m_window.m_scene = nullptr;
                m_scene.reset();
                if (!openTwoStages())
                    return false;
                manager.m_scene = m_scene.get();
                makeCurrent(made);
                return true;
            };
            ASSERT_TRUE(reopen());
            clearCalls();
            const int other = 1 - made;
            m_stack.push(kind.make(m_scene.get()));
            // The window logs the user's switch itself.
            makeCurrent(other);
            m_window.m_lines << QString("SetCurrentStage(%1);").arg(other);
            m_stack.undo();
            m_stack.redo();
            const Model live = model();
            const QStringList log = m_window.m_lines;

            ASSERT_TRUE(reopen());
            // What the kind sets up outside the stack (a selection) is set up again.
            delete kind.make(m_scene.get());
            for (const QString& line : log)
                ASSERT_EQ(manager.evaluate(line, "replay.js"), "") << line.toStdString();
            expectModel(live, "replayed");
            EXPECT_EQ(m_scene->m_currentStage, other);
        }
    }
}

// A stage deleted outside the stack moves the later stages down: the command still finds its
// own; a command whose stage is gone changes no other stage.
TEST_F(nyUndoStageTest, CommandsFollowTheirStageWhenAnotherIsDeletedAndSpareTheRestWhenTheirsIs)
{
    ASSERT_TRUE(openTwoStages());
    m_scene->copyStage(1);
    ASSERT_EQ(m_scene->m_stages.size(), 3);
    const nyOperationStage* third = m_scene->m_stages[2];
    makeCurrent(2);
    const QStringList before = stageText(2);
    m_stack.push(new nyCommandDelAllFixtures);
    ASSERT_TRUE(stageText(2).isEmpty());

    m_scene->deleteStage(0); // the first stage becomes current
    ASSERT_EQ(m_scene->m_stages[1], third);
    const QStringList current = stageText(0);
    m_stack.undo();
    EXPECT_EQ(text(stageText(1)), text(before));
    EXPECT_EQ(text(stageText(0)), text(current));
    EXPECT_EQ(m_scene->m_currentStage, 0);
    EXPECT_TRUE(holesShowCurrentStage());

    m_stack.redo();
    EXPECT_TRUE(stageText(1).isEmpty());
    m_scene->deleteStage(1);
    ASSERT_EQ(m_scene->m_stages.size(), 1);
    m_stack.undo();
    EXPECT_EQ(text(stageText(0)), text(current));
    EXPECT_TRUE(holesShowCurrentStage());
}

// A created or copied stage that is undone and redone is the same stage again: the commands
// made on it since act on it when they are redone.
TEST_F(nyUndoStageTest, CommandsOnACreatedOrCopiedStageAreRedoneOnIt)
{
    for (const auto kind : {nyCommandStage::CREATE, nyCommandStage::COPY}) {
        SCOPED_TRACE(kind == nyCommandStage::CREATE ? "created" : "copied");
        m_stack.clear();
        m_window.m_scene = nullptr;
        m_scene.reset();
        ASSERT_TRUE(openTwoStages());
        m_stack.push(new nyCommandStage(kind, 0, "Made"));
        ASSERT_EQ(m_scene->m_stages.size(), 3);
        makeCurrent(2);
        m_stack.push(new nyCommandAddFFE(m_scene->m_fixtureLibrary.entry(0), 4, 0));
        const QStringList made = stageText(2);
        ASSERT_EQ(made.size(), kind == nyCommandStage::CREATE ? 1 : 4);

        m_stack.undo();
        m_stack.undo();
        ASSERT_EQ(m_scene->m_stages.size(), 2);
        m_stack.redo();
        m_stack.redo();
        ASSERT_EQ(m_scene->m_stages.size(), 3);
        EXPECT_EQ(text(stageText(2)), text(made));
        makeCurrent(2);
        EXPECT_TRUE(holesShowCurrentStage());
        EXPECT_NE(m_scene->m_holes[4]->installedFixture, nullptr);
    }
}

} // namespace
