#pragma once

#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"
#include "nets/nyNetQuadrangle.h"
#include "scene/nyOperationStage.h"

#include <QHash>
#include <QStringList>

// A net model with settable project settings and small builders for nodes, stacks and nets,
// standing in for the project model in the tests of the nets.
class nyNetTestModel : public nyNetModel
{
public:
    nyNetTestModel() { m_multinet = new nyMultinet(this); }

    bool netAbsoluteDisplacement() const override { return m_absolute; }
    QVector<qint32> netFixedParts() const override { return m_fixedParts; }
    bool netSolve3d() const override { return m_solve3d; }
    bool netUseTrialNodes() const override { return m_useTrialNodes; }
    QVector<qint32> netTrialNodes() const override { return m_trialNodes; }
    int netPartCount() const override { return m_partNames.size(); }
    QString netPartName(int i) const override { return m_partNames.value(i); }
    QVector<nyHoleTerm*> netHoles() const override { return m_holes; }
    // The parts are the only groups: a part's group index is its part index.
    int netGroupKindIndex(const QString& name) const override { return m_partNames.indexOf(name); }
    int netFreeBodyCount() const override
    {
        return m_freeBodies >= 0 ? m_freeBodies : nyNetModel::netFreeBodyCount();
    }
    QVector<qint32> netSubAreaParts(int subArea) const override
    {
        return subArea < 0 ? QVector<qint32>() : m_subAreaParts.value(subArea);
    }
    QString netFasteningMapPath() const override { return m_fasteningMapPath; }
    void setNetInitialGapFile(int netIndex, const QString& path) override
    {
        while (m_initialGapFiles.size() <= netIndex)
            m_initialGapFiles.append(QString());
        m_initialGapFiles[netIndex] = path;
    }

    const nyOperationStage* netCurrentStage() const override { return m_stage; }
    float netStiffness() const override { return m_stiffness; }
    nyProblemType netProblemType() const override { return m_problemType; }
    nySolverMethod netSolverMethod() const override { return m_solverMethod; }
    bool netRelativeProblem() const override { return m_relativeProblem; }

    static nyV3d v(float x, float y, float z) { return nyV3d{x, y, z}; }

    // The net of that index, created (inactive unless it is the base net) when missing.
    nyCalcNet* net(int index)
    {
        if (nyCalcNet* existing = m_multinet->net(index))
            return existing;
        nyCalcNet* net = new nyCalcNet;
        net->m_scene = this;
        if (index == 0) {
            net->m_index = 0;
            net->m_active = true;
            m_multinet->m_baseNet = net;
        } else {
            net->m_index = m_multinet->m_nets.size() + 1;
            m_multinet->appendNet(net);
            m_multinet->resetOrder();
        }
        return net;
    }

    // Appends a node to the table and to the net; returns its index.
    int addNode(nyCalcNet* net, int part, int id, const nyV3d& position = nyV3d{0, 0, 0},
                int subArea = 0, bool is3D = false)
    {
        nyNetNode n;
        n.m_part = part;
        n.m_id = id;
        n.m_subArea = subArea;
        n.m_position = position;
        n.m_normal = v(0, 0, 1);
        n.m_is3D = is3D;
        const int i = m_netNodes.append(n);
        if (net)
            net->appendNode(i);
        return i;
    }

    // Appends a stack of the nodes (parts taken from the records) with one pair per
    // consecutive pair of nodes and the given current and initial gaps; registers it with the
    // net and its nodes; returns its index.
    int addStack(nyCalcNet* net, const QVector<qint32>& nodes, const QVector<float>& gaps,
                 const QVector<float>& initialGaps, int subArea = 0)
    {
        nyComplexNode c;
        c.m_index = m_complexNodes.size();
        c.m_subAreaId = subArea;
        c.m_net = net;
        for (int k = 0; k < nodes.size(); ++k) {
            c.appendNodeIndex(nodes[k]);
            c.appendPartIndex(nodes[k] >= 0 ? m_netNodes.at(nodes[k]).m_part : -1);
            if (k + 1 < nodes.size())
                c.m_pairs.append(nyNodePairGap{nodes[k], nodes[k + 1], gaps.value(k, -1.0f),
                                               initialGaps.value(k, 0.0f)});
        }
        const int i = m_complexNodes.append(c);
        if (net)
            net->appendComplexNode(i);
        for (const qint32 n : nodes)
            addComplexNodeToNetNode(n, i);
        return i;
    }

    // Sets a node's displacement, force and pressure.
    void setResults(int node, const nyV3d& displacement, const nyV3d& force = nyV3d{0, 0, 0},
                    float pressure = 0.0f)
    {
        nyNetNode n = m_netNodes.at(node);
        n.m_displacement = displacement;
        n.m_force = force;
        n.m_pressure = pressure;
        setNetNode(node, n);
    }

    // A quadrangle of the net with that grid size, listing the nodes.
    nyNetQuadrangle* addQuadrangle(nyCalcNet* net, int red, int blue, const QVector<qint32>& nodes)
    {
        nyNetQuadrangle* q = new nyNetQuadrangle;
        q->m_net = net;
        q->m_redNodeCount = red;
        q->m_blueNodeCount = blue;
        for (const qint32 n : nodes) {
            q->addNode(n);
            nyNetNode record = m_netNodes.at(n);
            record.m_quadrangles.append(q);
            setNetNode(n, record);
        }
        net->addQuadrangle(q);
        return q;
    }

    bool m_absolute = true;
    QVector<qint32> m_fixedParts;
    bool m_solve3d = false;
    bool m_useTrialNodes = false;
    QVector<qint32> m_trialNodes;
    QStringList m_partNames;
    // Not owned: the test keeps the holes.
    QVector<nyHoleTerm*> m_holes;
    // Free bodies when not negative; otherwise the default count.
    int m_freeBodies = -1;
    // Member parts per sub-area number.
    QHash<int, QVector<qint32>> m_subAreaParts;
    QString m_fasteningMapPath;
    QStringList m_initialGapFiles;
    // Current stage; not owned.
    const nyOperationStage* m_stage = nullptr;
    float m_stiffness = 0.0f;
    nyProblemType m_problemType = nyPRIMAL;
    nySolverMethod m_solverMethod = nyASM;
    bool m_relativeProblem = false;
};
