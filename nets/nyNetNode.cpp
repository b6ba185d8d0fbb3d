/*
 * Derives a net node's result values on demand from its stored displacement, normal, force and
 * pressure. It splits vectors into normal and tangential parts, and maps a result quantity number
 * to one float.
 */
#include "nets/nyNetNode.h"

#include <cmath>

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

float nyNetNode::normalDisplacement() const
{
    return dot(m_displacement, m_normal);
}

nyV3d nyNetNode::tangentialDisplacement() const
{
    // Removes the normal part of the displacement. With d = (1, 2, 3) and unit n = (0, 0, 1), d .
    // n = 3 and the result is (1, 2, 0).
    return m_displacement - m_normal * dot(m_displacement, m_normal);
}

float nyNetNode::normalForce() const
{
    return dot(m_normal, m_force);
}

nyV3d nyNetNode::tangentialForce() const
{
    return m_force - m_normal * dot(m_normal, m_force);
}

float nyNetNode::quantity(int quantity) const
{
    switch (quantity) {
    case 3:
        return m_displacement.x;
    case 4:
        return m_displacement.y;
    case 5:
        return m_displacement.z;
    case 6:
        return normalDisplacement();
    case 7:
        return length(m_displacement);
    case 8:
        return length(tangentialDisplacement());
    case 9:
        return m_pressure;
    case 10:
        return length(tangentialForce());
    case 11:
        // The absolute value makes a pushing and a pulling normal force of equal size give the
        // same value.
        return std::fabs(normalForce());
    default:
        return 0.0f;
    }
}
