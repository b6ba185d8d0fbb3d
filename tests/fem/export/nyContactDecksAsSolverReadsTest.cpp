// The contact decks and their merges read as a solver reads them (a reading that shares nothing
// with the program's reader): every contact card stands inside the bulk data, every equation's
// dependent term has a nonzero coefficient and a freedom of its own, and no new set id meets a
// set of the model, whatever the direction of the contact, the INCLUDE that ends the model's
// bulk data or the letter case of its card names.

#include "nets/nyCalcNet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyNetScene.h"
#include "solvers/nyQuadraticProblem.h"

#include "fem/bdf/nyBdfField.h"
#include "fem/bdf/nyBdfReader.h"
#include "fem/export/nyBdfFieldWriters.h"
#include "fem/export/nyBdfMerge.h"
#include "fem/model/nyBdfModel.h"
#include "fem/model/nyFemConnector.h"
#include "fem/nyPointProjector.h"

#include "nyBdfDeck.h"
#include "nyNetBuilder.h"
#include "nySolverBulkData.h"
#include "nyTestData.h"
#include "nyTestDir.h"

#include <QBuffer>
#include <QFile>
#include <QMap>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// A coefficient as written in its field, read as a Nastran real; NaN when it is none.
double solverReal(const QByteArray& field)
{
    bool error = false;
    const float value = parseBdfReal(nyBdfText(field.constData(), size_t(field.size())), error);
    return error || field.trimmed().isEmpty() ? std::nan("") : double(value);
}

// One MPC equation with its coefficients: (grid, component) -> coefficient, in card order.
struct SolverEquation
{
    int set = 0;
    QVector<QPair<QPair<int, int>, double>> terms;
};

QVector<SolverEquation> solverEquations(const nySolverBulkData& bulk)
{
    QVector<SolverEquation> found;
    for (const nySolverCard* card : bulk.named("MPC")) {
        SolverEquation e;
        e.set = card->fields.value(0).toInt();
        // Two terms (grid, component, coefficient) per line of 8 fields.
        for (int row = 0; row * 8 < card->fields.size(); ++row) {
            for (const int at : {row * 8 + 1, row * 8 + 4}) {
                bool gridOk = false, componentOk = false;
                const int grid = card->fields.value(at).toInt(&gridOk);
                const int component = card->fields.value(at + 1).toInt(&componentOk);
                if (gridOk && componentOk)
                    e.terms.append({{grid, component}, solverReal(card->fields.value(at + 2))});
            }
        }
        found.append(e);
    }
    return found;
}

// What a solver asks of the equations: each dependent term (the first) has a nonzero
// coefficient, no freedom is dependent twice, MPCADD 3 combines sets that equations define, and
// no set of the deck's own (one the model has not) takes an MPC or MPCADD id of the model.
void expectSoundEquations(const nySolverBulkData& bulk, const QSet<int>& modelSets,
                          const QSet<int>& modelIds)
{
    QSet<QPair<int, int>> dependents;
    QSet<int> defined;
    for (const SolverEquation& e : solverEquations(bulk)) {
        ASSERT_FALSE(e.terms.isEmpty()) << "MPC " << e.set;
        const double first = e.terms.first().second;
        EXPECT_TRUE(first != 0.0 && std::isfinite(first))
            << "MPC " << e.set << ": dependent coefficient " << first;
        EXPECT_FALSE(dependents.contains(e.terms.first().first))
            << "MPC " << e.set << ": grid " << e.terms.first().first.first << " component "
            << e.terms.first().first.second << " is dependent twice";
        dependents.insert(e.terms.first().first);
        defined.insert(e.set);
        if (!modelSets.contains(e.set))
            EXPECT_FALSE(modelIds.contains(e.set)) << "new MPC set " << e.set << " is a model id";
    }
    const QVector<int> combined = bulk.mpcAddSets(3);
    EXPECT_FALSE(combined.isEmpty()) << "no MPCADD 3";
    for (const int set : combined)
        EXPECT_TRUE(defined.contains(set)) << "MPCADD 3 combines the undefined set " << set;
}

// The value a small field written for v reads back as.
double written(float v)
{
    char text[8];
    EXPECT_TRUE(bdfSmallRealText(v, text));
    return solverReal(QByteArray(text, 8));
}

// Grid A's components in the order the contact equations write them, the dependent first, by
// the record's kind (3 normal, 1 along the tangent, 2 along normal x tangent) and direction.
QVector<int> componentTable(int kind, const nyV3d& d)
{
    if (kind == 3)
        return std::fabs(d.z) > 1e-5f ? QVector<int>{3, 2, 1} : QVector<int>{2, 3, 1};
    if (kind == 2)
        return std::fabs(d.y) > 1e-5f ? QVector<int>{2, 3, 1} : QVector<int>{3, 2, 1};
    return std::fabs(d.x) > 1e-5f ? QVector<int>{1, 2, 3} : QVector<int>{3, 1, 2};
}

// The table holds where it applies: a record whose table component is written nonzero and is
// no earlier record's dependent takes it as its dependent; every record's card gives grid A's
// components with its dependent first and the other two in the table's order.
void expectComponentOrder(const QVector<SolverEquation>& equations, int count,
                          const std::function<std::pair<int, nyV3d>(int)>& record)
{
    QVector<int> dependents;
    for (int k = 0; k < count && k < equations.size(); ++k) {
        const std::pair<int, nyV3d> r = record(k);
        const QVector<int> table = componentTable(r.first, r.second);
        QVector<int> card;
        for (const auto& term : equations[k].terms)
            if (term.first.first == 10)
                card << term.first.second;
        ASSERT_EQ(card.size(), 3) << "record " << k;
        const int first = table[0];
        const nyV3d& d = r.second;
        const float c = first == 1 ? d.x : first == 2 ? d.y : d.z;
        if (written(0.0f - c) != 0.0 && !dependents.contains(first))
            EXPECT_EQ(card[0], first) << "record " << k << " of kind " << r.first;
        QVector<int> expected = {card[0]};
        for (const int component : table)
            if (component != card[0])
                expected << component;
        EXPECT_EQ(card, expected) << "record " << k << " of kind " << r.first;
        dependents << card[0];
    }
}

nyV3d unitOf(const nyV3d& v)
{
    return v * (1.0f / length(v));
}

// A model deck with the pair's grids 10 and 20 (nodes 9 and 19) and a shell over 1, 2, 3.
QByteArray meshCards()
{
    return deck({line8({"GRID", "1", "", "0.0", "0.0", "0.0"}),
                 line8({"GRID", "2", "", "1.0", "0.0", "0.0"}),
                 line8({"GRID", "3", "", "1.0", "1.0", "0.0"}),
                 line8({"GRID", "10", "", "3.0", "3.0", "0.0"}),
                 line8({"GRID", "20", "", "3.0", "3.0", "0.0"}),
                 line8({"MAT1", "1", "70000.", "", "0.3"}), line8({"PSHELL", "5", "1", "1.0", "1"}),
                 line8({"CTRIA3", "1", "5", "1", "2", "3"})});
}

// A scene of two parts, one net with nodes 9 and 19 stacked at (3, 3, 0).
struct SolverReads : ::testing::Test
{
    void SetUp() override
    {
        scene.m_project.partCount = 2;
        scene.m_project.partNames[0] = "Skin";
        scene.m_project.partNames[1] = "Frame";
        scene.m_project.absoluteDisplacement = true;
        net = nyTestNet(scene, 0);
        a = nyTestAddNode(scene, net, 0, 9, nyV3d{3, 3, 0}, 0, true);
        b = nyTestAddNode(scene, net, 1, 19, nyV3d{3, 3, 0}, 0, true);
    }
    // Loads a deck as the scene's model.
    bool loadModel(const QString& name)
    {
        auto* model = new nyBdfModel;
        if (!model->load(dir.file(name))) {
            ADD_FAILURE() << qPrintable(model->errorText());
            delete model;
            return false;
        }
        delete scene.m_pointProjector;
        scene.m_pointProjector = new nyPointProjector(model);
        return true;
    }
    void setFrame(const nyV3d& normal, const nyV3d& tangent)
    {
        for (const int n : {a, b}) {
            nyNetNode node = scene.m_netNodes.at(n);
            node.m_normal = normal;
            node.m_tangent = tangent;
            scene.setNetNode(n, node);
        }
    }

    nyTestDir dir;
    nyNetScene scene{nullptr};
    nyCalcNet* net = nullptr;
    int a = -1;
    int b = -1;
};

} // namespace

// Contact normals along every axis, both ways, and slanted, in 2-D (one record per pair) and in
// 3-D (a pair sliding at its limit both ways: three records on grid A): the deck alone after the
// model and the merge, read as a solver reads them, give every equation a dependent term with a
// nonzero coefficient on a freedom no other equation takes, and each equation still ties the
// additional point to the direction times the pair's relative displacement, term for term.
TEST_F(SolverReads, EveryEquationHasANonzeroDependentTermOfItsOwn)
{
    const float s = 1.0f / 3.0f;
    const struct
    {
        const char* what;
        nyV3d normal;
        nyV3d tangent; // used in 3-D only
        bool threeD;
    } cases[] = {
        {"2-D normal +z", {0, 0, 1}, {1, 0, 0}, false},
        {"2-D normal +x", {1, 0, 0}, {0, 1, 0}, false},
        {"2-D normal -x", {-1, 0, 0}, {0, 1, 0}, false},
        {"2-D normal +y", {0, 1, 0}, {1, 0, 0}, false},
        {"2-D normal -y", {0, -1, 0}, {1, 0, 0}, false},
        {"2-D slanted in xz", {0.8f, 0, 0.6f}, {0.6f, 0, -0.8f}, false},
        {"2-D slanted in xy", {0.6f, 0.8f, 0}, {0.8f, -0.6f, 0}, false},
        {"2-D normal x with a z of 3e-6", unitOf({1, 0, 3e-6f}), {0, 1, 0}, false},
        {"3-D normal +z, tangent x", {0, 0, 1}, {1, 0, 0}, true},
        {"3-D normal +x, tangent y", {1, 0, 0}, {0, 1, 0}, true},
        {"3-D normal +x, tangent z", {1, 0, 0}, {0, 0, 1}, true},
        {"3-D normal -x, tangent y", {-1, 0, 0}, {0, 1, 0}, true},
        {"3-D normal +y, tangent x", {0, 1, 0}, {1, 0, 0}, true},
        {"3-D normal +y, tangent z", {0, 1, 0}, {0, 0, 1}, true},
        {"3-D normal +z, tangent y", {0, 0, 1}, {0, 1, 0}, true},
        {"3-D normal in xy at 45 degrees, tangent z", unitOf({1, 1, 0}), {0, 0, 1}, true},
        {"3-D slanted in xz", {0.6f, 0, 0.8f}, {0.8f, 0, -0.6f}, true},
        {"3-D slanted everywhere", {s, 2 * s, 2 * s}, {2 * s, s, -2 * s}, true},
    };
    ASSERT_TRUE(dir.write("model.bdf", meshCards() + "ENDDATA\r\n"));
    ASSERT_TRUE(loadModel("model.bdf"));
    scene.m_tangentialGap = 0.2f;
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});
    // Unknowns of a at 0..2, of b at 3..5 (normal, tangent, normal x tangent): both tangential
    // relative displacements at the limit, one each way.
    scene.m_problemSet->addBaseProblem(net->m_index, true)->m_solution = {0.0, 0.2, -0.1,
                                                                          0.0, 0.0, 0.1};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        scene.m_threeD = c.threeD;
        setFrame(c.normal, c.tangent);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(scene.writeContactConstraintCards(&buffer))
            << qPrintable(scene.contactDeckRefusal());
        ASSERT_TRUE(dir.write("direct.bdf", meshCards() + buffer.data()));
        ASSERT_TRUE(writeContactConstraintMerge(scene, dir.file("model.bdf"), dir.file("m.bdf")))
            << qPrintable(scene.contactDeckRefusal());

        // Each record: its direction, its kind, its point P.
        struct Record
        {
            nyV3d direction;
            int kind;
        };
        QVector<Record> records;
        records.append(Record{unitOf(c.normal), 3});
        if (c.threeD) {
            records.append(Record{unitOf(c.tangent), 1});
            records.append(Record{unitOf(cross(c.normal, c.tangent)), 2});
        }
        for (const char* file : {"direct.bdf", "m.bdf"}) {
            SCOPED_TRACE(file);
            const nySolverBulkData bulk = readBulkDataAsSolver(dir.file(file));
            ASSERT_TRUE(bulk.error.isEmpty()) << qPrintable(bulk.error);
            EXPECT_TRUE(bulk.ended);
            expectSoundEquations(bulk, {}, {});
            const QVector<SolverEquation> equations = solverEquations(bulk);
            ASSERT_EQ(equations.size(), records.size()) << dir.read(file).constData();
            for (int k = 0; k < records.size(); ++k) {
                const nyV3d& d = records[k].direction;
                QMap<QPair<int, int>, double> expected;
                for (int component = 1; component <= 3; ++component) {
                    const float v = component == 1 ? d.x : component == 2 ? d.y : d.z;
                    expected.insert({10, component}, written(0.0f - v));
                    expected.insert({20, component}, written(v));
                }
                expected.insert({5550000 + k, records[k].kind}, 1.0);
                QMap<QPair<int, int>, double> read;
                for (const auto& term : equations[k].terms) {
                    EXPECT_FALSE(read.contains(term.first)) << "a term twice";
                    read.insert(term.first, term.second);
                }
                EXPECT_EQ(read, expected) << "record " << k << "\n" << dir.read(file).constData();
                // The dependent term is a component of grid A.
                EXPECT_EQ(equations[k].terms.first().first.first, 10);
            }
            expectComponentOrder(equations, records.size(), [&records](int k) {
                return std::make_pair(records[k].kind, records[k].direction);
            });
        }
    }

    // Opposite normals leave the contact no direction, and no equation a solver could take:
    // the deck is refused naming the pair's grids, and nothing is written.
    scene.m_threeD = false;
    setFrame({0, 0, 1}, {1, 0, 0});
    nyNetNode flipped = scene.m_netNodes.at(b);
    flipped.m_normal = nyV3d{0, 0, -1};
    scene.setNetNode(b, flipped);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_FALSE(scene.writeContactConstraintCards(&buffer));
    EXPECT_TRUE(buffer.data().isEmpty());
    EXPECT_EQ(scene.contactDeckRefusal(),
              QStringLiteral("The contact deck cannot tie grid 10 to grid 20: the direction of "
                             "their contact has no component to take as dependent"));
    QFile::remove(dir.file("m.bdf"));
    EXPECT_FALSE(writeContactConstraintMerge(scene, dir.file("model.bdf"), dir.file("m.bdf")));
    EXPECT_FALSE(QFile::exists(dir.file("m.bdf")));
}

namespace {

// A deck whose bulk data ends inside an INCLUDE: its files by name, the first the deck merged.
struct EndingInclude
{
    const char* what;
    QMap<QString, QByteArray> files;
};

} // namespace

// A model deck whose bulk data ends in a file it includes (a mesh written whole, with its
// ENDDATA): both merges write their cards where the bulk data still runs, so the merged deck read
// as a solver reads it, and as the program reads it, holds every contact card and every card of
// the model; merged again, the constraint deck stays as it was.
TEST_F(SolverReads, BothMergesWriteTheirCardsWhereTheBulkDataStillRuns)
{
    const QByteArray mesh = meshCards() + "ENDDATA\r\n";
    const QByteArray ownMpc = line8({"MPC", "7", "1", "1", "1.0", "2", "1", "-1.0"});
    const EndingInclude cases[] = {
        {"the last line includes the mesh",
         {{"main.bdf", "$ the model\r\nINCLUDE 'mesh.bdf'\r\n"}, {"mesh.bdf", mesh}}},
        {"an include in lower case after cards of the deck's own",
         {{"main.bdf", ownMpc + "\r\ninclude 'mesh.bdf'\r\n"}, {"mesh.bdf", mesh}}},
        {"lines after the include that ends the bulk data",
         {{"main.bdf", ownMpc + "\r\nINCLUDE 'mesh.bdf'\r\n" + line8({"SPC1", "9", "123", "1"}) +
                           "\r\nENDDATA\r\n"},
          {"mesh.bdf", mesh}}},
        {"the mesh included through a second file",
         {{"main.bdf", ownMpc + "\r\nINCLUDE 'sub.bdf'\r\n"},
          {"sub.bdf", "INCLUDE 'mesh.bdf'\r\n"},
          {"mesh.bdf", mesh}}},
    };
    nyNetNode loaded = scene.m_netNodes.at(a);
    loaded.m_appliedLoad = nyV3d{0, 0, 1};
    scene.setNetNode(a, loaded);
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});
    for (const EndingInclude& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto it = c.files.cbegin(); it != c.files.cend(); ++it)
            ASSERT_TRUE(dir.write(it.key(), it.value()));
        ASSERT_TRUE(loadModel("main.bdf"));
        const int modelMpcs = scene.m_pointProjector->model()->mpcConnectors().size();
        QFile::remove(dir.file("f.bdf"));
        QFile::remove(dir.file("c.bdf"));
        ASSERT_TRUE(writeContactForceMerge(scene, dir.file("main.bdf"), dir.file("f.bdf")))
            << qPrintable(scene.contactDeckRefusal());
        ASSERT_TRUE(writeContactConstraintMerge(scene, dir.file("main.bdf"), dir.file("c.bdf")))
            << qPrintable(scene.contactDeckRefusal());

        // The forces: LOAD 54 over set 1, its card on grid 10, and the whole mesh.
        const nySolverBulkData forces = readBulkDataAsSolver(dir.file("f.bdf"));
        ASSERT_TRUE(forces.error.isEmpty()) << qPrintable(forces.error);
        EXPECT_TRUE(forces.ended);
        EXPECT_EQ(forces.ids("LOAD"), QVector<int>{54}) << dir.read("f.bdf").constData();
        ASSERT_EQ(forces.named("FORCE").size(), 1);
        EXPECT_EQ(forces.named("FORCE")[0]->fields.value(0), "1");
        EXPECT_EQ(forces.named("FORCE")[0]->fields.value(1), "10");
        EXPECT_EQ(forces.ids("GRID").size(), 5);
        EXPECT_EQ(forces.ids("MPC").size(), modelMpcs);

        // The constraints: every card of the section, and the mesh.
        const nySolverBulkData contact = readBulkDataAsSolver(dir.file("c.bdf"));
        ASSERT_TRUE(contact.error.isEmpty()) << qPrintable(contact.error);
        EXPECT_TRUE(contact.ended);
        const QByteArray text = dir.read("c.bdf");
        EXPECT_EQ(contact.ids("MPCADD"), QVector<int>{3}) << text.constData();
        EXPECT_EQ(contact.ids("SPCADD"), QVector<int>{2});
        EXPECT_EQ(contact.ids("FORCE"), QVector<int>{50});
        EXPECT_EQ(contact.ids("SPCD"), (QVector<int>{54, 54}));
        EXPECT_EQ(contact.ids("SPC1"), (QVector<int>{52, 8}));
        EXPECT_TRUE(contact.ids("GRID").contains(5550000));
        EXPECT_EQ(contact.ids("GRID").size(), 6);
        EXPECT_EQ(contact.ids("MPC").size(), modelMpcs + 1);
        expectSoundEquations(contact, modelMpcs ? QSet<int>{7} : QSet<int>{},
                             modelMpcs ? QSet<int>{7} : QSet<int>{});
        // The program's reader reads the same.
        nyBdfModel reloaded;
        ASSERT_TRUE(reloaded.load(dir.file("c.bdf"))) << qPrintable(reloaded.errorText());
        EXPECT_EQ(reloaded.nodes().size(), 6);
        EXPECT_EQ(reloaded.mpcConnectors().size(), modelMpcs + 1);
        EXPECT_EQ(reloaded.reader()->loadTable().displacements.size(), 3u);

        // Merged again, the section is replaced where it stands.
        ASSERT_TRUE(loadModel("c.bdf"));
        ASSERT_TRUE(writeContactConstraintMerge(scene, dir.file("c.bdf"), dir.file("c2.bdf")))
            << qPrintable(scene.contactDeckRefusal());
        EXPECT_EQ(dir.read("c2.bdf"), text);
    }
}

namespace {

// The deck with the card name of every card line in a letter case: as written, lower, or mixed
// (every other letter upper); continuation and comment lines as they stand.
QByteArray inLetterCase(const QByteArray& text, int letterCase)
{
    QByteArray out;
    for (QByteArray line : text.split('\n')) {
        const bool card = !line.isEmpty() && line[0] != '$' && line[0] != ' ' && line[0] != '+' &&
                          line[0] != '*' && line[0] != '\r';
        if (card) {
            int end = 0;
            while (end < line.size() && end < 8 && line[end] != ' ' && line[end] != '*')
                ++end;
            for (int k = 0; k < end; ++k) {
                const char ch = line[k];
                const bool upper = letterCase == 0 || (letterCase == 2 && k % 2 == 1);
                line[k] = upper ? char(toupper(ch)) : char(tolower(ch));
            }
        }
        out += line + '\n';
    }
    out.chop(1);
    return out;
}

} // namespace

// The scans of a model's sets take card names as the reader takes them, in any letter case: the
// corpus of every card the reader knows (its card list, each card present), with an MPC set 5
// and an MPCADD 12 over it, written in upper, lower and mixed case, merges into the same contact
// cards, whose new sets lie above 12, and the force deck alike.
TEST_F(SolverReads, SetScansTakeCardNamesInAnyLetterCase)
{
    const QByteArray corpus =
        nyTestData::bytes("bdf/all_cards.bdf")
            .replace("\nMPC     3       9", "\nMPC     5       9")
            .replace("\nSPC1    2       ", "\nSPC1    7       ")
            .replace("\nENDDATA", "\n" + line8({"MPCADD", "12", "5"}) + "\r\nENDDATA");
    ASSERT_TRUE(corpus.contains("\nMPCADD  12"));
    for (const QString& name : nyBdfReader::cardNames()) {
        bool present = false;
        for (const QByteArray& line : corpus.split('\n'))
            present = present || line.left(8).replace('*', "").trimmed() == name.toLatin1();
        EXPECT_TRUE(present) << qPrintable(name)
                             << " of the reader's card list is not in the corpus";
    }
    nyNetNode loaded = scene.m_netNodes.at(a);
    loaded.m_appliedLoad = nyV3d{0, 0, 1};
    scene.setNetNode(a, loaded);
    nyTestAddStack(scene, net, {a, b}, {0.0f}, {0.25f});
    const int c = nyTestAddNode(scene, net, 0, 4, nyV3d{0, 1, 0});
    const int d = nyTestAddNode(scene, net, 1, 14, nyV3d{0, 1, 0});
    nyTestAddStack(scene, net, {c, d}, {0.0f}, {0.5f});

    QByteArray upperSection, upperForces;
    for (const int letterCase : {0, 1, 2}) {
        SCOPED_TRACE(letterCase == 0 ? "upper" : letterCase == 1 ? "lower" : "mixed");
        const QByteArray model = inLetterCase(corpus, letterCase);
        ASSERT_EQ(model.contains("\nmpcadd  12"), letterCase == 1);
        ASSERT_TRUE(dir.write("corpus.bdf", model));
        ASSERT_TRUE(loadModel("corpus.bdf"));
        ASSERT_TRUE(writeContactConstraintMerge(scene, dir.file("corpus.bdf"), dir.file("c.bdf")))
            << qPrintable(scene.contactDeckRefusal());
        ASSERT_TRUE(writeContactForceMerge(scene, dir.file("corpus.bdf"), dir.file("f.bdf")))
            << qPrintable(scene.contactDeckRefusal());
        const QByteArray text = dir.read("c.bdf");
        const QByteArray section = text.mid(text.indexOf(bdfContactSectionMarker));
        EXPECT_TRUE(section.contains("\r\nMPCADD  3       5       13      14      \r\n"))
            << section.constData();
        const nySolverBulkData bulk = readBulkDataAsSolver(dir.file("c.bdf"));
        ASSERT_TRUE(bulk.error.isEmpty()) << qPrintable(bulk.error);
        expectSoundEquations(bulk, {5}, {5, 12});
        const QByteArray forceText = dir.read("f.bdf");
        const QByteArray forces = forceText.mid(forceText.indexOf("LOAD     54"));
        if (letterCase == 0) {
            upperSection = section;
            upperForces = forces;
        }
        EXPECT_EQ(section, upperSection);
        EXPECT_TRUE(forces.contains("\r\nFORCE*  1               18 ")) << forces.constData();
        EXPECT_EQ(forces, upperForces);
    }
}
