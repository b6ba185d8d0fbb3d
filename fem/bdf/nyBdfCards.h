#pragma once

#include "fem/bdf/nyBdfElementAbstract.h"

// The card records whose fields are fixed: one class per card, the fields as members in card
// position order (the record's field list points at them). Blank integer and real fields hold
// -999999, unions keyword index 0, character fields their default text.

class nyBdfElementGrid : public nyBdfElementAbstract
{
public:
    nyBdfElementGrid();
    nyBdfFieldInt m_id, m_cp;
    nyBdfFieldFloat m_x[3];
    nyBdfFieldInt m_cd;
    nyBdfFieldString m_ps;
    nyBdfFieldInt m_seid;
};

class nyBdfElementPSolid : public nyBdfElementAbstract
{
public:
    nyBdfElementPSolid();
    nyBdfFieldInt m_pid, m_mid, m_cordm;
    nyBdfFieldUnion m_in, m_stress, m_isop;
};

// CTETRA, CPENTA and CHEXA: EID, PID and N grids.
template <int N> class nyBdfElementSolid : public nyBdfElementAbstract
{
public:
    void renumberNodes(const nyBdfIdPair* map, int count) override
    {
        renumberNodeRange(map, count, N);
    }
    nyBdfFieldInt m_eid, m_pid;
    nyBdfFieldInt m_g[N];

protected:
    explicit nyBdfElementSolid(const QString& name) : nyBdfElementAbstract(name, 2 + N)
    {
        appendFields({&m_eid, &m_pid});
        appendFields(m_g);
    }
};

class nyBdfElementTetra : public nyBdfElementSolid<10>
{
public:
    nyBdfElementTetra();
};

class nyBdfElementPenta : public nyBdfElementSolid<15>
{
public:
    nyBdfElementPenta();
};

class nyBdfElementHexa : public nyBdfElementSolid<20>
{
public:
    nyBdfElementHexa();
};

class nyBdfElementPShell : public nyBdfElementAbstract
{
public:
    nyBdfElementPShell();
    // MID1 to MID4, each when not blank.
    void renumberPropertyId(const nyBdfIdPair* map, int count) override;
    nyBdfFieldInt m_pid, m_mid1;
    nyBdfFieldFloat m_t;
    nyBdfFieldInt m_mid2;
    nyBdfFieldFloat m_bendingRatio; // 12I/T**3
    nyBdfFieldInt m_mid3;
    nyBdfFieldFloat m_shearRatio; // TS/T
    nyBdfFieldFloat m_nsm, m_z1, m_z2;
    nyBdfFieldInt m_mid4;
};

class nyBdfElementTria3 : public nyBdfElementAbstract
{
public:
    nyBdfElementTria3();
    void renumberNodes(const nyBdfIdPair* map, int count) override;
    nyBdfFieldInt m_eid, m_pid;
    nyBdfFieldInt m_g[3];
    nyBdfFieldUnion m_theta;
    nyBdfFieldFloat m_zoffs;
    nyBdfFieldInt m_blank1, m_blank2;
    nyBdfFieldInt m_tflag;
    nyBdfFieldFloat m_t[3];
};

class nyBdfElementQuad4 : public nyBdfElementAbstract
{
public:
    nyBdfElementQuad4();
    void renumberNodes(const nyBdfIdPair* map, int count) override;
    nyBdfFieldInt m_eid, m_pid;
    nyBdfFieldInt m_g[4];
    nyBdfFieldUnion m_theta;
    nyBdfFieldFloat m_zoffs;
    nyBdfFieldInt m_blank;
    nyBdfFieldInt m_tflag;
    nyBdfFieldFloat m_t[4];
};

class nyBdfElementTria6 : public nyBdfElementAbstract
{
public:
    nyBdfElementTria6();
    void renumberNodes(const nyBdfIdPair* map, int count) override;
    nyBdfFieldInt m_eid, m_pid;
    nyBdfFieldInt m_g[6];
    nyBdfFieldUnion m_theta;
    nyBdfFieldFloat m_zoffs;
    nyBdfFieldFloat m_t[3];
    nyBdfFieldInt m_tflag;
};

class nyBdfElementQuad8 : public nyBdfElementAbstract
{
public:
    nyBdfElementQuad8();
    void renumberNodes(const nyBdfIdPair* map, int count) override;
    nyBdfFieldInt m_eid, m_pid;
    nyBdfFieldInt m_g[8];
    nyBdfFieldFloat m_t[4];
    nyBdfFieldUnion m_theta;
    nyBdfFieldFloat m_zoffs;
    nyBdfFieldInt m_tflag;
};

class nyBdfElementPRod : public nyBdfElementAbstract
{
public:
    nyBdfElementPRod();
    nyBdfFieldInt m_pid, m_mid;
    nyBdfFieldFloat m_a, m_j, m_c, m_nsm;
};

class nyBdfElementRod : public nyBdfElementAbstract
{
public:
    nyBdfElementRod();
    void renumberNodes(const nyBdfIdPair* map, int count) override;
    nyBdfFieldInt m_eid, m_pid, m_g1, m_g2;
};

class nyBdfElementPBar : public nyBdfElementAbstract
{
public:
    nyBdfElementPBar();
    nyBdfFieldInt m_pid, m_mid;
    nyBdfFieldFloat m_a, m_i1, m_i2, m_j, m_nsm;
    nyBdfFieldInt m_blank;
    nyBdfFieldFloat m_stressPoints[8]; // C1, C2, D1, D2, E1, E2, F1, F2
    nyBdfFieldFloat m_k1, m_k2, m_i12;
};

class nyBdfElementBar : public nyBdfElementAbstract
{
public:
    nyBdfElementBar();
    // GA, GB and a G0 grid at position 5.
    void renumberNodes(const nyBdfIdPair* map, int count) override;
    nyBdfFieldInt m_eid, m_pid, m_ga, m_gb;
    nyBdfFieldUnion m_x1, m_x2, m_x3;
    nyBdfFieldString m_offt;
    nyBdfFieldInt m_pa, m_pb;
    nyBdfFieldFloat m_w[6];
};

class nyBdfElementPBush : public nyBdfElementAbstract
{
public:
    nyBdfElementPBush();
    nyBdfFieldInt m_pid;
    nyBdfFieldString m_stiffnessKeyword;
    nyBdfFieldFloat m_k[6];
    nyBdfFieldString m_blank;
    nyBdfFieldString m_stressKeyword;
    nyBdfFieldFloat m_sa, m_st, m_ea, m_et;
};

class nyBdfElementBush : public nyBdfElementAbstract
{
public:
    nyBdfElementBush();
    // GA, GB and a GO grid at position 5.
    void renumberNodes(const nyBdfIdPair* map, int count) override;
    nyBdfFieldInt m_eid, m_pid, m_ga, m_gb;
    nyBdfFieldUnion m_go, m_x2, m_x3, m_cid;
    nyBdfFieldFloat m_s;
    nyBdfFieldUnion m_ocid;
    nyBdfFieldFloat m_s1, m_s2, m_s3;
};

class nyBdfElementPbeam : public nyBdfElementAbstract
{
public:
    nyBdfElementPbeam();
    nyBdfFieldInt m_pid, m_mid;
    nyBdfFieldFloat m_endA[14]; // A, I1, I2, I12, J, NSM, C1, C2, D1, D2, E1, E2, F1, F2
    nyBdfFieldUnion m_so;
    nyBdfFieldFloat m_xxb;
    nyBdfFieldFloat m_endB[14];
    nyBdfFieldFloat m_tail[16]; // K1, K2, S1, S2, NSI(A), NSI(B), CW(A), CW(B), M1(A) ... N2(B)
};

class nyBdfElementBeam : public nyBdfElementAbstract
{
public:
    nyBdfElementBeam();
    // GA, GB, a G0 grid at position 5, SA and SB.
    void renumberNodes(const nyBdfIdPair* map, int count) override;
    nyBdfFieldInt m_eid, m_pid, m_ga, m_gb;
    nyBdfFieldUnion m_x1, m_x2, m_x3, m_offt;
    nyBdfFieldInt m_pa, m_pb;
    nyBdfFieldFloat m_w[6];
    nyBdfFieldInt m_sa, m_sb;
};

class nyBdfElementSpoint : public nyBdfElementAbstract
{
public:
    nyBdfElementSpoint();
    // The number of scalar points the card names: its first id, then a list of further ids up
    // to the first blank one or every id of a THRU range; 0 when the first id is blank. Counted
    // without expanding the range.
    int64_t pointCount() const;
    // Appends the ids that pointCount counts, in card order.
    void appendPointIds(std::vector<int32_t>& ids) const;
    // The first id and, for a THRU range, its last id (the reader's scalar-point records are
    // single points and ranges of consecutive points, which stay consecutive when renumbered).
    void renumberId(const nyBdfIdPair* map, int count) override;

    nyBdfFieldInt m_id1;
    nyBdfFieldUnion m_id2;
    nyBdfFieldInt m_ids[6];
};

class nyBdfElementPFast : public nyBdfElementAbstract
{
public:
    nyBdfElementPFast();
    nyBdfFieldInt m_pid;
    nyBdfFieldFloat m_d;
    nyBdfFieldInt m_mcid, m_mflag;
    nyBdfFieldFloat m_k[6]; // KT1, KT2, KT3, KR1, KR2, KR3
    nyBdfFieldFloat m_mass, m_ge;
};

class nyBdfElementFast : public nyBdfElementAbstract
{
public:
    nyBdfElementFast();
    // GS, GA, GB.
    void renumberNodes(const nyBdfIdPair* map, int count) override;
    // IDA and IDB.
    void renumberConnectedIds(const nyBdfIdPair* map, int count);
    nyBdfFieldInt m_eid, m_pid;
    nyBdfFieldString m_type;
    nyBdfFieldInt m_ida, m_idb, m_gs, m_ga, m_gb;
    nyBdfFieldFloat m_xs, m_ys, m_zs;
};

// MAT1, MAT2, MAT8 and MAT9: MID, N reals and, for MAT1 and MAT2, MCSID.
template <int N, bool WithMcsid> class nyBdfElementMaterial : public nyBdfElementAbstract
{
public:
    nyBdfFieldInt m_mid;
    nyBdfFieldFloat m_values[N];
    nyBdfFieldInt m_mcsid;

protected:
    explicit nyBdfElementMaterial(const QString& name)
        : nyBdfElementAbstract(name, 1 + N + (WithMcsid ? 1 : 0))
    {
        appendField(&m_mid);
        appendFields(m_values);
        if (WithMcsid)
            appendField(&m_mcsid);
    }
};

class nyBdfElementMat1 : public nyBdfElementMaterial<10, true>
{
public:
    nyBdfElementMat1();
};

class nyBdfElementMat2 : public nyBdfElementMaterial<15, true>
{
public:
    nyBdfElementMat2();
};

class nyBdfElementMat8 : public nyBdfElementMaterial<18, false>
{
public:
    nyBdfElementMat8();
};

class nyBdfElementMat9 : public nyBdfElementMaterial<30, false>
{
public:
    nyBdfElementMat9();
};

class nyBdfElementSpc : public nyBdfElementAbstract
{
public:
    nyBdfElementSpc();
    // G1 and G2 with the scalar-point map when their component is empty or "0".
    void renumberConstraintGrids(const nyBdfIdPair* gridMap, int gridCount,
                                 const nyBdfIdPair* pointMap, int pointCount) override;
    nyBdfFieldInt m_sid, m_g1;
    nyBdfFieldString m_c1;
    nyBdfFieldFloat m_d1;
    nyBdfFieldInt m_g2;
    nyBdfFieldString m_c2;
    nyBdfFieldFloat m_d2;
};

// CORD1C, CORD1R, CORD1S: CIDA, G1A, G2A, G3A, CIDB, G1B, G2B, G3B.
class nyBdfElementCord1 : public nyBdfElementAbstract
{
public:
    nyBdfFieldInt m_ids[8];

protected:
    explicit nyBdfElementCord1(const QString& name);
};

class nyBdfElementCord1C : public nyBdfElementCord1
{
public:
    nyBdfElementCord1C();
};

class nyBdfElementCord1R : public nyBdfElementCord1
{
public:
    nyBdfElementCord1R();
};

class nyBdfElementCord1S : public nyBdfElementCord1
{
public:
    nyBdfElementCord1S();
};

// CORD2C, CORD2R, CORD2S: CID, RID and the points A, B, C.
class nyBdfElementCord2 : public nyBdfElementAbstract
{
public:
    nyBdfFieldInt m_cid, m_rid;
    nyBdfFieldFloat m_points[9];

protected:
    explicit nyBdfElementCord2(const QString& name);
};

class nyBdfElementCord2C : public nyBdfElementCord2
{
public:
    nyBdfElementCord2C();
};

class nyBdfElementCord2R : public nyBdfElementCord2
{
public:
    nyBdfElementCord2R();
};

class nyBdfElementCord2S : public nyBdfElementCord2
{
public:
    nyBdfElementCord2S();
};

// True for the component text of a constraint that names a scalar point: empty or "0".
inline bool bdfIsScalarComponent(const QString& component)
{
    return component.isEmpty() || component == QLatin1String("0");
}
