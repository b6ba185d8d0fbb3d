// Picking and selection in the main window: what a pick does with each edit tool and selection
// mode, the tool switching of the main tool bar, hover highlights, rectangles, clamp and probe
// clicks on the parts and point exploration. The window is opened on the generated lap joint;
// its own dialogs are answered by a recording runner and its message boxes by scripted dialogs.

#include "app/nyWinMain.h"
#include "commands/nyUndoCommands.h"
#include "core/nyDisplayFrame.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinDialogFFEUpdate.h"
#include "view/nyGlWidget.h"

#include "nySampleProject.h"
#include "nySampleWriter.h"
#include "nyWindowTest.h"

#include <QActionGroup>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr int kPick = nyGlScene::FIXTURE_PICK_BASE;
const QString kSelect = QStringLiteral("Select group of fixtures/holes");
const QString kUnselect = QStringLiteral("Unselect group of fixtures/holes");

class WindowPickTest : public nyWindowTest
{
protected:
    void SetUp() override
    {
        nyWindowTest::SetUp();
        // Records each dialog's class and answers it through m_answer (closed without one).
        nyDialogRunner::install([this](QDialog& dialog) {
            m_asked << QString::fromLatin1(dialog.metaObject()->className());
            return m_answer ? m_answer(dialog) : 0;
        });
    }

    // The lap joint with columns x rows nodes: holes every sixth column from column 3 in the
    // middle row, the even ones and the tacks fastened, a probe at the first free hole.
    nyWinMain& openSample(int columns = 30, int rows = 4)
    {
        nySampleLayout layout;
        layout.columns = columns;
        layout.rows = rows;
        m_layout = layout;
        openWindow(writeSampleProject(m_dir.file("sample"), layout));
        // After the window's own provider, so that boxes are recorded rather than shown.
        scriptDialogs();
        return *m_window;
    }

    nyToolBar* bar() const { return m_window->getHorToolBar(); }
    QUndoStack* stack() const { return m_window->undoStack(); }
    // Commands in effect (an undone one is not) and the text of the last of them.
    int count() const { return stack()->index(); }
    QString lastText() const { return stack()->text(stack()->index() - 1); }

    // Selection mode and tool as the user would set them: the combo, then the tool's action
    // (after ending whatever tool was active).
    void use(int mode, int tool)
    {
        bar()->selectionModeCombo()->setCurrentIndex(mode);
        bar()->onActionSelectionMode(mode);
        bar()->setEditTool(EDIT_TOOL_NONE);
        if (tool != EDIT_TOOL_NONE)
            bar()->editToolAction(tool)->trigger();
    }

    // Stage position of the first fixture of a type, or of the fixture in a hole.
    int firstOfType(int type) const
    {
        for (int i = 0; i < scene()->stageFixtureCount(); ++i)
            if (scene()->stageFixture(i)->type == type)
                return i;
        return -1;
    }
    int fixtureInHole(int hole) const
    {
        return scene()->stageFixtureIndex(scene()->hole(hole)->installedFixture);
    }
    int countOfType(int type) const
    {
        int n = 0;
        for (int i = 0; i < scene()->stageFixtureCount(); ++i)
            n += scene()->stageFixture(i)->type == type ? 1 : 0;
        return n;
    }

    // The last line of the window's script log.
    QString lastLogLine() const
    {
        QFile file(m_window->scriptLog().path());
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (int i = lines.size() - 1; i >= 0; --i)
            if (!lines[i].trimmed().isEmpty())
                return QString::fromLatin1(lines[i].trimmed());
        return QString();
    }

    // A part-0 net node inside the net, at least 2.5 spacings away from every hole and from
    // the points given.
    int nodeAwayFrom(const QVector<nyV3d>& others = {}) const
    {
        const nyNetScene* s = scene();
        QVector<nyV3d> avoid = others;
        for (const nyHoleTerm* h : s->m_holes)
            avoid << h->posStart.at(0);
        const float spacing = float(m_layout.spacing);
        float lo[2] = {3.4e38f, 3.4e38f}, hi[2] = {-3.4e38f, -3.4e38f};
        for (const nyNetNode& n : s->m_netNodes) {
            lo[0] = std::min(lo[0], n.m_position.x);
            lo[1] = std::min(lo[1], n.m_position.y);
            hi[0] = std::max(hi[0], n.m_position.x);
            hi[1] = std::max(hi[1], n.m_position.y);
        }
        for (int k = 0; k < s->m_netNodes.size(); ++k) {
            const nyNetNode& n = s->m_netNodes.at(k);
            if (n.m_part != 0 || n.m_position.x < lo[0] + spacing ||
                n.m_position.x > hi[0] - spacing || n.m_position.y < lo[1] + spacing ||
                n.m_position.y > hi[1] - spacing)
                continue;
            bool clear = true;
            for (const nyV3d& p : avoid)
                if (std::hypot(p.x - n.m_position.x, p.y - n.m_position.y) < 2.5f * spacing)
                    clear = false;
            if (clear)
                return k;
        }
        return -1;
    }
    // The display-frame ray that comes down onto a model point from above.
    static void rayDownOnto(const nyV3d& model, nyV3d& start, nyV3d& direction)
    {
        start = toDisplayFrame(nyV3d{model.x, model.y, model.z + 50.0f});
        direction = toDisplayFrame(nyV3d{0.0f, 0.0f, -1.0f});
    }
    void clickGeoAt(const nyV3d& model)
    {
        nyV3d start, direction;
        rayDownOnto(model, start, direction);
        m_window->onClickGeo(start, direction);
    }

    // The cursor type the view shows: -1 the arrow, 0 to 7 a window cursor, -2 another.
    int viewCursor() const
    {
        const QCursor cursor = m_window->view()->cursor();
        if (cursor.shape() == Qt::ArrowCursor)
            return CURSOR_ARROW;
        for (int k = 0; k < CURSOR_COUNT; ++k)
            if (cursor.shape() == Qt::BitmapCursor &&
                cursor.pixmap().cacheKey() == m_window->kldCursor(k).pixmap().cacheKey())
                return k;
        return -2;
    }

    nySampleLayout m_layout;
    QStringList m_asked;
    std::function<int(QDialog&)> m_answer;
};

// What a pick does by selection mode, tool and what is picked: the command pushed, or none.
TEST_F(WindowPickTest, PicksLeadToTheirCommandOrToNone)
{
    nyWinMain& w = openSample();
    ASSERT_NE(scene(), nullptr);
    ASSERT_EQ(scene()->m_holes.size(), 5);
    // Holes 0, 2 and 4 hold fasteners, 1 and 3 are free; the probe sits in no hole.
    ASSERT_NE(scene()->hole(0)->installedFixture, nullptr);
    ASSERT_EQ(scene()->hole(1)->installedFixture, nullptr);
    // An undone removal puts the term back at the end of its list, so what is picked is looked
    // up afresh for every case.
    enum Pick { OCCUPIED_HOLE, FREE_HOLE, FASTENER, PROBE, NOTHING };
    auto pickIndex = [&](Pick p) {
        for (int k = 0; k < scene()->m_holes.size(); ++k) {
            const bool occupied = scene()->hole(k)->installedFixture != nullptr;
            if ((p == OCCUPIED_HOLE && occupied) || (p == FREE_HOLE && !occupied))
                return k;
            if (p == FASTENER && occupied)
                return kPick + fixtureInHole(k);
        }
        return p == PROBE ? kPick + firstOfType(FIXTURE_PROBE) : -1;
    };
    ASSERT_GE(pickIndex(FASTENER), kPick);
    ASSERT_GE(pickIndex(PROBE), kPick);

    struct Case
    {
        const char* what;
        int mode;
        int tool;
        Pick pick;
        int answer; // of the dialog that opens
        QString command;
        QStringList dialogs;
    };
    const QString free = "nyWinDialogHoleUpdate";
    const Case cases[] = {
        {"occupied hole, no tool", 0, EDIT_TOOL_NONE, OCCUPIED_HOLE, 2, "", {}},
        {"occupied hole, Add Fastener", 0, EDIT_TOOL_ADD_FASTENER, OCCUPIED_HOLE, 2, "", {}},
        {"free hole, Add Fastener",
         0,
         EDIT_TOOL_ADD_FASTENER,
         FREE_HOLE,
         0,
         "Add fixture unit",
         {}},
        {"free hole, Add Rivet, selection closed",
         0,
         EDIT_TOOL_ADD_RIVET,
         FREE_HOLE,
         0,
         "",
         {"nyWinDialogFixtureSelect"}},
        {"free hole, Point explore", 0, EDIT_TOOL_POINT_EXPLORE, FREE_HOLE, 1, "", {}},
        {"free hole, no tool, Remove", 0, EDIT_TOOL_NONE, FREE_HOLE, 1, "Delete fixture", {free}},
        {"free hole, no tool, closed", 0, EDIT_TOOL_NONE, FREE_HOLE, 0, "", {free}},
        {"free hole, no tool, Update unchanged", 0, EDIT_TOOL_NONE, FREE_HOLE, 2, "", {free}},
        {"fastener, no tool, Remove",
         0,
         EDIT_TOOL_NONE,
         FASTENER,
         1,
         "Delete fixture",
         {"nyWinDialogFFEUpdate"}},
        {"fastener, Add Rivet", 0, EDIT_TOOL_ADD_RIVET, FASTENER, 1, "", {}},
        {"probe, Point explore", 0, EDIT_TOOL_POINT_EXPLORE, PROBE, 1, "", {}},
        {"nothing picked", 0, EDIT_TOOL_NONE, NOTHING, 1, "", {}},
        {"hole group, Select single", 1, EDIT_TOOL_SELECT_SINGLE, FREE_HOLE, 0, kSelect, {}},
        {"hole group, Unselect single", 1, EDIT_TOOL_UNSELECT_SINGLE, FREE_HOLE, 0, kUnselect, {}},
        {"hole group, a fastener", 1, EDIT_TOOL_SELECT_SINGLE, FASTENER, 0, "", {}},
        {"hole group, unselected hole, no tool", 1, EDIT_TOOL_NONE, FREE_HOLE, 1, "", {}},
        {"FFE group, Select single on a fastener",
         2,
         EDIT_TOOL_SELECT_SINGLE,
         FASTENER,
         0,
         kSelect,
         {}},
        {"FFE group, Select single on the probe", 2, EDIT_TOOL_SELECT_SINGLE, PROBE, 0, "", {}},
        {"FFE group, a hole", 2, EDIT_TOOL_SELECT_SINGLE, FREE_HOLE, 0, "", {}},
        {"probe group, Select single on the probe",
         3,
         EDIT_TOOL_SELECT_SINGLE,
         PROBE,
         0,
         kSelect,
         {}},
        {"clamp group, a fastener", 4, EDIT_TOOL_SELECT_SINGLE, FASTENER, 0, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use(c.mode, c.tool);
        m_asked.clear();
        m_answer = [&c](QDialog& dialog) {
            dialog.done(c.answer);
            return c.answer;
        };
        const int before = count();
        const int fixtures = scene()->stageFixtureCount();
        w.onSelectHole(pickIndex(c.pick));
        EXPECT_EQ(m_asked, c.dialogs);
        if (c.command.isEmpty()) {
            EXPECT_EQ(count(), before) << lastText().toStdString();
            EXPECT_EQ(scene()->stageFixtureCount(), fixtures);
        } else {
            ASSERT_EQ(count(), before + 1);
            EXPECT_TRUE(lastText().startsWith(c.command)) << lastText().toStdString();
            stack()->undo();
            EXPECT_EQ(scene()->stageFixtureCount(), fixtures);
        }
    }
    m_answer = nullptr;
}

// The single-fixture edit: a fastener made a rivet keeps its values under "Reset_" and its old
// name; made a drill it is refused with the notification and the stage stays as it was.
TEST_F(WindowPickTest, AFastenerBecomesAResetRivetButNeverADrill)
{
    nyWinMain& w = openSample();
    const int position = fixtureInHole(2);
    ASSERT_GE(position, 0);
    const QString oldName = scene()->stageFixture(position)->name;
    int typeItem = 0;
    m_answer = [&typeItem](QDialog& dialog) {
        auto* ffe = qobject_cast<nyWinDialogFFEUpdate*>(&dialog);
        if (!ffe)
            return 0;
        ffe->m_comboType->setCurrentIndex(typeItem); // 0 rivet, 1 fastener, 2 drill
        ffe->onPressedOK();
        return dialog.result();
    };
    use(SELECTION_MODE_SINGLE, EDIT_TOOL_NONE);

    typeItem = 2;
    const int before = count();
    w.onSelectHole(kPick + position);
    EXPECT_EQ(count(), before);
    ASSERT_EQ(m_dialogs->m_shown.size(), 1);
    EXPECT_EQ(m_dialogs->m_shown[0].kind, "information");
    EXPECT_EQ(m_dialogs->m_shown[0].title, "NOTIFICATION:");
    EXPECT_EQ(m_dialogs->m_shown[0].text,
              "Rivet or fastener can't be transformed into a drill\r\n");
    EXPECT_EQ(scene()->stageFixture(position)->type, FIXTURE_FASTENER);
    EXPECT_EQ(scene()->stageFixture(position)->name, oldName);

    typeItem = 0;
    w.onSelectHole(kPick + position);
    ASSERT_EQ(count(), before + 1);
    EXPECT_EQ(lastText(), "Modify fixture unit Reset_" + oldName);
    EXPECT_EQ(scene()->stageFixture(position)->type, FIXTURE_RIVET);
    EXPECT_EQ(scene()->stageFixture(position)->name, "Reset_" + oldName);
    EXPECT_EQ(m_dialogs->m_shown.size(), 1);

    w.onActionUndo();
    EXPECT_EQ(scene()->stageFixture(position)->type, FIXTURE_FASTENER);
    EXPECT_EQ(scene()->stageFixture(position)->name, oldName);
}

// Select identical in the hole group lists the clicked hole, then every hole of its size (the
// clicked one again); in the FFE group it takes the like fixtures. Like any selection command
// it hands the mode back to the tool bar, which ends the identical tools.
TEST_F(WindowPickTest, SelectIdenticalTakesEveryHoleOfTheSizeAndTheLikeFixtures)
{
    nyWinMain& w = openSample();
    const float sizes[] = {5.0f, 4.8f, 5.0f, 4.8f, 5.0f};
    for (int k = 0; k < 5; ++k)
        scene()->hole(k)->size = sizes[k];

    use(SELECTION_MODE_HOLE_GROUP, EDIT_TOOL_SELECT_IDENTICAL);
    const int before = count();
    w.onSelectHole(2);
    ASSERT_EQ(count(), before + 1);
    EXPECT_EQ(lastText(), kSelect);
    EXPECT_TRUE(lastLogLine().contains("SelectedIndicies(2, 0, 2, 4)"))
        << lastLogLine().toStdString();
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(scene()->hole(k)->selected, k % 2 == 0) << k;
    EXPECT_EQ(bar()->checkedEditTool(), EDIT_TOOL_NONE);

    use(SELECTION_MODE_FFE_GROUP, EDIT_TOOL_SELECT_IDENTICAL);
    w.onSelectHole(kPick + fixtureInHole(0));
    ASSERT_EQ(count(), before + 2);
    EXPECT_EQ(lastText(), kSelect);
    for (int k : {0, 2, 4})
        EXPECT_TRUE(scene()->hole(k)->installedFixture->selected) << k;
    EXPECT_FALSE(scene()->stageFixture(firstOfType(FIXTURE_PROBE))->selected);

    use(SELECTION_MODE_FFE_GROUP, EDIT_TOOL_UNSELECT_IDENTICAL);
    w.onSelectHole(kPick + fixtureInHole(4));
    EXPECT_EQ(lastText(), kUnselect);
    for (int k : {0, 2, 4})
        EXPECT_FALSE(scene()->hole(k)->installedFixture->selected) << k;
}

// With no tool a click on a selected member opens the group dialog over the whole selection;
// its answer becomes one set command.
TEST_F(WindowPickTest, AClickOnASelectedMemberEditsTheGroup)
{
    nyWinMain& w = openSample();
    stack()->push(new nyCommandSelectSet({1, 3}, SELECTION_MODE_HOLE_GROUP, true));
    use(SELECTION_MODE_HOLE_GROUP, EDIT_TOOL_NONE);

    m_answer = [](QDialog& dialog) {
        dialog.done(3);
        return 3;
    };
    w.onSelectHole(3);
    EXPECT_EQ(m_asked, QStringList{"nyWinDialogHoleUpdate"});
    EXPECT_EQ(lastText(), "Clear holes set");

    m_answer = [](QDialog& dialog) {
        dialog.done(1);
        return 1;
    };
    w.onSelectHole(1);
    EXPECT_EQ(lastText(), "Delete holes set");
    EXPECT_EQ(scene()->m_holes.size(), 3);
    w.onActionUndo();
    ASSERT_EQ(scene()->m_holes.size(), 5);

    // The FFE group: two selected fasteners removed together.
    const int a = fixtureInHole(0), b = fixtureInHole(4);
    stack()->push(new nyCommandSelectSet({a, b}, SELECTION_MODE_FFE_GROUP, true));
    use(SELECTION_MODE_FFE_GROUP, EDIT_TOOL_FINISH_GROUP);
    m_asked.clear();
    const int fasteners = countOfType(FIXTURE_FASTENER);
    w.onSelectHole(kPick + b);
    EXPECT_EQ(m_asked, QStringList{"nyWinDialogFFEUpdate"});
    EXPECT_EQ(lastText(), "Delete fixtures set");
    EXPECT_EQ(countOfType(FIXTURE_FASTENER), fasteners - 2);
    m_answer = nullptr;
}

// A group edit of drills sets the force of the chosen part to drill on every drill of the
// group, leaving their other parts; one undo brings the forces back.
TEST_F(WindowPickTest, AGroupEditOfDrillsSetsTheForceOfTheChosenPart)
{
    nyWinMain& w = openSample();
    for (int h : {1, 3}) {
        nyDrillTerm drill;
        drill.forceN = 7.0f; // the first pierced part's force
        ASSERT_TRUE(scene()->installFixture(&drill, h));
    }
    const int a = fixtureInHole(1), b = fixtureInHole(3);
    const auto partForces = [this](int position) {
        const auto* drill = dynamic_cast<const nyDrillTerm*>(scene()->stageFixture(position));
        return drill ? drill->partForces : QVector<float>{-1.0f};
    };
    ASSERT_EQ(partForces(a), (QVector<float>{7.0f, 0.0f}));
    ASSERT_EQ(partForces(b), (QVector<float>{7.0f, 0.0f}));

    stack()->push(new nyCommandSelectSet({a, b}, SELECTION_MODE_FFE_GROUP, true));
    use(SELECTION_MODE_FFE_GROUP, EDIT_TOOL_FINISH_GROUP);
    m_answer = [](QDialog& dialog) {
        auto* ffe = qobject_cast<nyWinDialogFFEUpdate*>(&dialog);
        if (!ffe)
            return 0;
        ffe->m_comboPartToDrill->setCurrentIndex(1); // the frame, the second pierced part
        ffe->m_forceNormal->setText("5");
        ffe->onPressedOK();
        return dialog.result();
    };
    const int before = count();
    w.onSelectHole(kPick + b);
    EXPECT_EQ(m_asked, QStringList{"nyWinDialogFFEUpdate"});
    ASSERT_EQ(count(), before + 1);
    EXPECT_EQ(lastText(), "Modify fixture FFE set");
    EXPECT_EQ(partForces(a), (QVector<float>{7.0f, 5.0f}));
    EXPECT_EQ(partForces(b), (QVector<float>{7.0f, 5.0f}));

    w.onActionUndo();
    EXPECT_EQ(partForces(a), (QVector<float>{7.0f, 0.0f}));
    EXPECT_EQ(partForces(b), (QVector<float>{7.0f, 0.0f}));
    m_answer = nullptr;
}

// The adding tools choose what goes into the holes: the holes' default fasteners, the default
// fastener dialog when a size has none, or the rivet picked in the selection dialog.
TEST_F(WindowPickTest, AddingToolsChooseTheLibraryEntry)
{
    nyWinMain& w = openSample();
    nyFixtureTerm* rivet = scene()->m_fixtureLibrary.addEntry(FIXTURE_RIVET);
    ASSERT_NE(rivet, nullptr);
    rivet->name = "R-40";
    rivet->diameter = 4.0f;
    m_answer = [](QDialog& dialog) {
        if (dialog.metaObject()->className() == QByteArray("nyWinDialogFixtureSelect"))
            QMetaObject::invokeMethod(&dialog, "onPressedSelect");
        return dialog.result();
    };

    // A rivet into the first free hole.
    use(SELECTION_MODE_SINGLE, EDIT_TOOL_ADD_RIVET);
    w.onSelectHole(1);
    EXPECT_EQ(m_asked, QStringList{"nyWinDialogFixtureSelect"});
    ASSERT_NE(scene()->hole(1)->installedFixture, nullptr);
    EXPECT_EQ(scene()->hole(1)->installedFixture->type, FIXTURE_RIVET);
    EXPECT_EQ(scene()->hole(1)->installedFixture->name, "R-40");
    w.onActionUndo();
    ASSERT_EQ(scene()->hole(1)->installedFixture, nullptr);

    // Default fasteners into the selected holes of the hole group, in one command.
    stack()->push(new nyCommandSelectSet({1, 3}, SELECTION_MODE_HOLE_GROUP, true));
    use(SELECTION_MODE_HOLE_GROUP, EDIT_TOOL_ADD_FASTENER);
    m_asked.clear();
    const int fasteners = countOfType(FIXTURE_FASTENER);
    w.onSelectHole(3);
    EXPECT_TRUE(m_asked.isEmpty());
    EXPECT_EQ(lastText(), "Insert FFE into selected holes");
    EXPECT_EQ(countOfType(FIXTURE_FASTENER), fasteners + 2);
    w.onActionUndo();
    EXPECT_EQ(countOfType(FIXTURE_FASTENER), fasteners);

    // A size whose link names no fastener asks for the default fasteners once.
    const int link = scene()->fastenerHoleLinkIndex(scene()->hole(1)->size);
    ASSERT_GE(link, 0);
    const QString name = scene()->m_fastenerHoleLinks[link].fastenerName;
    scene()->m_fastenerHoleLinks[link].fastenerName.clear();
    EXPECT_FALSE(w.chooseDefaultFasteners({1}, false));
    EXPECT_EQ(m_dialogs->m_shown.size(), 1);
    EXPECT_FALSE(w.chooseDefaultFasteners({-1, 1}, false)); // a bad index asks nothing
    EXPECT_EQ(m_dialogs->m_shown.size(), 1);
    m_dialogs->m_onDefaultFasteners = [&] {
        scene()->m_fastenerHoleLinks[link].fastenerName = name;
        scene()->applyDefaultFastenerNames();
    };
    use(SELECTION_MODE_SINGLE, EDIT_TOOL_ADD_FASTENER);
    scene()->m_fastenerHoleLinks[link].fastenerName.clear();
    w.onSelectHole(1);
    ASSERT_EQ(m_dialogs->m_shown.size(), 2);
    EXPECT_EQ(m_dialogs->m_shown[1].kind, "defaultFasteners");
    ASSERT_NE(scene()->hole(1)->installedFixture, nullptr);
    EXPECT_EQ(scene()->hole(1)->installedFixture->name, name);
    EXPECT_TRUE(w.chooseDefaultFasteners({}, true));
    EXPECT_EQ(m_dialogs->m_shown.size(), 2);
    m_answer = nullptr;
}

// The workspace's edit request: in Single mode a hole's fastener is highlighted and a free
// hole or a fixture gets its edit dialog; in a group mode nothing happens.
TEST_F(WindowPickTest, WorkspaceEditRequests)
{
    nyWinMain& w = openSample();
    use(SELECTION_MODE_SINGLE, EDIT_TOOL_NONE);
    const int fastener = fixtureInHole(2);
    w.editFixture(2);
    EXPECT_TRUE(scene()->stageFixture(fastener)->highlighted);
    EXPECT_TRUE(m_asked.isEmpty());

    m_answer = [](QDialog& dialog) {
        dialog.done(1);
        return 1;
    };
    w.editFixture(1);
    EXPECT_EQ(m_asked, QStringList{"nyWinDialogHoleUpdate"});
    EXPECT_EQ(lastText(), "Delete fixture");
    EXPECT_FALSE(scene()->stageFixture(fastener)->highlighted);
    w.onActionUndo();

    m_asked.clear();
    w.editFixture(kPick + fastener);
    EXPECT_EQ(m_asked, QStringList{"nyWinDialogFFEUpdate"});
    EXPECT_EQ(scene()->hole(2)->installedFixture, nullptr);
    w.onActionUndo();

    use(SELECTION_MODE_HOLE_GROUP, EDIT_TOOL_NONE);
    m_asked.clear();
    const int before = count();
    w.editFixture(1);
    w.editFixture(kPick + fixtureInHole(0));
    EXPECT_TRUE(m_asked.isEmpty());
    EXPECT_EQ(count(), before);
    m_answer = nullptr;
}

// A rectangle selects only in a group mode and only with the quad tools.
TEST_F(WindowPickTest, RectanglesSelectInGroupModesOnly)
{
    nyWinMain& w = openSample();
    const float width = w.view()->width(), height = w.view()->height();

    use(SELECTION_MODE_SINGLE, EDIT_TOOL_SELECT_QUAD);
    EXPECT_EQ(w.view()->clickMode(), CLICK_MODE_SELECT_RECT);
    const int before = count();
    w.onSelectRect(0, 0, width, height);
    EXPECT_EQ(count(), before);

    use(SELECTION_MODE_HOLE_GROUP, EDIT_TOOL_SELECT_QUAD);
    w.onSelectRect(width, height, 0, 0);
    ASSERT_EQ(count(), before + 1);
    EXPECT_EQ(lastText(), kSelect);
    for (const nyHoleTerm* hole : scene()->m_holes)
        EXPECT_TRUE(hole->selected);
    // Quad selection carries on after its command.
    EXPECT_EQ(bar()->checkedEditTool(), EDIT_TOOL_SELECT_QUAD);

    use(SELECTION_MODE_HOLE_GROUP, EDIT_TOOL_UNSELECT_QUAD);
    w.onSelectRect(0, 0, width, height);
    EXPECT_EQ(lastText(), kUnselect);
    for (const nyHoleTerm* hole : scene()->m_holes)
        EXPECT_FALSE(hole->selected);

    // An empty corner of the view holds nothing.
    w.onSelectRect(0, 0, 2, 2);
    EXPECT_EQ(count(), before + 2);
}

// Hovering highlights what is under the cursor, and in a group mode a selected member brings
// the whole selected group with it; hovering empty space clears every highlight.
TEST_F(WindowPickTest, HoverHighlightsTheHoveredItemAndItsSelectedGroup)
{
    nyWinMain& w = openSample();
    auto highlightedHoles = [&] {
        QVector<int> list;
        for (int k = 0; k < scene()->m_holes.size(); ++k)
            if (scene()->hole(k)->highlighted)
                list << k;
        return list;
    };
    auto highlightedFixtures = [&] {
        QVector<int> list;
        for (int k = 0; k < scene()->stageFixtureCount(); ++k)
            if (scene()->stageFixture(k)->highlighted)
                list << k;
        return list;
    };
    stack()->push(new nyCommandSelectSet({1, 3}, SELECTION_MODE_HOLE_GROUP, true));
    const int a = fixtureInHole(0), b = fixtureInHole(2), c = fixtureInHole(4);
    stack()->push(new nyCommandSelectSet({a, c}, SELECTION_MODE_FFE_GROUP, true));

    use(SELECTION_MODE_SINGLE, EDIT_TOOL_NONE);
    w.onHighlightHole(1);
    EXPECT_EQ(highlightedHoles(), QVector<int>{1});

    use(SELECTION_MODE_HOLE_GROUP, EDIT_TOOL_NONE);
    w.onHighlightHole(3);
    EXPECT_EQ(highlightedHoles(), (QVector<int>{1, 3}));
    w.onHighlightHole(2);
    EXPECT_EQ(highlightedHoles(), QVector<int>{2});

    use(SELECTION_MODE_FFE_GROUP, EDIT_TOOL_NONE);
    w.onHighlightHole(kPick + c);
    EXPECT_EQ(highlightedFixtures(), (QVector<int>{std::min(a, c), std::max(a, c)}));
    EXPECT_TRUE(highlightedHoles().isEmpty());
    w.onHighlightHole(kPick + b);
    EXPECT_EQ(highlightedFixtures(), QVector<int>{b});

    use(SELECTION_MODE_HOLE_GROUP, EDIT_TOOL_NONE);
    w.onHighlightHole(3);
    w.onHighlightHole(-1);
    EXPECT_TRUE(highlightedHoles().isEmpty());
    EXPECT_TRUE(highlightedFixtures().isEmpty());
}

// Clamp and probe clicks on a part place the fixture at the nearest net node of the current
// net; a click that hits no part places nothing. "Select All" then works on the group's kind.
TEST_F(WindowPickTest, ClampAndProbeClicksPlaceAtTheNearestNode)
{
    openSample();
    const int node = nodeAwayFrom();
    ASSERT_GE(node, 0);
    const nyV3d at = scene()->m_netNodes.at(node).m_position;
    // Everything installed goes, so that the FFE group is empty.
    stack()->push(new nyCommandDelAllFixtures);
    ASSERT_EQ(scene()->stageFixtureCount(), 0);

    use(SELECTION_MODE_SINGLE, EDIT_TOOL_ADD_CLAMP);
    ASSERT_EQ(scene()->m_editTool, EDIT_TOOL_ADD_CLAMP);
    const int before = count();
    // Slightly beside the node: the nearest node is still that one.
    clickGeoAt(nyV3d{at.x + 0.2f, at.y - 0.2f, at.z});
    ASSERT_EQ(count(), before + 1);
    EXPECT_EQ(lastText(), "Add clamp/probe");
    ASSERT_EQ(scene()->stageFixtureCount(), 1);
    const nyThroughConnectionTerm* clamp = scene()->stageFixture(0);
    EXPECT_EQ(clamp->type, FIXTURE_CLAMP);
    EXPECT_EQ(clamp->netComplexNodes.value(0), node);

    // Beside the parts nothing is hit.
    clickGeoAt(nyV3d{at.x + 1.0e4f, at.y + 1.0e4f, at.z});
    EXPECT_EQ(count(), before + 1);

    use(SELECTION_MODE_SINGLE, EDIT_TOOL_ADD_PROBE);
    const int other = nodeAwayFrom({at});
    ASSERT_GE(other, 0);
    clickGeoAt(scene()->m_netNodes.at(other).m_position);
    ASSERT_EQ(scene()->stageFixtureCount(), 2);
    EXPECT_EQ(scene()->stageFixture(1)->type, FIXTURE_PROBE);
    EXPECT_EQ(scene()->stageFixture(1)->netComplexNodes.value(0), other);

    // An FFE group holding only a clamp and a probe: Select All pushes nothing.
    use(SELECTION_MODE_FFE_GROUP, EDIT_TOOL_NONE);
    const int placed = count();
    bar()->editToolAction(EDIT_TOOL_SELECT_ALL)->trigger();
    EXPECT_EQ(count(), placed);
    use(SELECTION_MODE_CLAMP_GROUP, EDIT_TOOL_NONE);
    bar()->editToolAction(EDIT_TOOL_SELECT_ALL)->trigger();
    ASSERT_EQ(count(), placed + 1);
    EXPECT_TRUE(scene()->stageFixture(0)->selected);
    EXPECT_FALSE(scene()->stageFixture(1)->selected);
}

// Point explore writes "<quantity>=<value>" with six decimals at a point of a net, "Cannot
// measure" on a part where no net lies, and nothing beside the parts.
TEST_F(WindowPickTest, PointExploreMeasuresWhereANetLies)
{
    openSample();
    const int node = nodeAwayFrom();
    ASSERT_GE(node, 0);
    const nyV3d at = scene()->m_netNodes.at(node).m_position;
    scene()->m_resultQuantity = 1; // the initial gap, known from the layout
    use(SELECTION_MODE_SINGLE, EDIT_TOOL_POINT_EXPLORE);
    EXPECT_EQ(viewCursor(), CURSOR_ZOOM);

    clickGeoAt(at);
    const QString text = scene()->m_exploreText;
    const QRegularExpressionMatch match =
        QRegularExpression("^InGap=(-?\\d+\\.\\d{6})$").match(text);
    ASSERT_TRUE(match.hasMatch()) << text.toStdString();
    // The node's own initial gap, from the sample's gap field.
    float minX = 3.4e38f, minY = 3.4e38f;
    for (const nyNetNode& n : scene()->m_netNodes)
        if (n.m_part == 0) {
            minX = std::min(minX, n.m_position.x);
            minY = std::min(minY, n.m_position.y);
        }
    const int column = int(std::lround((at.x - minX) / m_layout.spacing));
    const int row = int(std::lround((at.y - minY) / m_layout.spacing));
    const double expected = sampleInitialGap(m_layout, column, row);
    EXPECT_NEAR(match.captured(1).toDouble(), expected, 2e-3) << column << ", " << row;

    // The skin reaches four cells beyond the end of the joint, where no net lies (and beyond
    // the 10 mm within which a point still counts as on a net quadrangle).
    clickGeoAt(nyV3d{minX - 11.0f, at.y, at.z});
    EXPECT_EQ(scene()->m_exploreText, "Cannot measure");

    clickGeoAt(nyV3d{at.x + 1.0e4f, at.y, at.z});
    EXPECT_EQ(scene()->m_exploreText, "");
    EXPECT_EQ(count(), 0);
}

// Press sequences of the edit tools to the checked action, the scene's tool, the cursor and
// the view's click mode.
TEST_F(WindowPickTest, ToolSequencesSetCheckMarksCursorsAndClickModes)
{
    nyWinMain& w = openSample();
    struct Step
    {
        int mode; // -1: a tool press, else a selection-mode change
        int tool;
    };
    struct Case
    {
        const char* what;
        QVector<Step> steps;
        int checked;
        int sceneTool;
        int cursor;
        int clickMode;
    };
    const auto press = [](int tool) { return Step{-1, tool}; };
    const auto mode = [](int m) { return Step{m, 0}; };
    const Case cases[] = {
        {"Add Fastener", {press(0)}, 0, 0, CURSOR_FASTENER, CLICK_MODE_SELECT_NODE},
        {"Add Fastener twice", {press(0), press(0)}, -1, -1, CURSOR_ARROW, CLICK_MODE_SELECT_NODE},
        {"Add Clamp then Add Probe",
         {press(3), press(4)},
         4,
         4,
         CURSOR_PROBE,
         CLICK_MODE_CLICK_GEO},
        {"Point explore", {press(5)}, 5, 5, CURSOR_ZOOM, CLICK_MODE_SELECT_NODE},
        {"Add Rivet then Add Dril",
         {press(1), press(2)},
         2,
         2,
         CURSOR_DRILL,
         CLICK_MODE_SELECT_NODE},
        {"Select quad across a group change",
         {mode(1), press(12), mode(2)},
         12,
         12,
         CURSOR_PLUS,
         CLICK_MODE_SELECT_RECT},
        {"Unselect single across a group change",
         {mode(1), press(11), mode(3)},
         11,
         11,
         CURSOR_MINUS,
         CLICK_MODE_SELECT_NODE},
        {"Select identical ends at a group change",
         {mode(1), press(8), mode(2)},
         -1,
         -1,
         CURSOR_ARROW,
         CLICK_MODE_SELECT_NODE},
        {"Select quad ends in Single",
         {mode(1), press(12), mode(0)},
         -1,
         -1,
         CURSOR_ARROW,
         CLICK_MODE_SELECT_NODE},
        {"Finish group", {mode(1), press(14)}, -1, 14, CURSOR_ARROW, CLICK_MODE_SELECT_NODE},
        {"Select All in Single", {mode(0), press(6)}, -1, 6, CURSOR_ARROW, CLICK_MODE_SELECT_NODE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        use(SELECTION_MODE_SINGLE, EDIT_TOOL_NONE);
        const int before = count();
        for (const Step& s : c.steps) {
            if (s.mode >= 0)
                bar()->selectionModeCombo()->setCurrentIndex(s.mode);
            else
                bar()->editToolAction(s.tool)->trigger();
        }
        EXPECT_EQ(bar()->checkedEditTool(), c.checked);
        EXPECT_EQ(int(scene()->m_editTool), c.sceneTool);
        EXPECT_EQ(viewCursor(), c.cursor);
        EXPECT_EQ(w.view()->clickMode(), c.clickMode);
        int checkedCount = 0;
        for (int k = 0; k < EDIT_TOOL_ARRAY_SIZE; ++k)
            checkedCount += bar()->editToolAction(k)->isChecked() ? 1 : 0;
        EXPECT_LE(checkedCount, 1);
        EXPECT_EQ(count(), before);
    }
}

// The selection mode shows and hides the tool groups.
TEST_F(WindowPickTest, SelectionModesShowTheirToolGroups)
{
    openSample();
    struct Case
    {
        int mode;
        bool adding, clampProbe, group;
    };
    for (const Case& c :
         {Case{0, true, true, false}, Case{1, true, false, true}, Case{2, false, false, true},
          Case{3, false, false, true}, Case{4, false, false, true}, Case{0, true, true, false}}) {
        SCOPED_TRACE(c.mode);
        bar()->selectionModeCombo()->setCurrentIndex(c.mode);
        EXPECT_EQ(int(scene()->m_selectionMode), c.mode);
        EXPECT_EQ(bar()->addFixtureGroup()->isVisible(), c.adding);
        EXPECT_EQ(bar()->clampProbeGroup()->isVisible(), c.clampProbe);
        EXPECT_EQ(bar()->groupSelectionGroup()->isVisible(), c.group);
    }
    // A command setting the mode brings the combo along.
    bar()->onActionSelectionMode(SELECTION_MODE_PROBE_GROUP);
    EXPECT_EQ(bar()->selectionModeCombo()->currentIndex(), SELECTION_MODE_PROBE_GROUP);
}

// "Select All" and "Unselect All" in the hole group push one command over every hole and are
// never left checked; in Single they do nothing.
TEST_F(WindowPickTest, SelectAllAndUnselectAllOverTheHoleGroup)
{
    openSample(16, 4);
    ASSERT_EQ(scene()->m_holes.size(), 3);
    use(SELECTION_MODE_HOLE_GROUP, EDIT_TOOL_NONE);
    const int before = count();
    bar()->editToolAction(EDIT_TOOL_SELECT_ALL)->trigger();
    ASSERT_EQ(count(), before + 1);
    EXPECT_EQ(lastText(), kSelect);
    EXPECT_TRUE(lastLogLine().contains("SelectedIndicies(0, 1, 2)")) << lastLogLine().toStdString();
    for (const nyHoleTerm* hole : scene()->m_holes)
        EXPECT_TRUE(hole->selected);
    EXPECT_FALSE(bar()->editToolAction(EDIT_TOOL_SELECT_ALL)->isChecked());
    EXPECT_EQ(bar()->checkedEditTool(), EDIT_TOOL_NONE);

    bar()->editToolAction(EDIT_TOOL_UNSELECT_ALL)->trigger();
    ASSERT_EQ(count(), before + 2);
    EXPECT_EQ(lastText(), kUnselect);
    for (const nyHoleTerm* hole : scene()->m_holes)
        EXPECT_FALSE(hole->selected);

    use(SELECTION_MODE_SINGLE, EDIT_TOOL_NONE);
    bar()->editToolAction(EDIT_TOOL_SELECT_ALL)->trigger();
    EXPECT_EQ(count(), before + 2);
}

// As a new user would: with "Add Fastener" a click on a free hole of the sample installs its
// default fastener, Calculate closes the gap there, Undo takes the fastener out again.
TEST_F(WindowPickTest, AddFastenerCalculateUndoOnTheSample)
{
    nyWinMain& w = openSample(60, 10);
    const int fastenersAtStart = countOfType(FIXTURE_FASTENER);
    ASSERT_EQ(fastenersAtStart, 7);
    int freeHole = -1;
    for (int k = 0; k < scene()->m_holes.size() && freeHole < 0; ++k)
        if (!scene()->hole(k)->installedFixture)
            freeHole = k;
    ASSERT_GE(freeHole, 0);
    // The computed gap between skin and frame at the hole.
    auto gapAtHole = [&] {
        float value = -1.0f;
        EXPECT_TRUE(scene()->netValueAtPoint(0, {1}, scene()->hole(freeHole)->posStart.at(0), 0,
                                             value, -1));
        return value;
    };
    const float gapBefore = gapAtHole();
    EXPECT_GT(gapBefore, 0.01f);

    bar()->action("Add Fastener")->trigger();
    w.onSelectHole(freeHole);
    EXPECT_EQ(countOfType(FIXTURE_FASTENER), 8);
    EXPECT_TRUE(m_asked.isEmpty()); // every hole has its default fastener
    ASSERT_NE(scene()->hole(freeHole)->installedFixture, nullptr);
    bar()->calculateAction()->trigger();
    EXPECT_LT(gapAtHole(), 0.5f * gapBefore);

    w.onActionUndo();
    EXPECT_EQ(countOfType(FIXTURE_FASTENER), 7);
    EXPECT_EQ(scene()->hole(freeHole)->installedFixture, nullptr);
    bar()->calculateAction()->trigger();
    EXPECT_NEAR(gapAtHole(), gapBefore, 1e-4);
}

// Without a project no slot does anything.
TEST_F(WindowPickTest, NothingHappensWithoutAProject)
{
    nyWinMain& w = makeWindow();
    nyV3d start{0, 0, 10}, direction{0, 0, -1};
    w.onHighlightHole(0);
    w.onSelectHole(0);
    w.onSelectHole(kPick);
    w.onSelectFast(kPick);
    w.onClickGeo(start, direction);
    w.onSelectRect(0, 0, 100, 100);
    w.editFixture(0);
    bar()->setEditTool(EDIT_TOOL_ADD_FASTENER);
    bar()->onActionSelectionMode(SELECTION_MODE_HOLE_GROUP);
    EXPECT_EQ(bar()->checkedEditTool(), EDIT_TOOL_NONE);
    EXPECT_EQ(w.undoStack()->count(), 0);
    EXPECT_TRUE(m_asked.isEmpty());
    EXPECT_FALSE(w.chooseDefaultFasteners({0}, false));
    int mask = 0;
    EXPECT_EQ(w.runHoleDialog(nullptr, mask), -1);
}

} // namespace
