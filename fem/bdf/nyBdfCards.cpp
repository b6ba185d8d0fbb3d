/*
 * Builds each fixed-field card record by appending pointers to its member fields in card position
 * order, and remaps the id fields a card carries. Every constructor passes the base the number of
 * fields it then appends, so adding or moving a member means changing both the list and that
 * number. The renumber overrides choose which fields take which map: grids through
 * renumberNodeRange, renumberField or the orientation helper, SPOINT ids by its list and THRU
 * forms, and SPC grids by their component text.
 */
#include "fem/bdf/nyBdfCards.h"

#include <algorithm>

nyBdfElementGrid::nyBdfElementGrid() : nyBdfElementAbstract(QStringLiteral("GRID"), 8)
{
    appendFields({&m_id, &m_cp, &m_x[0], &m_x[1], &m_x[2], &m_cd, &m_ps, &m_seid});
}

nyBdfElementPSolid::nyBdfElementPSolid() : nyBdfElementAbstract(QStringLiteral("PSOLID"), 6)
{
    appendFields({&m_pid, &m_mid, &m_cordm, &m_in, &m_stress, &m_isop});
}

// The template argument is the grid count, so CTETRA has 2 + 10 = 12 fields and CHEXA 22.
nyBdfElementTetra::nyBdfElementTetra() : nyBdfElementSolid<10>(QStringLiteral("CTETRA")) {}
nyBdfElementPenta::nyBdfElementPenta() : nyBdfElementSolid<15>(QStringLiteral("CPENTA")) {}
nyBdfElementHexa::nyBdfElementHexa() : nyBdfElementSolid<20>(QStringLiteral("CHEXA")) {}

nyBdfElementPShell::nyBdfElementPShell() : nyBdfElementAbstract(QStringLiteral("PSHELL"), 11)
{
    appendFields({&m_pid, &m_mid1, &m_t, &m_mid2, &m_bendingRatio, &m_mid3, &m_shearRatio, &m_nsm,
                  &m_z1, &m_z2, &m_mid4});
}

void nyBdfElementPShell::renumberPropertyId(const nyBdfIdPair* map, int count)
{
    // Only the four material fields take the map; PID, thickness and the ratios between them keep
    // their values.
    for (nyBdfFieldInt* mid : {&m_mid1, &m_mid2, &m_mid3, &m_mid4})
        renumberField(mid, map, count);
}

nyBdfElementTria3::nyBdfElementTria3() : nyBdfElementAbstract(QStringLiteral("CTRIA3"), 13)
{
    // Positions: EID 1, PID 2, grids 3 to 5, THETA 6, ZOFFS 7, blanks 8 and 9, TFLAG 10, T1 to T3
    // at 11 to 13, giving the 13 passed to the base.
    appendFields({&m_eid, &m_pid});
    appendFields(m_g);
    appendFields({&m_theta, &m_zoffs, &m_blank1, &m_blank2, &m_tflag});
    appendFields(m_t);
}

void nyBdfElementTria3::renumberNodes(const nyBdfIdPair* map, int count)
{
    // The last argument is the card's grid count, here the size of m_g; the other element cards
    // pass theirs the same way.
    renumberNodeRange(map, count, 3);
}

nyBdfElementQuad4::nyBdfElementQuad4() : nyBdfElementAbstract(QStringLiteral("CQUAD4"), 14)
{
    // One blank instead of two, at position 9, keeps TFLAG at 10 and puts T1 to T4 at 11 to 14.
    appendFields({&m_eid, &m_pid});
    appendFields(m_g);
    appendFields({&m_theta, &m_zoffs, &m_blank, &m_tflag});
    appendFields(m_t);
}

void nyBdfElementQuad4::renumberNodes(const nyBdfIdPair* map, int count)
{
    renumberNodeRange(map, count, 4);
}

nyBdfElementTria6::nyBdfElementTria6() : nyBdfElementAbstract(QStringLiteral("CTRIA6"), 14)
{
    appendFields({&m_eid, &m_pid});
    appendFields(m_g);
    appendFields({&m_theta, &m_zoffs});
    appendFields(m_t);
    // TFLAG goes last, at position 14, after T1 to T3, whereas CTRIA3 has it before its
    // thicknesses.
    appendField(&m_tflag);
}

void nyBdfElementTria6::renumberNodes(const nyBdfIdPair* map, int count)
{
    renumberNodeRange(map, count, 6);
}

nyBdfElementQuad8::nyBdfElementQuad8() : nyBdfElementAbstract(QStringLiteral("CQUAD8"), 17)
{
    appendFields({&m_eid, &m_pid});
    appendFields(m_g);
    // T1 to T4 follow the eight grids at 11 to 14; THETA, ZOFFS and TFLAG close the card at 15 to
    // 17.
    appendFields(m_t);
    appendFields({&m_theta, &m_zoffs, &m_tflag});
}

void nyBdfElementQuad8::renumberNodes(const nyBdfIdPair* map, int count)
{
    renumberNodeRange(map, count, 8);
}

nyBdfElementPRod::nyBdfElementPRod() : nyBdfElementAbstract(QStringLiteral("PROD"), 6)
{
    appendFields({&m_pid, &m_mid, &m_a, &m_j, &m_c, &m_nsm});
}

nyBdfElementRod::nyBdfElementRod() : nyBdfElementAbstract(QStringLiteral("CROD"), 4)
{
    appendFields({&m_eid, &m_pid, &m_g1, &m_g2});
}

void nyBdfElementRod::renumberNodes(const nyBdfIdPair* map, int count)
{
    renumberNodeRange(map, count, 2);
}

nyBdfElementPBar::nyBdfElementPBar() : nyBdfElementAbstract(QStringLiteral("PBAR"), 19)
{
    appendFields({&m_pid, &m_mid, &m_a, &m_i1, &m_i2, &m_j, &m_nsm, &m_blank});
    // C1 to F2 take positions 9 to 16 after the blank at 8; K1, K2 and I12 end the card at 17 to
    // 19.
    appendFields(m_stressPoints);
    appendFields({&m_k1, &m_k2, &m_i12});
}

namespace {

// A union at an orientation position holds a grid only as an integer (a real is a vector
// component); it is rewritten without a blank test.
void renumberOrientationGrid(nyBdfFieldUnion& orientation, const nyBdfIdPair* map, int count)
{
    // A real or keyword in the union returns here, so an orientation vector component is never
    // remapped.
    if (orientation.valueKind() != BDF_UNION_INT)
        return;
    const int32_t number = bdfIdMapLookup(orientation.intValue(), map, count);
    if (number != orientation.intValue())
        orientation.setInt(number);
}

} // namespace

nyBdfElementBar::nyBdfElementBar() : nyBdfElementAbstract(QStringLiteral("CBAR"), 16)
{
    appendFields({&m_eid, &m_pid, &m_ga, &m_gb, &m_x1, &m_x2, &m_x3, &m_offt, &m_pa, &m_pb});
    appendFields(m_w);
}

void nyBdfElementBar::renumberNodes(const nyBdfIdPair* map, int count)
{
    renumberNodeRange(map, count, 2);
    // Only X1, position 5, is checked for a grid; X2 and X3 are never remapped here.
    renumberOrientationGrid(m_x1, map, count);
}

nyBdfElementPBush::nyBdfElementPBush()
    : nyBdfElementAbstract(QStringLiteral("PBUSH"), 14), m_stiffnessKeyword(QStringLiteral("K")),
      m_stressKeyword(QStringLiteral("RCV"))
{
    // K and RCV are set in the initializer list, so a new record holds them at positions 2 and 10.
    appendFields({&m_pid, &m_stiffnessKeyword});
    appendFields(m_k);
    appendFields({&m_blank, &m_stressKeyword, &m_sa, &m_st, &m_ea, &m_et});
}

nyBdfElementBush::nyBdfElementBush() : nyBdfElementAbstract(QStringLiteral("CBUSH"), 13)
{
    appendFields({&m_eid, &m_pid, &m_ga, &m_gb, &m_go, &m_x2, &m_x3, &m_cid, &m_s, &m_ocid, &m_s1,
                  &m_s2, &m_s3});
}

void nyBdfElementBush::renumberNodes(const nyBdfIdPair* map, int count)
{
    renumberNodeRange(map, count, 2);
    // GO is the union at position 5; CID at position 8 is a union too but takes no map here.
    renumberOrientationGrid(m_go, map, count);
}

nyBdfElementPbeam::nyBdfElementPbeam() : nyBdfElementAbstract(QStringLiteral("PBEAM"), 48)
{
    appendFields({&m_pid, &m_mid});
    // 48 fields: PID, MID, 14 values for end A, SO, X/XB, 14 for end B and a 16-value tail.
    appendFields(m_endA);
    appendFields({&m_so, &m_xxb});
    appendFields(m_endB);
    appendFields(m_tail);
}

nyBdfElementBeam::nyBdfElementBeam() : nyBdfElementAbstract(QStringLiteral("CBEAM"), 18)
{
    appendFields({&m_eid, &m_pid, &m_ga, &m_gb, &m_x1, &m_x2, &m_x3, &m_offt, &m_pa, &m_pb});
    appendFields(m_w);
    appendFields({&m_sa, &m_sb});
}

void nyBdfElementBeam::renumberNodes(const nyBdfIdPair* map, int count)
{
    renumberNodeRange(map, count, 2);
    renumberOrientationGrid(m_x1, map, count);
    renumberField(&m_sa, map, count);
    renumberField(&m_sb, map, count);
}

nyBdfElementSpoint::nyBdfElementSpoint() : nyBdfElementAbstract(QStringLiteral("SPOINT"), 8)
{
    appendFields({&m_id1, &m_id2});
    appendFields(m_ids);
}

namespace {

// A blank integer in the union counts as neither list nor range, which leaves a single point.
bool spointIsList(const nyBdfFieldUnion& second)
{
    return second.valueKind() == BDF_UNION_INT && second.intValue() != BDF_BLANK_INT;
}

// THRU with a last id; a range whose last id lies below the first holds only the first.
bool spointIsRange(const nyBdfFieldUnion& second, const nyBdfFieldInt& last)
{
    return second.valueKind() == BDF_UNION_KEYWORD && second.intValue() == BDF_KEYWORD_THRU &&
           !last.isBlank();
}

} // namespace

int64_t nyBdfElementSpoint::pointCount() const
{
    // Cases: 5 7 9 then a blank gives 3; 10 THRU 14 gives 5; 14 THRU 10 gives 1; a blank second
    // field, or THRU with no last id, gives 1.
    if (m_id1.isBlank())
        return 0;
    if (spointIsList(m_id2)) {
        int64_t count = 2;
        for (const nyBdfFieldInt& id : m_ids) {
            if (id.isBlank())
                break;
            ++count;
        }
        return count;
    }
    if (spointIsRange(m_id2, m_ids[0]))
        return 1 + std::max<int64_t>(0, int64_t(m_ids[0].value()) - m_id1.value());
    return 1;
}

void nyBdfElementSpoint::appendPointIds(std::vector<int32_t>& ids) const
{
    if (m_id1.isBlank())
        return;
    ids.push_back(m_id1.value());
    if (spointIsList(m_id2)) {
        ids.push_back(m_id2.intValue());
        for (const nyBdfFieldInt& id : m_ids) {
            if (id.isBlank())
                break;
            ids.push_back(id.value());
        }
    } else if (spointIsRange(m_id2, m_ids[0])) {
        // The 64-bit counter lets a last id at the int32 maximum end the loop without overflow; a
        // last id below the first adds nothing.
        for (int64_t id = int64_t(m_id1.value()) + 1; id <= m_ids[0].value(); ++id)
            ids.push_back(int32_t(id));
    }
}

void nyBdfElementSpoint::renumberId(const nyBdfIdPair* map, int count)
{
    nyBdfElementAbstract::renumberId(map, count);
    // After the base call only a THRU range's last id is remapped here; list ids are not touched
    // by this override.
    if (spointIsRange(m_id2, m_ids[0]))
        renumberField(&m_ids[0], map, count, true);
}

nyBdfElementPFast::nyBdfElementPFast() : nyBdfElementAbstract(QStringLiteral("PFAST"), 12)
{
    appendFields({&m_pid, &m_d, &m_mcid, &m_mflag});
    appendFields(m_k);
    appendFields({&m_mass, &m_ge});
}

nyBdfElementFast::nyBdfElementFast() : nyBdfElementAbstract(QStringLiteral("CFAST"), 11)
{
    appendFields(
        {&m_eid, &m_pid, &m_type, &m_ida, &m_idb, &m_gs, &m_ga, &m_gb, &m_xs, &m_ys, &m_zs});
}

void nyBdfElementFast::renumberNodes(const nyBdfIdPair* map, int count)
{
    // IDA and IDB go through renumberConnectedIds, which is not virtual and runs only when called
    // directly.
    for (nyBdfFieldInt* grid : {&m_gs, &m_ga, &m_gb})
        renumberField(grid, map, count);
}

void nyBdfElementFast::renumberConnectedIds(const nyBdfIdPair* map, int count)
{
    renumberField(&m_ida, map, count);
    renumberField(&m_idb, map, count);
}

// The second template argument adds MCSID as the last field, so MAT1 has 1 + 10 + 1 = 12 fields
// and MAT8 1 + 18 = 19.
nyBdfElementMat1::nyBdfElementMat1() : nyBdfElementMaterial<10, true>(QStringLiteral("MAT1")) {}
nyBdfElementMat2::nyBdfElementMat2() : nyBdfElementMaterial<15, true>(QStringLiteral("MAT2")) {}
nyBdfElementMat8::nyBdfElementMat8() : nyBdfElementMaterial<18, false>(QStringLiteral("MAT8")) {}
nyBdfElementMat9::nyBdfElementMat9() : nyBdfElementMaterial<30, false>(QStringLiteral("MAT9")) {}

nyBdfElementSpc::nyBdfElementSpc() : nyBdfElementAbstract(QStringLiteral("SPC"), 7)
{
    appendFields({&m_sid, &m_g1, &m_c1, &m_d1, &m_g2, &m_c2, &m_d2});
}

void nyBdfElementSpc::renumberConstraintGrids(const nyBdfIdPair* gridMap, int gridCount,
                                              const nyBdfIdPair* pointMap, int pointCount)
{
    // Each grid picks its map from its own component, so C1 "0" and C2 "123" send G1 through the
    // point map and G2 through the grid map.
    if (bdfIsScalarComponent(m_c1.value()))
        renumberField(&m_g1, pointMap, pointCount);
    else
        renumberField(&m_g1, gridMap, gridCount);
    if (bdfIsScalarComponent(m_c2.value()))
        renumberField(&m_g2, pointMap, pointCount);
    else
        renumberField(&m_g2, gridMap, gridCount);
}

nyBdfElementCord1::nyBdfElementCord1(const QString& name) : nyBdfElementAbstract(name, 8)
{
    appendFields(m_ids);
}

nyBdfElementCord1C::nyBdfElementCord1C() : nyBdfElementCord1(QStringLiteral("CORD1C")) {}
nyBdfElementCord1R::nyBdfElementCord1R() : nyBdfElementCord1(QStringLiteral("CORD1R")) {}
nyBdfElementCord1S::nyBdfElementCord1S() : nyBdfElementCord1(QStringLiteral("CORD1S")) {}

nyBdfElementCord2::nyBdfElementCord2(const QString& name) : nyBdfElementAbstract(name, 11)
{
    appendFields({&m_cid, &m_rid});
    // The nine reals are the coordinates of A, B and C, three each, at positions 3 to 11.
    appendFields(m_points);
}

nyBdfElementCord2C::nyBdfElementCord2C() : nyBdfElementCord2(QStringLiteral("CORD2C")) {}
nyBdfElementCord2R::nyBdfElementCord2R() : nyBdfElementCord2(QStringLiteral("CORD2R")) {}
nyBdfElementCord2S::nyBdfElementCord2S() : nyBdfElementCord2(QStringLiteral("CORD2S")) {}
