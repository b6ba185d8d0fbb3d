#include "nets/nyNetNode.h"

nyNetNode::nyNetNode()
{
    // nyV3d has no constructor of its own.
    const nyV3d zero = {0.0f, 0.0f, 0.0f};
    m_position = zero;
    m_normal = zero;
    m_tangent = zero;
    m_displacement = zero;
    m_appliedLoad = zero;
    m_force = zero;
}
