// Small decks loaded through the model loader, one row per way a deck used to lose a card or
// change a value without a word: each row's sound outcome is either the model's values or a
// refusal whose text names the card or line.

#include "fem/bdf/nyBdfReader.h"
#include "fem/model/nyBdfModel.h"
#include "fem/model/nyFemConnector.h"
#include "fem/model/nyFemElement.h"
#include "fem/model/nyFemMaterial.h"
#include "fem/model/nyFemNode.h"

#include "nyBdfDeck.h"
#include "nySolverBulkData.h"
#include "nyTestDir.h"

#include <QDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

namespace {

// A GRID whose first coordinate is the given field text.
QByteArray gridWithX(const char* x)
{
    return deck({line8({"GRID", "15", "", x, "0.0", "0.0"})});
}

using Check = std::function<void(const nyBdfModel&)>;

struct DeckCase
{
    const char* what;
    QByteArray text;
    // Empty: the deck loads and check looks at the model; otherwise the load fails and its
    // error text holds each of these pieces.
    QStringList refusal;
    Check check;
};

void expectNodeCount(const nyBdfModel& model, int count)
{
    EXPECT_EQ(model.nodes().size(), count);
}

// Node 15 of a deck of kModel plus one more grid sits last (grids are renumbered by id).
Check lastNodeAt(float x, float y, float z)
{
    return [x, y, z](const nyBdfModel& model) {
        ASSERT_EQ(model.nodes().size(), 5);
        const nyFemNode* node = model.nodes().last();
        EXPECT_EQ(node->x, x);
        EXPECT_EQ(node->y, y);
        EXPECT_EQ(node->z, z);
    };
}

void runCases(const std::vector<DeckCase>& cases)
{
    for (const DeckCase& c : cases) {
        SCOPED_TRACE(c.what);
        nyTestDir dir;
        ASSERT_TRUE(dir.write("deck.bdf", c.text));
        nyBdfModel model;
        const bool loaded = model.load(dir.file("deck.bdf"));
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(loaded) << qPrintable(model.errorText());
            if (loaded && c.check)
                c.check(model);
        } else {
            EXPECT_FALSE(loaded);
            for (const QString& piece : c.refusal)
                EXPECT_TRUE(model.errorText().contains(piece))
                    << "error: " << qPrintable(model.errorText())
                    << "\nmissing: " << qPrintable(piece);
        }
    }
}

TEST(BdfDeckCases, DuplicateIdsAreOneCardOrRefused)
{
    const QByteArray movedGrid = deck({line8({"GRID", "13", "", "5.0", "1.0", "0.0"})});
    const QByteArray sameGrid = deck({line8({"GRID", "13", "", "1.0", "1.0", "0.0"})});
    const QByteArray otherQuad = deck({line8({"CQUAD4", "1", "5", "11", "13", "12", "14"})});
    const QByteArray otherShell = deck({line8({"PSHELL", "5", "1", "2.0", "1"})});
    const QByteArray otherMaterial = deck({line8({"MAT1", "1", "1000.", "", "0.2"})});
    runCases({
        {"a GRID id twice with other coordinates",
         kModel + movedGrid,
         {"Cards with the same id and different values", "GRID     13", "5.0"},
         {}},
        {"a GRID written twice alike",
         kModel + sameGrid,
         {},
         [](const nyBdfModel& m) {
             expectNodeCount(m, 4);
             EXPECT_EQ(m.elements()[0]->cornerGrids(), QVector<int32_t>({1, 2, 3, 4}));
         }},
        {"a CQUAD4 id twice with other corners", kModel + otherQuad, {"same id", "CQUAD4   1"}, {}},
        {"a CQUAD4 written twice alike",
         kModel + kElement,
         {},
         [](const nyBdfModel& m) { EXPECT_EQ(m.elements().size(), 1); }},
        {"a PSHELL id twice with another thickness",
         kModel + otherShell,
         {"same id", "PSHELL   5", "2.0"},
         {}},
        {"a MAT1 id twice with other values",
         kModel + otherMaterial,
         {"same id", "MAT1     1", "1000."},
         {}},
        {"a MAT1 written twice alike",
         kModel + kMaterial,
         {},
         [](const nyBdfModel& m) { EXPECT_EQ(m.materials().size(), 1); }},
    });
}

TEST(BdfDeckCases, CommentsInsideACardAreSkipped)
{
    runCases({
        {"a comment between a large-field GRID and its continuation",
         kModel + deck({"GRID*   15                              1.0             2.0",
                        "$ the z coordinate follows", "*       25.0"}),
         {},
         lastNodeAt(1.0f, 2.0f, 25.0f)},
        {"comments between a CQUAD4 and its thickness line",
         kGrids + kMaterial + kGroup +
             deck({line8({"CQUAD4", "1", "5", "11", "12", "13", "14", "", "", "+Q1"}),
                   "$ corner thicknesses", "$$",
                   line8({"+Q1", "", "", "0.5", "0.6", "0.7", "0.8"})}),
         {},
         [](const nyBdfModel& m) {
             ASSERT_EQ(m.elements().size(), 1);
             const auto* quad = dynamic_cast<const nyFemElement2D*>(m.elements()[0]);
             ASSERT_NE(quad, nullptr);
             EXPECT_EQ(quad->thickness(), QVector<float>({0.5f, 0.6f, 0.7f, 0.8f}));
         }},
    });
}

TEST(BdfDeckCases, RealsThatAreNoNumberAreRefusedAndEveryValueIsKept)
{
    std::vector<DeckCase> cases;
    for (const char* text : {"1.5E", ".", "+", "1.5E+", "-", "E5", "1-", "1.0+39", "-1.E+40"})
        cases.push_back({text,
                         kModel + gridWithX(text),
                         {QStringLiteral("GRID    15              ") + QLatin1String(text)},
                         {}});
    cases.push_back({"the float maximum's own text",
                     kModel + deck({"GRID*   15                              3.40282347E+38  0.0",
                                    "*       0.0"}),
                     {},
                     lastNodeAt(std::numeric_limits<float>::max(), 0.0f, 0.0f)});
    cases.push_back({"a written value equal to the blank mark",
                     kModel + gridWithX("-999999."),
                     {},
                     lastNodeAt(-999999.0f, 0.0f, 0.0f)});
    runCases(cases);
}

TEST(BdfDeckCases, OnlyTheBulkDataIsRead)
{
    runCases({
        {"a GRID after ENDDATA",
         kModel + deck({"ENDDATA", line8({"GRID", "15", "", "9.0", "9.0", "9.0"})}),
         {},
         [](const nyBdfModel& m) { expectNodeCount(m, 4); }},
        {"a full deck with executive and case control",
         deck({"SOL 101", "CEND", "TITLE = PLATE", "SPC     = 2", "MPC     = 1", "SUBCASE 1",
               "BEGIN BULK"}) +
             kModel + deck({"ENDDATA"}),
         {},
         [](const nyBdfModel& m) {
             expectNodeCount(m, 4);
             EXPECT_EQ(m.elements().size(), 1);
         }},
    });
}

TEST(BdfDeckCases, LowerCaseTabsAndFreeFieldLinesAreReadOrRefused)
{
    runCases({
        {"a lower-case card name",
         kModel + deck({line8({"grid", "15", "", "2.0", "0.0", "0.0"})}),
         {},
         lastNodeAt(2.0f, 0.0f, 0.0f)},
        {"a tab-separated GRID",
         kModel + "GRID\t15\t\t2.\t3.\t4.\r\n",
         {},
         lastNodeAt(2.0f, 3.0f, 4.0f)},
        {"a tab-separated CQUAD4",
         kGrids + kMaterial + kGroup + "CQUAD4\t1\t5\t11\t12\t13\t14\r\n",
         {},
         [](const nyBdfModel& m) {
             ASSERT_EQ(m.elements().size(), 1);
             EXPECT_EQ(m.elements()[0]->cornerGrids(), QVector<int32_t>({1, 2, 3, 4}));
         }},
        {"a free-field GRID", kModel + "GRID,15,,2.,3.,4.\r\n", {}, lastNodeAt(2.0f, 3.0f, 4.0f)},
        {"a free-field GRID with a continuation",
         kModel + "GRID,15,,2.,3.,4.,,,,+G\r\n+G,,\r\n",
         {},
         lastNodeAt(2.0f, 3.0f, 4.0f)},
        {"a tab in a large-field line",
         kModel + "GRID*\t15\t\t2.\r\n",
         {"Tab in a large-field line: GRID*\t15"},
         {}},
        {"a free-field value longer than its field",
         kModel + "GRID,15,,2.000000001,3.,4.\r\n",
         {"Free-field value longer than its field: GRID,15,,2.000000001,3.,4."},
         {}},
    });
}

// The error text names what the user must mend: the over-long line, not the card before it.
TEST(BdfDeckCases, AnOverLongLineAfterACardIsNamed)
{
    const QByteArray longLine =
        "GRID    15              2.0     3.0     4.0" + QByteArray(50, ' ') + "x";
    runCases({{"an over-long line after a valid card",
               kModel + deck({longLine}),
               {QString::fromLatin1(longLine)},
               {}}});
    nyTestDir dir;
    ASSERT_TRUE(dir.write("deck.bdf", kModel + deck({longLine})));
    nyBdfModel model;
    ASSERT_FALSE(model.load(dir.file("deck.bdf")));
    EXPECT_FALSE(model.errorText().startsWith(QLatin1String("CQUAD4")));
}

// The bulk data ends where a solver ends it: at the first ENDDATA, also one inside an included
// file, which hides the lines after its INCLUDE and the files named there. Each deck is read
// by the model loader and by an independent reading that splices each include where it stands;
// both take the same grids, elements and equations, which are the ones listed.
TEST(BdfDeckCases, TheBulkDataEndsAtTheFirstEnddataAlsoInAnIncludedFile)
{
    auto grid = [](const char* id) { return deck({line8({"GRID", id, "", "1.0", "2.0", "3.0"})}); };
    const QByteArray mpc = deck({line8({"MPC", "5", "11", "1", "1.0", "12", "1", "-1.0"})});
    const QByteArray element2 = deck({line8({"CQUAD4", "2", "5", "11", "12", "13", "14"})});
    const struct
    {
        const char* what;
        QVector<QPair<const char*, QByteArray>> files; // the first is the deck
        QVector<int> grids;
        int elements;
        int equations;
    } cases[] = {
        {"an include ending with ENDDATA before the deck's other cards",
         {{"run.bdf", deck({"SOL 101", "CEND", "BEGIN BULK"}) + kModel + "INCLUDE 'mpc.bdf'\r\n" +
                          grid("15") + element2 + mpc + "ENDDATA\r\n"},
          {"mpc.bdf", grid("21") + "ENDDATA\r\n"}},
         {11, 12, 13, 14, 21},
         1,
         0},
        {"nested includes: the files named after the end are not read",
         {{"main.bdf",
           kMaterial + kGroup + deck({"INCLUDE 'a.bdf'", "INCLUDE 'b.bdf'"}) + grid("18")},
          {"a.bdf", grid("15") + "INCLUDE 'c.bdf'\r\n" + grid("16")},
          {"c.bdf", kGrids + kElement + mpc + "ENDDATA\r\n" + grid("99")},
          {"b.bdf", grid("17")}},
         {11, 12, 13, 14, 15},
         1,
         1},
        {"a card a solver never reads is not checked against the others",
         {{"main.bdf", kModel + "INCLUDE 'end.bdf'\r\n" + grid("11")}, {"end.bdf", "ENDDATA\r\n"}},
         {11, 12, 13, 14},
         1,
         0},
        {"the deck's own ENDDATA after its includes",
         {{"main.bdf", deck({"INCLUDE 'mesh.bdf'"}) + kMaterial + kGroup + mpc + "ENDDATA\r\n"},
          {"mesh.bdf", kGrids + kElement}},
         {11, 12, 13, 14},
         1,
         1},
        {"a file included twice, ending with ENDDATA",
         {{"main.bdf", kMaterial + kGroup + kElement + deck({"INCLUDE 'g.bdf'"}) + grid("15") +
                           deck({"INCLUDE 'g.bdf'"})},
          {"g.bdf", kGrids + "ENDDATA\r\n"}},
         {11, 12, 13, 14},
         1,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        nyTestDir dir;
        for (const auto& file : c.files)
            ASSERT_TRUE(dir.write(file.first, file.second));
        const QString main = dir.file(c.files.first().first);

        const nySolverBulkData solver = readBulkDataAsSolver(main);
        ASSERT_TRUE(solver.error.isEmpty()) << qPrintable(solver.error);
        QVector<int> solverGrids = solver.ids("GRID");
        std::sort(solverGrids.begin(), solverGrids.end());
        solverGrids.erase(std::unique(solverGrids.begin(), solverGrids.end()), solverGrids.end());
        EXPECT_EQ(solverGrids, c.grids);
        EXPECT_EQ(solver.named("CQUAD4").size(), c.elements);
        EXPECT_EQ(solver.equations().size(), c.equations);

        nyBdfModel model;
        const bool loaded = model.load(main);
        EXPECT_TRUE(loaded) << qPrintable(model.errorText());
        if (!loaded)
            continue;
        QVector<int> grids;
        for (const nyBdfIdPair& entry : model.reader()->idMap(nySPEC_GRID))
            grids.append(entry.oldId);
        EXPECT_EQ(grids, c.grids);
        EXPECT_EQ(model.elements().size(), c.elements);
        EXPECT_EQ(model.mpcConnectors().size(), c.equations);
    }
}

// INCLUDE names are read beside the file that names them, whatever the current folder, and in
// any letter case.
TEST(BdfDeckCases, IncludesResolveBesideTheIncludingFile)
{
    nyTestDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.file("model/sub")));
    ASSERT_TRUE(QDir().mkpath(dir.file("sub")));
    ASSERT_TRUE(dir.write("model/sub/mesh.bdf", kGrids + kElement));
    ASSERT_TRUE(dir.write("model/props.bdf", kMaterial + kGroup));
    // A decoy beside the current folder's own files must never be taken.
    ASSERT_TRUE(dir.write("sub/mesh.bdf", deck({line8({"GRID", "99", "", "9.", "9.", "9."})})));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    struct Restore
    {
        QString path;
        ~Restore() { QDir::setCurrent(path); }
    } restore{before};

    const struct
    {
        const char* what;
        QByteArray main;
    } cases[] = {
        {"a relative name with a folder and ./",
         deck({"INCLUDE 'sub/mesh.bdf'", "INCLUDE './props.bdf'"})},
        {"a lower-case include", deck({"include 'sub/mesh.bdf'", "Include './props.bdf'"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(dir.write("model/main.bdf", c.main));
        nyBdfModel model;
        EXPECT_TRUE(model.load(dir.file("model/main.bdf"))) << qPrintable(model.errorText());
        EXPECT_EQ(model.nodes().size(), 4);
        EXPECT_EQ(model.elements().size(), 1);
        EXPECT_EQ(model.reader()->fileList(),
                  QStringList({dir.file("model/main.bdf"), dir.file("model/sub/mesh.bdf"),
                               dir.file("model/./props.bdf")}));
    }
}

} // namespace

// A CORD2 whose three points are distinct but on one line defines no x and y axes (every grid
// in it would land at its origin): refused naming the card, as equal points are. Points that
// define a plane load, however small the angle they make.
TEST(BdfDeckCases, CollinearCoordinateSystemPointsAreRefused)
{
    // A at (1, 2, 0), B one above it: the z axis; C fixes the x axis.
    auto system = [](const char* card, const char* c1, const char* c2, const char* c3) {
        return deck({line8({card, "7", "", "1.0", "2.0", "0.0", "1.0", "2.0", "1.0"}),
                     line8({"", c1, c2, c3})}) +
               deck({line8({"GRID", "15", "7", "1.0", "0.0", "0.0"})});
    };
    std::vector<DeckCase> cases;
    for (const char* card : {"CORD2R", "CORD2C", "CORD2S"}) {
        const QString name = QString::fromLatin1(card);
        cases.push_back({card, kModel + system(card, "1.0", "2.0", "3.0"), {name, "7"}, {}});
        cases.push_back({card, kModel + system(card, "1.0", "2.0", "-5.0"), {name, "7"}, {}});
        cases.push_back({card, kModel + system(card, "1.0001", "2.0", "3.0"), {}, {}});
    }
    // A system that defines its axes: its grid lands one unit along its x axis.
    cases.push_back({"CORD2R with a plane",
                     kModel + system("CORD2R", "2.0", "2.0", "0.0"),
                     {},
                     lastNodeAt(2.0f, 2.0f, 0.0f)});
    runCases(cases);
}

// A CORD1 system takes its three points from grids: grids on one line (or at one place) define
// no axes either and are refused naming the card, for either system of the card. Grids 16 and
// 17 lie on the lines through 11 and 12 and through 11 and 13.
TEST(BdfDeckCases, Cord1SystemsOnCollinearGridsAreRefused)
{
    const QByteArray grids = kModel + deck({line8({"GRID", "16", "", "2.0", "0.0", "0.0"}),
                                            line8({"GRID", "17", "", "0.5", "0.5", "0.0"})});
    // Grid 15 one unit along the z axis of system 7.
    const QByteArray inSeven = deck({line8({"GRID", "15", "7", "0.0", "0.0", "1.0"})});
    std::vector<DeckCase> cases;
    for (const char* card : {"CORD1R", "CORD1C", "CORD1S"}) {
        const QString name = QString::fromLatin1(card);
        cases.push_back(
            {card, grids + deck({line8({card, "7", "11", "12", "16"})}), {name, "7"}, {}});
        cases.push_back(
            {card, grids + deck({line8({card, "7", "11", "13", "17"})}), {name, "7"}, {}});
        cases.push_back(
            {card, grids + deck({line8({card, "7", "11", "11", "12"})}), {name, "7"}, {}});
        cases.push_back(
            {card,
             grids + deck({line8({card, "7", "11", "14", "12", "8", "16", "12", "11"})}),
             {name, "7"},
             {}});
        cases.push_back(
            {card,
             grids + deck({line8({card, "7", "11", "14", "12", "8", "11", "13", "16"})}),
             {},
             {}});
    }
    // Axes from grids 11, 14 and 12: z along y of the basic system.
    cases.push_back({"CORD1R with a plane",
                     grids + deck({line8({"CORD1R", "7", "11", "14", "12"})}) + inSeven,
                     {},
                     [](const nyBdfModel& model) {
                         ASSERT_EQ(model.nodes().size(), 7);
                         const nyFemNode* node = model.nodes().at(4);
                         EXPECT_NEAR(node->x, 0.0f, 1e-6f);
                         EXPECT_NEAR(node->y, 1.0f, 1e-6f);
                         EXPECT_NEAR(node->z, 0.0f, 1e-6f);
                     }});
    runCases(cases);
}
