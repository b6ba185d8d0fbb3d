// Every card the model's classes write reads back through the program's own reader with the
// values written: the all-cards corpus is loaded, each element, property, material, rigid element
// and MPC writes its card, and a deck of those cards (with the corpus cards no class writes) is
// loaded again; each reloaded item's binary record must equal the original's. The kinds come from
// the reader's card list and the element and connector factories, so a new kind fails the test
// until its writer is covered or named below with its reason.

#include "fem/bdf/nyBdfReader.h"
#include "fem/model/nyBdfModel.h"
#include "fem/model/nyFemConnector.h"
#include "fem/model/nyFemElement.h"
#include "fem/model/nyFemGroup.h"
#include "fem/model/nyFemMaterial.h"

#include "nyTestData.h"
#include "nyTestDir.h"

#include <QBuffer>
#include <QMap>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Cards the reader takes that no class of the model writes, with the reason; the read-back deck
// copies them from the corpus as they stand.
struct NotWrittenCard
{
    const char* card;
    const char* reason;
};
const NotWrittenCard kNotWritten[] = {
    {"GRID", "grids are never written back: the decks the program writes refer to the model's"},
    {"SPOINT", "scalar points are never written back"},
    {"CORD1R", "coordinate systems are never written back"},
    {"CORD1C", "coordinate systems are never written back"},
    {"CORD1S", "coordinate systems are never written back"},
    {"CORD2R", "coordinate systems are never written back"},
    {"CORD2C", "coordinate systems are never written back"},
    {"CORD2S", "coordinate systems are never written back"},
    {"SPC", "constraint sets are never written back"},
    {"SPC1", "constraint sets are never written back"},
    {"PFAST", "its group's writer writes nothing: the program never writes a PFAST card"},
    {"PBEAM", "its group's writer writes nothing: the program never writes a PBEAM card"},
};

QString excludedReason(const QString& card)
{
    for (const NotWrittenCard& e : kNotWritten) {
        if (card == QLatin1String(e.card))
            return QString::fromLatin1(e.reason);
    }
    return QString();
}

// The name field of a written card ("CHEXA*" read as "CHEXA").
QString writtenName(const QByteArray& card)
{
    QString name = QString::fromLatin1(card.left(8)).trimmed();
    if (name.endsWith(QLatin1Char('*')))
        name.chop(1);
    return name;
}

// The corpus statements (first line and its continuation lines) of the cards named.
QByteArray statementsOf(const QByteArray& corpus, const QSet<QString>& cards)
{
    QByteArray out;
    bool keep = false;
    for (const QByteArray& line : corpus.split('\n')) {
        if (line.isEmpty() || line.startsWith('$'))
            continue;
        const char first = line.at(0);
        if (first != ' ' && first != '+' && first != '*')
            keep = cards.contains(writtenName(line));
        if (keep)
            out += line + '\n';
    }
    return out;
}

template <typename T> QByteArray binaryOf(const T* item)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(item->writeBinary(&buffer));
    return bytes;
}

// Each item's binary record by "kind id".
template <typename T, typename Kind>
QMap<QString, QByteArray> recordsOf(const QVector<T*>& items, Kind kindOf)
{
    QMap<QString, QByteArray> records;
    for (const T* item : items)
        records.insert(QStringLiteral("%1 %2").arg(kindOf(item)).arg(item->id()), binaryOf(item));
    return records;
}

struct Records
{
    QMap<QString, QByteArray> elements, groups, materials, rigid, mpc;
    explicit Records(const nyBdfModel& model)
    {
        elements = recordsOf(model.elements(), [](const nyFemElement* e) { return e->type(); });
        groups = recordsOf(model.groups(), [](const nyFemGroup* g) { return g->type(); });
        materials = recordsOf(model.materials(), [](const nyFemMaterial* m) { return m->kind(); });
        rigid =
            recordsOf(model.rigidConnectors(), [](const nyFemConnector* c) { return c->kind(); });
        mpc = recordsOf(model.mpcConnectors(), [](const nyFemConnector* c) { return c->kind(); });
    }
};

void expectSameRecords(const QMap<QString, QByteArray>& written,
                       const QMap<QString, QByteArray>& read, const char* what,
                       const QMap<QString, QByteArray>& cards)
{
    EXPECT_EQ(written.keys(), read.keys()) << what;
    for (auto it = written.cbegin(); it != written.cend(); ++it) {
        EXPECT_EQ(it.value(), read.value(it.key()))
            << what << " " << qPrintable(it.key()) << " read back otherwise from its card:\n"
            << cards.value(QString::fromLatin1(what) + ' ' + it.key()).constData();
    }
}

} // namespace

TEST(FemCardReadBack, EveryCardTheModelWritesLoadsWithTheValuesWritten)
{
    nyTestDir dir;
    const QByteArray corpus = nyTestData::bytes("bdf/all_cards.bdf");
    ASSERT_FALSE(corpus.isEmpty());
    nyBdfModel model;
    ASSERT_TRUE(model.load(nyTestData::path("bdf/all_cards.bdf"))) << qPrintable(model.errorText());

    // Each writer's card, and the card names the writers wrote.
    QByteArray written;
    QSet<QString> writtenNames;
    QMap<QString, QByteArray> cardOf; // by "what kind id", for the failure text
    auto take = [&](const QString& key, const QByteArray& card) {
        cardOf.insert(key, card);
        if (card.isEmpty())
            return;
        writtenNames.insert(writtenName(card));
        written += card;
    };
    for (const nyFemMaterial* m : model.materials()) {
        QByteArray card;
        m->writeCard(card);
        take(QStringLiteral("materials %1 %2").arg(m->kind()).arg(m->id()), card);
    }
    for (const nyFemGroup* g : model.groups()) {
        QByteArray card;
        g->writeCard(card);
        take(QStringLiteral("groups %1 %2").arg(g->type()).arg(g->id()), card);
    }
    for (const nyFemElement* e : model.elements()) {
        QByteArray card;
        e->writeCard(card);
        take(QStringLiteral("elements %1 %2").arg(e->type()).arg(e->id()), card);
    }
    for (const nyFemConnector* c : model.rigidConnectors()) {
        QByteArray card;
        EXPECT_TRUE(c->writeCard(card)) << "rigid element " << c->id();
        take(QStringLiteral("rigid %1 %2").arg(c->kind()).arg(c->id()), card);
    }
    for (const nyFemConnector* c : model.mpcConnectors()) {
        QByteArray card;
        EXPECT_TRUE(c->writeCard(card)) << "MPC " << c->id();
        take(QStringLiteral("mpc %1 %2").arg(c->kind()).arg(c->id()), card);
    }

    // Every card kind the reader takes is written by some class or named with its reason, and
    // every element and connector kind the factories make is in the corpus.
    QSet<QString> kept;
    for (const QString& card : nyBdfReader::cardNames()) {
        const QString reason = excludedReason(card);
        if (!reason.isEmpty()) {
            EXPECT_FALSE(writtenNames.contains(card)) << qPrintable(card) << " is written now: "
                                                      << "take it off the exclusion list";
            kept.insert(card);
            continue;
        }
        EXPECT_TRUE(writtenNames.contains(card))
            << qPrintable(card) << " is read but no card of it was written back: cover its "
            << "writer (add it to the corpus) or name it with its reason";
    }
    QSet<int32_t> elementTypes, connectorKinds;
    for (const nyFemElement* e : model.elements())
        elementTypes.insert(e->type());
    for (const nyFemConnector* c : model.rigidConnectors() + model.mpcConnectors())
        connectorKinds.insert(c->kind());
    for (int32_t code = -1; code < 256; ++code) {
        std::unique_ptr<nyFemElement> element(nyFemElement::create(code));
        if (element)
            EXPECT_TRUE(elementTypes.contains(code)) << "element type " << code << " not covered";
        std::unique_ptr<nyFemConnector> connector(nyFemConnector::create(code));
        if (connector)
            EXPECT_TRUE(connectorKinds.contains(code))
                << "connector kind " << code << " not covered";
    }

    // The written cards and the corpus cards no class writes, read back.
    const QByteArray deck = statementsOf(corpus, kept) + written + "ENDDATA\r\n";
    ASSERT_TRUE(dir.write("written.bdf", deck));
    nyBdfModel reloaded;
    ASSERT_TRUE(reloaded.load(dir.file("written.bdf"))) << qPrintable(reloaded.errorText()) << "\n"
                                                        << deck.constData();
    const Records before(model), after(reloaded);
    expectSameRecords(before.materials, after.materials, "materials", cardOf);
    expectSameRecords(before.groups, after.groups, "groups", cardOf);
    expectSameRecords(before.elements, after.elements, "elements", cardOf);
    expectSameRecords(before.rigid, after.rigid, "rigid", cardOf);
    expectSameRecords(before.mpc, after.mpc, "mpc", cardOf);
}
