// The window's fastening-file and model import and export actions, driven through the tool
// bar's actions with scripted dialogs on a small generated sample.

#include "app/nyWinMain.h"
#include "fem/nyPointProjector.h"
#include "nets/nyCalcNet.h"
#include "nets/nyComplexNode.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinWork.h"

#include "nyBdfDeck.h"
#include "nyScriptedDialogs.h"
#include "nyTestData.h"
#include "nyWindowTest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

namespace {

class WindowModelIoTest : public nyWindowTest
{
protected:
    void SetUp() override
    {
        nyWindowTest::SetUp();
        openWindow(writeSample(16, 4));
        m_scene = scene();
        scriptDialogs();
    }

    // Triggers the tool-bar action with the file name the user picks (not forced on, as
    // nyWindowTest's is).
    void trigger(const QString& action, const QVariant& answer = QVariant())
    {
        if (answer.isValid())
            m_dialogs->answer(answer);
        QAction* a = m_window->getHorToolBar()->action(action);
        ASSERT_NE(a, nullptr) << action.toStdString();
        a->trigger();
    }

    const nyScriptedDialogs::Shown& shown(int i) const { return m_dialogs->m_shown.at(i); }

    nyNetScene* m_scene = nullptr;
};

// A deck that loads as a model: a quadrilateral with its material and property, then the
// further lines.
QByteArray plateDeck(std::initializer_list<QByteArray> further = {})
{
    QByteArray text = deck({line8({"GRID", "1", "", "0.", "0.", "0."}),
                            line8({"GRID", "2", "", "10.", "0.", "0."}),
                            line8({"GRID", "3", "", "10.", "10.", "0."}),
                            line8({"GRID", "4", "", "0.", "10.", "0."}),
                            line8({"MAT1", "1", "70000.", "", "0.3"}),
                            line8({"PSHELL", "5", "1", "1.0", "1"}),
                            line8({"CQUAD4", "1", "5", "1", "2", "3", "4"})});
    for (const QByteArray& line : further)
        text += line + "\r\n";
    return text;
}

} // namespace

TEST_F(WindowModelIoTest, ExportFolderIsRememberedOnlyByExportNet)
{
    ASSERT_NE(m_scene, nullptr);
    QDir().mkpath(m_dir.file("nets"));
    QDir().mkpath(m_dir.file("zones"));

    trigger("Export net", m_dir.file("nets/plate.net"));
    ASSERT_EQ(m_dialogs->m_shown.size(), 1);
    EXPECT_EQ(shown(0).kind, QStringLiteral("save"));
    EXPECT_EQ(shown(0).title, QStringLiteral("Export net..."));
    EXPECT_EQ(shown(0).text, QStringLiteral("CalcNet Files (*.net);;All Files (*)"));
    EXPECT_TRUE(shown(0).dir.isEmpty());
    EXPECT_FALSE(QDir(m_dir.file("nets")).entryList({"*.net"}).isEmpty());

    trigger("Export contact zone", m_dir.file("zones/zone"));
    ASSERT_EQ(m_dialogs->m_shown.size(), 2);
    EXPECT_EQ(shown(1).title, QStringLiteral("Export contact zone..."));
    EXPECT_EQ(shown(1).dir, m_dir.file("nets"));
    EXPECT_TRUE(QFile::exists(m_dir.file("zones/zone.jac")));
    EXPECT_TRUE(QFile::exists(m_dir.file("zones/zone.ntc")));

    // A name already ending in "jac" gets nothing appended.
    trigger("Export contact zone", m_dir.file("zones/second.JAC"));
    EXPECT_EQ(shown(2).dir, m_dir.file("nets"));
    EXPECT_TRUE(QFile::exists(m_dir.file("zones/second.JAC")));
    EXPECT_TRUE(QFile::exists(m_dir.file("zones/second.ntc")));
    EXPECT_FALSE(QFile::exists(m_dir.file("zones/second.JAC.jac")));

    trigger("Export net"); // cancelled: no change
    EXPECT_EQ(shown(3).dir, m_dir.file("nets"));
    EXPECT_EQ(m_window->exportFolder(), m_dir.file("nets"));

    // A net file that cannot be written is reported with its name.
    trigger("Export net", m_dir.file("missing/plate.net"));
    ASSERT_EQ(m_dialogs->m_shown.size(), 6);
    EXPECT_EQ(shown(5).kind, QStringLiteral("warning"));
    EXPECT_EQ(shown(5).title, QStringLiteral("Export net"));
    EXPECT_TRUE(shown(5).text.startsWith("Can't write " + m_dir.file("missing/plate_")))
        << shown(5).text.toStdString();
}

// A contact-zone file that cannot be written is named in a warning; a table that cannot be
// written gets no new companion beside it.
TEST_F(WindowModelIoTest, ContactZoneFilesThatCannotBeWrittenAreReported)
{
    ASSERT_NE(m_scene, nullptr);
    // Folders stand where the files would go.
    QDir().mkpath(m_dir.file("zones/locked.ntc"));
    QDir().mkpath(m_dir.file("zones/table.jac"));
    const struct
    {
        const char* name;
        QString chosen;
        QString failed;    // the file named in the warning
        QString companion; // the companion, not written after a failed table
    } cases[] = {
        {"the companion", m_dir.file("zones/locked.jac"), m_dir.file("zones/locked.ntc"),
         QString()},
        {"the table", m_dir.file("zones/table"), m_dir.file("zones/table.jac"),
         m_dir.file("zones/table.ntc")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_dialogs->m_shown.clear();
        trigger("Export contact zone", c.chosen);
        ASSERT_EQ(m_dialogs->m_shown.size(), 2);
        EXPECT_EQ(shown(1).kind, QStringLiteral("warning"));
        EXPECT_EQ(shown(1).title, QStringLiteral("Export contact zone"));
        EXPECT_EQ(shown(1).text, QStringLiteral("Can't write ") + c.failed);
        if (!c.companion.isEmpty()) {
            EXPECT_FALSE(QFile::exists(c.companion));
        }
    }
    EXPECT_TRUE(QFile::exists(m_dir.file("zones/locked.jac")));
}

// Generated ids the companion cannot use refuse the whole export in a box naming the id:
// neither the table nor the companion is written. A force merge with no force to write is
// refused with its reason, and no merged deck is written.
TEST_F(WindowModelIoTest, RefusedContactExportsSayWhyAndWriteNothing)
{
    ASSERT_NE(m_scene, nullptr);
    const nyCalcNet* current = m_scene->m_multinet ? m_scene->m_multinet->currentNet() : nullptr;
    ASSERT_NE(current, nullptr);
    int closed = -1;
    for (int c = 0; c < m_scene->m_complexNodes.size() && closed < 0; ++c) {
        const nyComplexNode& complex = m_scene->m_complexNodes.at(c);
        if (complex.m_net == current && complex.m_nodes.size() > 1 && !complex.m_pairs.isEmpty())
            closed = c;
    }
    ASSERT_GE(closed, 0);
    nyComplexNode complex = m_scene->m_complexNodes.at(closed);
    complex.setCurrentGap(0, 0.0f);
    m_scene->setComplexNode(closed, complex);
    m_scene->m_nextEntityId = 0;
    QDir().mkpath(m_dir.file("zones"));
    trigger("Export contact zone", m_dir.file("zones/zone.jac"));
    ASSERT_EQ(m_dialogs->m_shown.size(), 2);
    EXPECT_EQ(shown(1).kind, QStringLiteral("warning"));
    EXPECT_EQ(shown(1).title, QStringLiteral("Export contact zone"));
    EXPECT_EQ(shown(1).text,
              QStringLiteral("The contact-zone companion cannot use the id 0: ids are positive"));
    EXPECT_FALSE(QFile::exists(m_dir.file("zones/zone.jac")));
    EXPECT_FALSE(QFile::exists(m_dir.file("zones/zone.ntc")));

    // Clear of the plate's grids, the sample's nodes carry no load.
    m_dialogs->m_shown.clear();
    QDir().mkpath(m_dir.file("fem"));
    m_dir.write("fem/far.bdf", deck({line8({"GRID", "1", "", "1000.", "1000.", "0."}),
                                     line8({"GRID", "2", "", "1010.", "1000.", "0."}),
                                     line8({"GRID", "3", "", "1010.", "1010.", "0."}),
                                     line8({"MAT1", "1", "70000.", "", "0.3"}),
                                     line8({"PSHELL", "5", "1", "1.0", "1"}),
                                     line8({"CTRIA3", "1", "5", "1", "2", "3"}), "ENDDATA"}));
    trigger("Add contact forces to bdf file", m_dir.file("fem/far.bdf"));
    ASSERT_EQ(m_dialogs->m_shown.size(), 2);
    EXPECT_EQ(shown(1).kind, QStringLiteral("warning"));
    EXPECT_EQ(shown(1).title, QStringLiteral("merge BDF"));
    EXPECT_EQ(shown(1).text, QStringLiteral("There are no contact forces to write"));
    EXPECT_FALSE(QFile::exists(m_dir.file("fem/far_contForce.bdf")));
}

TEST_F(WindowModelIoTest, FasteningTableExportOnTheSample)
{
    ASSERT_NE(m_scene, nullptr);
    trigger("Export fast data in Excel", m_dir.file("table.csv"));
    ASSERT_EQ(m_dialogs->m_shown.size(), 1);
    EXPECT_EQ(shown(0).title, QStringLiteral("Save export file as ..."));
    EXPECT_EQ(shown(0).text, QStringLiteral("Excel (*.csv);;Text file (*.txt);;All Files (*)"));
    const QByteArray table = m_dir.read("table.csv");
    const QByteArray header =
        "Full number of installed fixtures;" + QByteArray::number(m_scene->stageFixtureCount()) +
        "\r\nFull number of holes;" + QByteArray::number(m_scene->m_holes.size()) +
        "\r\n\r\nPart:;" + m_scene->partName(0).toLatin1() + "\r\n";
    EXPECT_TRUE(table.startsWith(header)) << table.left(200).constData();
    EXPECT_EQ(table.count("Part:;"), m_scene->netPartCount());
}

TEST_F(WindowModelIoTest, ImportFailuresAreReported)
{
    ASSERT_NE(m_scene, nullptr);
    m_dir.write("grid.dat", "no grid here\r\n");
    trigger("Load coordinate grid", m_dir.file("missing.dat"));
    ASSERT_EQ(m_dialogs->m_shown.size(), 2);
    EXPECT_EQ(shown(0).title, QStringLiteral("Load Grid"));
    EXPECT_EQ(shown(1).kind, QStringLiteral("warning"));
    EXPECT_EQ(shown(1).title, QStringLiteral("Can't load coordinate grid"));
    EXPECT_EQ(shown(1).text, "Error while reading " + m_dir.file("missing.dat"));
    // The path stays in the project, as the user chose it.
    EXPECT_EQ(m_scene->m_project.coordinateGrid, m_dir.file("missing.dat"));

    m_dialogs->m_shown.clear();
    trigger("Load gravity", m_dir.file("missing.dat"));
    ASSERT_EQ(m_dialogs->m_shown.size(), 2);
    EXPECT_EQ(shown(0).title, QStringLiteral("Open file list for gravity load "));
    EXPECT_EQ(shown(1).kind, QStringLiteral("information"));
    EXPECT_EQ(shown(1).title, QStringLiteral("Read gravityfile"));
    EXPECT_EQ(shown(1).text, QStringLiteral("Error: gravity couldn't be uploaded"));

    m_dialogs->m_shown.clear();
    trigger("Load tangential gap in holes", m_dir.file("missing.txt"));
    ASSERT_EQ(m_dialogs->m_shown.size(), 2);
    EXPECT_EQ(shown(1).title, QStringLiteral("Load tangential gaps from file"));
    EXPECT_EQ(shown(1).text, QStringLiteral("Can't read gaps from this file"));
}

TEST_F(WindowModelIoTest, MergesWriteBesideTheInputAndRememberItsFolder)
{
    ASSERT_NE(m_scene, nullptr);
    QDir().mkpath(m_dir.file("fem"));
    const QByteArray wing = plateDeck({"", line8({"MPCADD", "9", "1"}), "ENDDATA"});
    m_dir.write("fem/wing.BDF", wing);
    trigger("Add contact MPC to bdf file", m_dir.file("fem/wing.BDF"));
    ASSERT_GE(m_dialogs->m_shown.size(), 2);
    EXPECT_EQ(shown(0).title, QStringLiteral("Open bdf file"));
    EXPECT_EQ(shown(0).text, QStringLiteral("Model Files (*.bdf);;All Files (*)"));
    EXPECT_TRUE(shown(0).dir.isEmpty());
    EXPECT_EQ(m_dialogs->m_shown.last().title, QStringLiteral("merge BDF"));
    EXPECT_EQ(m_dialogs->m_shown.last().text,
              QStringLiteral("MPC for contact nodes are added to BDF file"));
    // The deck's own MPCADD stays with its other cards.
    EXPECT_TRUE(
        m_dir.read("fem/wing_contact.bdf").startsWith(plateDeck({line8({"MPCADD", "9", "1"})})));

    // A file that is no deck (a broken compressed one): the box says so and the forces merge
    // stops there, since there are no forces to add; the folder is kept.
    m_dialogs->m_shown.clear();
    m_dir.write("fem/notes.qz", "\x01\x02\r\nENDDATA\r\n");
    trigger("Add contact forces to bdf file", m_dir.file("fem/notes.qz"));
    EXPECT_EQ(shown(0).dir, m_dir.file("fem"));
    ASSERT_EQ(m_dialogs->m_shown.size(), 2);
    EXPECT_EQ(shown(1).title, QStringLiteral("Read bdf file"));
    EXPECT_TRUE(shown(1).text.startsWith(QStringLiteral("File can't be read\n\nCompressed file")))
        << qPrintable(shown(1).text);
    EXPECT_EQ(m_dir.read("fem/notes.qz"), QByteArray("\x01\x02\r\nENDDATA\r\n"));
    EXPECT_FALSE(QFile::exists(m_dir.file("fem/notes.qz_contForce.bdf")));
    EXPECT_EQ(m_window->bdfFolder(), m_dir.file("fem"));

    // Inside a folder whose name holds ".bdf", only the file's suffix changes.
    m_dialogs->m_shown.clear();
    QDir().mkpath(m_dir.file("run.bdf.d"));
    m_dir.write("run.bdf.d/model.bdf", plateDeck({"ENDDATA"}));
    trigger("Add contact MPC to bdf file", m_dir.file("run.bdf.d/model.bdf"));
    EXPECT_EQ(m_dialogs->m_shown.last().text,
              QStringLiteral("MPC for contact nodes are added to BDF file"));
    EXPECT_TRUE(m_dir.read("run.bdf.d/model_contact.bdf").startsWith("GRID    1"));

    // A copy that cannot be written is reported, never claimed as done.
    m_dialogs->m_shown.clear();
    QDir().mkpath(m_dir.file("fem/locked_contact.bdf"));
    m_dir.write("fem/locked.bdf", plateDeck());
    trigger("Add contact MPC to bdf file", m_dir.file("fem/locked.bdf"));
    EXPECT_EQ(m_dialogs->m_shown.last().kind, QStringLiteral("warning"));
    EXPECT_EQ(m_dialogs->m_shown.last().title, QStringLiteral("merge BDF"));
    EXPECT_EQ(m_dialogs->m_shown.last().text,
              QStringLiteral("Can't write ") + m_dir.file("fem/locked_contact.bdf"));
}

TEST_F(WindowModelIoTest, CorpusDeckMergeAndPointLoadingOnTheSample)
{
    ASSERT_NE(m_scene, nullptr);
    // As a user would: Calculate, then merge the contact constraints into a deck.
    m_window->onActionCalculate();
    QDir().mkpath(m_dir.file("fem"));
    // The corpus' MPC set 3 taken as set 5 and its SPC set 2 as set 7: a set 3 or 2 of the
    // model's own is refused (the deck's MPCADD is 3, its SPCADD 2).
    const QByteArray corpus = nyTestData::bytes("bdf/all_cards.bdf")
                                  .replace("\nMPC     3       9", "\nMPC     5       9")
                                  .replace("\nSPC1    2       ", "\nSPC1    7       ");
    ASSERT_TRUE(corpus.contains("\nMPC     5       9"));
    ASSERT_EQ(corpus.count("\nSPC1    7       "), 2);
    m_dir.write("fem/corpus.bdf", corpus);
    trigger("Add contact MPC to bdf file", m_dir.file("fem/corpus.bdf"));
    EXPECT_EQ(m_dialogs->m_shown.last().text,
              QStringLiteral("MPC for contact nodes are added to BDF file"));
    const QByteArray merged = m_dir.read("fem/corpus_contact.bdf");
    ASSERT_TRUE(merged.startsWith(corpus.left(corpus.indexOf("\r\nGRID    2"))));
    EXPECT_FALSE(merged.contains('\0'));
    // The sample's fasteners close pairs: the corpus' MPC set 5 comes first, then new sets.
    EXPECT_TRUE(merged.contains("\r\nMPCADD  3       5       6       "))
        << merged.right(600).constData();
    EXPECT_TRUE(merged.endsWith("\r\nENDDATA\r\n"));
    EXPECT_EQ(merged.count("ENDDATA"), 1);
    ASSERT_NE(m_scene->m_pointProjector, nullptr);
    ASSERT_NE(m_scene->m_pointProjector->model(), nullptr);

    // Named points on that model: grid 1, a point nowhere near it, grid 8.
    m_dialogs->m_shown.clear();
    m_dir.write("points.xyz", "P1 1 0 0\r\nP2 100 100 100\r\nP3 3 1 0\r\n");
    trigger("Load points", m_dir.file("points.xyz"));
    ASSERT_EQ(m_dialogs->m_shown.size(), 2);
    EXPECT_EQ(shown(0).title, QStringLiteral("Load points"));
    EXPECT_EQ(shown(0).text, QStringLiteral("Points (*.xyz);;All Files (*)"));
    EXPECT_EQ(shown(1).kind, QStringLiteral("warning"));
    EXPECT_EQ(shown(1).title, QStringLiteral("Read CFEM"));
    EXPECT_EQ(shown(1).text, QStringLiteral("Point P2 cannot be projected"));
    EXPECT_EQ(m_dir.read("sample/projections.dat"),
              QByteArray("P1 1.000 0.000 0.000\r\nP3 3.000 1.000 0.000\r\n"));
    // A second file replaces the points of the first.
    m_dialogs->m_shown.clear();
    m_dir.write("points.xyz", "Q 2 1 0\r\n");
    trigger("Load points", m_dir.file("points.xyz"));
    EXPECT_EQ(m_dialogs->m_shown.size(), 1);
    EXPECT_EQ(m_scene->m_pointProjector->m_points.size(), 1);
    EXPECT_EQ(m_dir.read("sample/projections.dat"), QByteArray("Q 2.000 1.000 0.000\r\n"));
    // A coordinate that is no finite float ends the points at its line, which the box names.
    m_dialogs->m_shown.clear();
    m_dir.write("points.xyz", "R 2 1 0\r\nS 1 1e39 0\r\nT 3 1 0\r\n");
    trigger("Load points", m_dir.file("points.xyz"));
    ASSERT_EQ(m_dialogs->m_shown.size(), 2);
    EXPECT_EQ(shown(1).kind, QStringLiteral("warning"));
    EXPECT_EQ(shown(1).title, QStringLiteral("Load points"));
    EXPECT_EQ(shown(1).text, "A number that is not finite ends the points of " +
                                 m_dir.file("points.xyz") + " at the line \"S 1 1e39 0\"");
    EXPECT_EQ(m_scene->m_pointProjector->m_points.size(), 1);
    EXPECT_EQ(m_dir.read("sample/projections.dat"), QByteArray("R 2.000 1.000 0.000\r\n"));

    // A deck that cannot be loaded is not merged: the box says so, no copy is written, and
    // the projector keeps no model (neither the corpus' nor the broken deck's).
    m_dialogs->m_shown.clear();
    m_dir.write("fem/broken.bdf", "GRID    1\r\n");
    trigger("Add contact MPC to bdf file", m_dir.file("fem/broken.bdf"));
    ASSERT_EQ(m_dialogs->m_shown.size(), 2);
    EXPECT_EQ(shown(1).title, QStringLiteral("Read bdf file"));
    EXPECT_TRUE(shown(1).text.startsWith(QStringLiteral("File can't be read\n\n")));
    EXPECT_EQ(m_scene->m_pointProjector->model(), nullptr);
    EXPECT_FALSE(QFile::exists(m_dir.file("fem/broken_contact.bdf")));
}

// As a user would on the sample: Calculate, then "Add contact MPC to bdf file" on a deck that
// holds its own MPC set 1 and an MPCADD before its other cards, then on the merged deck, then
// on a deck holding "MPC 1" that cannot be loaded.
TEST_F(WindowModelIoTest, ConstraintMergeKeepsTheDeckItsSetsAndOneContactSection)
{
    ASSERT_NE(m_scene, nullptr);
    m_window->onActionCalculate();
    QDir().mkpath(m_dir.file("fem"));
    const QByteArray own = deck({line8({"MPCADD", "7", "1"})}) +
                           plateDeck({line8({"MPC", "1", "1", "1", "1.0", "2", "1", "-1.0"}),
                                      line8({"SPC1", "4", "123", "1"})});
    m_dir.write("fem/own.bdf", own + "ENDDATA\r\n");
    trigger("Add contact MPC to bdf file", m_dir.file("fem/own.bdf"));
    EXPECT_EQ(m_dialogs->m_shown.last().text,
              QStringLiteral("MPC for contact nodes are added to BDF file"));
    const QByteArray once = m_dir.read("fem/own_contact.bdf");
    ASSERT_TRUE(once.startsWith(own + "$ ")) << once.left(600).constData();
    // The sample closes pairs: the deck's set 1 first, then new sets from 8 up, none joining
    // the deck's own set.
    EXPECT_TRUE(once.contains("\r\nMPCADD  3       1       8       9       "))
        << once.mid(own.size(), 400).constData();
    EXPECT_EQ(once.count("\nMPC     1 "), 1);
    EXPECT_EQ(once.count("$ MPC Constraints for Points"), 1);
    EXPECT_TRUE(once.endsWith("\r\nENDDATA\r\n"));

    // The merged deck merged again: one contact section, the deck's cards as they were.
    m_dialogs->m_shown.clear();
    m_dir.write("fem/again.bdf", once);
    trigger("Add contact MPC to bdf file", m_dir.file("fem/again.bdf"));
    EXPECT_EQ(m_dialogs->m_shown.last().text,
              QStringLiteral("MPC for contact nodes are added to BDF file"));
    EXPECT_EQ(m_dir.read("fem/again_contact.bdf"), once);

    // A deck that cannot be read: no copy, no success.
    m_dialogs->m_shown.clear();
    m_dir.write("fem/bad.bdf", deck({line8({"MPC", "1", "1", "1", "1.0", "2", "1", "-1.0"}),
                                     line8({"GRID", "1", "", "0.", "0.", "0."})}));
    trigger("Add contact MPC to bdf file", m_dir.file("fem/bad.bdf"));
    ASSERT_EQ(m_dialogs->m_shown.size(), 2);
    EXPECT_TRUE(shown(1).text.startsWith(QStringLiteral("File can't be read\n\n")));
    EXPECT_FALSE(QFile::exists(m_dir.file("fem/bad_contact.bdf")));
}

// The reason a deck is refused reaches the user in the box: the card or line to mend.
TEST_F(WindowModelIoTest, ARefusedDeckNamesItsCardOrLine)
{
    ASSERT_NE(m_scene, nullptr);
    m_window->onActionCalculate();
    QDir().mkpath(m_dir.file("fem"));
    const QByteArray full = nyTestData::bytes("bdf/all_cards.bdf");
    ASSERT_TRUE(full.contains("ENDDATA"));
    // The cards go before the deck's ENDDATA, which ends what is read.
    const QByteArray corpus = full.left(full.lastIndexOf("ENDDATA"));
    const QByteArray overLong =
        "GRID    90              1.0     2.0     3.0" + QByteArray(45, ' ') + "9";
    const struct
    {
        const char* what;
        QByteArray text;
        QString reason;
    } cases[] = {
        {"a real that is no number", corpus + deck({line8({"GRID", "90", "", "1.5E"})}),
         QStringLiteral("GRID    90              1.5E")},
        {"an over-long line after a valid card", corpus + deck({overLong}),
         QString::fromLatin1(overLong)},
        {"a GRID id twice with other coordinates",
         corpus + deck({line8({"GRID", "1", "", "7.0", "7.0", "7.0"})}),
         QStringLiteral("Cards with the same id and different values:")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_dialogs->m_shown.clear();
        m_dir.write("fem/refused.bdf", c.text);
        trigger("Add contact forces to bdf file", m_dir.file("fem/refused.bdf"));
        ASSERT_GE(m_dialogs->m_shown.size(), 2);
        EXPECT_EQ(shown(1).title, QStringLiteral("Read bdf file"));
        EXPECT_TRUE(shown(1).text.startsWith(QStringLiteral("File can't be read\n\n")));
        EXPECT_TRUE(shown(1).text.contains(c.reason)) << qPrintable(shown(1).text);
    }
}

// Without a coupling folder the "Projected points" item is hidden at opening; points loaded
// with Load points bring it, so that they can be shown.
TEST_F(WindowModelIoTest, LoadedPointsBringTheProjectedPointsItem)
{
    ASSERT_NE(m_scene, nullptr);
    ASSERT_FALSE(QFileInfo(m_dir.file("sample/cfem")).exists());
    QTreeWidgetItem* item = m_window->workspace()->m_geometryItems[GEOMETRY_ITEM_PROJECTED_POINTS];
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isHidden());

    // A file without points leaves it hidden.
    m_dir.write("none.xyz", "");
    trigger("Load points", m_dir.file("none.xyz"));
    EXPECT_TRUE(item->isHidden());

    // No model to place them on: the first is reported, and all are shown where they are.
    m_dialogs->m_shown.clear();
    m_dir.write("points.xyz", "P1 1 0 0\r\nP2 3 1 0\r\n");
    trigger("Load points", m_dir.file("points.xyz"));
    EXPECT_EQ(m_dialogs->m_shown.last().text, QStringLiteral("Point P1 cannot be projected"));
    EXPECT_EQ(m_scene->m_pointProjector->m_points.size(), 2);
    EXPECT_FALSE(item->isHidden());
    item->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(m_scene->m_showProjectedPoints);
}
