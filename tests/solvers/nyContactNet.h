#pragma once

// The three problems of one net (primal P, dual D, relative R) built from a reference problem
// the way the problem set builds them, for the driver tests.

#include "nyQpReference.h"
#include "nyQuadraticProblemFixture.h"
#include "solvers/nyBlockCholesky.h"

#include <QMessageBox>

#include <memory>
#include <vector>

struct nyContactNet
{
    std::unique_ptr<nyQuadraticProblem> P, D, R;
    bool dualLoaded = false; // false when Q = B C B' is singular
};

class nyContactNetFixture : public nyQuadraticProblemFixture
{
protected:
    // P with its stiffness blocks and initial factors, D from the blocks' inverses with its
    // Hessian loaded, and with withRelative R with its relative rigidity (the question answered
    // Yes) and its Hessian loaded; the linear terms are those of p.
    nyContactNet makeNet(const nyQpReference::Problem& p, int netIndex, bool withRelative)
    {
        nyContactNet net;
        std::vector<nyDenseMatrix*> blocks, flexibility;
        for (size_t b = 0; b < p.blockSizes.size(); ++b) {
            const int s = p.blockSizes[b];
            blocks.push_back(matrix(s, p.block(int(b))));
            auto* c = new nyDenseMatrix(s, s);
            EXPECT_EQ(invertSpdMatrix(s, *blocks.back(), *c), 0);
            flexibility.push_back(c);
        }
        std::vector<nyNodePair> pairs;
        for (const nyQpReference::Pair& q : p.pairs)
            pairs.push_back({q.first, q.second});
        net.P = primal(blocks, pairs, netIndex);
        nyQuadraticProblem& P = *net.P;
        EXPECT_EQ(P.buildFactors(P.m_cholPath, P.m_icholPath), 0);
        net.D.reset(P.createDualProblem(flexibility));
        net.D->m_netIndex = netIndex;
        net.dualLoaded = net.D->loadMatrices();
        if (withRelative) {
            net.R.reset(P.createRelativeProblem(net.D.get()));
            net.R->m_netIndex = netIndex;
            m_dialogs.answer(QMessageBox::Yes);
            // A singular Q (two constraints on one row) has no relative rigidity.
            const bool built = P.buildRelativeRigidity(net.R.get(), net.D.get());
            EXPECT_TRUE(built || !m_relativeMustBuild);
            const bool loaded = built && net.R->loadMatrices();
            EXPECT_TRUE(loaded || !m_relativeMustBuild);
        }
        P.m_linear = p.f;
        P.m_rhs = p.c;
        reset(net);
        return net;
    }

    // False where a case's Q may be singular: the relative form then stays without Hessian.
    bool m_relativeMustBuild = true;

    // What the problem set and the solve loop do before a solve: zero solutions and statuses,
    // refresh the dual and relative linear terms from P's, and reload P's (and R's) initial
    // factors, which the active-set method overwrites with its working state.
    static void reset(nyContactNet& net)
    {
        for (nyQuadraticProblem* q : {net.P.get(), net.D.get(), net.R.get()}) {
            if (!q)
                continue;
            q->m_solution.assign(size_t(q->m_size), 0.0);
            q->m_status = 0;
        }
        net.D->updateLinearTerm(net.P->m_linear, net.P->m_rhs);
        if (net.R)
            net.R->updateLinearTerm(net.P->m_linear, net.P->m_rhs);
        net.P->loadFactors();
        if (net.R)
            net.R->loadFactors();
        if (net.dualLoaded)
            net.D->loadFactors();
    }
};
