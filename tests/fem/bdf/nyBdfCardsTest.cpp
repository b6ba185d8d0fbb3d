/*
 * Tests for how the BDF card records parse their fields. Each test builds a card's field texts
 * with `texts`, passes them to a record's parse, and checks the typed field values, `fieldCount`,
 * the regenerated field texts from `fieldTexts`, or the echoed `recordText`. The first group
 * covers fixed layouts: blank and missing fields, a failure part-way through a card, union fields
 * and their sub-kinds, and per-card field counts. The later groups cover cards whose field lists
 * grow on parse: RBE1, RBE2, RBE3, SPC1 and MPC, whose repeating groups run over continuation
 * lines. Every case parses into a fresh record.
 */
#include "fem/bdf/nyBdfCards.h"
#include "fem/bdf/nyBdfConnectorCards.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Element 0 is the card name and the rest are fields in card order; an "" entry is a field the
// card left blank.
nyBdfFieldTexts texts(std::initializer_list<const char*> list)
{
    nyBdfFieldTexts result;
    for (const char* text : list)
        result.emplace_back(text);
    return result;
}

// The text forms of a record's field list, for comparing layouts.
QStringList fieldTexts(const nyBdfElementAbstract& record)
{
    // `fields()` excludes the card name, so the expected lists below start at the record's id.
    QStringList result;
    for (const nyBdfField* field : record.fields())
        result << field->text();
    return result;
}

TEST(BdfGenericParse, GridWithBlankAndMissingFields)
{
    nyBdfElementGrid grid;
    // Only five fields are given, yet `fieldCount` is 8: the count follows the card's layout, and
    // each field past the input reads as its blank mark.
    ASSERT_TRUE(grid.parse(texts({"GRID", "7", "", "1.0", "2.0", "3.0"})));
    EXPECT_EQ(grid.m_id.value(), 7);
    EXPECT_EQ(grid.m_cp.value(), BDF_BLANK_INT);
    EXPECT_FLOAT_EQ(grid.m_x[0].value(), 1.0f);
    EXPECT_FLOAT_EQ(grid.m_x[1].value(), 2.0f);
    EXPECT_FLOAT_EQ(grid.m_x[2].value(), 3.0f);
    EXPECT_EQ(grid.m_cd.value(), BDF_BLANK_INT);
    EXPECT_EQ(grid.m_seid.value(), BDF_BLANK_INT);
    EXPECT_EQ(grid.m_ps.value(), QString());
    EXPECT_EQ(grid.fieldCount(), 8);
    EXPECT_EQ(grid.cardName(), QStringLiteral("GRID"));
}

TEST(BdfGenericParse, FailedFieldLeavesLaterFieldsBlank)
{
    nyBdfElementGrid grid;
    // "1,5" fails on the first coordinate. Parsing stops there, so every later field keeps its
    // blank mark, including SEID, whose text "123" was valid.
    EXPECT_FALSE(grid.parse(texts({"GRID", "3", "0", "1,5", "2.0", "3.0", "", "123"})));
    EXPECT_EQ(grid.m_id.value(), 3);
    EXPECT_EQ(grid.m_cp.value(), 0);
    for (const nyBdfFieldFloat& x : grid.m_x)
        EXPECT_EQ(x.value(), BDF_BLANK_REAL);
    EXPECT_EQ(grid.m_cd.value(), BDF_BLANK_INT);
    EXPECT_EQ(grid.m_ps.value(), QString());
    // `recordText` pads the name and each field to 9 columns; "1,5" appears unchanged even though
    // it failed.
    EXPECT_EQ(grid.m_seid.value(), BDF_BLANK_INT);
    // The record text echoes the card as given.
    EXPECT_EQ(
        grid.recordText(),
        QStringLiteral("GRID     3        0        1,5      2.0      3.0               123      "));
}

TEST(BdfGenericParse, AllFieldsAndMoreThanFields)
{
    nyBdfElementQuad4 quad;
    // Fifteen fields are given to a 14-field layout; the surplus "99" is ignored and the parse
    // still succeeds.
    ASSERT_TRUE(quad.parse(texts({"CQUAD4", "1", "2", "3", "4", "5", "6", "45.0", "0.1", "", "1",
                                  "0.5", "0.6", "0.7", "0.8", "99"})));
    EXPECT_EQ(quad.m_eid.value(), 1);
    // Fields run EID, PID, then four grids, so `m_g[3]` is the fifth input field, "6".
    EXPECT_EQ(quad.m_g[3].value(), 6);
    EXPECT_EQ(quad.m_theta.valueKind(), BDF_UNION_REAL);
    EXPECT_FLOAT_EQ(quad.m_theta.realValue(), 45.0f);
    EXPECT_FLOAT_EQ(quad.m_zoffs.value(), 0.1f);
    EXPECT_EQ(quad.m_tflag.value(), 1);
    EXPECT_FLOAT_EQ(quad.m_t[3].value(), 0.8f);
    EXPECT_EQ(quad.fieldCount(), 14);
    // Only the card name and the first eight fields are echoed.
    EXPECT_EQ(quad.recordText().size(), 9 * 9);
    EXPECT_TRUE(quad.recordText().startsWith(QStringLiteral("CQUAD4   1        2        ")));

    nyBdfElementQuad4 shortQuad;
    ASSERT_TRUE(shortQuad.parse(texts({"CQUAD4", "1", "2", "3", "4", "5", "6"})));
    // An absent THETA leaves the union as the EMPTY keyword rather than a blank number.
    EXPECT_EQ(shortQuad.m_theta.valueKind(), BDF_UNION_KEYWORD);
    EXPECT_EQ(shortQuad.m_theta.intValue(), BDF_KEYWORD_EMPTY);
    EXPECT_EQ(shortQuad.m_zoffs.value(), BDF_BLANK_REAL);
    EXPECT_EQ(shortQuad.m_tflag.value(), BDF_BLANK_INT);
}

TEST(BdfGenericParse, UnionAndCharacterPositions)
{
    struct Case
    {
        const char* theta;
        bool accepted;
        int valueKind;
    };
    // A union field takes a real, an integer or a known keyword. An unknown word fails the parse
    // but leaves the sub-kind as keyword.
    const Case cases[] = {{"30.0", true, BDF_UNION_REAL},
                          {"5", true, BDF_UNION_INT},
                          {"YES", true, BDF_UNION_KEYWORD},
                          {"ABC", false, BDF_UNION_KEYWORD}};
    for (const Case& c : cases) {
        nyBdfElementTria3 tria;
        EXPECT_EQ(tria.parse(texts({"CTRIA3", "1", "2", "3", "4", "5", c.theta})), c.accepted)
            << c.theta;
        EXPECT_EQ(tria.m_theta.valueKind(), c.valueKind) << c.theta;
    }

    nyBdfElementPBush bushDefaults;
    ASSERT_TRUE(bushDefaults.parse(texts({"PBUSH", "4"})));
    // With only the id given, both keyword fields take their defaults.
    EXPECT_EQ(bushDefaults.m_stiffnessKeyword.value(), QStringLiteral("K"));
    EXPECT_EQ(bushDefaults.m_stressKeyword.value(), QStringLiteral("RCV"));
    nyBdfElementPBush bushShifted;
    ASSERT_TRUE(bushShifted.parse(
        texts({"PBUSH", "4", "K", "1.", "2.", "3.", "4.", "5.", "6.", "RCV", "0.5"})));
    // `textField` indexes count from 0 after the card name: "4" is 0, "K" is 1, and the six reals
    // are 2 to 7.
    EXPECT_EQ(bushShifted.textField(8), QStringLiteral("RCV"));
    EXPECT_EQ(bushShifted.textField(9), QStringLiteral("0.5"));

    nyBdfElementBar bar;
    // The same trailing "GGG" is accepted as CBAR's OFFT but fails CBEAM's parse.
    EXPECT_TRUE(bar.parse(texts({"CBAR", "1", "2", "3", "4", "0.", "1.", "0.", "GGG"})));
    EXPECT_EQ(bar.m_offt.value(), QStringLiteral("GGG"));
    nyBdfElementBeam beam;
    EXPECT_FALSE(beam.parse(texts({"CBEAM", "1", "2", "3", "4", "0.", "1.", "0.", "GGG"})));

    nyBdfElementPSolid badStress, goodStress, intStress;
    // The fifth field accepts a keyword or an integer and refuses another word.
    EXPECT_FALSE(badStress.parse(texts({"PSOLID", "1", "2", "", "", "GRID"})));
    EXPECT_TRUE(goodStress.parse(texts({"PSOLID", "1", "2", "", "", "YES"})));
    EXPECT_TRUE(intStress.parse(texts({"PSOLID", "1", "2", "", "", "1"})));
}

TEST(BdfCardRecords, FieldCountsFollowTheCardLayouts)
{
    struct Case
    {
        nyBdfElementAbstract* record;
        int fields;
    };
    // RBE1, RBE2, RBE3, SPC1 and MPC start with only their fixed fields; parsing adds their
    // groups.
    const Case cases[] = {
        {new nyBdfElementGrid, 8},    {new nyBdfElementPSolid, 6},  {new nyBdfElementTetra, 12},
        {new nyBdfElementPenta, 17},  {new nyBdfElementHexa, 22},   {new nyBdfElementPShell, 11},
        {new nyBdfElementTria3, 13},  {new nyBdfElementQuad4, 14},  {new nyBdfElementTria6, 14},
        {new nyBdfElementQuad8, 17},  {new nyBdfElementPRod, 6},    {new nyBdfElementRod, 4},
        {new nyBdfElementPBar, 19},   {new nyBdfElementBar, 16},    {new nyBdfElementPBush, 14},
        {new nyBdfElementBush, 13},   {new nyBdfElementPbeam, 48},  {new nyBdfElementBeam, 18},
        {new nyBdfElementSpoint, 8},  {new nyBdfElementPFast, 12},  {new nyBdfElementFast, 11},
        {new nyBdfElementRBE1, 1},    {new nyBdfElementRBE2, 3},    {new nyBdfElementRBE3, 4},
        {new nyBdfElementMat1, 12},   {new nyBdfElementMat2, 17},   {new nyBdfElementMat8, 19},
        {new nyBdfElementMat9, 31},   {new nyBdfElementSpc1, 2},    {new nyBdfElementSpc, 7},
        {new nyBdfElementMpc, 1},     {new nyBdfElementCord1C, 8},  {new nyBdfElementCord1R, 8},
        {new nyBdfElementCord1S, 8},  {new nyBdfElementCord2C, 11}, {new nyBdfElementCord2R, 11},
        {new nyBdfElementCord2S, 11},
    };
    for (const Case& c : cases) {
        // The card name labels the failure so a wrong count can be traced to its card.
        EXPECT_EQ(c.record->fieldCount(), c.fields) << qPrintable(c.record->cardName());
        delete c.record;
    }
}

TEST(BdfCardRecords, PbeamKeepsItsPositions)
{
    nyBdfFieldTexts list = texts({"PBEAM", "1", "2"});
    // Positions 3 to 16, then SO at 17 and X/XB at 18.
    const char* values[] = {"3.",  "4.",  "5.",  "6.",  "7.",  "8.",  "9.",  "10.",
                            "11.", "12.", "13.", "14.", "15.", "16.", "YES", "1.0"};
    for (const char* v : values)
        list.emplace_back(v);
    nyBdfElementPbeam beam;
    ASSERT_TRUE(beam.parse(list));
    EXPECT_FLOAT_EQ(beam.realField(2), 3.0f);
    EXPECT_FLOAT_EQ(beam.realField(15), 16.0f);
    EXPECT_EQ(beam.m_so.intValue(), BDF_KEYWORD_YES);
    EXPECT_FLOAT_EQ(beam.m_xxb.value(), 1.0f);
}

TEST(BdfCardRecords, IdComparisonAndEqualityIgnoringId)
{
    nyBdfElementGrid a, b, c;
    a.parse(texts({"GRID", "3"}));
    b.parse(texts({"GRID", "8"}));
    c.parse(texts({"GRID", "9"}));
    const nyBdfElementAbstract* pa = &a;
    const nyBdfElementAbstract* pb = &b;
    const nyBdfElementAbstract* pc = &c;
    // The comparator takes pointers to element pointers and returns -1, 0 or 1 by id.
    EXPECT_EQ(compareBdfElementsById(&pa, &pb), -1);
    EXPECT_EQ(compareBdfElementsById(&pb, &pb), 0);
    EXPECT_EQ(compareBdfElementsById(&pc, &pb), 1);

    nyBdfElementQuad4 q1, q2, q3;
    q1.parse(texts({"CQUAD4", "1", "2", "3", "4", "5", "6", "0"}));
    q2.parse(texts({"CQUAD4", "9", "2", "3", "4", "5", "6", "0"}));
    // "0" and "0.0" give THETA different union sub-kinds, so q1 and q3 differ even though they are
    // numerically equal.
    q3.parse(texts({"CQUAD4", "1", "2", "3", "4", "5", "6", "0.0"}));
    EXPECT_TRUE(q1.equalsIgnoringId(q2));
    EXPECT_FALSE(q1.equalsIgnoringId(q3));

    nyBdfElementMat1 m1, m2;
    m1.parse(texts({"MAT1", "1", "7.e4", "", "0.3"}));
    m2.parse(texts({"MAT1", "2", "7.e4", "", "0.3"}));
    EXPECT_TRUE(m1.equalsIgnoringId(m2));
    nyBdfElementMat2 other;
    // MAT2 has the same fields as MAT1, but a record of a different card type is never equal.
    other.parse(texts({"MAT2", "2", "7.e4", "", "0.3"}));
    EXPECT_FALSE(m1.equalsIgnoringId(other));
}

// ---- cards with repeating groups ----

TEST(BdfRbe1, PairsUmAndAlphaOverFourLines)
{
    nyBdfElementRBE1 rbe;
    // Field 8 of each line and the name field of each continuation line are blank. RBE1 keeps
    // these slots, so all 28 inputs become fields.
    ASSERT_TRUE(rbe.parse(texts({"RBE1", "1",  "11",  "1",  "12",  "2",  "13",  "3", "", // line 1
                                 "",     "14", "4",   "15", "5",   "16", "6",   "",      // line 2
                                 "UM",   "21", "123", "22", "123", "23", "123", "",      // line 3
                                 "",     "24", "456", "0.5"})));                         // line 4
    EXPECT_EQ(rbe.fieldCount(), 28);
    const QStringList expected = {"1",   "11", "1",   "12", "2", "13", "3",   "",   "",    "14",
                                  "4",   "15", "5",   "16", "6", "",   "UM",  "21", "123", "22",
                                  "123", "23", "123", "",   "",  "24", "456", "0.5"};
    EXPECT_EQ(fieldTexts(rbe), expected);
    // Four pairs follow UM: 21, 22, 23 and 24 with their components.
    EXPECT_EQ(rbe.m_dependentGrids.size(), 4u);
    EXPECT_FLOAT_EQ(rbe.m_alpha.value(), 0.5f);
    EXPECT_EQ(rbe.recordText().size(), 9 * 9);
}

TEST(BdfRbe1, ShortFormsAndFailures)
{
    nyBdfElementRBE1 withUm;
    ASSERT_TRUE(withUm.parse(texts({"RBE1", "1", "2", "123456", "UM", "3", "123456"})));
    // UM given in position 4 is moved to the start of the next line, so the first line is padded
    // to eight fields with blanks.
    const QStringList expected = {"1", "2", "123456", "", "", "", "", "", "UM", "3", "123456"};
    EXPECT_EQ(fieldTexts(withUm), expected);

    nyBdfElementRBE1 noUm;
    ASSERT_TRUE(noUm.parse(texts({"RBE1", "1", "2", "123456"})));
    // Without UM, the record keeps one full line: eight fields.
    EXPECT_EQ(noUm.fieldCount(), 8);
    EXPECT_TRUE(noUm.m_um.value().isEmpty());

    // Failing inputs: no independent pair, a non-blank line-end slot ("X"), an unpaired UM grid, a
    // misspelt UM, and a misaligned UM group.
    const nyBdfFieldTexts failing[] = {
        texts({"RBE1", "1", "2"}),
        texts({"RBE1", "1", "2", "1", "3", "2", "4", "3", "X", "", "5", "1"}),
        texts({"RBE1", "1", "2", "123456", "UM", "3"}),
        texts({"RBE1", "1", "2", "123456", "UX", "3", "123456"}),
        texts({"RBE1", "1", "2", "123456", "UM", "", "1", "3", "1"}),
    };
    for (const nyBdfFieldTexts& list : failing) {
        nyBdfElementRBE1 rbe;
        EXPECT_FALSE(rbe.parse(list)) << list.size();
        // A failed parse takes the field list back to the single fixed field.
        EXPECT_EQ(rbe.fieldCount(), 1);
    }
}

TEST(BdfRbe2, DependentGridsAndAlpha)
{
    nyBdfElementRBE2 plain;
    ASSERT_TRUE(plain.parse(texts({"RBE2", "10", "1", "123456", "2", "3", "4"})));
    EXPECT_EQ(fieldTexts(plain), QStringList({"10", "1", "123456", "2", "3", "4"}));
    EXPECT_TRUE(plain.m_alpha.isBlank());

    nyBdfElementRBE2 alpha;
    // The blank between grids is dropped, and the trailing real "1.5-5" is read as alpha. That
    // gives 3 fixed fields + 2 grids + alpha = 6.
    ASSERT_TRUE(alpha.parse(texts({"RBE2", "10", "1", "123456", "2", "", "3", "1.5-5"})));
    EXPECT_EQ(alpha.m_dependentGrids.size(), 2u);
    EXPECT_FLOAT_EQ(alpha.m_alpha.value(), 1.5e-5f);
    EXPECT_EQ(alpha.fieldCount(), 6);

    // Refused: THRU among the grids, a real before the last field, no dependent grid, and no
    // component field.
    const nyBdfFieldTexts failing[] = {
        texts({"RBE2", "10", "1", "123456", "2", "THRU", "4"}),
        texts({"RBE2", "10", "1", "123456", "2", "2.5", "4"}),
        texts({"RBE2", "10", "1", "123456"}),
        texts({"RBE2", "10", "1"}),
    };
    for (const nyBdfFieldTexts& list : failing) {
        nyBdfElementRBE2 rbe;
        EXPECT_FALSE(rbe.parse(list)) << list.size();
    }
}

TEST(BdfRbe3, WeightGroups)
{
    nyBdfElementRBE3 rbe;
    ASSERT_TRUE(rbe.parse(
        texts({"RBE3", "100", "", "1", "123456", "1.0", "123", "2", "3", "0.5", "123", "4", "5"})));
    ASSERT_EQ(rbe.m_weightGroups.size(), 2u);
    EXPECT_FLOAT_EQ(rbe.m_weightGroups[0].weight.value(), 1.0f);
    EXPECT_EQ(rbe.m_weightGroups[0].component.value(), QStringLiteral("123"));
    ASSERT_EQ(rbe.m_weightGroups[0].grids.size(), 2u);
    EXPECT_EQ(rbe.m_weightGroups[0].grids[1].value(), 3);
    EXPECT_FLOAT_EQ(rbe.m_weightGroups[1].weight.value(), 0.5f);
    EXPECT_EQ(rbe.m_weightGroups[1].grids[0].value(), 4);
    // Texts are rebuilt from the values, so "1.0" comes back as "1.".
    EXPECT_EQ(fieldTexts(rbe), QStringList({"100", "", "1", "123456", "1.", "123", "2", "3", "0.5",
                                            "123", "4", "5"}));

    nyBdfElementRBE3 blankGrid;
    ASSERT_TRUE(blankGrid.parse(
        texts({"RBE3", "100", "", "1", "123456", "1.0", "123", "2", "", "3", "0.5"})));
    ASSERT_EQ(blankGrid.m_weightGroups.size(), 1u); // the trailing weight is dropped
    ASSERT_EQ(blankGrid.m_weightGroups[0].grids.size(), 3u);
    // A blank inside a group's grids is kept as a blank grid.
    EXPECT_TRUE(blankGrid.m_weightGroups[0].grids[1].isBlank());

    nyBdfElementRBE3 noGrids;
    EXPECT_FALSE(
        noGrids.parse(texts({"RBE3", "100", "", "1", "123456", "1.0", "123", "2", "0.5", "123"})));
}

TEST(BdfRbe3, UmAndAlphaSections)
{
    // Line 1: EID, blank, REFGRID, REFC, WT, C, G1, G2 (field 9 is the third grid);
    // line 2: UM and three pairs, field 9 blank; line 3: blank, two pairs, three blanks;
    // line 4: ALPHA and its value.
    nyBdfElementRBE3 rbe;
    ASSERT_TRUE(rbe.parse(texts({"RBE3",  "7",    "",  "1", "123", "1.0", "123", "2", "3", //
                                 "UM",    "4",    "1", "5", "2",   "6",   "3",   "",       //
                                 "",      "8",    "4", "9", "5",   "",    "",    "",       //
                                 "ALPHA", "1.0-5"})));
    EXPECT_EQ(rbe.m_dependentGrids.size(), 5u);
    // Blank line-boundary slots stay in the field list, and the alpha "1.0-5" is rewritten as
    // "1e-05".
    const QStringList expected = {"7",  "",  "1", "123", "1.", "123", "2", "3", //
                                  "UM", "4", "1", "5",   "2",  "6",   "3", "",      "",
                                  "8",  "4", "9", "5",   "",   "",    "",  "ALPHA", "1e-05"};
    EXPECT_EQ(fieldTexts(rbe), expected);
    EXPECT_FLOAT_EQ(rbe.m_alpha.value(), 1e-5f);

    // ALPHA directly after the weight groups stands where UM is expected.
    nyBdfElementRBE3 early;
    EXPECT_FALSE(
        early.parse(texts({"RBE3", "7", "", "1", "123", "1.0", "123", "2", "ALPHA", "1.0-5"})));
}

TEST(BdfSpc1, ThruAndListForms)
{
    nyBdfElementSpc1 thru;
    ASSERT_TRUE(thru.parse(texts({"SPC1", "5", "123456", "1", "THRU", "9"})));
    // The THRU form keeps its four fields exactly.
    EXPECT_EQ(fieldTexts(thru), QStringList({"5", "123456", "1", "THRU", "9"}));

    nyBdfElementSpc1 list;
    ASSERT_TRUE(list.parse(texts({"SPC1", "5", "123", "1", "", "3", "7"})));
    // In the list form, the blank between grids is dropped from the fields.
    EXPECT_EQ(fieldTexts(list), QStringList({"5", "123", "1", "3", "7"}));

    // Refused: THRU with no end, a grid after a THRU range, THRU after two grids, and no grid at
    // all.
    const nyBdfFieldTexts failing[] = {
        texts({"SPC1", "5", "123456", "1", "THRU"}),
        texts({"SPC1", "5", "123456", "1", "THRU", "9", "12"}),
        texts({"SPC1", "5", "123456", "1", "2", "THRU", "9"}),
        texts({"SPC1", "5", "123456"}),
    };
    for (const nyBdfFieldTexts& l : failing) {
        nyBdfElementSpc1 spc;
        EXPECT_FALSE(spc.parse(l)) << l.size();
    }
}

TEST(BdfMpc, TermsOverContinuationLines)
{
    nyBdfElementMpc mpc;
    // Terms are grid, component and coefficient triples. Field 8 and the continuation's name field
    // are blank and are dropped from the field texts.
    ASSERT_TRUE(mpc.parse(texts({"MPC", "3", "1", "1", "1.0", "2", "1", "-1.0", "", //
                                 "", "3", "2", "0.5", "4", "3", "0.5"})));
    EXPECT_EQ(fieldTexts(mpc), QStringList({"3", "1", "1", "1.", "2", "1", "-1.", "3", "2", "0.5",
                                            "4", "3", "0.5"}));

    nyBdfElementMpc blankCoefficient;
    ASSERT_TRUE(blankCoefficient.parse(texts({"MPC", "3", "1", "1", "", "2", "1", "1.0"})));
    // A blank coefficient reads as 0.
    EXPECT_EQ(blankCoefficient.m_coefficients[0].value(), 0.0f);

    nyBdfElementMpc single;
    ASSERT_TRUE(single.parse(texts({"MPC", "3", "1", "1"})));
    EXPECT_EQ(fieldTexts(single), QStringList({"3", "1", "1"}));
    // A single grid and component with no coefficient leaves the coefficient list empty.
    EXPECT_TRUE(single.m_coefficients.empty());

    // Refused: text in the line-end slot, text in the continuation's name slot, a blank grid, and
    // the "1D0" exponent form.
    const nyBdfFieldTexts failing[] = {
        texts({"MPC", "3", "1", "1", "1.0", "2", "1", "-1.0", "X", "", "3", "2", "0.5"}),
        texts({"MPC", "3", "1", "1", "1.0", "2", "1", "-1.0", "", "9", "3", "2", "0.5"}),
        texts({"MPC", "3", "", "1", "1.0"}),
        texts({"MPC", "3", "1", "1", "1D0"}),
    };
    for (const nyBdfFieldTexts& l : failing) {
        nyBdfElementMpc bad;
        // `list.size()` labels each failure so the case that passed can be found.
        EXPECT_FALSE(bad.parse(l)) << l.size();
    }
}

} // namespace
