#pragma once

#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"
#include "nets/nyNetQuadrangle.h"
#include "nyNetBuilder.h"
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
    QVector<qint32> netTrialNodes() const override { return m_trialNodeIds; }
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
    nyCalcNet* net(int index) { return nyTestNet(*this, index); }

    // Appends a node to the table and to the net; returns its index.
    int addNode(nyCalcNet* net, int part, int id, const nyV3d& position = nyV3d{0, 0, 0},
                int subArea = 0, bool is3D = false)
    {
        return nyTestAddNode(*this, net, part, id, position, subArea, is3D);
    }

    // Appends a stack of the nodes (parts taken from the records) with one pair per
    // consecutive pair of nodes and the given current and initial gaps; registers it with the
    // net and its nodes; returns its index.
    int addStack(nyCalcNet* net, const QVector<qint32>& nodes, const QVector<float>& gaps,
                 const QVector<float>& initialGaps, int subArea = 0)
    {
        return nyTestAddStack(*this, net, nodes, gaps, initialGaps, subArea);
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
    QVector<qint32> m_trialNodeIds;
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
