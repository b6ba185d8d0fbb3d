#pragma once

#include "fem/bdf/nyBdfElementAbstract.h"

#include <vector>

// The cards with repeating groups: each keeps its fixed leading fields as members and the groups
// in lists of its own, read by its own parse. Once a parse succeeds, the field list presents the
// fields in card order, with an empty filler field wherever the card layout has an empty
// position. The lists are not changed after that, so the field list may point into them.

class nyBdfElementRBE1 : public nyBdfElementAbstract
{
public:
    nyBdfElementRBE1();
    bool parse(const nyBdfFieldTexts& texts) override;
    // GN1 to GN6, then every dependent grid.
    void renumberNodes(const nyBdfIdPair* map, int count) override;

    nyBdfFieldInt m_eid;
    nyBdfFieldInt m_gn[6];
    nyBdfFieldString m_cn[6];
    nyBdfFieldString m_filler;
    nyBdfFieldString m_um;
    std::vector<nyBdfFieldInt> m_dependentGrids;
    std::vector<nyBdfFieldString> m_dependentComponents;
    nyBdfFieldFloat m_alpha;
};

class nyBdfElementRBE2 : public nyBdfElementAbstract
{
public:
    nyBdfElementRBE2();
    bool parse(const nyBdfFieldTexts& texts) override;
    // GN, then every dependent grid.
    void renumberNodes(const nyBdfIdPair* map, int count) override;

    nyBdfFieldInt m_eid, m_gn;
    nyBdfFieldString m_cm;
    std::vector<nyBdfFieldInt> m_dependentGrids;
    nyBdfFieldFloat m_alpha;
};

// One weight group of an RBE3: a weight, a component and its grids.
struct nyBdfRbe3WeightGroup
{
    nyBdfFieldFloat weight;
    nyBdfFieldString component;
    std::vector<nyBdfFieldInt> grids;
};

class nyBdfElementRBE3 : public nyBdfElementAbstract
{
public:
    nyBdfElementRBE3();
    bool parse(const nyBdfFieldTexts& texts) override;
    // REFGRID, every grid of every weight group, then every dependent grid.
    void renumberNodes(const nyBdfIdPair* map, int count) override;

    nyBdfFieldInt m_eid;
    nyBdfFieldString m_blank; // position 2, also the filler
    nyBdfFieldInt m_refGrid;
    nyBdfFieldString m_refComponent;
    std::vector<nyBdfRbe3WeightGroup> m_weightGroups;
    nyBdfFieldString m_um;
    std::vector<nyBdfFieldInt> m_dependentGrids;
    std::vector<nyBdfFieldString> m_dependentComponents;
    nyBdfFieldString m_alphaKeyword;
    nyBdfFieldFloat m_alpha;
};

class nyBdfElementSpc1 : public nyBdfElementAbstract
{
public:
    nyBdfElementSpc1();
    bool parse(const nyBdfFieldTexts& texts) override;
    // Every grid, with the scalar-point map when C is empty or "0".
    void renumberConstraintGrids(const nyBdfIdPair* gridMap, int gridCount,
                                 const nyBdfIdPair* pointMap, int pointCount) override;

    nyBdfFieldInt m_sid;
    nyBdfFieldString m_c;
    nyBdfFieldString m_thru;
    // The grids of the list form, or the two ends of the THRU form (not expanded).
    std::vector<nyBdfFieldInt> m_grids;
};

class nyBdfElementMpc : public nyBdfElementAbstract
{
public:
    nyBdfElementMpc();
    bool parse(const nyBdfFieldTexts& texts) override;
    // Every term's grid, with the scalar-point map when its component is empty or "0".
    void renumberConstraintGrids(const nyBdfIdPair* gridMap, int gridCount,
                                 const nyBdfIdPair* pointMap, int pointCount) override;

    nyBdfFieldInt m_sid;
    // Terms: grids, components and coefficients (a last term may lack its coefficient, or its
    // component too).
    std::vector<nyBdfFieldInt> m_grids;
    std::vector<nyBdfFieldString> m_components;
    std::vector<nyBdfFieldFloat> m_coefficients;
};
