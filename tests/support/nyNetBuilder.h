#pragma once

#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetModel.h"

#include <QVector>

// Small builders of nets, nodes and stacks on any net model (the nets' own test model or the
// project model), for tests that need complex nodes at known places.

// The net of that index of the model, created (inactive unless it is the base net) when
// missing; the model's multinet is created when it has none.
inline nyCalcNet* nyTestNet(nyNetModel& model, int index)
{
    if (!model.m_multinet)
        model.m_multinet = new nyMultinet(&model);
    if (nyCalcNet* existing = model.m_multinet->net(index))
        return existing;
    nyCalcNet* net = new nyCalcNet;
    net->m_scene = &model;
    if (index == 0) {
        net->m_index = 0;
        net->m_active = true;
        model.m_multinet->m_baseNet = net;
    } else {
        net->m_index = model.m_multinet->m_nets.size() + 1;
        model.m_multinet->appendNet(net);
        model.m_multinet->resetOrder();
    }
    return net;
}

// Appends a node to the table and to the net (when given); returns its index.
inline int nyTestAddNode(nyNetModel& model, nyCalcNet* net, int part, int id,
                         const nyV3d& position = nyV3d{0, 0, 0}, int subArea = 0, bool is3D = false)
{
    nyNetNode n;
    n.m_part = part;
    n.m_id = id;
    n.m_subArea = subArea;
    n.m_position = position;
    n.m_normal = nyV3d{0, 0, 1};
    n.m_is3D = is3D;
    const int i = model.m_netNodes.append(n);
    if (net)
        net->appendNode(i);
    return i;
}

// Appends a stack of the nodes (parts taken from the records) with one pair per consecutive
// pair of nodes and the given current and initial gaps (-1 and 0 beyond the lists); registers
// it with the net and its nodes; returns its index.
inline int nyTestAddStack(nyNetModel& model, nyCalcNet* net, const QVector<qint32>& nodes,
                          const QVector<float>& gaps, const QVector<float>& initialGaps,
                          int subArea = 0)
{
    nyComplexNode c;
    c.m_index = model.m_complexNodes.size();
    c.m_subAreaId = subArea;
    c.m_net = net;
    for (int k = 0; k < nodes.size(); ++k) {
        c.appendNodeIndex(nodes[k]);
        c.appendPartIndex(nodes[k] >= 0 ? model.m_netNodes.at(nodes[k]).m_part : -1);
        if (k + 1 < nodes.size())
            c.m_pairs.append(nyNodePairGap{nodes[k], nodes[k + 1], gaps.value(k, -1.0f),
                                           initialGaps.value(k, 0.0f)});
    }
    const int i = model.m_complexNodes.append(c);
    if (net)
        net->appendComplexNode(i);
    for (const qint32 n : nodes)
        model.addComplexNodeToNetNode(n, i);
    return i;
}
