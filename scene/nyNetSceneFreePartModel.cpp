/*
 * Answers the free-parts model's queries straight from the scene's tables at the time of each
 * call. An index outside the net-node rows answers false and leaves node untouched, and a stack is
 * the complex node's node list.
 */
#include "scene/nyNetSceneFreePartModel.h"

#include "scene/nyNetScene.h"

std::vector<nyMotionGroup> nyNetSceneFreePartModel::groupsWithMode() const
{
    std::vector<nyMotionGroup> groups;
    const QList<nyMotionGroup*> made = m_scene->groupsWithMode();
    for (const nyMotionGroup* g : made)
        groups.push_back(*g);
    // The scene's groups are heap objects that this method deletes once their values are in the
    // returned vector.
    qDeleteAll(made);
    return groups;
}

bool nyNetSceneFreePartModel::netNode(int sceneIndex, nyFreePartNode& node) const
{
    if (sceneIndex < 0 || sceneIndex >= m_scene->m_netNodes.size())
        return false;
    const nyNetNode& n = m_scene->m_netNodes.at(sceneIndex);
    node.nodeId = n.m_id;
    node.position = n.m_position;
    node.normal = n.m_normal;
    node.tag = n.m_subArea;
    node.partIndex = n.m_part;
    return true;
}

std::vector<int> nyNetSceneFreePartModel::complexNodeStack(int tag, int partIndex, int nodeId) const
{
    const nyComplexNode c = m_scene->findComplexNode(tag, partIndex, nodeId);
    return std::vector<int>(c.m_nodes.begin(), c.m_nodes.end());
}

int nyNetSceneFreePartModel::subAreaPartCount(int subArea) const
{
    return m_scene->subAreaParts(subArea).size();
}
