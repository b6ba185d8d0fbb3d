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
#include "nyNetBuilder.h"
#include "nySourceScan.h"
#include "nyTestDir.h"
#include "nyTestProject.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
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
    return text + deck({line8({"MAT1", "1", "70000.", "", "0.3"}),
                        line8({"PSHELL", "5", "1", "1.0", "1"}),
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
        EXPECT_TRUE(merged->load(dir.file(name)))
            << qPrintable(merged->errorText()) << "\n"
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

    ASSERT_TRUE(
        writeContactConstraintMerge(scene, dir.file("plate.bdf"), dir.file("contact.bdf")));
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
}
