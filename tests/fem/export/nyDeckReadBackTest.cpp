// Every deck and export the program writes reads back with the numbers written: the bulk-data
// decks (the contact-force deck and its merge, the contact-constraint deck and its merge) through
// the program's own reader, the net and contact-zone exports, which the program has no reader
// of, through a strict parse here. Each is compared with what the scene holds. The writers come
// from the program's own sources: a function of the finite-element folder that writes a file or
// a device, or calls one that does, fails the last test until it is read back here or named
// with its reason.

#include "nets/nyCalcNet.h"
#include "nets/nyComplexNode.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetQuadrangle.h"
#include "scene/nyNetScene.h"

#include "fem/bdf/nyBdfField.h"
#include "fem/bdf/nyBdfReader.h"
#include "fem/export/nyBdfFieldWriters.h"
#include "fem/export/nyBdfMerge.h"
#include "fem/model/nyBdfModel.h"
#include "fem/model/nyFemConnector.h"
#include "fem/model/nyFemNode.h"
#include "fem/nyPointProjector.h"

#include "nyBdfDeck.h"
#include "nyBdfResultants.h"
#include "nyCrlfLines.h"
#include "nyNetBuilder.h"
#include "nySourceScan.h"
#include "nyTestDir.h"
#include "nyTestProject.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// The plate the contact decks refer to: grid id and position, then its one shell.
struct PlateGrid
{
    int id;
    float x, y, z;
};
const PlateGrid kPlate[] = {{11, 0, 0, 0}, {12, 3, 0, 0}, {17, 3, 3, 0}, {14, 0, 3, 0}};

QByteArray plateDeck()
{
    QByteArray text;
    for (const PlateGrid& g : kPlate)
        text += line8({"GRID", QByteArray::number(g.id).constData(), "",
                       QByteArray::number(g.x, 'f', 1).constData(),
                       QByteArray::number(g.y, 'f', 1).constData(),
                       QByteArray::number(g.z, 'f', 1).constData()}) +
                "\r\n";
    return text +
           deck({line8({"MAT1", "1", "70000.", "", "0.3"}), line8({"PSHELL", "5", "1", "1.0", "1"}),
                 line8({"CQUAD4", "1", "5", "11", "12", "17", "14"}), "ENDDATA"});
}

// The plate grid at a position, or 0.
int plateGridAt(const nyV3d& p)
{
    for (const PlateGrid& g : kPlate) {
        if (g.x == p.x && g.y == p.y && g.z == p.z)
            return g.id;
    }
    return 0;
}

// The value a small field written for v reads back as.
float smallFieldValue(float v)
{
    char text[8];
    EXPECT_TRUE(bdfSmallRealText(v, text));
    bool error = false;
    const float read = parseBdfReal(nyBdfText(text, 8), error);
    EXPECT_FALSE(error) << std::string(text, 8);
    return read;
}

// A scene over the plate: one net, nodes added by the tests.
struct DeckReadBack : ::testing::Test
{
    void SetUp() override
    {
        scene.m_project.partCount = 2;
        scene.m_project.partNames[0] = "Skin";
        scene.m_project.partNames[1] = "Frame";
        net = nyTestNet(scene, 0);
        ASSERT_TRUE(dir.write("plate.bdf", plateDeck()));
        model = new nyBdfModel;
        ASSERT_TRUE(model->load(dir.file("plate.bdf"))) << qPrintable(model->errorText());
        scene.m_pointProjector = new nyPointProjector(model);
    }
    int addNode(int part, int id, const nyV3d& at, const nyV3d& load, const nyV3d& force)
    {
        const int i = nyTestAddNode(scene, net, part, id, at);
        nyNetNode node = scene.m_netNodes.at(i);
        node.m_appliedLoad = load;
        node.m_force = force;
        scene.setNetNode(i, node);
        return i;
    }
    // The merged deck loaded through the program's reader; its mesh is the plate's.
    std::unique_ptr<nyBdfModel> reload(const QString& name)
    {
        auto merged = std::make_unique<nyBdfModel>();
        EXPECT_TRUE(merged->load(dir.file(name))) << qPrintable(merged->errorText()) << "\n"
                                                  << dir.read(name).constData();
        return merged;
    }

    nyTestDir dir;
    nyNetScene scene{nullptr};
    nyCalcNet* net = nullptr;
    nyBdfModel* model = nullptr; // the projector's
};

} // namespace

// Every loaded node standing on a grid has its FORCE card, with the set, grid, system, scale and
// every component of the load the scene holds; the LOAD card combines the set. Nodes off the
// grids, and nodes without load, have none. The plate's mesh is unchanged by the cards.
TEST_F(DeckReadBack, ContactForceMergeReadsBackAsTheSceneHoldsIt)
{
    addNode(0, 9, {3, 3, 0}, {1.0f / 3.0f, -2e-7f, 12345.678f}, {0.1f, 0, -7.25f});
    addNode(0, 10, {0, 0, 0}, {0, 0, 0}, {1e9f, -0.1f, 1.0f / 7.0f});
    addNode(0, 11, {3, 0, 0}, {-4.5e-3f, 0, 0}, {0, 0, 0});
    addNode(0, 12, {1.5f, 0, 0}, {1, 1, 1}, {0, 0, 0}); // an edge midpoint: no card
    addNode(1, 13, {0, 3, 0}, {0, 0, 0}, {0, 0, 0});    // no load: no card

    ASSERT_TRUE(writeContactForceMerge(scene, dir.file("plate.bdf"), dir.file("forces.bdf")));
    const std::unique_ptr<nyBdfModel> merged = reload("forces.bdf");
    ASSERT_EQ(merged->nodes().size(), model->nodes().size());
    for (int i = 0; i < model->nodes().size(); ++i) {
        EXPECT_EQ(merged->nodes()[i]->x, model->nodes()[i]->x);
        EXPECT_EQ(merged->nodes()[i]->y, model->nodes()[i]->y);
        EXPECT_EQ(merged->nodes()[i]->z, model->nodes()[i]->z);
    }
    EXPECT_EQ(merged->elements().size(), model->elements().size());

    const nyBdfLoadTable& table = merged->reader()->loadTable();
    ASSERT_EQ(table.combinations.size(), 1u);
    EXPECT_EQ(table.combinations[0].setId, 54);
    EXPECT_EQ(table.combinations[0].scale, 1.0f);
    EXPECT_EQ(table.combinations[0].terms, (std::vector<std::pair<float, int32_t>>{{1.0f, 1}}));

    // What the scene holds: the load of each loaded node on a grid, by grid.
    QMap<int, std::array<float, 3>> expected;
    for (const qint32 index : net->computedNodeIndices(false)) {
        const nyNetNode& node = scene.m_netNodes.at(index);
        const int grid = plateGridAt(node.m_position);
        if (!grid || (length(node.m_appliedLoad) == 0.0f && length(node.m_force) == 0.0f))
            continue;
        const nyV3d n = nyV3d{0, 0, 0} - 10.0f * node.m_appliedLoad - node.m_force;
        expected.insert(grid, {{n.x, n.y, n.z}});
    }
    ASSERT_EQ(expected.size(), 3);
    QMap<int, std::array<float, 3>> read;
    for (const nyBdfForceCard& force : table.forces) {
        EXPECT_EQ(force.setId, 1);
        EXPECT_EQ(force.systemId, 0);
        EXPECT_EQ(force.scale, 1.0f);
        EXPECT_FALSE(read.contains(force.gridId)) << "two cards for grid " << force.gridId;
        read.insert(force.gridId, force.direction);
    }
    EXPECT_EQ(read.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(read.value(it.key())[size_t(c)], it.value()[size_t(c)])
                << "grid " << it.key() << " component " << c + 1;
    }
}

// A force deck with no FORCE card would still name the FORCE set in its LOAD card, a set the
// deck never defines: the merge is refused saying why, and the file merged before keeps its
// bytes. Once a loaded node stands on a grid, the merge reads back with every set the LOAD card
// names defined by a FORCE card.
TEST_F(DeckReadBack, AForceMergeWithoutForcesIsRefused)
{
    const QByteArray before = "$ merged before\r\n";
    ASSERT_TRUE(dir.write("forces.bdf", before));
    const struct
    {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"no node", [] {}},
        {"a node on a grid without load",
         [&] {
             addNode(0, 9, {3, 3, 0}, {0, 0, 0}, {0, 0, 0});
         }},
        {"a loaded node on an edge",
         [&] {
             addNode(1, 10, {1.5f, 0, 0}, {1, 1, 1}, {0, 0, 0});
         }},
        {"no model to place the nodes on",
         [&] {
             addNode(0, 11, {0, 0, 0}, {0, 0, 1}, {0, 0, 0});
             delete scene.m_pointProjector;
             scene.m_pointProjector = nullptr;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        bool ok = true;
        EXPECT_TRUE(scene.contactForceCards(&ok).isEmpty());
        EXPECT_FALSE(ok);
        EXPECT_FALSE(writeContactForceMerge(scene, dir.file("plate.bdf"), dir.file("forces.bdf")));
        EXPECT_EQ(scene.contactDeckRefusal(),
                  QStringLiteral("There are no contact forces to write"));
        EXPECT_EQ(dir.read("forces.bdf"), before);
    }

    model = new nyBdfModel;
    ASSERT_TRUE(model->load(dir.file("plate.bdf"))) << qPrintable(model->errorText());
    scene.m_pointProjector = new nyPointProjector(model);
    ASSERT_TRUE(writeContactForceMerge(scene, dir.file("plate.bdf"), dir.file("forces.bdf")));
    EXPECT_TRUE(scene.contactDeckRefusal().isEmpty());
    const std::unique_ptr<nyBdfModel> merged = reload("forces.bdf");
    const nyBdfLoadTable& table = merged->reader()->loadTable();
    ASSERT_EQ(table.forces.size(), 1u);
    EXPECT_EQ(table.forces[0].gridId, 11);
    ASSERT_FALSE(table.combinations.empty());
    for (const nyBdfLoadCombination& load : table.combinations) {
        for (const auto& term : load.terms)
            EXPECT_TRUE(
                std::any_of(table.forces.begin(), table.forces.end(),
                            [&](const nyBdfForceCard& f) { return f.setId == term.second; }))
                << "LOAD " << load.setId << " names the undefined set " << term.second;
    }
}

namespace {

// Two plates stacked at one place, as a coupling model holds stacked parts: Skin's grids 10,
// 12, 14 and 16 and Frame's 20, 22, 24 and 26 at the same four corners (the grid of a net node
// is its id plus one), each plate with its shell; extra cards before ENDDATA.
const float kCorners[4][2] = {{0, 0}, {3, 0}, {3, 3}, {0, 3}};

QByteArray stackedDeck(const QByteArray& extra = QByteArray())
{
    QByteArray text;
    for (const int first : {10, 20}) {
        for (int k = 0; k < 4; ++k)
            text += line8({"GRID", QByteArray::number(first + 2 * k).constData(), "",
                           QByteArray::number(kCorners[k][0], 'f', 1).constData(),
                           QByteArray::number(kCorners[k][1], 'f', 1).constData(), "0.0"}) +
                    "\r\n";
    }
    return text +
           deck({line8({"MAT1", "1", "70000.", "", "0.3"}), line8({"PSHELL", "5", "1", "1.0", "1"}),
                 line8({"PSHELL", "6", "1", "1.0", "1"}),
                 line8({"CQUAD4", "1", "5", "10", "12", "14", "16"}),
                 line8({"CQUAD4", "2", "6", "20", "22", "24", "26"})}) +
           extra + "ENDDATA\r\n";
}

using Resultants = nyBdfResultants;

// What the scene puts on each grid: the contact force of every loaded computed node, on the
// grid of its own part.
Resultants sceneResultants(const nyNetScene& scene, const nyCalcNet& net)
{
    Resultants sum;
    for (const qint32 index : net.computedNodeIndices(false)) {
        const nyNetNode& node = scene.m_netNodes.at(index);
        if (length(node.m_appliedLoad) == 0.0f && length(node.m_force) == 0.0f)
            continue;
        const nyV3d n = nyV3d{0, 0, 0} - 10.0f * node.m_appliedLoad - node.m_force;
        std::array<double, 3>& r = sum[node.m_id + 1];
        r[0] += double(n.x);
        r[1] += double(n.y);
        r[2] += double(n.z);
    }
    return sum;
}

// The deck loaded through the program's reader.
std::unique_ptr<nyBdfModel> loadDeck(const QString& file)
{
    auto model = std::make_unique<nyBdfModel>();
    EXPECT_TRUE(model->load(file)) << qPrintable(model->errorText());
    return model;
}

} // namespace

// Stacked parts have a grid each at one position. The forces of both nodes of a stack push the
// parts apart; each lands on its own part's grid, so the deck read as a solver reads it puts on
// every grid exactly the scene's force of that grid's node (on one grid they would cancel). A
// node whose position holds several grids, none its own, cannot be placed: the merge is refused
// naming the node and the file merged before keeps its bytes.
TEST_F(DeckReadBack, StackedPartsCarryTheirForcesOnTheirOwnGrids)
{
    ASSERT_TRUE(dir.write("stacked.bdf", stackedDeck()));
    model = new nyBdfModel;
    ASSERT_TRUE(model->load(dir.file("stacked.bdf"))) << qPrintable(model->errorText());
    scene.m_pointProjector->setModel(model);
    // Absolute displacements: the nodes of both parts are computed and carry forces.
    scene.m_project.absoluteDisplacement = true;
    for (int k = 0; k < 4; ++k) {
        const nyV3d at{kCorners[k][0], kCorners[k][1], 0};
        const float f = float(k + 1);
        addNode(0, 9 + 2 * k, at, {0.25f * f, 0, 0.1f * f}, {0, 0, 0});
        addNode(1, 19 + 2 * k, at, {0, 0, 0}, {0, 0.5f, -f});
    }
    ASSERT_TRUE(writeContactForceMerge(scene, dir.file("stacked.bdf"), dir.file("forces.bdf")))
        << qPrintable(scene.contactDeckRefusal());
    const std::unique_ptr<nyBdfModel> merged = reload("forces.bdf");
    const Resultants read = bdfLoadResultants(merged->reader()->loadTable(), 54);
    const Resultants expected = sceneResultants(scene, *net);
    ASSERT_EQ(expected.size(), 8);
    EXPECT_EQ(read.keys(), expected.keys());
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(read.value(it.key())[size_t(c)], it.value()[size_t(c)])
                << "grid " << it.key() << " component " << c + 1;
    }

    // A node whose id names neither grid at its corner.
    const QByteArray before = dir.read("forces.bdf");
    addNode(1, 40, {3, 3, 0}, {0, 0, 1}, {0, 0, 0});
    EXPECT_FALSE(writeContactForceMerge(scene, dir.file("stacked.bdf"), dir.file("forces.bdf")));
    EXPECT_EQ(scene.contactDeckRefusal(),
              QStringLiteral("The contact-force deck cannot tell the grid of node 40 of part "
                             "Frame: grids 14, 24 stand at its position and none is its own"));
    EXPECT_EQ(dir.read("forces.bdf"), before);
}

namespace {

// A card of the model that uses set id of a kind, between grids of the stacked deck, and (for
// a load set) the model's own load case 900 over it.
QByteArray modelSetCards(nyBdfSetKind kind, int id)
{
    const QByteArray set = QByteArray::number(id);
    switch (kind) {
    case nyBdfSetKind::Load:
        return deck({line8({"FORCE", set.constData(), "12", "0", "1.", "1.", "0.", "0."}),
                     line8({"LOAD", "900", "1.", "1.", set.constData()})});
    case nyBdfSetKind::Spc:
        return deck({line8({"SPC1", set.constData(), "123", "12"})});
    case nyBdfSetKind::Mpc:
        return deck({line8({"MPC", set.constData(), "12", "1", "1.0", "22", "1", "-1.0"})});
    }
    return QByteArray();
}

// The set id of each card of a deck's text named card: (card name as the reader takes it, its
// first field).
QVector<int> setIdsOfCards(const QByteArray& text, const char* card)
{
    QVector<int> ids;
    for (const QByteArray& line : text.split('\n')) {
        if (line.startsWith('$'))
            continue;
        const int width = line.left(8).contains('*') ? 16 : 8;
        if (line.left(8).replace('*', "").trimmed() == card)
            ids.append(line.mid(8, width).trimmed().toInt());
    }
    return ids;
}

// The number of the model's cards of set id of a kind in a deck as the reader reads it.
int cardsOfSet(const nyBdfModel& model, nyBdfSetKind kind, int id)
{
    int count = 0;
    const nyBdfLoadTable& table = model.reader()->loadTable();
    switch (kind) {
    case nyBdfSetKind::Load:
        for (const nyBdfForceCard& force : table.forces)
            count += force.setId == id;
        for (const nyBdfEnforcedDisplacement& d : table.displacements)
            count += d.setId == id;
        for (const nyBdfLoadCombination& load : table.combinations)
            count += load.setId == id;
        break;
    case nyBdfSetKind::Spc:
    case nyBdfSetKind::Mpc:
        for (const nyBdfElementAbstract* record : model.reader()->allRecords()) {
            const bool spc = record->cardName() == QLatin1String("SPC1") ||
                             record->cardName() == QLatin1String("SPC");
            const bool mpc = record->cardName() == QLatin1String("MPC");
            if ((kind == nyBdfSetKind::Spc ? spc : mpc) && record->intField(0) == id)
                ++count;
        }
        break;
    }
    return count;
}

// Field k (1 for the card name) of the first small-field line of text that starts with start,
// as an integer; -1 without such a line.
int smallField(const QByteArray& text, const QByteArray& start, int k)
{
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith(start))
            return line.mid(8 * (k - 1), 8).trimmed().toInt();
    }
    return -1;
}

// For a fixed set the deck may renumber: the id the merged deck gives it, read from the card
// of the deck that refers to it.
struct Renumbered
{
    const char* card;
    int id;
    std::function<int(const QByteArray& deckText)> idIn;
};
const Renumbered kRenumbered[] = {
    // The load set LOAD 54 combines.
    {"FORCE", 1, [](const QByteArray& text) { return smallField(text, "LOAD     54 ", 5); }},
    // The third set SPCADD 2 combines.
    {"SPC1", 52, [](const QByteArray& text) { return smallField(text, "SPCADD  2 ", 4); }},
};

} // namespace

// Every fixed set id of the contact decks (the program's own table, which the writers take
// their ids from): a plain model's merge writes it; where the model has a set of that id, the
// merge of a set that run decks select is refused naming the set, with nothing written, and a
// set no run deck names takes another id, so that the model's set keeps exactly its own cards
// and the contact set exactly the contact cards (the model's load case 900 carries no contact
// force, the contact load case none of the model's).
TEST_F(DeckReadBack, FixedSetsOfTheContactDecksNeverMeetTheModelsSets)
{
    scene.m_project.absoluteDisplacement = true;
    const int a = addNode(0, 9, {0, 0, 0}, {0.25f, 0, 0.5f}, {0, 0, 0});
    const int b = addNode(1, 19, {0, 0, 0}, {0, 0, 0}, {0, 1, -2});
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});
    auto merge = [&](bool forceDeck, const QString& input, const QString& output) {
        auto* loaded = new nyBdfModel;
        EXPECT_TRUE(loaded->load(input)) << qPrintable(loaded->errorText());
        scene.m_pointProjector->setModel(loaded);
        model = loaded;
        QFile::remove(output);
        return forceDeck ? writeContactForceMerge(scene, input, output)
                         : writeContactConstraintMerge(scene, input, output);
    };

    ASSERT_TRUE(dir.write("plain.bdf", stackedDeck()));
    for (const bool forceDeck : {true, false}) {
        ASSERT_TRUE(merge(forceDeck, dir.file("plain.bdf"), dir.file("plain_c.bdf")))
            << qPrintable(scene.contactDeckRefusal());
        const QByteArray text = dir.read("plain_c.bdf");
        for (const nyContactDeckSet& set : contactDeckSets) {
            if (set.forceDeck == forceDeck)
                EXPECT_TRUE(setIdsOfCards(text, set.card).contains(set.id))
                    << set.card << " " << set.id << " in\n"
                    << text.constData();
        }
    }

    for (const nyContactDeckSet& set : contactDeckSets) {
        SCOPED_TRACE(std::string(set.card) + " " + std::to_string(set.id));
        const QByteArray own = modelSetCards(set.kind, set.id);
        ASSERT_FALSE(own.isEmpty()) << "no model card of the set's kind";
        ASSERT_TRUE(dir.write("model.bdf", stackedDeck(own)));
        const bool merged = merge(set.forceDeck, dir.file("model.bdf"), dir.file("model_c.bdf"));
        if (set.selectedByRuns) {
            EXPECT_FALSE(merged);
            EXPECT_FALSE(QFile::exists(dir.file("model_c.bdf")));
            const QString refusal = scene.contactDeckRefusal();
            EXPECT_TRUE(refusal.contains(QStringLiteral(" its %1 %2: the model has ")
                                             .arg(QLatin1String(set.card))
                                             .arg(set.id)) &&
                        refusal.endsWith(QStringLiteral(" set %1 of its own").arg(set.id)))
                << qPrintable(refusal);
            // The deck written after the loaded model alone is refused alike.
            if (set.forceDeck) {
                bool ok = true;
                EXPECT_TRUE(scene.contactForceCards(&ok).isEmpty());
                EXPECT_FALSE(ok);
            } else {
                QBuffer buffer;
                buffer.open(QIODevice::WriteOnly);
                EXPECT_FALSE(scene.writeContactConstraintCards(&buffer));
                EXPECT_TRUE(buffer.data().isEmpty());
            }
            EXPECT_EQ(scene.contactDeckRefusal(), refusal);
            continue;
        }
        ASSERT_TRUE(merged) << qPrintable(scene.contactDeckRefusal());
        const QByteArray text = dir.read("model_c.bdf");
        const std::unique_ptr<nyBdfModel> read = loadDeck(dir.file("model_c.bdf"));
        const std::unique_ptr<nyBdfModel> before = loadDeck(dir.file("model.bdf"));
        EXPECT_EQ(cardsOfSet(*read, set.kind, set.id), cardsOfSet(*before, set.kind, set.id));
        const Renumbered* renumbered = nullptr;
        for (const Renumbered& r : kRenumbered)
            renumbered = qstrcmp(r.card, set.card) == 0 && r.id == set.id ? &r : renumbered;
        ASSERT_NE(renumbered, nullptr) << "no check of where the renumbered set stands";
        const int id = renumbered->idIn(text);
        EXPECT_GT(id, 0) << text.constData();
        EXPECT_NE(id, set.id);
        EXPECT_EQ(cardsOfSet(*before, set.kind, id), 0) << "the model's set " << id;
        const QVector<int> contactCards = setIdsOfCards(text, set.card);
        EXPECT_EQ(contactCards.count(id), cardsOfSet(*read, set.kind, id)) << text.constData();
        EXPECT_GT(contactCards.count(id), 0);
        if (set.kind == nyBdfSetKind::Load) {
            const nyBdfLoadTable& table = read->reader()->loadTable();
            EXPECT_EQ(bdfLoadResultants(table, 54), sceneResultants(scene, *net));
            EXPECT_EQ(bdfLoadResultants(table, 900),
                      bdfLoadResultants(before->reader()->loadTable(), 900));
        }
    }
}

// The constraint merge reads back with the dummy FORCE, every enforced displacement at the value
// written for the scene's initial gaps, each additional grid at its written place and one new
// MPC set per closed pair.
TEST_F(DeckReadBack, ContactConstraintMergeReadsBackAsTheSceneHoldsIt)
{
    const int a = addNode(0, 9, {3, 3, 0}, {}, {});
    const int b = addNode(1, 19, {3, 3, 0}, {}, {});
    const int c = addNode(0, 10, {0, 0, 0}, {}, {});
    const int d = addNode(1, 20, {0, 0, 0}, {}, {});
    nyNetNode tilted = scene.m_netNodes.at(c);
    tilted.m_normal = nyV3d{0.6f, 0.0f, 0.8f};
    scene.setNetNode(c, tilted);
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});
    nyTestAddStack(scene, net, {c, d}, {0.0f}, {1.0f / 3.0f});

    ASSERT_TRUE(writeContactConstraintMerge(scene, dir.file("plate.bdf"), dir.file("contact.bdf")));
    const std::unique_ptr<nyBdfModel> merged = reload("contact.bdf");
    const nyBdfLoadTable& table = merged->reader()->loadTable();

    const int first = scene.m_nextEntityId;
    ASSERT_EQ(table.forces.size(), 1u);
    const nyBdfForceCard& dummy = table.forces[0];
    EXPECT_EQ(dummy.setId, 50);
    EXPECT_EQ(dummy.gridId, first);
    EXPECT_EQ(dummy.systemId, 0);
    EXPECT_EQ(dummy.scale, 0.0f);
    EXPECT_EQ(dummy.direction, (std::array<float, 3>{{0.57735f, 0.57735f, 0.57735f}}));
    EXPECT_TRUE(table.combinations.empty());

    // Per closed pair of the scene, in its order: grid P = first + k, the normal direction held
    // at minus the initial gap, the other two at 0.
    struct Expected
    {
        int grid;
        int component;
        float value;
    };
    std::vector<Expected> expected;
    QMap<int, nyV3d> points;
    int k = 0;
    for (const nyComplexNode& complex : scene.m_complexNodes) {
        for (const nyNodePairGap& pair : complex.m_pairs) {
            const int grid = first + k++;
            for (int component = 1; component <= 3; ++component)
                expected.push_back(
                    {grid, component, component == 3 ? smallFieldValue(-pair.initialGap) : 0.0f});
            const nyNetNode& node = scene.m_netNodes.at(pair.nodeA);
            const nyV3d normal = 0.5f * (node.m_normal + scene.m_netNodes.at(pair.nodeB).m_normal);
            points.insert(grid, node.m_position + 10.0f * (normal * (1.0f / length(normal))));
        }
    }
    ASSERT_EQ(table.displacements.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table.displacements[i].setId, 54) << i;
        EXPECT_EQ(table.displacements[i].gridId, expected[i].grid) << i;
        EXPECT_EQ(table.displacements[i].components, expected[i].component) << i;
        EXPECT_EQ(table.displacements[i].value, expected[i].value) << i;
    }

    // The additional grids, at the small-field values of their places.
    const nyBdfIdMap& grids = merged->reader()->idMap(nySPEC_GRID);
    ASSERT_EQ(merged->nodes().size(), model->nodes().size() + points.size());
    for (auto it = points.cbegin(); it != points.cend(); ++it) {
        const nyBdfIdPair* entry = nullptr;
        for (const nyBdfIdPair& pair : grids)
            entry = pair.oldId == it.key() ? &pair : entry;
        ASSERT_NE(entry, nullptr) << "grid " << it.key();
        const nyFemNode* node = merged->nodes().at(entry->newIndex);
        EXPECT_EQ(node->x, smallFieldValue(it.value().x)) << "grid " << it.key();
        EXPECT_EQ(node->y, smallFieldValue(it.value().y)) << "grid " << it.key();
        EXPECT_EQ(node->z, smallFieldValue(it.value().z)) << "grid " << it.key();
    }
    QSet<int> sets;
    for (const nyFemConnector* mpc : merged->mpcConnectors())
        sets.insert(mpc->id());
    EXPECT_EQ(sets, (QSet<int>{1, 2}));

    // The deck alone (as the coupling run writes it) after the plate's cards reads back alike.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(scene.writeContactConstraintCards(&buffer));
    QByteArray plate = plateDeck();
    plate.chop(int(qstrlen("ENDDATA\r\n")));
    ASSERT_TRUE(dir.write("plain.bdf", plate + buffer.data()));
    const std::unique_ptr<nyBdfModel> plain = reload("plain.bdf");
    const nyBdfLoadTable& plainTable = plain->reader()->loadTable();
    ASSERT_EQ(plainTable.forces.size(), 1u);
    EXPECT_EQ(plainTable.forces[0].gridId, dummy.gridId);
    EXPECT_EQ(plainTable.forces[0].direction, dummy.direction);
    ASSERT_EQ(plainTable.displacements.size(), table.displacements.size());
    for (size_t i = 0; i < table.displacements.size(); ++i) {
        EXPECT_EQ(plainTable.displacements[i].gridId, table.displacements[i].gridId) << i;
        EXPECT_EQ(plainTable.displacements[i].components, table.displacements[i].components);
        EXPECT_EQ(plainTable.displacements[i].value, table.displacements[i].value) << i;
    }
    EXPECT_EQ(plain->nodes().size(), merged->nodes().size());
}

// The projections the coupling writes read back through the program's point reader: every
// point the projector placed, by name, at its three decimals.
TEST_F(DeckReadBack, ProjectionsReadBackThroughThePointReader)
{
    nyPointProjector& projector = *scene.m_pointProjector;
    projector.m_points = {
        {1.5f, 0, 0}, {1.0f / 3.0f, 2.0f / 3.0f, 0.4f}, {100, 100, 100}, {2.9996f, -0.25f, 0}};
    for (const char* name : {"P1", "P2", "P3", "P4"})
        projector.addPointName(name);
    projector.projectAll();
    ASSERT_GE(projector.m_results.size(), 2);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(projector.writeProjections(&buffer));

    nyPointProjector reader;
    EXPECT_EQ(reader.readPoints(buffer.data()), projector.m_results.size())
        << buffer.data().constData();
    ASSERT_EQ(reader.m_points.size(), projector.m_results.size());
    for (int k = 0; k < projector.m_results.size(); ++k) {
        const nyProjectionResult r = projector.projection(k);
        EXPECT_EQ(reader.pointName(k), projector.pointName(r.pointIndex));
        // Where the projector placed the point: its grids weighted.
        nyV3d placed{0, 0, 0};
        for (int g = 0; g < r.gridIds.size(); ++g) {
            const PlateGrid* grid = nullptr;
            for (const PlateGrid& candidate : kPlate)
                grid = candidate.id == r.gridIds[g] ? &candidate : grid;
            ASSERT_NE(grid, nullptr) << "grid " << r.gridIds[g];
            placed = placed + float(r.weights[g]) * nyV3d{grid->x, grid->y, grid->z};
        }
        const nyV3d read = reader.m_points[k];
        EXPECT_NEAR(read.x, placed.x, 0.0005 + 1e-6) << "point " << k;
        EXPECT_NEAR(read.y, placed.y, 0.0005 + 1e-6) << "point " << k;
        EXPECT_NEAR(read.z, placed.z, 0.0005 + 1e-6) << "point " << k;
    }
}

namespace {

// A number as the exports write it (general or exponent form), parsed strictly: the whole text
// must be one; false otherwise.
bool strictNumber(const QString& text, double& value)
{
    static const QRegularExpression form(
        QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]\\d+)?$"));
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && form.match(text).hasMatch();
}

// The number written for value with that many significant digits reads back within half a unit
// of its last digit.
void expectWritten(const QString& text, double value, int digits, const std::string& what)
{
    double read = 0.0;
    ASSERT_TRUE(strictNumber(text, read)) << what << ": \"" << qPrintable(text) << "\"";
    EXPECT_LE(std::fabs(read - value), 0.5 * std::pow(10.0, 1 - digits) * std::fabs(value))
        << what << ": " << qPrintable(text) << " for " << value;
}

// A generated project (stacked parts, one net) whose nodes carry values that need every digit
// the exports write.
struct ExportReadBack : ::testing::Test
{
    void open(int parts, int quadrangleCells, double partStep)
    {
        nyTestProjectLayout layout;
        layout.partCount = parts;
        layout.quadrangleCells = quadrangleCells;
        layout.initialGap = 0.25;
        layout.gapPartStep = partStep;
        const nyTestProject project = writeTestProject(dir.file("p"), layout);
        ASSERT_FALSE(project.projectFile.isEmpty());
        scene = std::make_unique<nyNetScene>(nullptr);
        ASSERT_EQ(scene->openProject(project.projectFile), 0);
        for (int i = 0; i < scene->m_netNodes.size(); ++i) {
            nyNetNode node = scene->m_netNodes.at(i);
            const float f = float(i + 1);
            node.m_position = node.m_position + nyV3d{1.0f / (f + 2.0f), -f * 1e-4f, 0.0f};
            node.m_displacement = nyV3d{1.0f / (3.0f * f), -12345.678f * f, 0.0f};
            node.m_appliedLoad = nyV3d{f / 7.0f, 0.0f, -1e-7f * f};
            node.m_force = nyV3d{-f * 1e5f / 3.0f, 2.5e-3f, 1.0f / f};
            const nyV3d normal{0.1f * f, 0.2f, 1.0f};
            node.m_normal = normal * (1.0f / length(normal));
            scene->setNetNode(i, node);
        }
    }
    void setGap(int c, int k, float gap)
    {
        nyComplexNode node = scene->m_complexNodes.at(c);
        node.setCurrentGap(k, gap);
        scene->setComplexNode(c, node);
    }

    nyTestDir dir;
    std::unique_ptr<nyNetScene> scene;
};

} // namespace

// Each part's ".net" file, parsed strictly, holds every node the part exports with its position,
// displacement, load and force as the scene holds them, and each quadrangle with its counts and
// every node it names.
TEST_F(ExportReadBack, NetFilesHoldTheScenesNumbers)
{
    open(2, 1, 0.0);
    ASSERT_TRUE(scene->exportNets(dir.file("out.net")));
    for (int p = 0; p < 2; ++p) {
        SCOPED_TRACE(p);
        const QStringList text = crlfLines(dir.file("out_") + scene->m_groups[p]->name() + ".net");
        ASSERT_GE(text.size(), 8);
        EXPECT_EQ(text.mid(0, 4),
                  (QStringList{"offset = 0.0   0.0   0.0", "scale = 1", "NumNets = 1", ""}));
        const QVector<qint32> nodes = scene->partNetNodes(p);
        EXPECT_EQ(text[4], QStringLiteral("NumNodes = %1").arg(nodes.size()));
        EXPECT_EQ(text[5], "  NodeCoordinates and properties:");
        EXPECT_EQ(text[6], "x y z  +   Ux Uy Uz /  Fx Fy Fz  +   Rx Ry Rz");
        int at = 7;
        for (const qint32 index : nodes) {
            ASSERT_LT(at, text.size());
            const QStringList values = text[at++].split(QStringLiteral("   "));
            ASSERT_EQ(values.size(), 12) << qPrintable(text[at - 1]);
            const nyNetNode& node = scene->m_netNodes.at(index);
            const nyV3d v[4] = {node.m_position, node.m_displacement, node.m_appliedLoad,
                                node.m_force};
            for (int k = 0; k < 12; ++k) {
                const int c = k % 3;
                double expected = c == 0 ? v[k / 3].x : c == 1 ? v[k / 3].y : v[k / 3].z;
                if (k / 3 == 2)
                    expected *= -10.0;
                if (k / 3 == 3)
                    expected = -expected;
                expectWritten(values[k], expected, k < 6 ? 6 : 8,
                              "node " + std::to_string(node.m_id) + " value " +
                                  std::to_string(k + 1));
            }
        }
        QVector<const nyNetQuadrangle*> quadrangles;
        for (const nyNetQuadrangle* q : scene->m_multinet->m_baseNet->m_quadrangles)
            if (q && q->m_part == p)
                quadrangles.append(q);
        ASSERT_GT(quadrangles.size(), 1);
        ASSERT_LT(at, text.size());
        EXPECT_EQ(text[at++], QStringLiteral(" NumPolys  %1").arg(quadrangles.size()));
        for (const nyNetQuadrangle* q : quadrangles) {
            ASSERT_LT(at + 1, text.size());
            // The Red label carries the blue count, the Blue label the red count.
            EXPECT_EQ(text[at++], QStringLiteral(" NumNodesRed  %1").arg(q->m_blueNodeCount));
            EXPECT_EQ(text[at++], QStringLiteral(" NumNodesBlue  %1").arg(q->m_redNodeCount));
            for (int j = 0; j < q->m_redNodeCount * q->m_blueNodeCount; ++j) {
                ASSERT_LT(at, text.size());
                bool ok = false;
                const int local = text[at++].toInt(&ok);
                ASSERT_TRUE(ok) << qPrintable(text[at - 1]);
                ASSERT_GE(local, 0);
                ASSERT_LT(local, nodes.size());
                EXPECT_EQ(nodes[local], q->m_nodes.value(j, -1)) << "quadrangle " << q->m_id;
            }
        }
        EXPECT_EQ(at, text.size()) << "lines after the last quadrangle";

        // The sections alone, appended to a file of their own, are the same lines.
        const QString sections = dir.file(QStringLiteral("sections%1.net").arg(p));
        ASSERT_TRUE(scene->writeNetFile(sections, p));
        EXPECT_EQ(crlfLines(sections), text.mid(3));
    }
}

// The contact-zone table and its companion, parsed strictly: every node line of the table holds
// its node's id, position, normal and initial gap, each block its complex node and full gap; the
// companion holds each closed pair of the current net with both nodes and the additional point
// numbered from the next entity id, in the scene's order.
TEST_F(ExportReadBack, ContactZoneFilesHoldTheScenesNumbers)
{
    open(3, 0, 0.5);
    setGap(4, 0, 0.0f);
    setGap(4, 1, 0.3f);
    setGap(0, 0, -2e-6f);
    setGap(0, 1, 5e-6f);
    ASSERT_TRUE(scene->exportContactZone(dir.file("zone.jac")));
    ASSERT_TRUE(scene->exportContactCompanionFile(dir.file("zone.jac")));

    const QStringList table = crlfLines(dir.file("zone.jac"));
    ASSERT_GE(table.size(), 2);
    EXPECT_EQ(table.mid(0, 2),
              (QStringList{"index_Complex_Node , full_Calculated_Gap",
                           "\t bdfID \t  position ( x y z ) \t normal ( Nx Ny Nz ) \t gapInit"}));
    static const QRegularExpression blockLine(
        QStringLiteral("^ cNodeInd = (\\d+),  gap = (\\S+):$"));
    static const QRegularExpression nodeLine(QStringLiteral(
        "^\\t (\\d+)      (\\S+), (\\S+), (\\S+)   (\\S+), (\\S+), (\\S+)   (\\S+)$"));
    const nyComplexNode* complex = nullptr;
    QSet<int> blocks;
    int nodeLines = 0;
    for (int at = 2; at < table.size(); ++at) {
        const QRegularExpressionMatch block = blockLine.match(table[at]);
        if (block.hasMatch()) {
            const int c = block.captured(1).toInt();
            complex = nullptr;
            for (const nyComplexNode& candidate : scene->m_complexNodes)
                complex = candidate.m_index == c ? &candidate : complex;
            ASSERT_NE(complex, nullptr) << qPrintable(table[at]);
            blocks.insert(c);
            float fullFloat = 0.0f;
            for (const nyNodePairGap& pair : complex->m_pairs)
                fullFloat += pair.gap;
            expectWritten(block.captured(2), double(fullFloat), 6,
                          "full gap of " + std::to_string(c));
            continue;
        }
        const QRegularExpressionMatch line = nodeLine.match(table[at]);
        ASSERT_TRUE(line.hasMatch()) << qPrintable(table[at]);
        ASSERT_NE(complex, nullptr) << "a node line before any block";
        ++nodeLines;
        const int id = line.captured(1).toInt();
        int i = -1;
        for (int k = 0; k < complex->m_nodes.size(); ++k)
            i = scene->m_netNodes.at(complex->m_nodes[k]).m_id == id ? k : i;
        ASSERT_GE(i, 0) << "node " << id << " is not in complex node " << complex->m_index;
        const nyNetNode& node = scene->m_netNodes.at(complex->m_nodes[i]);
        const float values[6] = {node.m_position.x, node.m_position.y, node.m_position.z,
                                 node.m_normal.x,   node.m_normal.y,   node.m_normal.z};
        for (int k = 0; k < 6; ++k)
            expectWritten(line.captured(2 + k), double(values[k]), k < 3 ? 7 : 6,
                          "node " + std::to_string(id) + " value " + std::to_string(k + 1));
        const double initialGap =
            i < complex->m_pairs.size() ? double(complex->m_pairs[i].initialGap) : 0.0;
        expectWritten(line.captured(8), initialGap, 6, "initial gap of " + std::to_string(id));
    }
    EXPECT_TRUE(blocks.contains(4));
    EXPECT_GE(nodeLines, 2);

    // The companion: the header, then per closed pair of the current net its block.
    struct Pair
    {
        const nyNetNode* a;
        const nyNetNode* b;
        float initialGap;
    };
    std::vector<Pair> closed;
    for (const nyComplexNode& c : scene->m_complexNodes) {
        if (!c.m_net || c.m_net != scene->m_multinet->currentNet())
            continue;
        for (const nyNodePairGap& pair : c.m_pairs) {
            if (std::fabs(pair.gap) <= 1e-5f)
                closed.push_back({&scene->m_netNodes.at(pair.nodeA),
                                  &scene->m_netNodes.at(pair.nodeB), pair.initialGap});
        }
    }
    ASSERT_EQ(closed.size(), 3u); // the pair of 4 and both pairs of 0
    // Also from the largest next id whose last point still fits a card field.
    for (const int nextId : {scene->m_nextEntityId, 99999999 - int(closed.size()) + 1}) {
        SCOPED_TRACE(nextId);
        scene->m_nextEntityId = nextId;
        ASSERT_TRUE(scene->exportContactCompanionFile(dir.file("zone.jac")));
        const QStringList companion = crlfLines(dir.file("zone.ntc"));
        const int n = int(closed.size());
        ASSERT_EQ(companion.size(), 8 + 4 * n) << qPrintable(companion.join('|'));
        EXPECT_EQ(companion.mid(0, 8),
                  (QStringList{"sidMPCADD = 3", "sidSPCADD = 2", "sidLOAD = 54", "sidFORCE = 50",
                               "sidSPC1 = 8", "deflection = 55.55",
                               QStringLiteral("lastIndexMPC = %1").arg(n),
                               QStringLiteral("firstIndMPC = %1").arg(3 - 3 * n)}));
        static const QRegularExpression head(QStringLiteral("^(\\d+)   gapInit = (\\S+)$"));
        static const QRegularExpression point(QStringLiteral(
            "^(-?\\d+)   (-?\\d+)   (\\S+)  (\\S+)  (\\S+)  (\\S+)  (\\S+)  (\\S+)$"));
        auto expectPoint = [&](const QString& text, qint64 id, int part, const nyV3d& at,
                               const nyV3d& v) {
            const QRegularExpressionMatch m = point.match(text);
            ASSERT_TRUE(m.hasMatch()) << qPrintable(text);
            EXPECT_EQ(m.captured(1).toLongLong(), id) << qPrintable(text);
            EXPECT_EQ(m.captured(2).toInt(), part) << qPrintable(text);
            const float values[6] = {at.x, at.y, at.z, v.x, v.y, v.z};
            for (int k = 0; k < 6; ++k)
                expectWritten(m.captured(3 + k), double(values[k]), 6,
                              qPrintable(text + QStringLiteral(" value %1").arg(k + 1)));
        };
        for (int k = 0; k < n; ++k) {
            SCOPED_TRACE(k);
            const int at = 8 + 4 * k;
            const QRegularExpressionMatch m = head.match(companion[at]);
            ASSERT_TRUE(m.hasMatch()) << qPrintable(companion[at]);
            EXPECT_EQ(m.captured(1).toInt(), k + 1);
            expectWritten(m.captured(2), double(closed[k].initialGap), 6, "gapInit");
            const nyNetNode& a = *closed[k].a;
            const nyNetNode& b = *closed[k].b;
            expectPoint(companion[at + 1], qint64(a.m_id) + 1, a.m_part, a.m_position, a.m_normal);
            expectPoint(companion[at + 2], qint64(b.m_id) + 1, b.m_part, b.m_position, b.m_normal);
            // Stacked nodes coincide: the additional point lies along A's normal.
            nyV3d d = b.m_position - a.m_position;
            if (length(d) < 1e-5f)
                d = a.m_normal;
            d = d * (1.0f / length(d));
            expectPoint(companion[at + 3], qint64(scene->m_nextEntityId) + k, -1,
                        a.m_position + 55.55f * d, d);
        }
    }
}

// A generated project of three stacked parts whose nodes coincide through the stack, with a
// coupling deck that has a grid for every net node (its id plus one, large fields), as the
// constraint deck expects: every node loaded, the force deck read as a solver reads it puts on
// each grid exactly the force of that grid's node, in absolute and in relative displacements.
TEST_F(ExportReadBack, ForceDeckOfAStackedProjectPutsEachForceOnItsOwnGrid)
{
    nyTestProjectLayout layout;
    layout.partCount = 3;
    const nyTestProject project = writeTestProject(dir.file("p"), layout);
    ASSERT_FALSE(project.projectFile.isEmpty());
    scene = std::make_unique<nyNetScene>(nullptr);
    ASSERT_EQ(scene->openProject(project.projectFile), 0);
    QByteArray text;
    QSet<int> ids;
    for (int i = 0; i < scene->m_netNodes.size(); ++i) {
        nyNetNode node = scene->m_netNodes.at(i);
        const float f = float(i + 1);
        node.m_appliedLoad = nyV3d{f / 7.0f, 0.0f, (node.m_part % 2 ? -0.5f : 0.5f) * f};
        node.m_force = nyV3d{0.0f, 2.5e-3f * f, -1.0f / f};
        scene->setNetNode(i, node);
        ASSERT_FALSE(ids.contains(node.m_id + 1)) << "two nodes of grid " << node.m_id + 1;
        ids.insert(node.m_id + 1);
        text += QString::asprintf("GRID*   %-16d%-16s%-16.9g%-16.9g\r\n*       %-16.9g\r\n",
                                  node.m_id + 1, "", double(node.m_position.x),
                                  double(node.m_position.y), double(node.m_position.z))
                    .toLatin1();
    }
    // One shell over three nodes of the first part, for the model to hold an element.
    QVector<QByteArray> corners;
    for (const qint32 i : scene->partNetNodes(0).mid(0, 3))
        corners.append(QByteArray::number(scene->m_netNodes.at(i).m_id + 1));
    ASSERT_EQ(corners.size(), 3);
    text +=
        deck({line8({"MAT1", "1", "70000.", "", "0.3"}), line8({"PSHELL", "5", "1", "1.0", "1"}),
              line8({"CTRIA3", "1", "5", corners[0].constData(), corners[1].constData(),
                     corners[2].constData()})});
    ASSERT_TRUE(dir.write("coupling.bdf", text + "ENDDATA\r\n"));
    auto* model = new nyBdfModel;
    ASSERT_TRUE(model->load(dir.file("coupling.bdf"))) << qPrintable(model->errorText());
    scene->m_pointProjector = new nyPointProjector(model);
    const nyCalcNet* net = scene->m_multinet->currentNet();
    ASSERT_NE(net, nullptr);
    // The stacks stand on one position each: three grids there.
    ASSERT_EQ(scene->m_pointProjector->gridIdsAt(scene->m_netNodes.at(0).m_position, 1e-5f).size(),
              3);

    for (const bool absolute : {true, false}) {
        SCOPED_TRACE(absolute ? "absolute" : "relative");
        scene->m_project.absoluteDisplacement = absolute;
        ASSERT_TRUE(writeContactForceMerge(*scene, dir.file("coupling.bdf"), dir.file("f.bdf")))
            << qPrintable(scene->contactDeckRefusal());
        nyBdfModel merged;
        ASSERT_TRUE(merged.load(dir.file("f.bdf"))) << qPrintable(merged.errorText());
        const Resultants read = bdfLoadResultants(merged.reader()->loadTable(), 54);
        const Resultants expected = sceneResultants(*scene, *net);
        ASSERT_EQ(expected.size(), net->computedNodeIndices(false).size());
        EXPECT_EQ(read, expected);
    }
}

namespace {

// A call that puts bytes into a file or a device by itself: a device's own writes, Qt's and the
// standard library's streams, and C's writes. The file layer's helpers write through these, and
// a call of one of them is a write too (writersIn).
const QRegularExpression kWriteCall(QStringLiteral(
    "(->|\\.)\\s*(write|writeData|writeRawData|writeBytes|putChar)\\s*\\(|"
    "\\bQ(Data|Text)Stream\\b|\\bstd::\\w*ostream\\b|\\bstd::\\w*fstream\\b|"
    "\\bf(write|puts|printf|putc)\\s*\\(|\\bstd::(cout|cerr|clog)\\b|"
    "(?:^|[^\\w.>:])(?:::)?(?:write|pwrite|writev)\\s*\\(|"
    "\\bQ(?:File|Dir)::(?:copy|rename|link)\\s*\\("));

// The function whose body holds the place, or whose head does (a stream taken as a parameter):
// then the body that opens next, with no ';' before it.
QString functionOfPlace(const nySourceFile& file, int line, int column)
{
    const QString inside = file.enclosingFunction(line, column);
    if (!inside.isEmpty())
        return inside;
    for (int i = line; i < file.code.size(); ++i) {
        const QString& text = file.code.at(i);
        for (int k = i == line ? column : 0; k < text.size(); ++k) {
            if (text.at(k) == ';')
                return QString();
            if (text.at(k) == '{')
                return file.enclosingFunction(i, k + 1);
        }
    }
    return QString();
}

// What the file layer (its sources) offers that writes, as names to look for in a call: each
// function or class its headers declare whose definition writes, or calls (not as a member of
// another object) one of the layer's functions that does.
QStringList layerWriters(const QVector<nySourceFile>& layer)
{
    QSet<QString> writers;
    for (const nySourceFile& file : layer) {
        for (int i = 0; i < file.code.size(); ++i) {
            const QRegularExpressionMatch m = kWriteCall.match(file.code[i]);
            if (m.hasMatch())
                writers.insert(functionOfPlace(file, i, m.capturedStart()));
        }
    }
    writers.remove(QString());
    for (bool grown = !writers.isEmpty(); grown;) {
        grown = false;
        QStringList names;
        for (const QString& writer : writers)
            names << QRegularExpression::escape(writer.section(QLatin1String("::"), -1));
        const QRegularExpression call(QStringLiteral("(?:^|[^\\w.>])(") +
                                      names.join(QLatin1Char('|')) + QStringLiteral(")\\s*\\("));
        for (const nySourceFile& file : layer) {
            for (int i = 0; i < file.code.size(); ++i) {
                for (auto it = call.globalMatch(file.code[i]); it.hasNext();) {
                    const QString function = file.enclosingFunction(i, it.next().capturedStart(1));
                    if (!function.isEmpty() && !writers.contains(function)) {
                        writers.insert(function);
                        grown = true;
                    }
                }
            }
        }
    }
    // What the headers declare: the free functions, and the classes of the members.
    QString headers;
    for (const nySourceFile& file : layer)
        if (file.path.endsWith(QLatin1String(".h")))
            headers += file.code.join(QLatin1Char('\n'));
    QStringList helpers;
    for (const QString& writer : writers) {
        const QString name = writer.contains(QLatin1String("::"))
                                 ? writer.section(QLatin1String("::"), 0, 0)
                                 : writer;
        const QString declared = writer.contains(QLatin1String("::"))
                                     ? "\\bclass\\s+" + QRegularExpression::escape(name) + "\\b"
                                     : "\\b" + QRegularExpression::escape(name) + "\\s*\\(";
        if (QRegularExpression(declared).match(headers).hasMatch() && !helpers.contains(name))
            helpers << name;
    }
    helpers.sort();
    return helpers;
}

// The functions of the given sources (headers too) that write a file or a device, or call one
// that does, by the names their definitions give them. A function of the file layer's sources
// (layer) that writes is a write call of its own: its callers among files write.
QSet<QString> writersIn(const QVector<nySourceFile>& files,
                        const QVector<nySourceFile>& layer = {},
                        QMap<QString, QString>* where = nullptr)
{
    QSet<QString> writers;
    // Where each writer writes first (file:line), for the message that asks to list it.
    const auto note = [where](const QString& function, const nySourceFile& file, int line) {
        if (where && !function.isEmpty() && !where->contains(function))
            where->insert(function, QString("%1:%2").arg(file.path).arg(line + 1));
    };
    for (const nySourceFile& file : files) {
        for (int i = 0; i < file.code.size(); ++i) {
            const QRegularExpressionMatch m = kWriteCall.match(file.code[i]);
            if (m.hasMatch()) {
                writers.insert(functionOfPlace(file, i, m.capturedStart()));
                note(functionOfPlace(file, i, m.capturedStart()), file, i);
            }
        }
    }
    // Every writer of the layer, by its name or its class (whose object is made to write:
    // nyAtomicFile out(path)).
    const QStringList helpers = layerWriters(layer);
    if (!helpers.isEmpty()) {
        const QRegularExpression call(QStringLiteral("\\b(?:") + helpers.join(QLatin1Char('|')) +
                                      QStringLiteral(")\\b\\s*(?:\\w+\\s*)?[({]"));
        for (const nySourceFile& file : files) {
            for (int i = 0; i < file.code.size(); ++i) {
                const QRegularExpressionMatch m = call.match(file.code[i]);
                if (m.hasMatch()) {
                    writers.insert(functionOfPlace(file, i, m.capturedStart()));
                    note(functionOfPlace(file, i, m.capturedStart()), file, i);
                }
            }
        }
    }
    writers.remove(QString());
    for (bool grown = !writers.isEmpty(); grown;) {
        grown = false;
        QStringList calls;
        for (const QString& writer : writers)
            calls << QRegularExpression::escape(writer.section(QLatin1String("::"), -1));
        const QRegularExpression call(QStringLiteral("\\b(") + calls.join(QLatin1Char('|')) +
                                      QStringLiteral(")\\s*\\("));
        for (const nySourceFile& file : files) {
            for (int i = 0; i < file.code.size(); ++i) {
                for (auto it = call.globalMatch(file.code[i]); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    const QString function = file.enclosingFunction(i, m.capturedStart());
                    if (function.isEmpty() ||
                        function.section(QLatin1String("::"), -1) == m.captured(1) ||
                        writers.contains(function))
                        continue;
                    writers.insert(function);
                    note(function, file, i);
                    grown = true;
                }
            }
        }
    }
    return writers;
}

// The sources of the file layer.
QVector<nySourceFile> fileLayerSources()
{
    QVector<nySourceFile> layer;
    for (const nySourceFile& file : programSourceFiles()) {
        if (fileLayerPaths().contains(file.path))
            layer.append(file);
    }
    return layer;
}

QSet<QString> femWriters(QMap<QString, QString>* where = nullptr)
{
    QVector<nySourceFile> files;
    for (const nySourceFile& file : programSourceFiles()) {
        if (file.path.startsWith(QLatin1String("fem/")))
            files.append(file);
    }
    return writersIn(files, fileLayerSources(), where);
}

} // namespace

namespace {

// Each writer: the test here that reads back what it writes, or the reason it needs none.
struct Writer
{
    const char* function;
    const char* readBackBy; // "Suite.Test", or null with a reason
    const char* reason;
};
const Writer kWriters[] = {
    {"writeContactForceMerge", "DeckReadBack.ContactForceMergeReadsBackAsTheSceneHoldsIt", nullptr},
    {"writeContactConstraintMerge", "DeckReadBack.ContactConstraintMergeReadsBackAsTheSceneHoldsIt",
     nullptr},
    {"writeBdfMerge", "DeckReadBack.ContactForceMergeReadsBackAsTheSceneHoldsIt", nullptr},
    {"nyNetScene::writeContactConstraintCards",
     "DeckReadBack.ContactConstraintMergeReadsBackAsTheSceneHoldsIt", nullptr},
    {"nyNetScene::writeContactDeck",
     "DeckReadBack.ContactConstraintMergeReadsBackAsTheSceneHoldsIt", nullptr},
    {"writeAll", "DeckReadBack.ContactConstraintMergeReadsBackAsTheSceneHoldsIt", nullptr},
    {"nyNetScene::exportNets", "ExportReadBack.NetFilesHoldTheScenesNumbers", nullptr},
    {"nyNetScene::writeNetFile", "ExportReadBack.NetFilesHoldTheScenesNumbers", nullptr},
    {"nyNetScene::exportContactZone", "ExportReadBack.ContactZoneFilesHoldTheScenesNumbers",
     nullptr},
    {"nyNetScene::exportContactCompanionFile",
     "ExportReadBack.ContactZoneFilesHoldTheScenesNumbers", nullptr},
    {"writeWhole", "ExportReadBack.ContactZoneFilesHoldTheScenesNumbers", nullptr},
    {"nyPointProjector::writeProjections", "DeckReadBack.ProjectionsReadBackThroughThePointReader",
     nullptr},
    {"nyNetScene::readCfem", nullptr,
     "writes the coupling's projections through nyPointProjector::writeProjections"},
    {"nyNetScene::runCfem", "CfemRun.TheRunDeckReadsAsASolverReadsItWithEveryEquationOnce",
     nullptr},
    {"replaceFile", "CfemRun.TheRunDeckReadsAsASolverReadsItWithEveryEquationOnce", nullptr},
    {"nyNetScene::runCfemSolver", nullptr,
     "writes the coupling's result tables through writeCfemResults"},
    {"nyNetScene::writeCfemResults", nullptr,
     "result tables for the user, which no part of the program reads; CfemRun checks them"},
    {"nyBdfReader::writeRecognizedLog", nullptr,
     "a log of the records read, for the user to trace the reading; no deck"},
    {"nyBdfModel::readFiles", nullptr, "writes the recognised-records log only"},
    {"nyBdfModel::load", nullptr, "writes the recognised-records log only, through readFiles"},
};

bool isRegisteredTest(const QString& name)
{
    const ::testing::UnitTest* unit = ::testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const ::testing::TestSuite* suite = unit->GetTestSuite(i);
        for (int j = 0; j < suite->total_test_count(); ++j) {
            if (name == QLatin1String(suite->name()) + QLatin1Char('.') +
                            QLatin1String(suite->GetTestInfo(j)->name()))
                return true;
        }
    }
    return false;
}

} // namespace

// Every function of the finite-element folder that writes a file or a device is read back by a
// test here or named above with its reason; an entry whose function is gone fails too.
TEST(DeckWriters, EveryWriterIsReadBackOrNamedWithItsReason)
{
    QMap<QString, QString> where;
    const QSet<QString> found = femWriters(&where);
    ASSERT_TRUE(found.contains(QStringLiteral("writeContactForceMerge")))
        << "the scan finds no writer: " << qPrintable(QStringList(found.values()).join(", "));
    QSet<QString> listed;
    for (const Writer& w : kWriters) {
        const QString function = QString::fromLatin1(w.function);
        EXPECT_FALSE(listed.contains(function)) << w.function << " is listed twice";
        listed.insert(function);
        EXPECT_TRUE(found.contains(function))
            << w.function << " writes no more (or is gone): take it off the list";
        if (w.readBackBy)
            EXPECT_TRUE(isRegisteredTest(QString::fromLatin1(w.readBackBy)))
                << w.function << ": no test " << w.readBackBy;
        else
            EXPECT_TRUE(w.reason && *w.reason) << w.function << " needs a reason";
    }
    for (const QString& function : found) {
        EXPECT_TRUE(listed.contains(function))
            << qPrintable(where.value(function)) << ": " << qPrintable(function)
            << " writes a file or a device (the deck-writer check): read back what it writes in "
            << "a test here, or name it in kWriters with its reason";
    }
}

// The scan itself, over made-up sources: each function writes in its own way, in a source or a
// header, and the scan finds it, and the function that calls it.
TEST(DeckWriters, TheScanFindsEveryWayOfWriting)
{
    struct Form
    {
        const char* path;
        const char* text;
        const char* function;
    };
    const Form forms[] = {
        {"fem/nyMadeUp.cpp", "void madeUp(QIODevice* out)\n{\n    out->write(bytes);\n}", "madeUp"},
        {"fem/nyMadeUp.cpp",
         "bool madeUp(const QString& path)\n{\n    return writeFileAtomically(path, b);\n}",
         "madeUp"},
        {"fem/nyMadeUp.cpp",
         "void nyNetScene::madeUp(QIODevice& out)\n{\n    QDataStream stream(&out);\n    stream << "
         "m_x;\n}",
         "nyNetScene::madeUp"},
        {"fem/nyMadeUp.cpp",
         "void nyNetScene::madeUp(QIODevice& out)\n{\n    QTextStream text{&out};\n    text << "
         "m_x;\n}",
         "nyNetScene::madeUp"},
        {"fem/nyMadeUp.cpp", "void madeUp(std::ostream& out)\n{\n    out << 1;\n}", "madeUp"},
        {"fem/nyMadeUp.cpp", "void madeUp(const char* name)\n{\n    std::ofstream out(name);\n}",
         "madeUp"},
        {"fem/nyMadeUp.cpp", "void madeUp(FILE* f)\n{\n    fprintf(f, \"%d\", 1);\n}", "madeUp"},
        {"fem/nyMadeUp.cpp", "void madeUp(QFile& f)\n{\n    f.writeRawData(data, 4);\n}", "madeUp"},
        {"fem/nyMadeUp.h",
         "class nyMadeUp\n{\npublic:\n    void save(QIODevice* out) const\n    {\n"
         "        out->write(m_bytes);\n    }\n};",
         "nyMadeUp::save"},
        {"fem/nyMadeUp.h", "inline void madeUp(QIODevice* out) { out->putChar('x'); }", "madeUp"},
        // Through the file layer: its writers as they are in the program, and a new one.
        {"fem/nyMadeUp.cpp",
         "bool madeUp(const QString& from, const QString& to)\n{\n"
         "    return copyFileAtomically(from, to);\n}",
         "madeUp"},
        {"fem/nyMadeUp.cpp",
         "bool madeUp(const QString& path)\n{\n    return appendFileBytes(path, bytes);\n}",
         "madeUp"},
        {"fem/nyMadeUp.cpp",
         "bool madeUp(const QString& path)\n{\n    nyAtomicFile out(path);\n"
         "    return sendTo(out) && out.commit();\n}",
         "madeUp"},
        {"fem/nyMadeUp.cpp",
         "bool madeUp(const QString& path)\n{\n    return madeUpAtomically(path, bytes);\n}",
         "madeUp"},
        {"fem/nyMadeUp.cpp", "void madeUp(int fd)\n{\n    ::write(fd, data, 4);\n}", "madeUp"},
        {"fem/nyMadeUp.cpp",
         "bool madeUp(const QString& from, const QString& to)\n{\n"
         "    return QFile::copy(from, to);\n}",
         "madeUp"},
    };
    // The program's file layer, and a writer added to it.
    QVector<nySourceFile> layer = fileLayerSources();
    ASSERT_FALSE(layer.isEmpty());
    nySourceFile added;
    added.path = "core/nyAtomicFile.cpp";
    added.lines = QStringList{"bool madeUpAtomically(const QString& path, const QByteArray& b)",
                              "{", "    nyAtomicFile file(path);",
                              "    return file.open(QIODevice::WriteOnly) && file.write(b) == "
                              "b.size() && file.commit();",
                              "}"};
    added.code = added.lines;
    layer.append(added);
    nySourceFile declared;
    declared.path = "core/nyAtomicFile.h";
    declared.lines = QStringList{"bool madeUpAtomically(const QString& path, const QByteArray& b);"};
    declared.code = declared.lines;
    layer.append(declared);
    for (const Form& form : forms) {
        nySourceFile file;
        file.path = form.path;
        file.lines = QString(form.text).split('\n');
        file.code = file.lines;
        EXPECT_EQ(writersIn({file}, layer), QSet<QString>{form.function}) << form.text;
        // A caller of the writer writes too.
        nySourceFile caller;
        caller.path = "fem/nyMadeUpCaller.cpp";
        const QString name = QString(form.function).section("::", -1);
        caller.lines =
            QStringList{"void nyNetScene::exportMadeUp()", "{", "    " + name + "(x);", "}"};
        caller.code = caller.lines;
        EXPECT_TRUE(writersIn({file, caller}, layer).contains("nyNetScene::exportMadeUp"))
            << form.text;
    }
    // Reading, arithmetic and a member named write write nothing.
    nySourceFile reader;
    reader.path = "fem/nyMadeUp.cpp";
    reader.lines = QStringList{"int madeUp(QIODevice* in)", "{",
                               "    return in->read(4).size() << 2 + readRegularFileBytes(p, b);",
                               "}"};
    reader.code = reader.lines;
    EXPECT_TRUE(writersIn({reader}, layer).isEmpty());
}
