/*
 * A fixed table of resource paths for the program's icons, addressed by position, with loaders
 * that turn an index into a pixmap and a reverse lookup from path to index. The loaders accept any
 * index and fall back to a transparent square when the index is out of range or the file does not
 * load, so callers get a pixmap in every case. The reverse lookup compares paths exactly, so a
 * path's index is its position here. Because indices are positions, inserting or removing an entry
 * shifts every later index for each caller that holds a number.
 */
#include "ui/nyIconTable.h"

// Holds 103 paths at indices 0 to 102, and the leading colon makes each one a Qt resource path.
// Example: index 22 is :tb_new.png, and :ico_current.png at 92 and :ico_empty.png at 93 are the
// marker icons the script runner also loads by path. Appending new entries at the end keeps every
// existing index.
const char* const nyIconTable[ICON_TABLE_SIZE] = {":ico_fastenings.png",
                                                  ":ico_geo_tab.png",
                                                  ":ico_probe.png",
                                                  ":ico_bestfit_tab.png",
                                                  ":let_s.png",
                                                  ":let_c.png",
                                                  ":let_d.png",
                                                  ":let_x.png",
                                                  ":let_y.png",
                                                  ":let_z.png",
                                                  ":logo.png",
                                                  ":logo_mask.png",
                                                  ":tb_cam_back.png",
                                                  ":tb_cam_bot.png",
                                                  ":tb_cam_front.png",
                                                  ":tb_cam_iso.png",
                                                  ":tb_cam_left.png",
                                                  ":tb_cam_pan.png",
                                                  ":tb_cam_right.png",
                                                  ":tb_cam_rotate.png",
                                                  ":tb_cam_top.png",
                                                  ":tb_cam_zoom_fit.png",
                                                  ":tb_new.png",
                                                  ":tb_open.png",
                                                  ":tb_closeProj.png",
                                                  ":tb_redo.png",
                                                  ":tb_save.png",
                                                  ":tb_solid.png",
                                                  ":tb_undo.png",
                                                  ":tb_wire.png",
                                                  ":ico_fastener.png",
                                                  ":ico_rivet.png",
                                                  ":ico_clamp.png",
                                                  ":ico_swirl.png",
                                                  ":ico_geometry.png",
                                                  ":tb_question.png",
                                                  ":tb_add_fastener.png",
                                                  ":tb_add_rivet.png",
                                                  ":tb_add_clamp.png",
                                                  ":tb_add_probe.png",
                                                  ":tb_add_swirl.png",
                                                  ":tb_copy_pattern.png",
                                                  ":tb_copy_element.png",
                                                  ":tb_point_explore.png",
                                                  ":tb_measure_distance.png",
                                                  ":tb_arrange_by_number.png",
                                                  ":tb_arrange_by_gap.png",
                                                  ":tb_no_texture.png",
                                                  ":tb_gap_rainbow.png",
                                                  ":tb_gap_binary.png",
                                                  ":tb_gap_balls.png",
                                                  ":tb_pressure_rainbow.png",
                                                  ":tb_pressure_binary.png",
                                                  ":tb_fastening_type.png",
                                                  ":tb_fastening_name.png",
                                                  ":tb_fastening_index.png",
                                                  ":tb_fastening_pressure.png",
                                                  ":tb_fastening_gap.png",
                                                  ":tb_fastening_force.png",
                                                  ":tb_fastening_pos.png",
                                                  ":rainbow_p.png",
                                                  ":rainbow_g.png",
                                                  ":tb_deform3d.png",
                                                  ":tb_toolbars.png",
                                                  ":tb_holes.png",
                                                  ":tb_camera.png",
                                                  ":tb_colors.png",
                                                  ":tb_light.png",
                                                  ":tb_cam_projection.png",
                                                  ":ico_monitor_grey.png",
                                                  ":ico_monitor_magenta.png",
                                                  ":tb_mp.png",
                                                  ":ico_gap_tab.png",
                                                  ":tb_select_sa.png",
                                                  ":tb_select_ua.png",
                                                  ":tb_select_si.png",
                                                  ":tb_select_ui.png",
                                                  ":tb_select_ss.png",
                                                  ":tb_select_us.png",
                                                  ":tb_select_sq.png",
                                                  ":tb_select_uq.png",
                                                  ":tb_select_fg.png",
                                                  ":ico_hole_tab.png",
                                                  ":ico_clump_tab.png",
                                                  ":ico_hole.png",
                                                  ":tb_fastening_info.png",
                                                  ":ico_export_net.png",
                                                  ":ico_export_contact.png",
                                                  ":tb_multinet.png",
                                                  ":tb_test_fasteners_gap.png",
                                                  ":ico_script.png",
                                                  ":tb_js.png",
                                                  ":ico_current.png",
                                                  ":ico_empty.png",
                                                  ":ico_calculate_forces.png",
                                                  ":ico_calc_pressure.png",
                                                  ":ico_calculate_forces_in_nodes.png",
                                                  ":ico_init_gap.png",
                                                  ":ico_customize.png",
                                                  ":tb_test_fasteners_force.png",
                                                  ":tb_cameraSave.png",
                                                  ":tb_cameraLoad.png",
                                                  ":tb_gap_arrows.png"};

namespace {

// index is a table position; side is the fallback's edge in pixels.
QPixmap loadIcon(int index, int side)
{
    // The fallback is a transparent square of the requested side, returned when the index is out
    // of range or the file fails to load.
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    // Negative and too large indices never read the array.
    if (index >= 0 && index < ICON_TABLE_SIZE) {
        QPixmap loaded;
        // A successful load replaces the placeholder whole, so the result has the file's own size,
        // not side. Loading into a separate pixmap keeps the placeholder intact when the load
        // fails.
        if (loaded.load(QString::fromLatin1(nyIconTable[index])))
            pixmap = loaded;
    }
    return pixmap;
}

} // namespace

// The 16 only sizes the fallback square; a loaded icon keeps its file size.
QPixmap loadIcon16(int index)
{
    return loadIcon(index, 16);
}

// As loadIcon16, with a 32 pixel fallback.
QPixmap loadIcon32(int index)
{
    return loadIcon(index, 32);
}

// A linear search over every entry, comparing case-sensitively against the Latin-1 path. Example:
// :tb_new.png gives 22, while tb_new.png without the colon gives -1.
int iconTableIndex(const QString& path)
{
    for (int i = 0; i < ICON_TABLE_SIZE; ++i)
        if (path == QLatin1String(nyIconTable[i]))
            return i;
    // Returns -1 when no entry matches; loadIcon16(-1) then gives the transparent fallback.
    return -1;
}
