#pragma once

#include "solvers/nyFreePartModel.h"

class nyNetScene;

// The project model as the free-parts problems read it: motion groups, net-node rows, stacks
// and sub-area sizes answered from the scene's groups and tables at the time of the call.
class nyNetSceneFreePartModel : public nyFreePartModel
{
public:
    // Reads scene (not owned), which must outlive every problem given this model.
    explicit nyNetSceneFreePartModel(const nyNetScene* scene) : m_scene(scene) {}

    std::vector<nyMotionGroup> groupsWithMode() const override;
    bool netNode(int sceneIndex, nyFreePartNode& node) const override;
    std::vector<int> complexNodeStack(int tag, int partIndex, int nodeId) const override;
    int subAreaPartCount(int subArea) const override;

private:
    const nyNetScene* m_scene;
};
