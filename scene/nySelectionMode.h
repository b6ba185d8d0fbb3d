#pragma once

// What the group tools of the main tool bar work on; the scene's selection mode.
enum nySelectionMode : int {
    SELECTION_MODE_SINGLE = 0,
    SELECTION_MODE_HOLE_GROUP = 1,
    SELECTION_MODE_FFE_GROUP = 2, // rivets, fasteners and drills
    SELECTION_MODE_PROBE_GROUP = 3,
    SELECTION_MODE_CLAMP_GROUP = 4,
};

// The left-click edit tool of the main tool bar: the index of its tool action; 6 and 7 act at
// once and never stay active.
enum nyEditTool : int {
    EDIT_TOOL_NONE = -1,
    EDIT_TOOL_ADD_FASTENER = 0,
    EDIT_TOOL_ADD_RIVET = 1,
    EDIT_TOOL_ADD_DRILL = 2,
    EDIT_TOOL_ADD_CLAMP = 3,
    EDIT_TOOL_ADD_PROBE = 4,
    EDIT_TOOL_POINT_EXPLORE = 5,
    EDIT_TOOL_SELECT_ALL = 6,
    EDIT_TOOL_UNSELECT_ALL = 7,
    EDIT_TOOL_SELECT_IDENTICAL = 8,
    EDIT_TOOL_UNSELECT_IDENTICAL = 9,
    EDIT_TOOL_SELECT_SINGLE = 10,
    EDIT_TOOL_UNSELECT_SINGLE = 11,
    EDIT_TOOL_SELECT_QUAD = 12,
    EDIT_TOOL_UNSELECT_QUAD = 13,
    EDIT_TOOL_FINISH_GROUP = 14,
};

// True when a fixture type code belongs to the group of a selection mode: rivets, fasteners
// and drills in the FFE group, probes in the probe group, clamps in the clamp group; false in
// the single and hole-group modes.
inline bool isSelectionGroupType(int mode, int type)
{
    switch (mode) {
    case SELECTION_MODE_FFE_GROUP:
        return type == 0 || type == 1 || type == 4; // rivet, fastener, drill
    case SELECTION_MODE_PROBE_GROUP:
        return type == 3;
    case SELECTION_MODE_CLAMP_GROUP:
        return type == 2;
    default:
        return false;
    }
}
