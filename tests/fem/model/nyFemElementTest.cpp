/*
 * Unit tests for the element and connector classes. Field texts are parsed into a card record, the
 * record is built into a model object, and the result is checked through build success, the exact
 * card bytes written, and a binary write then read back. Binary reads go through the factories by
 * type code or kind, with the buffer positioned past the record's first four bytes. Each check
 * relies on the order parse, build, write.
 */
#include "fem/bdf/nyBdfCards.h"
#include "fem/bdf/nyBdfConnectorCards.h"
#include "fem/model/nyFemConnector.h"
#include "fem/model/nyFemElement.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>

namespace {

// A card record parsed from its field texts (entry 0 the card name); null when the parse fails.
template <typename Card> std::unique_ptr<Card> card(std::initializer_list<const char*> list)
{
    // The record is returned on the heap so that a failed parse can give null. Callers test the
    // pointer before building, as in `bad && m.build(*bad)`.
    auto record = std::make_unique<Card>();
    const nyBdfFieldTexts texts(list.begin(), list.end());
    if (!record->parse(texts))
        return nullptr;
    return record;
}

// A parse failure and a build failure both give false, so a false result does not say which step
// refused. When out is given, the built element stays with the caller for later checks; otherwise
// a local one is built and dropped.
template <typename Element, typename Card>
bool builds(std::initializer_list<const char*> list, Element* out = nullptr)
{
    const auto record = card<Card>(list);
    if (!record)
        return false;
    Element local;
    Element& e = out ? *out : local;
    return e.build(*record);
}

QByteArray cardOf(const nyFemElement& e)
{
    QByteArray out;
    e.writeCard(out);
    return out;
}

QByteArray binaryOf(const nyFemElement& e)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // EXPECT and not ASSERT, because gtest's ASSERT cannot be used in a function that returns a
    // value. A failed write still returns whatever bytes were written.
    EXPECT_TRUE(e.writeBinary(&buffer));
    return buffer.data();
}

// Reads a binary record back through the class its type code names.
std::unique_ptr<nyFemElement> readBack(const QByteArray& bytes, int32_t asType)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // readBinary is handed the record after its first four bytes. The connector tests below use
    // the same skip.
    buffer.seek(4);
    // The class comes from asType and not from the bytes, so a record can be read by a class other
    // than the one that wrote it.
    std::unique_ptr<nyFemElement> e(nyFemElement::create(asType));
    // Null both when the code names no class and when the read fails.
    if (!e || !e->readBinary(&buffer))
        return nullptr;
    return e;
}

} // namespace

TEST(FemElement, BuildChecksFromTheEdgeList)
{
    // Grids 1,2,3,4 are distinct and build. The next three repeat grid 1, use id 0, and leave the
    // property field empty, and each is refused.
    EXPECT_TRUE((builds<nyFemElementQuad4, nyBdfElementQuad4>({"CQUAD4", "1", "2", "1", "2", "3", "4"})));
    EXPECT_FALSE((builds<nyFemElementQuad4, nyBdfElementQuad4>({"CQUAD4", "1", "2", "1", "2", "1", "4"})));
    EXPECT_FALSE((builds<nyFemElementQuad4, nyBdfElementQuad4>({"CQUAD4", "0", "2", "1", "2", "3", "4"})));
    EXPECT_FALSE((builds<nyFemElementQuad4, nyBdfElementQuad4>({"CQUAD4", "1", "", "1", "2", "3", "4"})));

    nyFemElementTri6 tri6;
    // The empty fourth midside field is kept as 0, so the positions stay fixed: {0, 5, 6}.
    EXPECT_TRUE((builds<nyFemElementTri6, nyBdfElementTria6>({"CTRIA6", "1", "2", "1", "2", "3", "", "5", "6"}, &tri6)));
    EXPECT_EQ(tri6.midSideGrids(), (QVector<int32_t>{0, 5, 6}));
    // A midside grid equal to corner grid 2 is refused.
    EXPECT_FALSE((builds<nyFemElementTri6, nyBdfElementTria6>({"CTRIA6", "1", "2", "1", "2", "3", "2"})));

    nyFemElementTri3 integerTheta, realTheta;
    // An integer in this field is read as mcid (7, theta 0). The real 30.0 below goes to theta
    // instead, with mcid -1.
    EXPECT_TRUE((builds<nyFemElementTri3, nyBdfElementTria3>({"CTRIA3", "1", "2", "1", "2", "3", "7"}, &integerTheta)));
    EXPECT_EQ(integerTheta.mcid(), 7);
    EXPECT_EQ(integerTheta.theta(), 0.0f);
    EXPECT_TRUE((builds<nyFemElementTri3, nyBdfElementTria3>({"CTRIA3", "1", "2", "1", "2", "3", "30.0"}, &realTheta)));
    EXPECT_EQ(realTheta.mcid(), -1);
    EXPECT_EQ(realTheta.theta(), 30.0f);
    EXPECT_FALSE((builds<nyFemElementTri3, nyBdfElementTria3>(
        {"CTRIA3", "1", "2", "1", "2", "3", "", "", "", "", "2"})));
    EXPECT_FALSE((builds<nyFemElementTri3, nyBdfElementTria3>(
        {"CTRIA3", "1", "2", "1", "2", "3", "", "", "", "", "", "1.0", "-1.0"})));

    // Bars: G0 against the end grids, pin flags.
    EXPECT_FALSE((builds<nyFemElementBar, nyBdfElementBar>({"CBAR", "1", "2", "1", "2", "2"})));
    // '127' in this field is refused, while '456' below is accepted and stored as codes()[0].
    EXPECT_FALSE((builds<nyFemElementBar, nyBdfElementBar>(
        {"CBAR", "1", "2", "1", "2", "3", "", "", "", "127"})));
    nyFemElementBar bar;
    // G0 3 differs from end grids 1 and 2. The one offset value 0.5 still gives offsetCount() 2.
    EXPECT_TRUE((builds<nyFemElementBar, nyBdfElementBar>(
        {"CBAR", "1", "2", "1", "2", "3", "", "", "", "456", "", "", "0.5"}, &bar)));
    EXPECT_EQ(bar.codes()[0], 456);
    EXPECT_EQ(bar.offsetCount(), 2);
    EXPECT_EQ(bar.g0(), 3);

    EXPECT_FALSE((builds<nyFemElementBush, nyBdfElementBush>(
        {"CBUSH", "1", "2", "1", "2", "3", "", "", "", "", "3"})));
    nyFemElementBush bush;
    // With the G0 field empty, g0() reports -10. The values after it give offsetCount 4, with the
    // last field's 3.0 at offsets()[3].
    EXPECT_TRUE((builds<nyFemElementBush, nyBdfElementBush>(
        {"CBUSH", "1", "2", "1", "2", "", "", "", "0", "0.5", "0", "1.0", "2.0", "3.0"}, &bush)));
    EXPECT_EQ(bush.g0(), -10);
    EXPECT_EQ(bush.offsetCount(), 4);
    EXPECT_EQ(bush.offsets()[3], 3.0f);

    // Fasteners.
    EXPECT_FALSE((builds<nyFemElementFast, nyBdfElementFast>({"CFAST", "1", "2", "ELEM", "5", "5", "", "1", "2"})));
    EXPECT_FALSE((builds<nyFemElementFast, nyBdfElementFast>({"CFAST", "1", "2", "GRID", "5", "6", "", "1", "2"})));
    nyFemElementFast fast;
    // The three trailing reals land in xs() in order, while gs() reads 0.
    EXPECT_TRUE((builds<nyFemElementFast, nyBdfElementFast>(
        {"CFAST", "1", "2", "PROP", "5", "6", "4", "", "", "1.0", "2.0", "3.0"}, &fast)));
    EXPECT_EQ(fast.gs(), 0);
    EXPECT_EQ(fast.xs()[2], 3.0f);
}

TEST(FemElement, CardBytes)
{
    nyFemElementTetra tetra;
    ASSERT_TRUE((builds<nyFemElementTetra, nyBdfElementTetra>({"CTETRA", "7", "2", "1", "2", "3", "4"}, &tetra)));
    // Each small field is padded to eight columns, the last one included, and the line ends with
    // CRLF.
    EXPECT_EQ(cardOf(tetra), QByteArray("CTETRA  7       2       1       2       3       4       \r\n"));

    nyFemElementHexa hexa;
    ASSERT_TRUE((builds<nyFemElementHexa, nyBdfElementHexa>(
        {"CHEXA", "1", "2", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13",
         "14", "15", "16", "17", "18", "19", "20"},
        &hexa)));
    // Twenty grids take three lines. Eight fields follow the name on the first line, eight follow
    // a blank name field on the next, and the last four go on a third.
    const QByteArray hexaCard = cardOf(hexa);
    EXPECT_EQ(hexaCard,
              QByteArray("CHEXA   1       2       1       2       3       4       5       6       \r\n"
                         "        7       8       9       10      11      12      13      14      \r\n"
                         "        15      16      17      18      19      20      \r\n"));

    nyFemElementQuad4 quad;
    ASSERT_TRUE((builds<nyFemElementQuad4, nyBdfElementQuad4>(
        {"CQUAD4", "1", "2", "1", "2", "3", "4", "", "", "", "1"}, &quad)));
    // Only the set trailing field forces the continuation. The empty fields before it are written
    // as blank columns.
    EXPECT_EQ(cardOf(quad), QByteArray("CQUAD4  1       2       1       2       3       4       "
                                       "                \r\n                1       \r\n"));

    QByteArray large;
    // Large fields take sixteen columns after a '*'-marked name, four per line. Unlike the
    // small-field writer, the last line here ends without CRLF.
    tetra.writeLargeFields(large, "CTETRA");
    EXPECT_EQ(large, QByteArray("CTETRA* 7               2               1               2               \r\n"
                                "*       3               4               "));
}

TEST(FemElement, BinaryRoundTripPerClassAndWrongKind)
{
    nyFemElementTri3 tri3;
    // Each element sets optional fields, such as offsets, orientation or an empty hexa grid, so
    // the round trip covers more than a minimal record.
    ASSERT_TRUE((builds<nyFemElementTri3, nyBdfElementTria3>(
        {"CTRIA3", "1", "2", "1", "2", "3", "7", "0.5", "", "", "1", "1.0", "2.0", "3.0"}, &tri3)));
    nyFemElementBeam beam;
    ASSERT_TRUE((builds<nyFemElementBeam, nyBdfElementBeam>(
        {"CBEAM", "3", "4", "1", "2", "0.0", "1.0", "0.0", "", "12", "", "", "", "0.5"}, &beam)));
    nyFemElementFast fast;
    ASSERT_TRUE((builds<nyFemElementFast, nyBdfElementFast>(
        {"CFAST", "1", "2", "PROP", "5", "6", "", "1", "2"}, &fast)));
    nyFemElementHexa hexa;
    ASSERT_TRUE((builds<nyFemElementHexa, nyBdfElementHexa>(
        {"CHEXA", "1", "2", "1", "2", "3", "4", "5", "6", "7", "8", "", "10"}, &hexa)));

    for (const nyFemElement* e : {static_cast<const nyFemElement*>(&tri3),
                                  static_cast<const nyFemElement*>(&beam),
                                  static_cast<const nyFemElement*>(&fast),
                                  static_cast<const nyFemElement*>(&hexa)}) {
        const QByteArray bytes = binaryOf(*e);
        const auto back = readBack(bytes, e->type());
        ASSERT_TRUE(back) << e->type();
        EXPECT_EQ(binaryOf(*back), bytes) << e->type();
        // Comparing cards as well as bytes shows that the fields read back drive the writer the
        // same way.
        EXPECT_EQ(cardOf(*back), cardOf(*e)) << e->type();
        // A short record fails.
        EXPECT_FALSE(readBack(bytes.left(bytes.size() - 1), e->type())) << e->type();
    }
    // The tri3 record read by the quad4 class must be refused.
    EXPECT_FALSE(readBack(binaryOf(tri3), ELEMENT_QUAD4));
}

// ---- connectors ----

TEST(FemConnector, MpcBuildAndCard)
{
    // The terms are (grid, components, coefficient): (5, 1, 1.0) and (6, 1, -1.0). The
    // coefficients are written with four decimals.
    const auto record = card<nyBdfElementMpc>({"MPC", "7", "5", "1", "1.0", "6", "1", "-1.0"});
    ASSERT_TRUE(record);
    nyFemConnectorMPC mpc;
    ASSERT_TRUE(mpc.build(*record));
    QByteArray out;
    mpc.writeCard(out);
    // Two terms still end with a blank continuation line.
    EXPECT_EQ(out, QByteArray("MPC     7       5       1       1.0000  6       1       -1.0000 \r\n"
                              "                \r\n"));

    const auto three = card<nyBdfElementMpc>(
        {"MPC", "7", "5", "1", "1.0", "6", "1", "-1.0", "", "", "8", "2", "2.0"});
    ASSERT_TRUE(three);
    nyFemConnectorMPC mpc3;
    ASSERT_TRUE(mpc3.build(*three));
    out.clear();
    mpc3.writeCard(out);
    // The third term (8, 2, 2.0) starts a continuation after the two blank fields that close the
    // previous line.
    EXPECT_TRUE(out.endsWith("\r\n                8       2       2.0000  \r\n")) << out.constData();

    // Component fields 7 and 0 are each refused, at parse or at build.
    for (auto texts : {std::initializer_list<const char*>{"MPC", "7", "5", "7", "1.0"},
                       std::initializer_list<const char*>{"MPC", "7", "0", "1", "1.0"}}) {
        const auto bad = card<nyBdfElementMpc>(texts);
        nyFemConnectorMPC m;
        EXPECT_FALSE(bad && m.build(*bad));
    }

    // A last term without its coefficient (or its components) is completed with 0.
    const auto shortTerm = card<nyBdfElementMpc>({"MPC", "7", "5", "1", "1.0", "6"});
    ASSERT_TRUE(shortTerm);
    nyFemConnectorMPC completed;
    ASSERT_TRUE(completed.build(*shortTerm));
    ASSERT_EQ(completed.m_terms.size(), 2);
    EXPECT_EQ(completed.m_terms[1].components, 0);
    EXPECT_EQ(completed.m_coefficients[1], 0.0f);

    // Binary: an id of 0 fails.
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    mpc.writeBinary(&buffer);
    QByteArray bytes = buffer.data();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    in.seek(4);
    nyFemConnectorMPC back;
    ASSERT_TRUE(back.readBinary(&in));
    EXPECT_EQ(back.m_coefficients, mpc.m_coefficients);
    // Byte 4 is the first byte readBinary sees after the four-byte skip. Zeroing it makes the read
    // fail.
    bytes[4] = 0;
    QBuffer zero(&bytes);
    zero.open(QIODevice::ReadOnly);
    zero.seek(4);
    nyFemConnectorMPC none;
    EXPECT_FALSE(none.readBinary(&zero));
}

TEST(FemConnector, RigidElements)
{
    // Fields: id 9, independent grid 1, components 123, dependent grid 2.
    const auto one = card<nyBdfElementRBE2>({"RBE2", "9", "1", "123", "2"});
    ASSERT_TRUE(one);
    nyFemConnectorRBE2 rbe2;
    ASSERT_TRUE(rbe2.build(*one));
    QByteArray out;
    rbe2.writeCard(out);
    EXPECT_EQ(out, QByteArray("RBE2    9       1       123     2       \r\n"));

    // The empty field after grid 6 is skipped, leaving thirteen dependents. The writer lays them
    // out as 2–6 and 7–14, then adds a blank continuation line.
    const auto many = card<nyBdfElementRBE2>({"RBE2", "9", "1", "123", "2", "3", "4", "5", "6",
                                              "", "7", "8", "9", "10", "11", "12", "13", "14"});
    ASSERT_TRUE(many);
    nyFemConnectorRBE2 long2;
    ASSERT_TRUE(long2.build(*many));
    EXPECT_EQ(long2.m_dependentGrids.size(), 13);
    out.clear();
    long2.writeCard(out);
    EXPECT_EQ(out, QByteArray("RBE2    9       1       123     2       3       4       5       6       \r\n"
                              "        7       8       9       10      11      12      13      14      \r\n"
                              "        \r\n"));

    // The real '1.0-5' after the grids ends the grid list, so only 2 and 3 are dependents.
    const auto alpha = card<nyBdfElementRBE2>({"RBE2", "9", "1", "123", "2", "3", "1.0-5"});
    nyFemConnectorRBE2 withAlpha;
    ASSERT_TRUE(alpha && withAlpha.build(*alpha));
    EXPECT_EQ(withAlpha.m_dependentGrids, (QVector<int32_t>{2, 3}));

    // The label field decides: 'UX' is refused, while 'UM' is accepted and the grid and components
    // after it become one dependent entry.
    const auto rbe1ux = card<nyBdfElementRBE1>({"RBE1", "4", "1", "123", "", "", "", "", "", "",
                                                "UX", "2", "456"});
    nyFemConnectorRBE1 ux;
    EXPECT_FALSE(rbe1ux && ux.build(*rbe1ux));
    const auto rbe1 = card<nyBdfElementRBE1>({"RBE1", "4", "1", "123", "", "", "", "", "", "",
                                              "UM", "2", "456"});
    nyFemConnectorRBE1 good;
    ASSERT_TRUE(rbe1 && good.build(*rbe1));
    ASSERT_EQ(good.m_dependent.size(), 1);
    EXPECT_EQ(good.m_dependent[0].components, 456);

    // Weight and components with no grid after them are refused, and grid 0 is refused as well.
    // Grids 2 and 3 build as one group.
    const auto rbe3six = card<nyBdfElementRBE3>({"RBE3", "5", "", "1", "123", "1.0", "123"});
    nyFemConnectorRBE3 six;
    EXPECT_FALSE(rbe3six && six.build(*rbe3six));
    const auto rbe3zero = card<nyBdfElementRBE3>({"RBE3", "5", "", "1", "123", "1.0", "123", "0", "3"});
    nyFemConnectorRBE3 zero;
    EXPECT_FALSE(rbe3zero && zero.build(*rbe3zero));
    const auto rbe3 = card<nyBdfElementRBE3>({"RBE3", "5", "", "1", "123", "1.0", "123", "2", "3"});
    nyFemConnectorRBE3 ok;
    ASSERT_TRUE(rbe3 && ok.build(*rbe3));
    ASSERT_EQ(ok.m_groups.size(), 1);
    EXPECT_EQ(ok.m_groups[0].grids, (QVector<int32_t>{2, 3}));

    // Binary round trips of the rigid kinds.
    for (const nyFemConnector* c : {static_cast<const nyFemConnector*>(&long2),
                                    static_cast<const nyFemConnector*>(&good),
                                    static_cast<const nyFemConnector*>(&ok)}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(c->writeBinary(&buffer));
        QByteArray bytes = buffer.data();
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        in.seek(4);
        // The factory rebuilds each connector from its kind, and the check compares written cards
        // rather than bytes.
        std::unique_ptr<nyFemConnector> back(nyFemConnector::create(c->kind()));
        ASSERT_TRUE(back->readBinary(&in)) << c->kind();
        QByteArray a, b;
        c->writeCard(a);
        back->writeCard(b);
        EXPECT_EQ(a, b) << c->kind();
    }
}
