#pragma once

#include "core/nyKdTree.h"
#include "nets/nyNetNode.h"

// The net's search trees work on its node records: position and part index.
template <> struct nyKdTreePointTraits<nyNetNode>
{
    static const nyV3d& position(const nyNetNode& n) { return n.m_position; }
    static int part(const nyNetNode& n) { return n.m_part; }
};

using nyKdTreeNode = nyKdTreeNodeOf<nyNetNode>;
using nyKdTree = nyKdTreeOf<nyNetNode>;

// One kd-tree per part over a net's node records, for nearest-node search. A net builds it
// from its node copies with one slot per part of the project; a null answer means that the
// caller searches the nodes one by one.
class nyKdTreeSet : public nyKdTreeSetOf<nyNetNode>
{
public:
    using nyKdTreeSetOf<nyNetNode>::nyKdTreeSetOf;
};
