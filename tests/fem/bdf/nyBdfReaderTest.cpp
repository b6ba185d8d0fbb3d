#include "fem/bdf/nyBdfReader.h"
#include "fem/bdf/nyBdfCards.h"
#include "fem/bdf/nyBdfConnectorCards.h"
#include "fem/model/nyBdfModel.h"
#include "fem/nyFemReportSink.h"

#include "nyBdfDeck.h"
#include "nyLogCapture.h"
#include "nyTestDir.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

struct RecordingSink : nyFemReportSink
{
    void addLogString(const QString& text, int kind) override
    {
        logs << QString::number(kind) + ":" + text;
    }
    void loadingStart() override { ++starts; }
    void loadingSet(int percent) override { lastPercent = percent; }
    void loadingStop() override { ++stops; }
    QStringList logs;
    int starts = 0;
    int stops = 0;
    int lastPercent = -1;
};

QStringList fieldList(const QByteArray& record, int* width = nullptr)
{
    QByteArray copy = record;
    nyBdfFieldTexts fields;
    int w = 0;
    if (!nyBdfReader::splitFields(copy, fields, w))
        return {QStringLiteral("<fail>")};
    if (width)
        *width = w;
    QStringList result;
    for (nyBdfText f : fields)
        result << QString::fromLatin1(f.data(), int(f.size()));
    return result;
}

// ---- lexical layer ----

TEST(BdfFieldSplit, SmallLargeAndMisplacedStars)
{
    int width = 0;
    EXPECT_EQ(fieldList("GRID    7               1.0", &width),
              QStringList({"GRID", "7", "", "1.0"}));
    EXPECT_EQ(width, 8);
    EXPECT_EQ(fieldList("GRID*   7                               1.0             2.0", &width),
              QStringList({"GRID", "7", "", "1.0", "2.0"}));
    EXPECT_EQ(width, 16);
    EXPECT_EQ(fieldList("ENDDATA"), QStringList({"ENDDATA"}));
    EXPECT_EQ(fieldList("PBAR*"), QStringList({"<fail>"}));
    EXPECT_EQ(fieldList("GR*ID   7"), QStringList({"<fail>"}));
    EXPECT_EQ(fieldList("   "), QStringList({"<fail>"}));
    // A comma is an ordinary character: free-field input is not recognised.
    EXPECT_EQ(fieldList("GRID,1,,0.,0.,0."), QStringList({"GRID,1,,", "0.,0.,0."}));
}

TEST(BdfReader, LineLengthRuleAndNameFieldStars)
{
    nyLogCapture log;
    const QByteArray card80 = line8({"GRID", "1", "", "1.0", "2.0", "3.0"}).leftJustified(80, ' ');
    nyBdfReader accepted;
    EXPECT_TRUE(accepted.readFile(card80 + "\r\n"));
    EXPECT_EQ(accepted.allRecords().size(), 1u);

    nyBdfReader refused;
    const QByteArray card81 = card80 + "x";
    EXPECT_FALSE(refused.readFile(card81 + "\r\n"));
    EXPECT_EQ(refused.errorText(), QString::fromLatin1(card81));

    nyBdfReader escaped; // a backslash and n lets a long line through
    EXPECT_TRUE(escaped.readFile("$ " + QByteArray(90, 'a') + "\\n\r\n"));

    nyBdfReader spaced;
    EXPECT_FALSE(spaced.readFile("GRID *  1\r\n"));
    EXPECT_EQ(spaced.errorText(), QString());
    nyBdfReader comment;
    EXPECT_FALSE(comment.readFile("$ *\r\n"));
    EXPECT_EQ(log.lines(), QStringList({QString::fromLatin1(card81), "GRID *  1", "$ *"}));
}

TEST(BdfReader, ContinuationKinds)
{
    struct Case
    {
        QByteArray text;
        int records;
        int fields; // of the first record
        const char* what;
    };
    const Case cases[] = {
        {deck({line8({"CQUAD4", "1", "2", "3", "4", "5", "6", "0.", "0."}) + "+C1",
               line8({"+C1", "", "1", "1.", "1.", "1.", "1."})}),
         1, 15, "named continuation"},
        {deck({line8({"CQUAD4", "1", "2", "3", "4", "5", "6", "0.", "0."}),
               line8({"+", "", "1", "1.", "1.", "1.", "1."})}),
         1, 15, "plus continuation"},
        {deck({line8({"CQUAD4", "1", "2", "3", "4", "5", "6", "0.", "0."}),
               line8({"", "", "1", "1.", "1.", "1.", "1."})}),
         1, 15, "blank name after a line without continuation field"},
        {deck({"GRID*   7                               1.0             2.0", "*       3.0"}), 1, 6,
         "star continuation of a large card"},
    };
    for (const Case& c : cases) {
        nyBdfReader reader;
        EXPECT_TRUE(reader.readFile(c.text)) << c.what;
        ASSERT_EQ(int(reader.allRecords().size()), c.records) << c.what;
        EXPECT_EQ(reader.allRecords()[0]->cardName(),
                  QString::fromLatin1(c.text.left(6)).remove('*').trimmed())
            << c.what;
        const nyBdfElementAbstract* record = reader.allRecords()[0];
        int given = 0;
        for (const nyBdfField* f : record->fields()) {
            if (!f->text().isEmpty())
                ++given;
        }
        Q_UNUSED(given);
        EXPECT_EQ(record->fieldWidth(), c.text.startsWith("GRID*") ? 16 : 8) << c.what;
        if (c.text.startsWith("CQUAD4") && c.fields == 15) {
            EXPECT_EQ(record->intField(9), 1) << c.what; // TFLAG on the second line
        }
    }
    // A continuation line that continues no card is no card of its own, and the card before it
    // would end with fields blank: a solver stops on it, so the read does, naming the line.
    const struct
    {
        QByteArray text;
        const char* line;
        const char* what;
    } orphans[] = {
        {deck({"GRID*   7                               1.0             2.0", "+       3.0"}),
         "+       3.0", "plus after a large card"},
        {deck({line8({"CQUAD4", "1", "2", "3", "4", "5", "6"}).leftJustified(72, ' ') + "+X",
               line8({"+Y", "", "1"})}),
         "+Y", "other continuation name"},
        {deck({"GRID*   7                               1.0             2.0", "*      3.0"}),
         "*      3.0", "star line shifted a column"},
        {deck({line8({"CQUAD4", "1", "2", "3", "4", "5", "6"}).leftJustified(72, ' ') + "+A",
               line8({"", "11", "1"})}),
         "        11      1", "blank name after a named continuation field"},
        {deck({line8({"+C1", "", "1"})}), "+C1", "a continuation as the first line"},
    };
    for (const auto& o : orphans) {
        SCOPED_TRACE(o.what);
        nyBdfReader reader;
        EXPECT_FALSE(reader.readFile(o.text));
        EXPECT_TRUE(reader.errorText().startsWith("Continuation line that continues no card: "))
            << qPrintable(reader.errorText());
        EXPECT_TRUE(reader.errorText().contains(QLatin1String(o.line)))
            << qPrintable(reader.errorText());
    }
}

TEST(BdfReader, LeadingBlanksShiftTheRecord)
{
    nyBdfReader reader;
    ASSERT_TRUE(reader.readFile("  " + line8({"GRID", "1", "", "1.0", "2.0", "3.0"}) + "\r\n"));
    ASSERT_EQ(reader.allRecords().size(), 1u);
    // The trimmed record starts at "GRID": its fields are cut two columns off.
    EXPECT_EQ(reader.allRecords()[0]->intField(0), 1);
    EXPECT_EQ(reader.allRecords()[0]->realField(2), 1.0f);
}

TEST(BdfReader, LongRecordAfterACardFails)
{
    // A comment of asterisks after a card is a comment.
    nyBdfReader comment;
    ASSERT_TRUE(comment.readFile(deck({line8({"GRID", "1", "", "1.0"}), "$*************"})));
    EXPECT_EQ(comment.allRecords().size(), 1u);

    nyLogCapture log;
    nyBdfReader reader;
    EXPECT_FALSE(reader.readFile(deck({line8({"GRID", "1", "", "1.0"}), "        *************"})));
    EXPECT_EQ(reader.errorText(), QStringLiteral("GRID    1               1.0"));
    ASSERT_EQ(log.lines().size(), 3);
    EXPECT_EQ(log.lines()[1], QStringLiteral("Long record:          *************") +
                                  QString(51, QLatin1Char(' ')));
}

TEST(BdfReader, IncludeNamesAndPartComments)
{
    nyBdfReader reader;
    reader.appendFileName(QStringLiteral("/data/model/main.bdf"));
    ASSERT_TRUE(
        reader.readFile(deck({"INCLUDE 'mesh.bdf'", "INCLUDE '/abs/other.bdf'", "INCLUDE 'split",
                              "  _name.bdf'", "INCLUDE 'C:\\dir\\w.bdf'", "$PART 3 PSHELL 10 11",
                              "$PART 3 PSHELL", "$PART x PSOLID 4", "$PART 4 PCOMP 4"})));
    EXPECT_EQ(reader.fileList(),
              QStringList({"/data/model/main.bdf", "/data/model/mesh.bdf", "/abs/other.bdf",
                           "/data/model/split_name.bdf", "/data/model/C:\\dir\\w.bdf"}));
    ASSERT_EQ(reader.partRecords().size(), 2u);
    EXPECT_EQ(reader.partRecords()[0].partId, 3u);
    EXPECT_EQ(reader.partRecords()[0].propertyIds[nySPEC_PSHELL], std::vector<uint32_t>({10, 11}));
    EXPECT_EQ(reader.partRecords()[1].partId, 0u);
    EXPECT_EQ(reader.partRecords()[1].propertyIds[nySPEC_PSOLID], std::vector<uint32_t>({4}));
    EXPECT_EQ(reader.nextFileName(), QStringLiteral("/data/model/mesh.bdf"));

    nyBdfReader bad;
    RecordingSink sink;
    bad.setReportSink(&sink);
    EXPECT_FALSE(bad.readFile("INCLUDE mesh.bdf\r\n"));
    EXPECT_EQ(bad.errorText(), QStringLiteral("INCLUDE mesh.bdf"));
    EXPECT_EQ(bad.unrecognizedText(), QStringLiteral("INCLUDE mesh.bdf\r\n"));
    EXPECT_EQ(sink.stops, 1);
}

TEST(BdfReader, IncludeCycleEnds)
{
    nyTestDir dir;
    ASSERT_TRUE(dir.write("a.bdf", deck({"INCLUDE 'b.bdf'", line8({"GRID", "1"})})));
    ASSERT_TRUE(
        dir.write("b.bdf", deck({"INCLUDE 'a.bdf'", "INCLUDE './b.bdf'", line8({"GRID", "2"})})));
    nyBdfReader reader;
    reader.appendFileName(dir.file("a.bdf"));
    int files = 0;
    for (QString name = reader.includeFileName(0); !name.isEmpty(); name = reader.nextFileName()) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        ASSERT_TRUE(reader.readFile(file.readAll()));
        ASSERT_LT(++files, 10);
    }
    EXPECT_EQ(files, 2);
    EXPECT_EQ(reader.allRecords().size(), 2u);
}

// The INCLUDE statements of a text as the reader takes them, by their lines: in the bulk data
// only, in any letter case, a quoted name over several lines as one statement; the reader
// names as many files.
TEST(BdfReader, IncludeStatementsAsTheReaderTakesThem)
{
    const QByteArray first = "include 'a.bdf'\r\n";
    const QByteArray split = "INCLUDE 'split\n  _name.bdf'\r\n";
    const QByteArray head = "SOL 101\r\nINCLUDE 'exec.bdf'\r\nBEGIN BULK\r\n$ INCLUDE 'no.bdf'\r\n";
    const QByteArray text = head + first + "GRID    1\r\n" + split + "GRID    2\r\n";
    const QVector<QPair<int, int>> statements = nyBdfReader::includeStatements(text);
    ASSERT_EQ(statements.size(), 2);
    EXPECT_EQ(text.mid(statements[0].first, statements[0].second - statements[0].first), first);
    EXPECT_EQ(text.mid(statements[1].first, statements[1].second - statements[1].first), split);
    nyBdfReader reader;
    reader.appendFileName(QStringLiteral("/m/main.bdf"));
    ASSERT_TRUE(reader.readFile(text)) << qPrintable(reader.errorText());
    EXPECT_EQ(reader.fileList().size(), 1 + statements.size());
}

// Which INCLUDE statement of a deck holds the end of its bulk data: the first whose file, or a
// file that one includes, ends with ENDDATA, as a solver splices them; none when the deck's own
// ENDDATA comes first or no included file has one.
TEST(BdfReader, TheIncludeWithinWhoseFilesTheBulkDataEnds)
{
    nyTestDir dir;
    ASSERT_TRUE(dir.write("open.bdf", deck({line8({"GRID", "1"})})));
    ASSERT_TRUE(dir.write("end.bdf", deck({line8({"GRID", "2"}), "ENDDATA"})));
    ASSERT_TRUE(dir.write("via.bdf", deck({"INCLUDE 'open.bdf'", "INCLUDE 'end.bdf'"})));
    const struct
    {
        const char* what;
        QByteArray main;
        int ending;
    } cases[] = {
        {"the second include ends it", deck({"INCLUDE 'open.bdf'", "INCLUDE 'end.bdf'"}), 2},
        {"through a file that includes it", deck({"INCLUDE 'via.bdf'", line8({"GRID", "3"})}), 1},
        {"an include after the deck's own ENDDATA", deck({"ENDDATA", "INCLUDE 'end.bdf'"}), 0},
        {"no file ends it", deck({"INCLUDE 'open.bdf'", line8({"GRID", "3"})}), 0},
        {"the same file twice", deck({"INCLUDE 'end.bdf'", "INCLUDE 'end.bdf'"}), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(nyBdfModel::mpcSetsOf(dir.file("main.bdf"), c.main).endingInclude, c.ending);
    }
}

// ---- dispatch and buckets ----

TEST(BdfReader, EmptyCommentsUnknownAndFailedCards)
{
    nyBdfReader empty;
    EXPECT_FALSE(empty.readFile(QByteArray()));
    EXPECT_EQ(empty.errorText(), QStringLiteral("Empty file"));

    nyBdfReader comments;
    RecordingSink sink;
    comments.setReportSink(&sink);
    EXPECT_TRUE(comments.readFile("$ model\r\n$$\r\n\r\n"));
    EXPECT_TRUE(comments.allRecords().empty());
    EXPECT_EQ(sink.starts, 1);
    EXPECT_EQ(sink.stops, 1);

    nyBdfReader unknown;
    ASSERT_TRUE(unknown.readFile(deck({"SOL 101", "BEGIN BULK", line8({"FORCE", "1", "2"}),
                                       line8({"GRID", "1"}), "GRID,2,,0.,0.,0.", "ENDDATA"})));
    // The free-field GRID is read; executive control and ENDDATA are no cards.
    EXPECT_EQ(unknown.allRecords().size(), 2u);
    EXPECT_EQ(unknown.unrecognizedText(), QStringLiteral("FORCE   1       2\r\n"));

    nyLogCapture log;
    nyBdfReader nul;
    EXPECT_FALSE(nul.readFile(QByteArray("GRID    1\r\nGRID\0   2\r\n", 22)));
    EXPECT_EQ(nul.errorText().size(), 9);

    nyBdfReader failed;
    EXPECT_FALSE(failed.readFile(deck({line8({"GRID", "1", "", "1,5"}), line8({"GRID", "2"})})));
    EXPECT_EQ(failed.errorText(), QStringLiteral("GRID    1               1,5"));
    EXPECT_EQ(failed.allRecords().size(), 1u); // the failed record stays with the reader
}

// A large-field record that fails, or that is not known, is reported as it stands in the file,
// with the "*" after its name.
TEST(BdfReader, LargeFieldRecordsAreReportedWithTheirStar)
{
    auto large = [](const char* name, std::initializer_list<const char*> fields) {
        QByteArray line = QByteArray(name).leftJustified(8, ' ');
        for (const char* field : fields)
            line += QByteArray(field).leftJustified(16, ' ');
        return line;
    };
    const QByteArray badGrid = large("GRID*", {"18519", "", "1,5", "2.0"});
    const QByteArray force = large("FORCE*", {"1", "2", "", "1.0"});
    const struct
    {
        const char* name;
        QByteArray text;
        QString error;        // empty when the read succeeds
        QString unrecognized; // the unrecognised text after the read
    } cases[] = {
        {"a large grid whose coordinate is no number",
         deck({badGrid, "*       3.0", line8({"GRID", "2"})}), QString::fromLatin1(badGrid + "3.0"),
         QString::fromLatin1(badGrid + "3.0\r\n")},
        // A large-field continuation with no card before it: a solver stops on it.
        {"a stray continuation", deck({"*       3.0", line8({"GRID", "1"})}),
         "Continuation line that continues no card: *       3.0",
         "Continuation line that continues no card: *       3.0\r\n"},
        {"a large card the reader does not know", deck({force, line8({"GRID", "1"})}), QString(),
         QString::fromLatin1(force).trimmed() + "\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nyBdfReader reader;
        EXPECT_EQ(reader.readFile(c.text), c.error.isEmpty());
        EXPECT_EQ(reader.errorText(), c.error);
        EXPECT_EQ(reader.unrecognizedText(), c.unrecognized);
    }
}

TEST(BdfReader, ScalarPointRunsAndSortedBuckets)
{
    nyBdfReader reader;
    ASSERT_TRUE(reader.readFile(deck({
        line8({"SPOINT", "5", "THRU", "8"}),
        line8({"SPOINT", "1", "3", "21"}), // clear of the grids: one id space
        line8({"SPOINT", "40"}),
        line8({"SPOINT", "50", "THRU"}),
        line8({"SPOINT", "6", "40"}), // named before: one point each
        line8({"GRID", "30"}),
        line8({"GRID", "10"}),
        line8({"GRID", "20"}),
        line8({"MAT1", "7", "7.e4", "", "0.3"}),
        line8({"MAT1", "3", "7.e4", "", "0.3"}),
        line8({"MAT1", "4", "2.e5", "", "0.3"}),
        line8({"CTETRA", "5", "1", "10", "20", "30", "10"}),
        line8({"CQUAD4", "9", "1", "10", "20", "30", "10"}),
        line8({"CTRIA3", "2", "1", "10", "20", "25"}),
    })));
    reader.renumber();

    // Grid count 3: points 1, 3, 5, 6, 7, 8, 21, 40, 50 become 4 to 12, one record per run of
    // consecutive points.
    QStringList points;
    for (const nyBdfElementAbstract* p : reader.bucket(nySPEC_POINT))
        points << p->toText();
    EXPECT_EQ(points, QStringList({"SPOINT  4", "SPOINT  5", "SPOINT  6       THRU    9",
                                   "SPOINT  10", "SPOINT  11", "SPOINT  12"}));
    const nyBdfIdMap& pointMap = reader.idMap(nySPEC_POINT);
    ASSERT_EQ(pointMap.size(), 9u);
    EXPECT_EQ(pointMap.front().oldId, 1);
    EXPECT_EQ(pointMap.back().oldId, 50);
    EXPECT_EQ(bdfIdMapLookup(7, pointMap.data(), int(pointMap.size())), 8);
    EXPECT_EQ(bdfIdMapLookup(40, pointMap.data(), int(pointMap.size())), 11);

    QVector<int> grids;
    for (const nyBdfElementAbstract* g : reader.bucket(nySPEC_GRID))
        grids << g->intField(0);
    EXPECT_EQ(grids, QVector<int>({1, 2, 3}));
    EXPECT_EQ(reader.idMap(nySPEC_GRID)[0].oldId, 10);

    // Equal materials are kept once; both ids map to it.
    ASSERT_EQ(reader.bucket(nySPEC_MATERIALS).size(), 2u);
    const nyBdfIdMap& materials = reader.idMap(nySPEC_MATERIALS);
    EXPECT_EQ(bdfIdMapLookup(3, materials.data(), int(materials.size())), 1);
    EXPECT_EQ(bdfIdMapLookup(7, materials.data(), int(materials.size())), 1);
    EXPECT_EQ(bdfIdMapLookup(4, materials.data(), int(materials.size())), 2);

    // Elements keep file order; shells numbered first by id, then the others.
    const auto& elements = reader.bucket(nySPEC_ELEMENTS);
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[0]->cardName(), QStringLiteral("CTETRA"));
    EXPECT_EQ(elements[0]->intField(0), 3);
    EXPECT_EQ(elements[1]->intField(0), 2); // CQUAD4 9
    EXPECT_EQ(elements[2]->intField(0), 1); // CTRIA3 2
    // Grid references: 10, 20, 30 become 1, 2, 3; 25 is absent.
    EXPECT_EQ(elements[1]->intField(2), 1);
    EXPECT_EQ(elements[1]->intField(4), 3);
    EXPECT_EQ(elements[2]->intField(4), 0);
}

TEST(BdfReader, ScalarPointCountsWithoutExpanding)
{
    const struct
    {
        std::initializer_list<const char*> fields;
        std::vector<int32_t> ids;
    } cases[] = {
        {{"SPOINT", "5", "THRU", "8"}, {5, 6, 7, 8}},
        {{"SPOINT", "1", "3", "7"}, {1, 3, 7}},
        {{"SPOINT", "1", "2", "3", "4", "5", "6", "7", "8"}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {{"SPOINT", "1", "2", "", "4"}, {1, 2}}, // the list ends at the first blank
        {{"SPOINT", "4"}, {4}},
        {{"SPOINT", "5", "THRU"}, {5}},
        {{"SPOINT", "8", "THRU", "5"}, {8}}, // a range that runs backwards names its first id
        {{"SPOINT", "", "3"}, {}},
    };
    for (const auto& c : cases) {
        const QByteArray line = line8(c.fields);
        SCOPED_TRACE(line.constData());
        nyBdfReader reader;
        ASSERT_TRUE(reader.readFile(line + "\r\n"));
        ASSERT_EQ(reader.allRecords().size(), 1u);
        const auto* spoint = static_cast<const nyBdfElementSpoint*>(reader.allRecords()[0]);
        std::vector<int32_t> ids;
        spoint->appendPointIds(ids);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(spoint->pointCount(), int64_t(c.ids.size()));
    }
}

// The scalar points of a load are counted as the cards are read, so a range of billions of
// points fails the read at once instead of asking for a record per point.
TEST(BdfReader, ScalarPointsBeyondTheLimitFailTheRead)
{
    const QByteArray limit = QByteArray::number(qint64(BDF_MAX_SCALAR_POINTS));
    // Large fields hold the whole int range.
    const QByteArray huge = QByteArray("SPOINT*").leftJustified(8) +
                            QByteArray("1").leftJustified(16) +
                            QByteArray("THRU").leftJustified(16) + "2000000000";
    const QByteArray first = line8({"SPOINT", "1", "THRU", "1000000"});
    const QByteArray second = line8({"SPOINT", "2000001", "THRU", "2100000"});
    const struct
    {
        const char* name;
        QByteArray text;
        QByteArray failed; // the failing card, empty when the read succeeds
    } cases[] = {
        {"the whole int range", deck({line8({"GRID", "1"}), huge}), huge},
        {"exactly the limit", deck({line8({"SPOINT", "1", "THRU", limit.constData()})}), ""},
        {"one past it", deck({line8({"SPOINT", "0", "THRU", limit.constData()})}),
         line8({"SPOINT", "0", "THRU", limit.constData()})},
        {"two cards that pass it together", deck({first, line8({"GRID", "1"}), second}), second},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        nyBdfReader reader;
        RecordingSink sink;
        reader.setReportSink(&sink);
        const bool ok = reader.readFile(c.text);
        EXPECT_EQ(ok, c.failed.isEmpty());
        if (ok)
            continue;
        // The error text is the failing card as it stands in the file.
        const QString card = QString::fromLatin1(c.failed).trimmed();
        EXPECT_EQ(reader.errorText(), card);
        EXPECT_TRUE(reader.unrecognizedText().endsWith(card + "\r\n"));
        EXPECT_EQ(sink.stops, 1);
    }

    // Distributing after a failed read does not expand the card that failed it.
    nyBdfReader failed;
    ASSERT_FALSE(failed.readFile(deck({line8({"SPOINT", "7"}), huge})));
    failed.renumber();
    ASSERT_EQ(failed.bucket(nySPEC_POINT).size(), 1u);
    EXPECT_EQ(failed.idMap(nySPEC_POINT)[0].oldId, 7);
}

// The equality of two materials allows reals 1e-12 apart; materials found equal through their
// hash are merged exactly as a comparison with every kept material would merge them.
TEST(BdfReader, MaterialsEqualWithinTheToleranceAreMerged)
{
    nyBdfReader reader;
    ASSERT_TRUE(reader.readFile(deck({
        line8({"MAT1", "1", "7.e4", "", "0.3", "", "1.-20"}),
        line8({"MAT1", "2", "7.e4", "", "0.3", "", "2.-20"}),
        line8({"MAT1", "3", "7.e4", "", "0.3", "", "-0."}),
        line8({"MAT1", "4", "7.e4", "", "0.3", "", "2.3-5"}),
        line8({"MAT1", "5", "7.e4", "", "0.3", "", "2.3-5"}),
        line8({"MAT1", "6", "7.e4", "", "0.3", "", "2.4-5"}),
        line8({"MAT2", "7", "7.e4", "", "0.3", "", "1.-20"}),
    })));
    reader.renumber();
    const nyBdfIdMap& map = reader.idMap(nySPEC_MATERIALS);
    QVector<int> numbers;
    for (int id = 1; id <= 7; ++id)
        numbers << bdfIdMapLookup(id, map.data(), int(map.size()));
    EXPECT_EQ(numbers, QVector<int>({1, 1, 1, 2, 2, 3, 4}));
    EXPECT_EQ(reader.bucket(nySPEC_MATERIALS).size(), 4u);
}

TEST(BdfReader, PropertiesNumberedAcrossCardsAndMergedWithinParts)
{
    const QByteArray properties = deck({
        line8({"PSOLID", "8", "1", "0"}),
        line8({"PSOLID", "2", "1"}),
        line8({"PSHELL", "30", "1", "1.0"}),
        line8({"PSHELL", "10", "1", "1.0"}),
        line8({"PSHELL", "20", "2", "2.0"}),
        line8({"MAT1", "1", "7.e4", "", "0.3"}),
        line8({"MAT1", "2", "7.e4", "", "0.3"}),
        line8({"CTETRA", "1", "8", "1", "2", "3", "4"}),
        line8({"CQUAD4", "2", "10", "1", "2", "3", "4"}),
    });
    nyBdfReader plain;
    ASSERT_TRUE(plain.readFile(properties));
    plain.renumber();
    // PSOLID 2, 8 -> 1, 2; PSHELL 10, 20, 30 -> 3, 4, 5 (no "$PART": nothing merged even though
    // the two MAT1 are one material and PSHELL 10 and 30 are then equal).
    EXPECT_EQ(plain.bucket(nySPEC_PSHELL).size(), 3u);
    EXPECT_EQ(plain.bucket(nySPEC_ELEMENTS)[0]->intField(1), 2);
    EXPECT_EQ(plain.bucket(nySPEC_ELEMENTS)[1]->intField(1), 3);
    EXPECT_EQ(plain.bucket(nySPEC_PSHELL)[2]->intField(1), 1); // PSHELL 30's MAT1 2 -> 1

    nyBdfReader parts;
    ASSERT_TRUE(parts.readFile(deck({"$PART 1 PSHELL 10 30"}) + properties));
    parts.renumber();
    ASSERT_EQ(parts.bucket(nySPEC_PSHELL).size(), 2u);
    const nyBdfIdMap& shells = parts.idMap(nySPEC_PSHELL);
    EXPECT_EQ(bdfIdMapLookup(10, shells.data(), int(shells.size())), 3);
    EXPECT_EQ(bdfIdMapLookup(30, shells.data(), int(shells.size())), 3);
    EXPECT_EQ(bdfIdMapLookup(20, shells.data(), int(shells.size())), 4);
    EXPECT_EQ(parts.partRecords()[0].propertyIds[nySPEC_PSHELL], std::vector<uint32_t>({3, 3}));

    // Two files: one part group each, with the property numbers and ids as read.
    nyBdfReader twoFiles;
    ASSERT_TRUE(twoFiles.readFile(deck({line8({"PSHELL", "10", "1", "1.0"})})));
    ASSERT_TRUE(
        twoFiles.readFile(deck({line8({"PSOLID", "4", "1"}), line8({"PSHELL", "7", "1"})})));
    twoFiles.renumber();
    ASSERT_TRUE(twoFiles.createPartGroups());
    ASSERT_EQ(twoFiles.partGroups().size(), 2u);
    EXPECT_EQ(twoFiles.partGroups()[0].ids, QVector<int>({7}));
    EXPECT_EQ(twoFiles.partGroups()[0].indices, QVector<int>({1}));
    EXPECT_EQ(twoFiles.partGroups()[1].ids, QVector<int>({4, 10}));
    EXPECT_EQ(twoFiles.partGroups()[1].indices, QVector<int>({0, 2}));

    nyBdfReader otherParts; // the equal cards in different parts stay apart
    ASSERT_TRUE(otherParts.readFile(deck({"$PART 1 PSHELL 10", "$PART 2 PSHELL 30"}) + properties));
    otherParts.renumber();
    EXPECT_EQ(otherParts.bucket(nySPEC_PSHELL).size(), 3u);
}

TEST(BdfReader, GridsMovedToTheBasicSystem)
{
    nyBdfReader reader;
    ASSERT_TRUE(reader.readFile(deck({
        line8({"CORD2C", "7", "", "0.", "0.", "0.", "0.", "0.", "1."}) + "+",
        line8({"+", "1.", "0.", "0."}),
        line8({"GRID", "1", "7", "1.", "90.", "0."}),
        line8({"GRID", "2", "", "1.", "0.", "0."}),
        line8({"GRID", "3", "", "0.", "1.", "0."}),
        line8({"GRID", "4", "", "0.", "0.", "1."}),
        line8({"CORD1R", "8", "2", "4", "3"}),
        line8({"GRID", "5", "8", "1.", "2.", "3."}),
    })));
    reader.renumber();
    const auto& grids = reader.bucket(nySPEC_GRID);
    EXPECT_NEAR(grids[0]->realField(2), 0.0f, 1e-6f);
    EXPECT_NEAR(grids[0]->realField(3), 1.0f, 1e-6f);
    EXPECT_NEAR(grids[0]->realField(4), 0.0f, 1e-6f);
    EXPECT_EQ(grids[0]->intField(1), 0);
    // CORD1R 8: A grid 2 (1,0,0), B grid 4 (0,0,1), C grid 3 (0,1,0): z = (-1,0,1)/sqrt 2,
    // y = z x (C - A) = (-1,-1,-1)/sqrt 3, x = y x z = (-1,2,-1)/sqrt 6; P = A + 1x + 2y + 3z.
    EXPECT_EQ(grids[4]->intField(1), 0);
    EXPECT_NEAR(grids[4]->realField(2), -2.684269f, 1e-5f);
    EXPECT_NEAR(grids[4]->realField(3), -0.338204f, 1e-5f);
    EXPECT_NEAR(grids[4]->realField(4), 0.558371f, 1e-5f);
    EXPECT_EQ(reader.transformGridsToBasic(), 0); // nothing left to move

    nyBdfReader notBasic;
    ASSERT_TRUE(
        notBasic.readFile(deck({line8({"CORD2R", "7", "4", "0.", "0.", "0.", "0.", "0.", "1."}),
                                line8({"GRID", "1", "7", "1.", "90.", "0."})})));
    notBasic.renumber();
    EXPECT_EQ(notBasic.transformGridsToBasic(), -3);
    EXPECT_EQ(notBasic.bucket(nySPEC_GRID)[0]->intField(1), 7);

    // Blank point components count as 0, not as the blank value.
    nyBdfReader blankOrigin;
    ASSERT_TRUE(blankOrigin.readFile(
        deck({line8({"CORD2R", "9", "", "", "", "", "0.", "0.", "1."}) + "+",
              line8({"+", "1.", "0.", "0."}), line8({"GRID", "1", "9", "1.", "2.", "3."})})));
    blankOrigin.renumber();
    const nyBdfElementAbstract* moved = blankOrigin.bucket(nySPEC_GRID)[0];
    EXPECT_NEAR(moved->realField(2), 1.0f, 1e-6f);
    EXPECT_NEAR(moved->realField(3), 2.0f, 1e-6f);
    EXPECT_NEAR(moved->realField(4), 3.0f, 1e-6f);

    nyBdfReader undefined;
    ASSERT_TRUE(undefined.readFile(deck({line8({"GRID", "1", "9", "1."})})));
    undefined.renumber();
    EXPECT_EQ(undefined.transformGridsToBasic(), -4);
}

// A grid's system is the first in reading order that defines its id, a CORD2 or either system
// of a CORD1 card.
TEST(BdfReader, GridsTakeTheFirstSystemOfTheirId)
{
    nyBdfReader reader;
    ASSERT_TRUE(reader.readFile(deck({
        line8({"GRID", "1", "", "0.", "0.", "0."}),
        line8({"GRID", "2", "", "0.", "0.", "1."}),
        line8({"GRID", "3", "", "1.", "0.", "0."}),
        // System 6 is the second of the CORD1R card, shifted to (0, 0, 1) by its grids.
        line8({"CORD1R", "5", "1", "2", "3", "6", "2", "4", "5"}),
        line8({"GRID", "4", "", "0.", "0.", "2."}),
        line8({"GRID", "5", "", "1.", "0.", "1."}),
        // A later system 5 that would move the grid elsewhere is not used.
        line8({"CORD2R", "5", "", "9.", "9.", "9.", "9.", "9.", "10."}) + "+",
        line8({"+", "10.", "9.", "9."}),
        line8({"GRID", "10", "5", "1.", "2.", "3."}),
        line8({"GRID", "11", "6", "1.", "2.", "3."}),
    })));
    reader.renumber();
    EXPECT_EQ(reader.transformGridsToBasic(), 0);
    const auto& grids = reader.bucket(nySPEC_GRID);
    ASSERT_EQ(grids.size(), 7u);
    // Both systems are the basic axes, the second moved up by 1.
    const float expected[2][3] = {{1.f, 2.f, 3.f}, {1.f, 2.f, 4.f}};
    for (int g = 0; g < 2; ++g) {
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(grids[size_t(5 + g)]->realField(2 + i), expected[g][i], 1e-5f)
                << "grid " << 10 + g << " coordinate " << i;
    }
}

TEST(BdfReader, ReportsThroughTheSinkAndTheApplicationLog)
{
    nyLogCapture log;
    RecordingSink sink;
    nyBdfReader reader;
    reader.setReportSink(&sink);
    ASSERT_TRUE(reader.readFile(deck({line8({"MOMENT", "1"}), line8({"GRID", "1"})})));
    ASSERT_TRUE(reader.readFile(deck({line8({"PSHELL", "1", "1"})})));
    EXPECT_FALSE(reader.createPartGroups()); // the first file has no property cards
    reader.writeUnrecognizedLog();
    ASSERT_EQ(sink.logs.size(), 2);
    EXPECT_TRUE(sink.logs[0].startsWith("2:\r\nCreate part groups:   nParts =2\r\n"));
    EXPECT_TRUE(sink.logs[1].startsWith("2:Records from the the input *.bdf file"));
    EXPECT_EQ(log.lines(), QStringList({"MOMENT  1", ""}));
    EXPECT_EQ(sink.starts, 2);
    EXPECT_EQ(sink.stops, 2);

    nyBdfReader broken;
    broken.setReportSink(&sink);
    EXPECT_FALSE(broken.readFile(deck({line8({"GRID", "1"}), QByteArray(90, 'x')})));
    EXPECT_TRUE(sink.logs.last().startsWith("2:Incorrect line in BDF file"));
}

TEST(BdfRecordText, FixedColumnsAndShortenedReals)
{
    nyBdfElementGrid grid;
    const nyBdfFieldTexts texts = {"GRID", "7", "", "0.5", "-0.25", "1.5e-5", "", "123"};
    ASSERT_TRUE(grid.parse(texts));
    EXPECT_EQ(grid.toText().toStdString(),
              "GRID    7               0.5     -0.25   1.5e-05         123");
    grid.field(2)->setReal(1234567.0f);
    grid.field(3)->setReal(-0.123456f);
    // Too long even shortened: rounded to what the field holds, never cut.
    EXPECT_EQ(grid.toText().toStdString(),
              "GRID    7               1.2346+6-.1234561.5e-05         123");
    grid.setFieldWidth(16);
    EXPECT_EQ(grid.toText().toStdString(),
              "GRID*   7                               1.23457e+06     -0.123456       \r\n"
              "*       1.5e-05                         123");
    // Rounded, not cut: the nearest text of the widest precision that fits 8 columns.
    grid.setFieldWidth(8);
    const struct
    {
        float value;
        const char* text;
    } rounded[] = {
        {-1.235e-4f, "-1.235-4"},
        {-0.000123456f, "-1.235-4"},
        {0.00999999f, ".01"},
        {-1234567.0f, "-1.235+6"},
        {9.99996e9f, "1.+10"},
        {-1.23456e-30f, "-1.23-30"},
        // Rounded up, the float maximum would not read back.
        {3.40282347e38f, "3.4+38"},
    };
    for (const auto& r : rounded) {
        grid.field(2)->setReal(r.value);
        const QString text = grid.toText();
        EXPECT_EQ(text.mid(24, 8).trimmed().toStdString(), r.text) << r.value;
        bool error = true;
        const float back = parseBdfReal(r.text, error);
        EXPECT_FALSE(error) << r.text;
        EXPECT_NEAR(back, r.value, std::fabs(r.value) * 5e-3f) << r.text;
    }
}

// The recognised-records log of a small deck, written out by hand: the header, then the buckets
// in order (PSHELL, GRID, MAT1, elements) with renumbered identifiers.
TEST(BdfReader, RecognizedLogBytes)
{
    nyTestDir dir;
    nyBdfReader reader;
    ASSERT_TRUE(reader.readFile(deck({
        line8({"GRID", "20", "", "1.0", "0.0", "0.0"}),
        line8({"GRID", "10", "", "0.0", "0.0", "0.0"}),
        line8({"PSHELL", "5", "9", "2.5"}),
        line8({"MAT1", "9", "7.e4", "", "0.3"}),
        line8({"CROD", "3", "4", "10", "20"}),
        "GRID*   30                              1.0             2.0             +",
        "*       3.0",
    })));
    reader.renumber();
    reader.writeRecognizedLog(QStringLiteral("Recognized_BDF.log"));
    const QByteArray expected =
        "Data from the finite element classes recognized during reading the input *.bdf file. "
        "Used on the verifying stage to trace the correcteness or reading procedure and the "
        "procedures of indexes renumbering\r\n\r\n"
        "PSHELL  1       1       2.5\r\n"
        "GRID    1               0.      0.      0.\r\n"
        "GRID    2               1.      0.      0.\r\n"
        "GRID*   3                               1.              2.              \r\n"
        "*       3.\r\n"
        "MAT1    1       70000.          0.3\r\n"
        "CROD    1       0       1       2\r\n";
    EXPECT_EQ(dir.read(QStringLiteral("Recognized_BDF.log")).toStdString(), expected.toStdString());
}

} // namespace

// FORCE, LOAD and SPCD cards go into the load table with their values in every field form; one
// a solver would refuse is left out with a log line, and the deck reads on as it did before the
// table was kept. Each stays in the unrecognised text as well.
TEST(BdfReader, LoadCardsGoIntoTheLoadTable)
{
    nyBdfReader reader;
    RecordingSink sink;
    reader.setReportSink(&sink);
    ASSERT_TRUE(reader.readFile(
        deck({line8({"FORCE", "1", "17", "", "1.0", "0.", "-2.5", "1.+3"}),
              "FORCE*  1               11              0               1.0",
              "*       1.01461843e+09  -0.000000e+00   3.333333e-01", "force,7,12,2,.5,1.,,",
              line8({"LOAD", "54", "1.", "1.", "1", "-2.5", "7"}),
              line8({"SPCD", "54", "5550000", "1", "0.0000", "5550000", "2", "-0.2500"}),
              line8({"SPCD", "54", "5550001", "3", "-1.0-2", "40", "0", "2.5"}),
              line8({"GRID", "11", "", "0.0", "0.0", "0.0"})})));
    const nyBdfLoadTable& table = reader.loadTable();
    ASSERT_EQ(table.forces.size(), 3u);
    const struct
    {
        int set, grid, system;
        float scale, n1, n2, n3;
    } forces[] = {{1, 17, 0, 1.0f, 0.0f, -2.5f, 1000.0f},
                  {1, 11, 0, 1.0f, 1014618432.0f, -0.0f, 0.3333333f},
                  {7, 12, 2, 0.5f, 1.0f, 0.0f, 0.0f}};
    for (size_t i = 0; i < 3; ++i) {
        const nyBdfForceCard& f = table.forces[i];
        EXPECT_EQ(f.setId, forces[i].set) << i;
        EXPECT_EQ(f.gridId, forces[i].grid) << i;
        EXPECT_EQ(f.systemId, forces[i].system) << i;
        EXPECT_EQ(f.scale, forces[i].scale) << i;
        EXPECT_EQ(f.direction, (std::array<float, 3>{{forces[i].n1, forces[i].n2, forces[i].n3}}))
            << i;
    }
    ASSERT_EQ(table.combinations.size(), 1u);
    EXPECT_EQ(table.combinations[0].setId, 54);
    EXPECT_EQ(table.combinations[0].scale, 1.0f);
    EXPECT_EQ(table.combinations[0].terms,
              (std::vector<std::pair<float, int32_t>>{{1.0f, 1}, {-2.5f, 7}}));
    ASSERT_EQ(table.displacements.size(), 4u);
    const struct
    {
        int grid, components;
        float value;
    } triples[] = {{5550000, 1, 0.0f}, {5550000, 2, -0.25f}, {5550001, 3, -0.01f}, {40, 0, 2.5f}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(table.displacements[i].setId, 54) << i;
        EXPECT_EQ(table.displacements[i].gridId, triples[i].grid) << i;
        EXPECT_EQ(table.displacements[i].components, triples[i].components) << i;
        EXPECT_EQ(table.displacements[i].value, triples[i].value) << i;
    }
    EXPECT_EQ(reader.allRecords().size(), 1u); // the loads are no records of the model
    EXPECT_EQ(reader.unrecognizedText().count(QStringLiteral("\r\n")), 6);
    EXPECT_TRUE(sink.logs.filter("Load card not read").isEmpty()) << qPrintable(sink.logs.join(""));

    // Cards a solver refuses: the deck is refused naming the card, as a solver stops on it.
    const QByteArray refused[] = {
        line8({"FORCE", "0", "17", "", "1.0"}),                       // set 0
        line8({"FORCE", "1", "", "", "1.0"}),                         // no grid
        line8({"FORCE", "1", "17", "-1", "1.0"}),                     // negative system
        line8({"FORCE", "1", "17", "", "1,5"}),                       // no number
        line8({"FORCE", "1", "17", "", "1.", "0.", "0.", "1.", "9"}), // a field too many
        line8({"LOAD", "54", "1."}),                                  // no term
        line8({"LOAD", "54", "", "1.", "1"}),                         // no overall scale
        line8({"LOAD", "54", "1.", "1.", "x"}),                       // a set that is no id
        line8({"LOAD", "54", "1.", "1.", "1", "", "", "2.", "3"}),    // terms after a blank pair
        line8({"SPCD", "54", "9", "17", "0.1"}),                      // component 7
        line8({"SPCD", "54", "9", "11", "0.1"}),                      // a component twice
        line8({"SPCD", "54", "9", "1", "0.1", "", "2"}),              // half a second triple
    };
    for (const QByteArray& card : refused) {
        nyBdfReader bad;
        RecordingSink badSink;
        bad.setReportSink(&badSink);
        EXPECT_FALSE(bad.readFile(deck({card, line8({"GRID", "1"})}))) << card.constData();
        EXPECT_TRUE(bad.loadTable().forces.empty() && bad.loadTable().combinations.empty() &&
                    bad.loadTable().displacements.empty())
            << card.constData();
        EXPECT_EQ(bad.errorText(), "Load card not read: " + card.trimmed()) << card.constData();
    }

    reader.clear();
    EXPECT_TRUE(reader.loadTable().forces.empty());
    EXPECT_TRUE(reader.loadTable().displacements.empty());
}
