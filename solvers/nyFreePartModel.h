#pragma once

#include "core/nyMotionGroup.h"
#include "core/nyV3d.h"

#include <vector>

// One net node as the free-parts mode reads it: a row of the project model's net-node table.
struct nyFreePartNode
{
    int nodeId = -1; // grid id
    nyV3d position{0.0f, 0.0f, 0.0f};
    nyV3d normal{0.0f, 0.0f, 1.0f};
    int tag = -1;       // sub-area number of the node
    int partIndex = -1; // negative when the node belongs to no part
};

// What the free-parts mode reads of the project model. The solvers may not include the scene,
// so the project model (or a test double) implements this and hands it to the problem.
class nyFreePartModel
{
public:
    virtual ~nyFreePartModel() = default;

    // The motion groups of the parts that have a mode, in scene order.
    virtual std::vector<nyMotionGroup> groupsWithMode() const = 0;
    // Row sceneIndex of the net-node table; false when the index names no node.
    virtual bool netNode(int sceneIndex, nyFreePartNode& node) const = 0;
    // The net-node indices of the complex node that holds the node with this tag, part index
    // and node id, in stack order; empty when there is none.
    virtual std::vector<int> complexNodeStack(int tag, int partIndex, int nodeId) const = 0;
    // Number of member parts of the sub-area with this number; 0 when there is none.
    virtual int subAreaPartCount(int subArea) const = 0;
};
