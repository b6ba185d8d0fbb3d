#pragma once

#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetQuadrangle.h"
#include "scene/nyNetScene.h"

#include <QVector>

// Builds small computation nets inside a project model for the tests of the scene-level net
// operations: nets, grids of nodes with their quadrangle, and stacks of nodes.
class nyNetSceneNetBuilder
{
public:
    explicit nyNetSceneNetBuilder(nyNetScene& scene) : m_scene(scene)
    {
        if (!m_scene.m_multinet)
            m_scene.m_multinet = new nyMultinet(&m_scene);
    }

    // The net of that index, created when missing (the base net active, further nets
    // inactive, order list reset).
    nyCalcNet* net(int index)
    {
        if (nyCalcNet* existing = m_scene.m_multinet->net(index))
            return existing;
        nyCalcNet* net = new nyCalcNet;
        net->m_scene = &m_scene;
        if (index == 0) {
            net->m_active = true;
            m_scene.m_multinet->m_baseNet = net;
        } else {
            net->m_index = m_scene.m_multinet->m_nets.size() + 1;
            m_scene.m_multinet->appendNet(net);
            m_scene.m_multinet->resetOrder();
        }
        return net;
    }

    // Appends a node of the part to the table and the net; returns its index.
    int node(nyCalcNet* net, int part, const nyV3d& position, int subArea = 0,
             const nyV3d& normal = nyV3d{0, 0, 1})
    {
        nyNetNode n;
        n.m_part = part;
        n.m_id = m_nextId++;
        n.m_subArea = subArea;
        n.m_position = position;
        n.m_normal = normal;
        const int i = m_scene.m_netNodes.append(n);
        net->appendNode(i);
        return i;
    }

    // A quadrangle of R x B new nodes of the part in the plane z = z, column c and row r at
    // (x0 + c * dx, y0 + r * dy); its node indices come back in nodes when given.
    nyNetQuadrangle* grid(nyCalcNet* net, int part, int id, float x0, float y0, int red, int blue,
                          float dx = 1.0f, float dy = 1.0f, float z = 0.0f, int subArea = 0,
                          QVector<qint32>* nodes = nullptr)
    {
        QVector<qint32> created;
        for (int r = 0; r < blue; ++r)
            for (int c = 0; c < red; ++c)
                created.append(node(net, part, nyV3d{x0 + c * dx, y0 + r * dy, z}, subArea));
        if (nodes)
            *nodes = created;
        return quadrangle(net, part, id, red, blue, created);
    }

    // A quadrangle over existing nodes (row by row), registered with its nodes.
    nyNetQuadrangle* quadrangle(nyCalcNet* net, int part, int id, int red, int blue,
                                const QVector<qint32>& nodes)
    {
        nyNetQuadrangle* q = new nyNetQuadrangle;
        q->m_net = net;
        q->m_id = id;
        q->m_part = part;
        q->m_redNodeCount = red;
        q->m_blueNodeCount = blue;
        q->m_links[4] = q->m_links[5] = -1;
        for (const qint32 n : nodes) {
            q->addNode(n);
            nyNetNode record = m_scene.m_netNodes.at(n);
            record.m_quadrangles.append(q);
            m_scene.setNetNode(n, record);
        }
        net->addQuadrangle(q);
        return q;
    }

    // Appends a stack of the nodes (parts from the records, pair k joining nodes k and k + 1
    // with current gap gaps[k]) to the table and the net; returns its index.
    int stack(nyCalcNet* net, const QVector<qint32>& nodes, const QVector<float>& gaps,
              int subArea = 0)
    {
        nyComplexNode c;
        c.m_index = m_scene.m_complexNodes.size();
        c.m_subAreaId = subArea;
        c.m_net = net;
        for (int k = 0; k < nodes.size(); ++k) {
            c.appendNodeIndex(nodes[k]);
            c.appendPartIndex(m_scene.m_netNodes.at(nodes[k]).m_part);
            if (k + 1 < nodes.size())
                c.m_pairs.append(nyNodePairGap{nodes[k], nodes[k + 1], gaps.value(k, -1.0f), 0.0f});
        }
        const int i = m_scene.m_complexNodes.append(c);
        net->appendComplexNode(i);
        for (const qint32 n : nodes)
            m_scene.addComplexNodeToNetNode(n, i);
        return i;
    }

private:
    nyNetScene& m_scene;
    int m_nextId = 1;
};
