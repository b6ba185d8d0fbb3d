#pragma once

#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"

#include <QVector>

// A project model without a view, with builders for nets, nodes, stacks and best-fit data.
class nyBestFitTestScene
{
public:
    nyBestFitTestScene() { m_scene.m_multinet = new nyMultinet(&m_scene); }

    // The net of that index, created when missing (the base net for 0).
    nyCalcNet* net(int index)
    {
        if (nyCalcNet* existing = m_scene.m_multinet->net(index))
            return existing;
        nyCalcNet* net = new nyCalcNet;
        net->m_scene = &m_scene;
        net->m_index = index;
        if (index == 0) {
            net->m_active = true;
            m_scene.m_multinet->m_baseNet = net;
        } else {
            m_scene.m_multinet->appendNet(net);
            m_scene.m_multinet->resetOrder();
        }
        return net;
    }

    // Appends a net node of that part and id (normal +z) to the table and to the net.
    int addNode(nyCalcNet* net, int part, int id, const nyV3d& position = nyV3d{0, 0, 0},
                const nyV3d& displacement = nyV3d{0, 0, 0})
    {
        nyNetNode n;
        n.m_part = part;
        n.m_id = id;
        n.m_position = position;
        n.m_normal = nyV3d{0, 0, 1};
        n.m_displacement = displacement;
        const int i = m_scene.m_netNodes.append(n);
        if (net)
            net->appendNode(i);
        return i;
    }

    // Appends a stack of the nodes with one pair per consecutive pair (current gap 0.5, the
    // given initial gaps) to the table and to each of the nets; returns its index.
    int addStack(const QVector<nyCalcNet*>& nets, const QVector<qint32>& nodes,
                 const QVector<float>& initialGaps, int subArea = 0)
    {
        nyComplexNode c;
        c.m_index = m_scene.m_complexNodes.size();
        c.m_subAreaId = subArea;
        c.m_net = nets.value(0);
        for (int k = 0; k < nodes.size(); ++k) {
            c.appendNodeIndex(nodes[k]);
            c.appendPartIndex(m_scene.m_netNodes.at(nodes[k]).m_part);
            if (k + 1 < nodes.size())
                c.m_pairs.append(nyNodePairGap{nodes[k], nodes[k + 1], 0.5f, initialGaps.value(k)});
        }
        const int i = m_scene.m_complexNodes.append(c);
        for (nyCalcNet* net : nets)
            net->appendComplexNode(i);
        for (const qint32 n : nodes)
            m_scene.addComplexNodeToNetNode(n, i);
        return i;
    }

    // A best-fit point.
    static nyStgPoint point(int node, float x, float y, float z, float gap,
                            const QString& name = QString())
    {
        nyStgPoint p;
        p.node = node;
        p.x = x;
        p.y = y;
        p.z = z;
        p.gap = gap;
        p.name = name;
        return p;
    }

    static nyBestFitQuad quad(int a, int b, int c, int d)
    {
        nyBestFitQuad q;
        q.corners[0] = a;
        q.corners[1] = b;
        q.corners[2] = c;
        q.corners[3] = d;
        return q;
    }

    // Pair k's initial gap of complex node i.
    float initialGap(int i, int k) const { return m_scene.complexNode(i).m_pairs.at(k).initialGap; }
    float currentGap(int i, int k) const { return m_scene.complexNode(i).m_pairs.at(k).gap; }

    nyNetScene m_scene{nullptr};
};
