// One table over every card kind the reader takes (its own card list): each kind's card from the
// all-cards corpus, added to the corpus again as it stands, with other contents under its id,
// with its id given to a card of another kind, followed by a continuation line that continues
// nothing, and with each of its numeric fields malformed. A deck a solver would stop on is
// refused naming the card or line; one it reads is loaded as it reads it. A kind the reader
// takes that the corpus lacks, and that no exclusion below names, fails the test.

#include "fem/bdf/nyBdfReader.h"
#include "fem/model/nyBdfModel.h"
#include "fem/model/nyFemNode.h"

#include "nyTestData.h"
#include "nyTestDir.h"

#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Kinds left out of a column, with the reason.
struct Exclusion
{
    const char* card;
    const char* column; // "duplicate" (identical, other contents and shared id alike)
    const char* reason;
};
const Exclusion kExclusions[] = {
    {"SPC", "duplicate", "its id names a set that many cards make up, not one card"},
    {"SPC1", "duplicate", "its id names a set that many cards make up, not one card"},
    {"MPC", "duplicate", "its id names a set that many cards make up, not one card"},
};

bool excluded(const QString& card, const char* column)
{
    for (const Exclusion& e : kExclusions) {
        if (card == QLatin1String(e.card) && qstrcmp(column, e.column) == 0)
            return true;
    }
    return false;
}

// The kinds whose ids are one space: two cards of these kinds with one id are refused. Each
// property card has its own space (an element names the property card it uses), so a property
// id shared with another property card is read as two properties. Grids and scalar points are
// one space, as a solver numbers them.
int idSpace(const QString& card)
{
    const int bucket = bdfBucketOfCard(card);
    if (bucket == nySPEC_GRID || bucket == nySPEC_POINT)
        return 100 + nySPEC_GRID;
    if (bucket < BDF_PROPERTY_CARDS)
        return 100 + bucket;
    if (card.startsWith(QLatin1String("RBE")))
        return nySPEC_ELEMENTS;
    return bucket;
}

// A card in fixed columns from its name, field width and field texts (entry k - 1 the field of
// position k); small fields 8 to a line, large 4, continuation lines with a blank or "*" name.
QByteArray cardText(const QString& name, int width, const QStringList& fields)
{
    const int perLine = 64 / width;
    QByteArray text = (name + (width == 16 ? QStringLiteral("*") : QString())).toLatin1();
    text = text.leftJustified(8, ' ');
    for (int k = 0; k < fields.size(); ++k) {
        if (k > 0 && k % perLine == 0)
            text += width == 16 ? "\r\n*       " : "\r\n        ";
        const QByteArray field = fields[k].toLatin1();
        EXPECT_LE(field.size(), width) << name.toStdString() << " field " << k + 1;
        text += field.leftJustified(width, ' ');
    }
    return text + "\r\n";
}

QStringList fieldTexts(const nyBdfElementAbstract& record)
{
    QStringList texts;
    for (const nyBdfField* field : record.fields())
        texts << field->text();
    while (!texts.isEmpty() && texts.last().isEmpty())
        texts.removeLast();
    return texts;
}

// What a load made, to compare a deck with the corpus it extends.
QString summary(const nyBdfModel& model)
{
    QString text = QStringLiteral("nodes %1 elements %2 materials %3 groups %4 systems %5 "
                                  "rigid %6 mpc %7 |")
                       .arg(model.nodes().size())
                       .arg(model.elements().size())
                       .arg(model.materials().size())
                       .arg(model.groups().size())
                       .arg(model.coordSystems().size())
                       .arg(model.rigidConnectors().size())
                       .arg(model.mpcConnectors().size());
    for (const nyFemNode* node : model.nodes())
        text += QStringLiteral(" %1,%2,%3").arg(node->x).arg(node->y).arg(node->z);
    return text;
}

struct Load
{
    explicit Load(const QByteArray& text)
    {
        EXPECT_TRUE(dir.write("deck.bdf", text));
        ok = model.load(dir.file("deck.bdf"));
    }
    nyTestDir dir;
    nyBdfModel model;
    bool ok = false;
};

struct CardTable : ::testing::Test
{
    void SetUp() override
    {
        const QByteArray corpus = nyTestData::bytes("bdf/all_cards.bdf");
        ASSERT_FALSE(corpus.isEmpty());
        const int end = corpus.indexOf("ENDDATA");
        ASSERT_GT(end, 0);
        head = corpus.left(end);
        ASSERT_TRUE(reader.readFile(corpus)) << qPrintable(reader.errorText());
        for (const nyBdfElementAbstract* record : reader.allRecords()) {
            if (!samples.contains(record->cardName()))
                samples.insert(record->cardName(), record);
        }
        Load plain(corpus);
        ASSERT_TRUE(plain.ok) << qPrintable(plain.model.errorText());
        corpusSummary = summary(plain.model);
    }

    // The corpus with cards added before its ENDDATA.
    QByteArray with(const QByteArray& cards) const { return head + cards + "ENDDATA\r\n"; }

    nyBdfReader reader; // the corpus as read, ids as in the file
    QMap<QString, const nyBdfElementAbstract*> samples;
    QByteArray head;
    QString corpusSummary;
};

// The refusal of a deck: not loaded, and the error text holds every piece.
void expectRefused(const Load& load, const QStringList& pieces)
{
    EXPECT_FALSE(load.ok);
    for (const QString& piece : pieces)
        EXPECT_TRUE(load.model.errorText().contains(piece))
            << "error: " << qPrintable(load.model.errorText())
            << "\nmissing: " << qPrintable(piece);
}

} // namespace

TEST_F(CardTable, EveryKindIsCoveredOrExcludedWithItsReason)
{
    for (const QString& card : nyBdfReader::cardNames())
        EXPECT_TRUE(samples.contains(card)) << qPrintable(card) << " has no card in the corpus";
    for (const Exclusion& e : kExclusions) {
        EXPECT_TRUE(nyBdfReader::cardNames().contains(QLatin1String(e.card))) << e.card;
        EXPECT_GT(qstrlen(e.reason), 0u);
    }
}

TEST_F(CardTable, DuplicateIds)
{
    for (const QString& card : nyBdfReader::cardNames()) {
        SCOPED_TRACE(card.toStdString());
        const nyBdfElementAbstract* sample = samples.value(card);
        if (!sample || excluded(card, "duplicate"))
            continue;
        const QStringList texts = fieldTexts(*sample);
        const QByteArray same = cardText(card, sample->fieldWidth(), texts);

        // Written twice alike: one card, the model as without the copy.
        {
            Load load(with(same));
            ASSERT_TRUE(load.ok) << qPrintable(load.model.errorText());
            EXPECT_EQ(summary(load.model), corpusSummary);
        }
        if (card == QLatin1String("SPOINT"))
            continue; // a list of ids: naming a point again is the same point

        // Other contents under the id: the last numeric field moved on (a real by 0.5, an
        // integer, a grid or a component, by 1), which keeps the card sound on its own.
        QStringList other = texts;
        for (int k = other.size() - 1; k > 0; --k) {
            bool isInt = false, isReal = false;
            const int i = other[k].toInt(&isInt);
            const double r = other[k].toDouble(&isReal);
            if (isInt) {
                other[k] = QString::number(i + 1);
                break;
            }
            if (isReal) {
                other[k] = QString::number(r + 0.5, 'f', 2);
                break;
            }
        }
        ASSERT_NE(other, texts);
        {
            Load load(with(cardText(card, sample->fieldWidth(), other)));
            expectRefused(load, {QStringLiteral("same id"), card});
        }

        // The id given to a card of the next kind of its id space (of the next property card
        // for a property).
        const QStringList kinds = nyBdfReader::cardNames();
        const int index = kinds.indexOf(card);
        QString partner;
        for (int step = 1; step < kinds.size() && partner.isEmpty(); ++step) {
            const QString next = kinds[(index + step) % kinds.size()];
            if (idSpace(next) == idSpace(card))
                partner = next;
        }
        if (partner.isEmpty() && bdfBucketOfCard(card) < BDF_PROPERTY_CARDS)
            partner = kinds[(index + 1) % BDF_PROPERTY_CARDS];
        if (card == QLatin1String("GRID") || card == QLatin1String("SPOINT"))
            partner = card == QLatin1String("GRID") ? "SPOINT" : "GRID";
        ASSERT_FALSE(partner.isEmpty());
        const nyBdfElementAbstract* partnerSample = samples.value(partner);
        ASSERT_NE(partnerSample, nullptr);
        QStringList shared = fieldTexts(*partnerSample);
        shared[0] = texts[0];
        if (partner == QLatin1String("SPOINT"))
            shared = QStringList{texts[0]};
        Load load(with(cardText(partner, partnerSample->fieldWidth(), shared)));
        if (idSpace(partner) == idSpace(card)) {
            expectRefused(load, {texts[0]});
            const QString error = load.model.errorText();
            EXPECT_TRUE(error.contains(card) || error.contains(partner)) << qPrintable(error);
        } else {
            // Another property card: read as a card of its own, every grid where it was.
            ASSERT_TRUE(load.ok) << qPrintable(partner) << ": "
                                 << qPrintable(load.model.errorText());
            EXPECT_EQ(load.model.nodes().size(), corpusSummary.section(' ', 1, 1).toInt());
        }
    }
}

TEST_F(CardTable, ContinuationLinesThatContinueNoCard)
{
    for (const QString& card : nyBdfReader::cardNames()) {
        SCOPED_TRACE(card.toStdString());
        const nyBdfElementAbstract* sample = samples.value(card);
        if (!sample)
            continue;
        const QByteArray text = cardText(card, sample->fieldWidth(), fieldTexts(*sample));
        // Another name than the card's continuation field, "+" after a large-field card, "*"
        // after a small-field one, and a "*" line whose fields start a column early.
        const QByteArray orphans[] = {"+ZZ     1.0",
                                      sample->fieldWidth() == 16 ? "+       1.0" : "*       1.0",
                                      "*      1.0             2.0"};
        for (const QByteArray& orphan : orphans) {
            SCOPED_TRACE(orphan.constData());
            Load load(with(text + orphan + "\r\n"));
            expectRefused(load, {QString::fromLatin1(orphan)});
        }
    }
}

TEST_F(CardTable, EveryNumericFieldMalformed)
{
    for (const QString& card : nyBdfReader::cardNames()) {
        SCOPED_TRACE(card.toStdString());
        const nyBdfElementAbstract* sample = samples.value(card);
        if (!sample)
            continue;
        const QStringList texts = fieldTexts(*sample);
        for (int k = 0; k < texts.size(); ++k) {
            const nyBdfField* field = sample->field(k);
            bool number = false;
            texts[k].toDouble(&number);
            if (!number || field->kind() == BDF_FIELD_STRING)
                continue;
            SCOPED_TRACE("field " + std::to_string(k + 1));
            QStringList bad = texts;
            bad[k] = QStringLiteral("1..5");
            Load load(with(cardText(card, sample->fieldWidth(), bad)));
            expectRefused(load, {card, QStringLiteral("1..5")});
        }
    }
}

// Every kind as the program writes a record (the fixed-column text of the recognised-records
// log), read back by the reader: the same card with the same numbers in every field.
TEST_F(CardTable, EveryKindWrittenReadsBackWithItsNumbers)
{
    for (const QString& card : nyBdfReader::cardNames()) {
        SCOPED_TRACE(card.toStdString());
        const nyBdfElementAbstract* sample = samples.value(card);
        if (!sample)
            continue;
        const QByteArray text = sample->toText().toLatin1() + "\r\n";
        nyBdfReader back;
        ASSERT_TRUE(back.readFile(text)) << text.constData() << qPrintable(back.errorText());
        ASSERT_EQ(back.allRecords().size(), 1u) << text.constData();
        const nyBdfElementAbstract* read = back.allRecords()[0];
        EXPECT_EQ(read->cardName(), card);
        EXPECT_EQ(read->fieldWidth(), sample->fieldWidth());
        ASSERT_EQ(read->fieldCount(), sample->fieldCount());
        for (int k = 0; k < sample->fieldCount(); ++k)
            EXPECT_TRUE(read->field(k)->equals(*sample->field(k)))
                << "field " << k + 1 << ": " << qPrintable(read->field(k)->text()) << " against "
                << qPrintable(sample->field(k)->text()) << "\n"
                << text.constData();
    }
}

// Every kind with an id of 0 or below where its id stands (its first field; the first point of
// a scalar-point list): a solver refuses the card, and so does the load, naming it. The
// renumbering must not turn such an id into a position that the model's builds take as sound.
TEST_F(CardTable, IdsOfZeroOrBelowAreRefusedNamingTheCard)
{
    for (const QString& card : nyBdfReader::cardNames()) {
        SCOPED_TRACE(card.toStdString());
        const nyBdfElementAbstract* sample = samples.value(card);
        if (!sample)
            continue;
        for (const char* id : {"0", "-1"}) {
            SCOPED_TRACE(id);
            QStringList texts = fieldTexts(*sample);
            texts[0] = QLatin1String(id);
            const QByteArray text = cardText(card, sample->fieldWidth(), texts);
            Load load(with(text));
            expectRefused(load, {card});
            // The card itself is named, not a later one that stumbles over it.
            if (qstrcmp(id, "-1") == 0)
                EXPECT_TRUE(load.model.errorText().contains(QLatin1String(id)))
                    << qPrintable(load.model.errorText());
        }
    }
}
