/*
 * Parses the RBE1, RBE2, RBE3, SPC1 and MPC cards, whose repeating groups do not fit a fixed field
 * list, and renumbers the grids they name. Each constructor registers only the fixed leading
 * fields. Each parse first stores the record text, then fills the members and group lists from the
 * raw field texts. Only when every check has passed does it append pointers into those lists in
 * card order, with filler fields where the layout leaves a position empty. The renumber methods
 * later rewrite the same members in place through a sorted old-to-new id map, so they depend on a
 * parse having run first.
 */
#include "fem/bdf/nyBdfConnectorCards.h"

#include "fem/bdf/nyBdfCards.h"

#include <algorithm>

namespace {

// Blanks around the word do not matter, so a padded "UM" still matches.
bool isKeyword(nyBdfText text, const char* keyword)
{
    return bdfTrimmed(text) == nyBdfText(keyword);
}

// A component text is kept without its surrounding blanks.
nyBdfFieldString componentField(nyBdfText text)
{
    nyBdfFieldString component;
    component.setText(bdfTrimmed(text));
    return component;
}

// Wraps an already parsed number as a non-blank list entry.
nyBdfFieldInt gridField(int value)
{
    nyBdfFieldInt grid;
    grid.setInt(value);
    return grid;
}

// Every list field that holds a grid, rewritten in place (blank grids are skipped).
void renumberGrids(std::vector<nyBdfFieldInt>& grids, const nyBdfIdPair* map, int count)
{
    for (nyBdfFieldInt& grid : grids) {
        if (grid.isBlank())
            continue;
        // bdfIdMapLookup returns 0 for an id the map lacks, so an unmapped grid is rewritten as 0;
        // setInt is skipped when the number is unchanged.
        const int32_t number = bdfIdMapLookup(grid.value(), map, count);
        if (number != grid.value())
            grid.setInt(number);
    }
}

} // namespace

// ---- RBE1 ----

nyBdfElementRBE1::nyBdfElementRBE1() : nyBdfElementAbstract(QStringLiteral("RBE1"))
{
    // Only EID is fixed; the pairs, fillers, UM section and ALPHA are appended by parse because
    // how many there are depends on the card.
    appendField(&m_eid);
}

bool nyBdfElementRBE1::parse(const nyBdfFieldTexts& texts)
{
    const size_t n = texts.size();
    // Only the card name and the first line's eight fields go into the record text.
    buildRecordText(texts, std::min<size_t>(n, 9));
    // At least the name, EID, GN1 and CN1 are needed, which is four texts.
    if (n <= 3)
        return false;
    auto at = [&texts](size_t k) { return bdfTextAt(texts, k); };
    if (!m_eid.fill(at(1)))
        return false;

    // Independent pairs GN/CN: three on the first line (field 9 blank), three on the second
    // (field 2 and field 9 blank). A word where a grid is expected starts the UM section.
    int last = 0;
    size_t p = 2;
    bool umSection = false;
    size_t umAt = 0;
    // j indexes the pairs 0 to 5 and p is the position of GN(j+1). Trace: GN1 sits at 2, GN2 at 4,
    // GN3 at 6, and field 9 (position 8) is checked. j reaches 3 with p at 9, the second line's
    // field 2, which must be blank. GN4 then sits at 10, and after GN6 the third line starts at
    // 17.
    for (int j = 0;;) {
        // A non-blank second-line field 2 is read as the start of the UM section, not as a grid.
        if (j == 3) {
            if (!bdfIsBlank(at(p))) {
                umSection = true;
                umAt = p;
                break;
            }
            // The card may end right at the second line's field 2.
            if (p + 1 >= n)
                break;
            ++p;
        }
        const nyBdfText gridText = at(p);
        // A blank GN leaves its pair empty and does not move last, although a later pair can still
        // move it.
        if (!bdfIsBlank(gridText)) {
            int grid = 0;
            if (!parseBdfInt(gridText, grid)) {
                umSection = true;
                umAt = p;
                break;
            }
            m_gn[j].setInt(grid);
            // last is the highest pair with a grid; it decides how many pairs and fillers are
            // appended below.
            last = j;
            if (p + 1 >= n)
                return false; // a grid without its component
            if (!bdfIsBlank(at(p + 1)))
                m_cn[j].setText(bdfTrimmed(at(p + 1)));
        }
        size_t q = p + 2;
        if (q >= n)
            break;
        // Pairs 3 and 6 close their line, so the position after them is field 9.
        if (j == 2 || j == 5) {
            if (!bdfIsBlank(at(q)))
                return false; // field 9 of a line must stay empty
            if (q + 1 >= n)
                break;
            ++q;
        }
        ++j;
        // After GN6, anything left over must begin UM at the third line's field 2.
        if (j > 5) {
            if (q < n) {
                umSection = true;
                umAt = q;
            }
            break;
        }
        p = q;
    }

    bool alphaGiven = false;
    size_t alphaAt = 0;
    if (umSection) {
        // Whatever started the section must be the word UM; any other word fails the card.
        if (!isKeyword(at(umAt), "UM"))
            return false;
        m_um.setValue(QStringLiteral("UM"));
        // GM/CM pairs are read two positions at a time until a word that is not an integer
        // appears.
        for (size_t q = umAt + 1; q < n; q += 2) {
            const nyBdfText gridText = at(q);
            // A blank grid needs a blank component. This also passes over the empty field 9 and
            // the next line's field 2, which arrive together as one blank pair (for example,
            // positions 24 and 25).
            if (bdfIsBlank(gridText)) {
                if (!bdfIsBlank(at(q + 1)))
                    return false;
                continue;
            }
            int grid = 0;
            // A non-integer in a grid position is taken as ALPHA.
            if (!parseBdfInt(gridText, grid)) {
                alphaGiven = true;
                alphaAt = q;
                break;
            }
            m_dependentGrids.push_back(gridField(grid));
            if (q + 1 >= n)
                return false;
            m_dependentComponents.push_back(componentField(at(q + 1)));
        }
    }
    if (alphaGiven) {
        bool error = false;
        const float alpha = parseBdfReal(at(alphaAt), error);
        if (error)
            return false;
        m_alpha.setReal(alpha);
        // ALPHA must be the last text of the card.
        if (alphaAt + 1 != n)
            return false;
    }

    // Fillers go in for the second line's field 2 before pair 4, and for field 9 after pairs 3 and
    // 6.
    for (int k = 0; k <= last; ++k) {
        if (k == 3)
            appendField(&m_filler);
        appendFields({&m_gn[k], &m_cn[k]});
        if (k == 2 || k == 5)
            appendField(&m_filler);
    }
    // Pads the last pair's line to its end. With last 0, five fillers fill positions 4 to 8; with
    // last 1, three fill 6 to 8; with last 2, the filler after pair 3 already closes the line.
    // Pairs 4 to 6 pad the second line the same way.
    const int lineFillers = (last % 3 == 0) ? 5 : (last % 3 == 1 ? 3 : 0);
    for (int i = 0; i < lineFillers; ++i)
        appendField(&m_filler);
    // m_um holds "UM" only after a UM section was read.
    if (m_um.value() == QLatin1String("UM")) {
        appendField(&m_um);
        for (size_t i = 0; i < m_dependentGrids.size(); ++i) {
            // Two fillers, for field 9 and the next field 2, go between every third pair and the
            // next.
            if (i > 0 && i % 3 == 0)
                appendFields({&m_filler, &m_filler});
            appendFields({&m_dependentGrids[i], &m_dependentComponents[i]});
        }
    }
    if (!m_alpha.isBlank())
        appendField(&m_alpha);
    return true;
}

void nyBdfElementRBE1::renumberNodes(const nyBdfIdPair* map, int count)
{
    // GN1 to GN6 are fixed fields, while dependents go through the list helper, which skips
    // blanks.
    for (nyBdfFieldInt& grid : m_gn)
        renumberField(&grid, map, count);
    renumberGrids(m_dependentGrids, map, count);
}

// ---- RBE2 ----

nyBdfElementRBE2::nyBdfElementRBE2() : nyBdfElementAbstract(QStringLiteral("RBE2"))
{
    // EID, GN and CM are fixed; the dependent grids and ALPHA are appended by parse.
    appendFields({&m_eid, &m_gn, &m_cm});
}

bool nyBdfElementRBE2::parse(const nyBdfFieldTexts& texts)
{
    const size_t n = texts.size();
    // The whole record goes into the record text, unlike RBE1 and SPC1.
    buildRecordText(texts, n);
    // At least the name, EID, GN and CM are needed.
    if (n <= 3)
        return false;
    if (!m_eid.fill(texts[1]) || !m_gn.fill(texts[2]))
        return false;
    if (!bdfIsBlank(texts[3]))
        m_cm.setText(bdfTrimmed(texts[3]));

    size_t last = 0;
    // k is unsigned; the loop stops once k drops to 3, and it cannot wrap because n is at least 4
    // here.
    for (size_t k = n - 1; k >= 4; --k) {
        if (!bdfIsBlank(texts[k])) {
            last = k;
            break;
        }
    }
    // Every entry before the last must be an integer grid; blanks in between are skipped.
    for (size_t k = 4; k < last; ++k) {
        if (bdfIsBlank(texts[k]))
            continue;
        int grid = 0;
        if (!parseBdfInt(texts[k], grid))
            return false;
        m_dependentGrids.push_back(gridField(grid));
    }
    // The last entry is a grid or ALPHA; with nothing after CM it is the card name, neither.
    int grid = 0;
    if (parseBdfInt(texts[last], grid)) {
        m_dependentGrids.push_back(gridField(grid));
        // A card that ends in a grid has no ALPHA, so ALPHA is set to the blank real.
        m_alpha.setReal(BDF_BLANK_REAL);
    } else {
        bool error = false;
        const float alpha = parseBdfReal(texts[last], error);
        if (error)
            return false;
        m_alpha.setReal(alpha);
    }

    for (nyBdfFieldInt& dependent : m_dependentGrids)
        appendField(&dependent);
    if (!m_alpha.isBlank())
        appendField(&m_alpha);
    return true;
}

void nyBdfElementRBE2::renumberNodes(const nyBdfIdPair* map, int count)
{
    renumberField(&m_gn, map, count);
    renumberGrids(m_dependentGrids, map, count);
}

// ---- RBE3 ----

nyBdfElementRBE3::nyBdfElementRBE3() : nyBdfElementAbstract(QStringLiteral("RBE3"))
{
    // Position 2 is a reserved blank field, which parse also reuses as the filler.
    appendFields({&m_eid, &m_blank, &m_refGrid, &m_refComponent});
}

bool nyBdfElementRBE3::parse(const nyBdfFieldTexts& texts)
{
    const size_t n = texts.size();
    buildRecordText(texts, n);
    // At least eight texts are needed: name, EID, blank, REFGRID, REFC, WT1, C1 and one grid.
    if (n <= 7)
        return false;
    auto at = [&texts](size_t k) { return bdfTextAt(texts, k); };
    if (!m_eid.fill(at(1)) || !m_refGrid.fill(at(3)))
        return false;
    if (!bdfIsBlank(at(4)))
        m_refComponent.setText(bdfTrimmed(at(4)));
    // A blank WT1 is kept as the blank real rather than failing the card.
    float weight = BDF_BLANK_REAL;
    if (!bdfIsBlank(at(5))) {
        bool error = false;
        weight = parseBdfReal(at(5), error);
        if (error)
            return false;
    }

    // Weight groups: WT, C and grids (a blank grid kept blank) until a word that is not a grid;
    // a word that is no weight either starts the UM section.
    bool umSection = false;
    // p starts at C1; each pass of the loop reads one group, using the weight read at the end of
    // the previous pass.
    size_t p = 6;
    for (;;) {
        m_weightGroups.emplace_back();
        nyBdfRbe3WeightGroup& group = m_weightGroups.back();
        group.weight.setReal(weight);
        group.component = componentField(at(p));
        ++p;
        if (p >= n)
            return false; // a component without grids
        // Blank grids are kept as blank entries. The empty field 9 and next field 2 between lines
        // therefore stay in the list, which keeps the appended layout in step with the card.
        for (; p < n; ++p) {
            const nyBdfText text = at(p);
            if (bdfIsBlank(text)) {
                group.grids.emplace_back();
                continue;
            }
            int grid = 0;
            if (!parseBdfInt(text, grid))
                break;
            group.grids.push_back(gridField(grid));
        }
        if (p >= n)
            break;
        bool error = false;
        // The word after a group's grids is tried as the next weight; if it is not a real, it
        // opens the UM section.
        weight = parseBdfReal(at(p), error);
        if (error) {
            umSection = true;
            break;
        }
        ++p;
        if (p >= n)
            break; // a trailing weight without component and grids is dropped
    }

    if (umSection) {
        if (!isKeyword(at(p), "UM"))
            return false;
        m_um.setValue(QStringLiteral("UM"));
        bool alphaSection = false;
        size_t alphaAt = 0;
        // GM/CM pairs are read two positions at a time; a blank pair is passed over.
        for (size_t q = p + 1; q < n; q += 2) {
            const nyBdfText gridText = at(q);
            if (bdfIsBlank(gridText)) {
                // A blank grid with a non-blank component is read as the ALPHA keyword sitting at
                // q+1.
                if (!bdfIsBlank(at(q + 1))) {
                    alphaSection = true;
                    alphaAt = q + 1;
                    break;
                }
                continue;
            }
            int grid = 0;
            if (!parseBdfInt(gridText, grid)) {
                alphaSection = true;
                alphaAt = q;
                break;
            }
            m_dependentGrids.push_back(gridField(grid));
            if (q + 1 >= n)
                return false;
            m_dependentComponents.push_back(componentField(at(q + 1)));
        }
        if (alphaSection) {
            if (!isKeyword(at(alphaAt), "ALPHA"))
                return false;
            m_alphaKeyword.setValue(QStringLiteral("ALPHA"));
            // The value after ALPHA may be left blank.
            if (!bdfIsBlank(at(alphaAt + 1))) {
                bool error = false;
                const float alpha = parseBdfReal(at(alphaAt + 1), error);
                if (error)
                    return false;
                m_alpha.setReal(alpha);
            }
            // ALPHA and its value slot must end the card exactly.
            if (alphaAt + 2 != n)
                return false;
        }
    }

    for (nyBdfRbe3WeightGroup& group : m_weightGroups) {
        appendFields({&group.weight, &group.component});
        for (nyBdfFieldInt& grid : group.grids)
            appendField(&grid);
    }
    if (m_um.value() == QLatin1String("UM")) {
        appendField(&m_um);
        const size_t pairs = m_dependentGrids.size();
        for (size_t i = 0; i < pairs; ++i) {
            if (i > 0 && i % 3 == 0)
                appendFields({&m_blank, &m_blank});
            appendFields({&m_dependentGrids[i], &m_dependentComponents[i]});
        }
        // With UM in a line's field 2, one pair leaves fields 5 to 9 to pad (5 fillers), two pairs
        // leave 7 to 9 (3), and three leave field 9 (1). ALPHA then opens the next line.
        const int lineFillers = pairs % 3 == 0 ? 1 : (pairs % 3 == 1 ? 5 : 3);
        for (int i = 0; i < lineFillers; ++i)
            appendField(&m_blank);
    }
    // ALPHA and its value are appended only when the keyword was read.
    if (m_alphaKeyword.value() == QLatin1String("ALPHA"))
        appendFields({&m_alphaKeyword, &m_alpha});
    return true;
}

void nyBdfElementRBE3::renumberNodes(const nyBdfIdPair* map, int count)
{
    renumberField(&m_refGrid, map, count);
    for (nyBdfRbe3WeightGroup& group : m_weightGroups)
        renumberGrids(group.grids, map, count);
    renumberGrids(m_dependentGrids, map, count);
}

// ---- SPC1 ----

nyBdfElementSpc1::nyBdfElementSpc1() : nyBdfElementAbstract(QStringLiteral("SPC1"))
{
    // SID and C are fixed; the grids, or the THRU range, are appended by parse.
    appendFields({&m_sid, &m_c});
}

bool nyBdfElementSpc1::parse(const nyBdfFieldTexts& texts)
{
    const size_t n = texts.size();
    buildRecordText(texts, std::min<size_t>(n, 9));
    // At least SID, C and one grid position are needed.
    if (n <= 3)
        return false;
    if (!m_sid.fill(texts[1]))
        return false;
    if (!bdfIsBlank(texts[2]))
        m_c.setText(bdfTrimmed(texts[2]));

    // The THRU form has exactly six texts: name, SID, C, G1, THRU and G2.
    if (n >= 5 && isKeyword(texts[4], "THRU")) {
        if (n != 6)
            return false;
        bool firstGiven = false;
        bool lastGiven = false;
        // Either end may be blank; a blank end is skipped, and a non-integer end fails the card.
        for (size_t position : {size_t(3), size_t(5)}) {
            if (bdfIsBlank(texts[position]))
                continue;
            int grid = 0;
            if (!parseBdfInt(texts[position], grid))
                return false;
            m_grids.push_back(gridField(grid));
            (position == 3 ? firstGiven : lastGiven) = true;
        }
        m_thru.setValue(QStringLiteral("THRU"));
        // The range stays as its two ends; a blank end is left out around THRU.
        size_t next = 0;
        if (firstGiven)
            appendField(&m_grids[next++]);
        appendField(&m_thru);
        if (lastGiven)
            appendField(&m_grids[next]);
        return true;
    }

    // In the list form, blanks are skipped and every other text must be an integer grid.
    for (size_t k = 3; k < n; ++k) {
        if (bdfIsBlank(texts[k]))
            continue;
        int grid = 0;
        if (!parseBdfInt(texts[k], grid))
            return false;
        m_grids.push_back(gridField(grid));
    }
    for (nyBdfFieldInt& grid : m_grids)
        appendField(&grid);
    return true;
}

void nyBdfElementSpc1::renumberConstraintGrids(const nyBdfIdPair* gridMap, int gridCount,
                                               const nyBdfIdPair* pointMap, int pointCount)
{
    // The whole card uses one map, chosen by its single component text.
    if (bdfIsScalarComponent(m_c.value()))
        renumberGrids(m_grids, pointMap, pointCount);
    else
        renumberGrids(m_grids, gridMap, gridCount);
}

// ---- MPC ----

nyBdfElementMpc::nyBdfElementMpc() : nyBdfElementAbstract(QStringLiteral("MPC"))
{
    // Only SID is fixed; the terms are appended by parse.
    appendField(&m_sid);
}

bool nyBdfElementMpc::parse(const nyBdfFieldTexts& texts)
{
    const size_t n = texts.size();
    buildRecordText(texts, std::min<size_t>(n, 9));
    if (n <= 3)
        return false;
    if (!m_sid.fill(texts[1]))
        return false;

    // Terms G, C, A: two on the first line (positions 2 to 7), two in fields 3 to 8 of each
    // further line; field 9 and the next line's field 2 stay empty.
    for (size_t p = 2; p < n;) {
        int grid = 0;
        // Each term must begin with a non-blank integer grid.
        if (bdfIsBlank(texts[p]) || !parseBdfInt(texts[p], grid))
            return false;
        m_grids.push_back(gridField(grid));
        // The card may end after a term's grid or after its component.
        if (p + 1 >= n)
            break;
        m_components.push_back(componentField(texts[p + 1]));
        if (p + 2 >= n)
            break;
        // A blank coefficient is read as 0.0.
        float coefficient = 0.0f;
        if (!bdfIsBlank(texts[p + 2])) {
            bool error = false;
            coefficient = parseBdfReal(texts[p + 2], error);
            if (error)
                return false;
        }
        m_coefficients.emplace_back();
        m_coefficients.back().setWrittenReal(coefficient);
        // (p + 2) % 8 == 7 means the coefficient fills field 8 of its line. On the first line A2
        // sits at 7; on the second line, A4 sits at 15. Fields 9 and the next field 2 must then be
        // blank, and the next term starts 5 positions on, at 10 or at 18.
        if ((p + 2) % 8 != 7) {
            p += 3;
            continue;
        }
        if (p + 3 >= n)
            break;
        if (!bdfIsBlank(texts[p + 3]))
            return false;
        if (p + 4 >= n)
            break;
        if (!bdfIsBlank(texts[p + 4]))
            return false;
        p += 5;
    }

    // A term's component and coefficient are appended only if they were read; the empty line-end
    // positions get no filler here.
    for (size_t i = 0; i < m_grids.size(); ++i) {
        appendField(&m_grids[i]);
        if (i < m_components.size())
            appendField(&m_components[i]);
        if (i < m_coefficients.size())
            appendField(&m_coefficients[i]);
    }
    return true;
}

void nyBdfElementMpc::renumberConstraintGrids(const nyBdfIdPair* gridMap, int gridCount,
                                              const nyBdfIdPair* pointMap, int pointCount)
{
    // A term without a component uses the scalar-point map.
    for (size_t i = 0; i < m_grids.size(); ++i) {
        const bool scalar =
            i >= m_components.size() || bdfIsScalarComponent(m_components[i].value());
        nyBdfFieldInt& grid = m_grids[i];
        if (grid.isBlank())
            continue;
        const int32_t number = scalar ? bdfIdMapLookup(grid.value(), pointMap, pointCount)
                                      : bdfIdMapLookup(grid.value(), gridMap, gridCount);
        if (number != grid.value())
            grid.setInt(number);
    }
}
