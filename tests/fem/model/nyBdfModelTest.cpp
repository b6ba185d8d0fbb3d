/*
 * Tests nyBdfModel::load on small decks, compressed files, include files and the sample decks
 * under the test data folder. Most tests build a deck from the shared kModel, kGrids, kMaterial,
 * kGroup and kElement pieces, write it through Loaded into a fresh folder, and then check counts,
 * masks, error texts or the log lines that RecordingSink gathered. Some tests instead feed records
 * from a separate nyBdfReader to readSpc1 on a model that has already loaded. The memory tests run
 * the load inside runWithMemoryLimit and turn each outcome into an exit code. The settings test
 * changes a shared application setting and removes it again at the end.
 */
#include "fem/model/nyBdfModel.h"

#include "core/nyAppSettings.h"
#include "core/nyRandom.h"
#include "fem/bdf/nyBdfReader.h"
#include "fem/model/nyCoordSystem.h"
#include "fem/model/nyFemConnector.h"
#include "fem/model/nyFemElement.h"
#include "fem/model/nyFemGroup.h"
#include "fem/model/nyFemMaterial.h"
#include "fem/model/nyFemNode.h"
#include "fem/nyFemReportSink.h"

#include "nyBdfDeck.h"
#include "nyChildProcess.h"
#include "nyTestDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QtEndian>

#include <gtest/gtest.h>

#include <initializer_list>

#include <sys/stat.h>

namespace {


QByteArray corpus(const char* name)
{
    // Returns an empty array when the sample file cannot be opened, so a test that needs its
    // content checks that the array is not empty instead of loading a blank deck.
    QFile file(QStringLiteral(NYRO_TEST_DATA_DIR "/bdf/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The compressed form: a 68-byte header ending in the little-endian length, then qCompress.
QByteArray compressedFile(const QByteArray& text)
{
    // qCompress puts its own 4-byte big-endian uncompressed length in front of the zlib stream, so
    // that length starts at byte 68 of the file; the "declared" case below corrupts it.
    const QByteArray packed = qCompress(text);
    QByteArray header(68, 'h');
    // Bytes 64 to 67 hold the packed size, not the text size. For a 300-byte packed body they hold
    // 2C 01 00 00.
    qToLittleEndian<quint32>(quint32(packed.size()), header.data() + 64);
    return header + packed;
}

// Stores each log message as "kind:text" so tests can match on a prefix such as "2:Read" or
// "128:Error". It counts loadingStart and loadingStop calls so tests can check that every started
// load also stops, including loads that fail.
struct RecordingSink : nyFemReportSink
{
    void addLogString(const QString& text, int kind) override
    {
        logs << QString::number(kind) + ":" + text;
    }
    void loadingStart() override { ++starts; }
    void loadingStop() override { ++stops; }
    QStringList logs;
    int starts = 0;
    int stops = 0;
};

// Loads a deck written to a file of that name in a fresh folder.
struct Loaded
{
    // Writes the deck and loads it. A failed write only records a test failure, so the load still
    // runs and usually fails on the missing file.
    explicit Loaded(const QByteArray& text, const QString& name = QStringLiteral("deck.bdf"))
    {
        EXPECT_TRUE(dir.write(name, text));
        ok = model.load(dir.file(name));
    }
    nyTestDir dir;
    // The sink is declared before the model, which keeps a pointer to it, so the model is
    // destroyed first and never reports into a dead sink.
    RecordingSink sink;
    nyBdfModel model{&sink};
    bool ok = false;
};

} // namespace

// kModel has grids 11 to 14, which load as nodes 1 to 4 in id order; the CQUAD4 corners come out
// in those new numbers.
TEST(BdfModel, SmallModelLoadsWithStartLines)
{
    Loaded l(kModel);
    ASSERT_TRUE(l.ok) << qPrintable(l.model.errorText());
    EXPECT_EQ(l.model.nodes().size(), 4);
    EXPECT_EQ(l.model.nodes()[3]->gridId, 4);
    ASSERT_EQ(l.model.elements().size(), 1);
    EXPECT_EQ(l.model.elements()[0]->cornerGrids(), (QVector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(l.model.materials().size(), 1);
    EXPECT_EQ(l.model.groups().size(), 1);
    // A deck with no SPC, SPC1 or SPOINT card has no constraints object at all.
    EXPECT_EQ(l.model.constraints(), nullptr);
    EXPECT_TRUE(l.sink.logs.contains(QStringLiteral("2:Read 4 nodes")));
    // The start line carries a time HH:MM:SS and then a date in parentheses with a four-digit
    // year. Only the shape is matched because the values change with each run.
    const QRegExp start(QStringLiteral("1:Start reading ascii nodes at \\d\\d:\\d\\d:\\d\\d "
                                       "\\(\\d\\d\\.\\d\\d\\.\\d\\d\\d\\d\\)"));
    EXPECT_GE(l.sink.logs.indexOf(start), 0) << qPrintable(l.sink.logs.join("|"));
    // Equal counts show that each loadingStart was matched by a loadingStop.
    EXPECT_EQ(l.sink.starts, l.sink.stops);
}

// The setting is read at every load (the default when it is absent or not a number) and changes
// nothing of the model.
TEST(BdfModel, VertexMergeEpsilonIsReadAtLoad)
{
    // appSettings is shared by every test in the process, so the key is removed before the first
    // load and after the last one.
    QSettings& settings = appSettings();
    settings.remove(QStringLiteral("VertexMergeEpsilon5"));
    Loaded plain(kModel);
    ASSERT_TRUE(plain.ok);
    // With the key absent, the model falls back to 0.001.
    EXPECT_DOUBLE_EQ(plain.model.vertexMergeEpsilon(), 0.001);

    settings.setValue(QStringLiteral("VertexMergeEpsilon5"), 0.25);
    Loaded set(kModel);
    ASSERT_TRUE(set.ok);
    EXPECT_DOUBLE_EQ(set.model.vertexMergeEpsilon(), 0.25);
    // A wider epsilon must not merge nodes or change the element's corners: the counts and the
    // corner list match those of the plain load.
    EXPECT_EQ(set.model.nodes().size(), plain.model.nodes().size());
    EXPECT_EQ(set.model.elements()[0]->cornerGrids(), plain.model.elements()[0]->cornerGrids());

    // A value that is not a number also gives the default. The load result is not checked here,
    // only the epsilon.
    settings.setValue(QStringLiteral("VertexMergeEpsilon5"), QStringLiteral("wide"));
    Loaded bad(kModel);
    EXPECT_DOUBLE_EQ(bad.model.vertexMergeEpsilon(), 0.001);
    settings.remove(QStringLiteral("VertexMergeEpsilon5"));
}

TEST(BdfModel, StageFailures)
{
    // The CORD1R card defines two systems, 2 on grids 11, 12, 13 and 3 on grids 12, 13, 14. Its
    // second id, 3, is the CORD2R's id, which makes the equal-indices clash.
    const QByteArray cord1 = deck({line8({"CORD2R", "3", "", "0.0", "0.0", "0.0", "0.0", "0.0", "1.0"}),
                                   line8({"", "1.0", "0.0", "0.0"}),
                                   line8({"CORD1R", "2", "11", "12", "13", "3", "12", "13", "14"})});
    struct Case
    {
        QByteArray text;
        QString error;
    };
    // The first four rows each leave out one kind of card, so the load stops at the check for that
    // kind. Each of those error texts ends in a newline, and each row must still balance start and
    // stop.
    const Case cases[] = {
        {kMaterial + kGroup + kElement, "No existing nodes found\n"},
        {kGrids + kGroup + kElement, "No materials are defined in the model\n"},
        {kGrids + kMaterial + kElement, "No groups defined in the model\n"},
        {kGrids + kMaterial + kGroup, "No elements defined in the model\n"},
        {kModel + cord1, "Coordinate systems with equal indices are detected\n"},
        // A range of a hundred million scalar points is refused before any is made.
        {kModel + deck({line8({"SPOINT", "1", "THRU", "99999999"})}),
         "SPOINT  1       THRU    99999999"},
    };
    for (const Case& c : cases) {
        Loaded l(c.text);
        EXPECT_FALSE(l.ok);
        EXPECT_EQ(l.model.errorText(), c.error);
        EXPECT_EQ(l.sink.starts, l.sink.stops) << qPrintable(c.error);
    }

    // A property card with bad fields is logged and its record text is the error.
    Loaded badGroup(kGrids + kMaterial + deck({line8({"PSHELL", "5", "1", "-1.0"})}) + kElement);
    EXPECT_FALSE(badGroup.ok);
    EXPECT_TRUE(badGroup.model.errorText().startsWith("PSHELL"));
    EXPECT_TRUE(badGroup.sink.logs.filter(QRegExp("^3:Check fields in record: PSHELL")).size() == 1);

    // A file that cannot be read.
    nyTestDir dir;
    RecordingSink sink;
    nyBdfModel missing(&sink);
    EXPECT_FALSE(missing.load(dir.file("absent.bdf")));
    // The list is checked for being non-empty first, because last() on an empty QStringList is
    // undefined.
    ASSERT_FALSE(sink.logs.isEmpty());
    // Kind 128 is the kind of the message logged for a file that cannot be read.
    EXPECT_TRUE(sink.logs.last().startsWith("128:Error in the data file format:\n"));
}

// Two MAT1 cards of one id with other values are refused (the deck-cases tests); so are two
// coordinate systems of one id with other values, while one written twice alike is one system.
TEST(BdfModel, DuplicateCoordinateSystemsAreOneOrRefused)
{
    // Two systems that differ only in the origin's x, so the clash text must show the second
    // card's "5.0".
    auto cord2r = [](const char* originX) {
        return deck({line8({"CORD2R", "3", "", originX, "0.0", "0.0", "0.0", "0.0", "1.0"}),
                     line8({"", "1.0", "0.0", "0.0"})});
    };
    Loaded clash(kModel + cord2r("0.0") + cord2r("5.0"));
    EXPECT_FALSE(clash.ok);
    EXPECT_TRUE(clash.model.errorText().startsWith(
        QLatin1String("Cards with the same id and different values:\nCORD2R")))
        << qPrintable(clash.model.errorText());
    EXPECT_TRUE(clash.model.errorText().contains(QLatin1String("5.0")));
    EXPECT_EQ(clash.sink.starts, clash.sink.stops);

    // Identical repeats collapse into one system, and the first stored point keeps the written
    // 0.0.
    Loaded alike(kModel + cord2r("0.0") + cord2r("0.0"));
    ASSERT_TRUE(alike.ok) << qPrintable(alike.model.errorText());
    ASSERT_EQ(alike.model.coordSystems().size(), 1);
    EXPECT_EQ(alike.model.coordSystems()[0]->points()[0], 0.0f);
}

// The clashes of coordinate-system ids that the final check finds, over systems kept in
// reading order: a CORD1R card with two systems ("pair") has a second id.
TEST(BdfModel, CoordinateSystemIdClashes)
{
    const QByteArray cord2r3 = deck({line8({"CORD2R", "3", "", "0.", "0.", "0.", "0.", "0.", "1."}),
                                     line8({"", "1.", "0.", "0."})});
    // A null second id gives a CORD1R card with one system; otherwise the card defines a second
    // system on grids 12, 13, 14 under that id.
    auto cord1 = [](const char* first, const char* second) {
        return deck({second ? line8({"CORD1R", first, "11", "12", "13", second, "12", "13", "14"})
                            : line8({"CORD1R", first, "11", "12", "13"})});
    };
    const struct
    {
        const char* name;
        QByteArray systems;
        // true when every system id is unique, so the load must succeed; false rows must fail with
        // exactly the equal-indices text.
        bool distinct;
    } cases[] = {
        {"singles and a CORD2", cord1("2", nullptr) + cord1("4", nullptr) + cord2r3, true},
        {"a pair and a CORD2", cord1("2", "4") + cord2r3, true},
        {"a pair's second id is a later system's id", cord1("2", "3") + cord2r3, false},
        {"a pair's second id is an earlier system's id", cord2r3 + cord1("2", "3"), false},
        {"two pairs share a second id", cord1("2", "4") + cord1("5", "4"), false},
        {"a pair's second id is a later single", cord1("2", "4") + cord1("4", nullptr), false},
        {"a single is a later pair's second id", cord1("4", nullptr) + cord1("2", "4"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l(kModel + c.systems);
        EXPECT_EQ(l.ok, c.distinct) << qPrintable(l.model.errorText());
        if (!c.distinct)
            EXPECT_EQ(l.model.errorText(),
                      QStringLiteral("Coordinate systems with equal indices are detected\n"));
    }
}

// Only regular files are read: an INCLUDE naming a FIFO would block the load for ever and one
// naming a device such as /dev/zero would read without end.
TEST(BdfModel, IncludesOfOtherThanRegularFilesAreRefused)
{
    nyTestDir dir;
    // A FIFO, a folder with a .bdf name, and a symbolic link to /dev/zero; mesh.bdf is a regular
    // file that holds the only element.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("pipe.bdf")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.bdf")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.file("zero.bdf")));
    ASSERT_TRUE(dir.write("mesh.bdf", kElement));
    const struct
    {
        const char* include;
        // The path the error must name, as the loader resolves it beside main.bdf. An empty path
        // means the include is regular and the deck must load.
        QString refused;
    } cases[] = {
        {"pipe.bdf", dir.file("pipe.bdf")},
        {"folder.bdf", dir.file("folder.bdf")},
        {"zero.bdf", dir.file("zero.bdf")},
        {"/dev/zero", "/dev/zero"},
        {"mesh.bdf", ""},
    };
    // The main deck lacks an element, so only the include of mesh.bdf can make it load.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.include);
        const QByteArray main =
            kGrids + kMaterial + kGroup + "INCLUDE '" + QByteArray(c.include) + "'\r\n";
        ASSERT_TRUE(dir.write("main.bdf", main));
        RecordingSink sink;
        nyBdfModel model(&sink);
        const bool ok = model.load(dir.file("main.bdf"));
        EXPECT_EQ(ok, c.refused.isEmpty()) << qPrintable(model.errorText());
        if (!ok)
            EXPECT_EQ(model.errorText(), "Cannot open file " + c.refused + "\n");
    }
    // The main file itself too.
    nyBdfModel pipe;
    // Opening a FIFO to read can block until a writer appears. Here the load must return false at
    // once with the same "Cannot open file" text.
    EXPECT_FALSE(pipe.load(dir.file("pipe.bdf")));
    EXPECT_EQ(pipe.errorText(), "Cannot open file " + dir.file("pipe.bdf") + "\n");
}

TEST(BdfModel, Spc1AndSpcCards)
{
    // kModel plus grids 15 to 18 gives eight nodes; indexes 4 to 7 are grids 15 to 18.
    const QByteArray grids8 =
        kModel + deck({line8({"GRID", "15", "", "0.0", "0.0", "1.0"}),
                       line8({"GRID", "16", "", "0.0", "0.0", "2.0"}),
                       line8({"GRID", "17", "", "0.0", "0.0", "3.0"}),
                       line8({"GRID", "18", "", "0.0", "0.0", "4.0"})});
    // Component digits set mask bits 1 << (c - 1), so "123" gives 1 + 2 + 4 = 7 on grids 15 to 18.
    // The "0" card sets no mask and lists its grids instead.
    Loaded thru(grids8 + deck({line8({"SPC1", "1", "123", "15", "THRU", "18"}),
                               line8({"SPC1", "1", "0", "15", "16"}),
                               line8({"SPC", "1", "15", "123"})}));
    ASSERT_TRUE(thru.ok) << qPrintable(thru.model.errorText());
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(thru.model.nodes()[i]->constraintMask, i >= 4 ? 7 : 0) << i;
    ASSERT_TRUE(thru.model.constraints());
    // Constraint cards keep the grid ids of the file.
    EXPECT_EQ(thru.model.constraints()->constrainedGrids, (QVector<int32_t>{15, 16}));
    const auto& entries = thru.model.constraints()->entries;
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].grid, 15);
    EXPECT_EQ(entries[0].components, 123);
    // The SPC card's value field is blank, and a blank reads as -999999.
    EXPECT_EQ(entries[0].value, -999999.0f);
    // The card gives two entries; the second has grid 0.
    EXPECT_EQ(entries[1].grid, 0);

    // Refused cards: a THRU range that runs down, a component 7, a lower-case "thru", and an SPC
    // with a blank grid.
    const QByteArray failing[] = {
        line8({"SPC1", "1", "123", "18", "THRU", "15"}),
        line8({"SPC1", "1", "127", "15"}),
        line8({"SPC1", "1", "123", "15", "thru", "18"}),
        line8({"SPC", "1", "", "123", "0.0"}),
    };
    for (const QByteArray& card : failing) {
        Loaded l(grids8 + card + "\r\n");
        EXPECT_FALSE(l.ok) << card.constData();
        EXPECT_FALSE(l.model.errorText().isEmpty());
    }
}

TEST(BdfModel, Spc1GridOutsideTheModelIsRefused)
{
    // The grids of the model are 11 to 14: an SPC1 card names them by those ids, and one
    // naming a grid the model lacks changes no mask.
    Loaded l(kModel);
    ASSERT_TRUE(l.ok);
    // A separate reader parses the SPC1 cards into records, so readSpc1 can be called card by card
    // on the model that already loaded.
    nyBdfReader reader;
    ASSERT_TRUE(reader.readFile(deck({line8({"SPC1", "1", "123", "3", "THRU", "9"}),
                                      line8({"SPC1", "1", "123", "12", "15"}),
                                      line8({"SPC1", "1", "123", "2"})})));
    reader.distributeRecords();
    for (const nyBdfElementAbstract* record : reader.bucket(nySPEC_EXTRA))
        EXPECT_FALSE(l.model.readSpc1(*record)) << qPrintable(record->recordText());
    for (const nyFemNode* node : l.model.nodes())
        EXPECT_EQ(node->constraintMask, 0);

    // Components "12" give mask 1 + 2 = 3 on grids 12 and 13, which are nodes 1 and 2; node 0
    // (grid 11) stays 0.
    Loaded named(kModel + deck({line8({"SPC1", "1", "12", "12", "THRU", "13"})}));
    ASSERT_TRUE(named.ok) << qPrintable(named.model.errorText());
    EXPECT_EQ(named.model.nodes()[0]->constraintMask, 0);
    EXPECT_EQ(named.model.nodes()[1]->constraintMask, 3);
    EXPECT_EQ(named.model.nodes()[2]->constraintMask, 3);
}

// SPC1 cards name grids (components 1 to 6) or, with components "0" or blank, grids and scalar
// points the model holds, one by one or as a THRU range; each row is one card on the same model.
TEST(BdfModel, Spc1ConstrainsTheGridsAndPointsTheModelHolds)
{
    // Grids 11 to 18, 21 and 22 (19 and 20 are missing); scalar points 30 to 33.
    QByteArray grids = kModel;
    for (const char* id : {"15", "16", "17", "18", "21", "22"})
        grids += line8({"GRID", id, "", "0.0", "0.0", "1.0"}) + "\r\n";
    // Scalar points 30 to 33 share the id space with the grids, so the "0" mode can name either
    // kind.
    const QByteArray model = grids + deck({line8({"SPOINT", "30", "THRU", "33"})});
    const struct
    {
        std::initializer_list<const char*> card;
        QVector<int> masks; // of grids 11 to 18, 21, 22
        QVector<int32_t> constrained;
    } accepted[] = {
        {{"SPC1", "1", "123", "12", "THRU", "14"}, {0, 7, 7, 7, 0, 0, 0, 0, 0, 0}, {}},
        {{"SPC1", "1", "456", "11", "14", "22"}, {56, 0, 0, 56, 0, 0, 0, 0, 0, 56}, {}},
        {{"SPC1", "1", "3", "21", "THRU", "22"}, {0, 0, 0, 0, 0, 0, 0, 0, 4, 4}, {}},
        {{"SPC1", "1", "123456", "11", "THRU", "18"}, {63, 63, 63, 63, 63, 63, 63, 63, 0, 0}, {}},
        {{"SPC1", "1", "0", "12", "THRU", "14"}, {}, {12, 13, 14}},
        {{"SPC1", "1", "", "12", "12", "21"}, {}, {12, 12, 21}},
        {{"SPC1", "1", "0", "30", "THRU", "33"}, {}, {30, 31, 32, 33}},
        {{"SPC1", "1", "0", "22", "31", "11"}, {}, {22, 31, 11}},
    };
    for (const auto& c : accepted) {
        const QByteArray card = line8(c.card);
        SCOPED_TRACE(card.constData());
        Loaded l(model + card + "\r\n");
        ASSERT_TRUE(l.ok) << qPrintable(l.model.errorText());
        QVector<int> masks;
        for (const nyFemNode* node : l.model.nodes())
            masks << node->constraintMask;
        // An empty masks row stands for ten zeros.
        EXPECT_EQ(masks, c.masks.isEmpty() ? QVector<int>(10, 0) : c.masks);
        ASSERT_TRUE(l.model.constraints());
        EXPECT_EQ(l.model.constraints()->constrainedGrids, c.constrained);
    }

    // Refused: a card naming an id the model lacks, in either mode, also inside a range; the
    // load fails with that card's text, and the card changes nothing.
    const std::initializer_list<const char*> refused[] = {
        {"SPC1", "1", "123", "17", "THRU", "21"},
        {"SPC1", "1", "0", "17", "THRU", "21"},
        {"SPC1", "1", "0", "12", "99"},
        {"SPC1", "1", "0", "99"},
        {"SPC1", "1", "0", "29", "THRU", "33"},
        {"SPC1", "1", "0", "33", "THRU", "34"},
        {"SPC1", "1", "0", "1", "THRU", "16777215"},
        {"SPC1", "1", "123", "1", "THRU", "16777215"},
        {"SPC1", "1", "0", "-99999", "THRU", "99999999"},
    };
    for (const auto& fields : refused) {
        const QByteArray card = line8(fields);
        SCOPED_TRACE(card.constData());
        Loaded l(model + card + "\r\n");
        EXPECT_FALSE(l.ok);
        // simplified() collapses the padding, so the error must be the card's own text.
        EXPECT_EQ(l.model.errorText().simplified(), QString::fromLatin1(card).simplified());

        Loaded held(model);
        ASSERT_TRUE(held.ok);
        nyBdfReader reader;
        // One accepted "0" card on grid 12 comes first, so the test can show that the refused card
        // after it neither undoes nor adds to that state.
        ASSERT_TRUE(reader.readFile(deck({line8({"SPC1", "1", "0", "12"}), card})));
        reader.distributeRecords();
        const auto& records = reader.bucket(nySPEC_EXTRA);
        ASSERT_EQ(records.size(), 2u);
        ASSERT_TRUE(held.model.readSpc1(*records[0]));
        EXPECT_FALSE(held.model.readSpc1(*records[1]));
        // Only 12 from the first card remains; the refused card added none of its valid ids.
        EXPECT_EQ(held.model.constraints()->constrainedGrids, QVector<int32_t>{12});
        for (const nyFemNode* node : held.model.nodes())
            EXPECT_EQ(node->constraintMask, 0);
    }
}

// A tiny deck whose SPC1 ranges name sixteen million ids each is refused at its first card,
// within a few megabytes, whatever the mode.
TEST(BdfModel, Spc1RangesBeyondTheModelAreRefusedInBoundedMemory)
{
    for (const char* components : {"0", "123"}) {
        SCOPED_TRACE(components);
        // Sixty cards, each naming 16777215 ids. Storing even one range as 4-byte ids would take
        // about 64 MiB, which exceeds the 48 MiB limit below.
        QByteArray text = kModel;
        for (int set = 1; set <= 60; ++set)
            text += line8({"SPC1", QByteArray::number(set).constData(), components, "1", "THRU",
                           "16777215"}) +
                    "\r\n";
        const QString first = QString::fromLatin1(
            line8({"SPC1", "1", components, "1", "THRU", "16777215"}).simplified());
        nyTestDir dir;
        ASSERT_TRUE(dir.write("deck.bdf", text));
        // The lambda returns 0 only when the load fails with the first card's text. Any other
        // outcome, or a breach of the limit, makes the result non-zero.
        const int result = runWithMemoryLimit(48 << 20, [&] {
            nyBdfModel model;
            return !model.load(dir.file("deck.bdf")) && model.errorText().simplified() == first ? 0
                                                                                                : 1;
        });
        EXPECT_EQ(result, 0);
    }
}

// The whole load's SPC1 cards may name at most BDF_MAX_CONSTRAINED_IDS ids together, counted
// over both modes, though each card names only ids the model holds.
TEST(BdfModel, Spc1IdsOfTheWholeLoadAreCapped)
{
    // 4096 × 4096 = 16777216 ids. That is the whole cap, spent exactly by the cards below.
    const int side = 1 << 12;
    ASSERT_EQ(qint64(side) * side, BDF_MAX_CONSTRAINED_IDS);
    // The element uses grids 1 to 4, which are among the 4096 grids added next.
    QByteArray grids = kMaterial + kGroup + deck({line8({"CQUAD4", "1", "5", "1", "2", "3", "4"})});
    for (int id = 1; id <= side; ++id)
        grids +=
            line8({"GRID", QByteArray::number(id).constData(), "", "0.0", "0.0", "0.0"}) + "\r\n";
    const QByteArray last = QByteArray::number(side);
    QByteArray cards;
    // Cards 1 to 4095 each name all 4096 grids in mode 123: 4095 × 4096 ids. The "0" card then
    // adds the last 4096, reaching the cap exactly.
    for (int set = 1; set < side; ++set)
        cards += line8({"SPC1", QByteArray::number(set).constData(), "123", "1", "THRU",
                        last.constData()}) +
                 "\r\n";
    const QByteArray gridMode = line8({"SPC1", "9", "0", "1", "THRU", last.constData()});
    Loaded full(grids + cards + gridMode + "\r\n");
    ASSERT_TRUE(full.ok) << qPrintable(full.model.errorText());
    // Only the "0" card lists grids, so the list holds 4096 entries even though the count is at
    // the cap.
    EXPECT_EQ(full.model.constraints()->constrainedGrids.size(), side);
    EXPECT_EQ(full.model.nodes()[side - 1]->constraintMask, 7);

    // One more id puts the load one past the cap, so the load is refused and that card's text is
    // the error.
    const QByteArray beyond = line8({"SPC1", "9", "0", "1"});
    Loaded over(grids + cards + gridMode + "\r\n" + beyond + "\r\n");
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.model.errorText().simplified(), QString::fromLatin1(beyond).simplified());
}

// A scalar-point range of a million points costs its few fields, not a record per point: the
// load stays within a few megabytes and its recognised-records log stays short.
TEST(BdfModel, ScalarPointRangeLoadsInBoundedMemoryWithAShortLog)
{
    nyTestDir dir;
    // Clear of the grids 11 to 14: grids and scalar points are one id space.
    ASSERT_TRUE(
        dir.write("deck.bdf", kModel + deck({line8({"SPOINT", "101", "THRU", "1048675"})})));
    const int result = runWithMemoryLimit(48 << 20, [&] {
        nyBdfModel model;
        if (!model.load(dir.file("deck.bdf")) || !model.constraints())
            return 1;
        // Scalar points are numbered after the four grids: the first is 5 and the last is 4 +
        // 1048575. Each failed check returns its own code, so a failure shows which check it was.
        if (model.constraints()->firstScalarPoint != 5 ||
            model.constraints()->lastScalarPoint != 4 + 1048575)
            return 2;
        // The recognised-records log is written beside the deck. Staying under 4096 bytes shows
        // that the range was logged as a range and not point by point.
        const qint64 log = QFileInfo(dir.file("Recognized_BDF.log")).size();
        return log > 0 && log < 4096 ? 0 : 3;
    });
    EXPECT_EQ(result, 0);
}

TEST(BdfModel, ConnectorsAndScalarPoints)
{
    Loaded l(kModel + deck({line8({"RBE2", "9", "11", "123", "12", "13"}),
                            line8({"MPC", "7", "11", "1", "1.0", "12", "1", "-1.0"}),
                            line8({"SPOINT", "40"}), line8({"SPOINT", "41"}),
                            line8({"SPOINT", "42"})}));
    ASSERT_TRUE(l.ok) << qPrintable(l.model.errorText());
    ASSERT_EQ(l.model.rigidConnectors().size(), 1);
    ASSERT_EQ(l.model.mpcConnectors().size(), 1);
    EXPECT_EQ(l.model.mpcConnectors()[0]->id(), 7);
    ASSERT_TRUE(l.model.constraints());
    // Scalar points are numbered after the grid points.
    EXPECT_EQ(l.model.constraints()->firstScalarPoint, 5);
    EXPECT_EQ(l.model.constraints()->lastScalarPoint, 7);
}

TEST(BdfModel, CompressedDecksLoadLikeTheirPlainForm)
{
    Loaded plain(kModel);
    ASSERT_TRUE(plain.ok);
    // Each compressed file gets a name ending in qz, in either letter case, here upper case.
    Loaded packed(compressedFile(kModel), QStringLiteral("deck.QZ"));
    ASSERT_TRUE(packed.ok) << qPrintable(packed.model.errorText());
    EXPECT_EQ(packed.model.nodes().size(), plain.model.nodes().size());
    EXPECT_EQ(packed.model.elements().size(), plain.model.elements().size());

    // Included in compressed form.
    nyTestDir dir;
    ASSERT_TRUE(dir.write("mesh.bdf.qz", compressedFile(kGrids + kElement)));
    ASSERT_TRUE(dir.write("main.bdf", deck({"INCLUDE 'mesh.bdf.qz'"}) + kMaterial + kGroup));
    nyBdfModel included;
    ASSERT_TRUE(included.load(dir.file("main.bdf"))) << qPrintable(included.errorText());
    EXPECT_EQ(included.nodes().size(), 4);
    // The file list holds the main deck and the compressed include.
    EXPECT_EQ(included.reader()->fileList().size(), 2);

    // Broken compressed files fail with a text.
    QByteArray huge = compressedFile(kModel);
    // The header claims a packed size far beyond the file's actual length.
    qToLittleEndian<quint32>(0xfffffff0u, huge.data() + 64);
    QByteArray declared = compressedFile(kModel);
    // Overwrites qCompress's own length prefix with a size near 2 GiB.
    qToBigEndian<quint32>(0x7fffffffu, declared.data() + 68);
    QByteArray garbage = compressedFile(kModel);
    // Overwrites the zlib stream from a few bytes past its start to the end of the file.
    for (int i = 76; i < garbage.size(); ++i)
        garbage[i] = char(i * 7);
    // "short" is too small to hold the 68-byte header. Every broken file must fail with a
    // non-empty text.
    for (const QByteArray& bad : {QByteArray("short"), huge, declared, garbage}) {
        Loaded l(bad, QStringLiteral("bad.qz"));
        EXPECT_FALSE(l.ok);
        EXPECT_FALSE(l.model.errorText().isEmpty());
    }
}

TEST(BdfModel, CorpusDecksLoadOrFailWithTheirText)
{
    struct Case
    {
        const char* name;
        bool loads;
        const char* errorStart;
    };
    // include_main stops at its SPC1 card with a lower-case "thru", and padded80 stops at its MAT1
    // card.
    const Case cases[] = {
        {"all_cards.bdf", true, ""},
        {"preprocessor.bdf", true, ""},
        {"include_main.bdf", false, "SPC1    1       123     1       thru"},
        {"padded80.bdf", false, "MAT1    1       7.0 +4"},
    };
    nyTestDir dir;
    // include_mesh.bdf is written so the INCLUDE in include_main.bdf can be resolved; it is not
    // loaded on its own.
    for (const char* name : {"all_cards.bdf", "preprocessor.bdf", "include_main.bdf",
                             "include_mesh.bdf", "padded80.bdf"})
        ASSERT_TRUE(dir.write(name, corpus(name))) << name;
    for (const Case& c : cases) {
        nyBdfModel model;
        EXPECT_EQ(model.load(dir.file(c.name)), c.loads)
            << c.name << ": " << qPrintable(model.errorText());
        if (!c.loads) {
            EXPECT_FALSE(model.errorText().isEmpty()) << c.name;
            EXPECT_TRUE(model.errorText().startsWith(QLatin1String(c.errorStart)))
                << c.name << ": " << qPrintable(model.errorText());
        }
    }

    nyBdfModel all;
    ASSERT_TRUE(all.load(dir.file("all_cards.bdf")));
    EXPECT_EQ(all.nodes().size(), 20);
    EXPECT_EQ(all.materials().size(), 4);
    EXPECT_EQ(all.groups().size(), 7);
    EXPECT_EQ(all.elements().size(), 12);
    EXPECT_EQ(all.coordSystems().size(), 6);
    EXPECT_EQ(all.rigidConnectors().size(), 3);
    EXPECT_EQ(all.mpcConnectors().size(), 1);
    ASSERT_TRUE(all.constraints());
    // Fixed counts for the all-cards sample: one SPC entry and two grids listed by "0"-mode cards.
    EXPECT_EQ(all.constraints()->entries.size(), 1);
    EXPECT_EQ(all.constraints()->constrainedGrids.size(), 2);
}

// Seeded mutations of the corpus decks: each load ends in success or an error text.
TEST(BdfModel, MutatedCorpusDecksEndInSuccessOrAnErrorText)
{
    nyTestDir dir;
    ASSERT_TRUE(dir.write("include_mesh.bdf", corpus("include_mesh.bdf")));
    // A fixed seed makes the 800 mutations the same on every run, so a failing round can be
    // repeated by its number.
    nyRandomGenerator random(20261214);
    int runs = 0;
    for (const char* name : {"all_cards.bdf", "preprocessor.bdf", "include_main.bdf",
                             "padded80.bdf"}) {
        const QByteArray original = corpus(name);
        ASSERT_FALSE(original.isEmpty()) << name;
        for (int round = 0; round < 200; ++round) {
            QByteArray text = original;
            // Each round applies one of five edits: truncate, overwrite four random bytes, triple
            // one line, remove up to 39 bytes, or put a number-like character at one position.
            const int kind = quint32(random.draw()) % 5;
            const int at = int(quint32(random.draw()) * quint32(text.size()) / 32768u);
            switch (kind) {
            case 0: text.truncate(at); break;
            case 1:
                for (int k = 0; k < 4; ++k) {
                    const int p = int(quint32(random.draw()) * quint32(text.size()) / 32768u);
                    text[p] = char(quint32(random.draw()) & 0xff);
                }
                break;
            case 2: {
                // When at sits on a newline or no newline follows it, lineEnd is not above
                // lineStart and the text is left as it is.
                const int lineStart = text.lastIndexOf('\n', at) + 1;
                const int lineEnd = text.indexOf('\n', at);
                if (lineEnd > lineStart)
                    text.insert(lineStart, text.mid(lineStart, lineEnd - lineStart + 1).repeated(3));
                break;
            }
            case 3: text.remove(at, int(quint32(random.draw()) % 40)); break;
            default: {
                const char* digits = "0123456789.-+E* ";
                text[at] = digits[quint32(random.draw()) % 16];
                break;
            }
            }
            // Every tenth round the mutated text is compressed, and every twentieth round its
            // header length is also overwritten with a random value.
            const bool compressed = round % 10 == 9;
            QByteArray file = compressed ? compressedFile(text) : text;
            if (compressed && round % 20 == 19)
                qToLittleEndian<quint32>(quint32(quint32(random.draw())) << 16, file.data() + 64);
            const QString fileName = compressed ? QStringLiteral("m.qz") : QStringLiteral("m.bdf");
            ASSERT_TRUE(dir.write(fileName, file));
            nyBdfModel model;
            const bool ok = model.load(dir.file(fileName));
            // The only rule checked: a failed load must leave an error text.
            EXPECT_TRUE(ok || !model.errorText().isEmpty()) << name << " round " << round;
            ++runs;
        }
    }
    // Four decks with 200 rounds each; the count shows that no ASSERT stopped the loop early.
    EXPECT_EQ(runs, 800);
}

// A grid whose system the reader cannot resolve has no place a solver would give it: the deck is
// refused naming the grid and why, never loaded with the grid at its local coordinates.
TEST(BdfModel, AGridInASystemThatCannotBeResolvedIsRefused)
{
    // Grid 21 is placed in system 7, and each row gives system 7 a form that cannot place it.
    const QByteArray inSeven = deck({line8({"GRID", "21", "7", "1.", "2.", "3."})});
    const struct
    {
        const char* name;
        QByteArray text;
        const char* why;
    } cases[] = {
        {"no system 7", kModel + inSeven, "no system 7 is defined"},
        {"a CORD2R given in another system",
         kModel +
             deck({line8({"CORD2R", "7", "4", "0.", "0.", "0.", "0.", "0.", "1."}),
                   line8({"", "1.", "0.", "0."})}) +
             inSeven,
         "its system 7 is given in another system"},
        // Grid 25 is moved into the basic system only after grid 21, which needs it there.
        {"a CORD1R over a grid given in a system",
         kModel +
             deck({line8({"CORD2R", "4", "", "0.", "0.", "0.", "0.", "0.", "1."}),
                   line8({"", "1.", "0.", "0."}), line8({"GRID", "25", "4", "0.", "0.", "5."}),
                   line8({"CORD1R", "7", "25", "12", "14"})}) +
             inSeven,
         "defined by a grid given in a system of its own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l(c.text);
        EXPECT_FALSE(l.ok);
        const QString error = l.model.errorText();
        EXPECT_TRUE(error.contains(QLatin1String(c.why))) << qPrintable(error);
        // The error must also quote grid 21's card, with its system field 7.
        EXPECT_TRUE(error.contains(QRegularExpression(QStringLiteral("GRID +21 +7 "))))
            << qPrintable(error);
    }
}
