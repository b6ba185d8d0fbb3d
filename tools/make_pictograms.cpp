// Draws the tool-bar pictograms and the axes letters of the window as PNG files, each under
// the resource name its action loads (":tb_open.png" is tb_open.png). The tool bars show the
// 32 x 32 images at 24 x 24, so every shape is drawn with strokes of 2 pixels or more.
// The images are committed; run this after changing a drawing, after make_icons.py (which
// leaves these names to it):
//   QT_QPA_PLATFORM=offscreen nyro_make_pictograms resources/icons
#include "core/nyAtomicFile.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

namespace {

// The shared palette. The helpers use these by role: kInk for outlines and text, kSkin and kFrame
// for the upper and lower sheet, kAccent for highlighted parts, and kGreen and kRed for
// plus/minus, ticks and forces.
const QColor kSteel(85, 95, 110);
const QColor kSkin(120, 165, 215);
const QColor kFrame(80, 120, 170);
const QColor kAccent(235, 130, 25);
const QColor kGreen(30, 150, 50);
const QColor kRed(200, 35, 35);
const QColor kInk(40, 40, 50);
const QColor kPaper(250, 250, 245);
const QColor kFolder(235, 190, 70);

// Every outline goes through this helper, so caps and joins are round and short strokes end soft
// at 24 x 24. The default width of 2 is kept unless a detail line passes a thinner one.
QPen pen(const QColor& c, double w = 2.0)
{
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Horizontal bands run along the width, blue at the left through green to red at the right.
// Vertical bands run down the height the other way round, red at the top to blue at the bottom.
// Only the ends and quarter stops swap, so green stays in the middle in both directions.
void rainbowFill(QPainter& p, const QRectF& r, bool horizontal)
{
    QLinearGradient g(r.topLeft(), horizontal ? r.topRight() : r.bottomLeft());
    g.setColorAt(0.0, horizontal ? QColor(0, 0, 255) : QColor(255, 0, 0));
    g.setColorAt(0.25, horizontal ? QColor(0, 220, 255) : QColor(255, 230, 0));
    g.setColorAt(0.5, QColor(0, 210, 0));
    g.setColorAt(0.75, horizontal ? QColor(255, 230, 0) : QColor(0, 220, 255));
    g.setColorAt(1.0, horizontal ? QColor(255, 0, 0) : QColor(0, 0, 255));
    p.fillRect(r, g);
}

// Two stacked sheets seen from the side, the upper one's top at y.
void sheets(QPainter& p, double y, double x0 = 2, double x1 = 30)
{
    // Each sheet is 4 pixels high, with a 1 pixel gap between them. For example, sheets(p, 12)
    // puts the upper sheet at 12..16 and the lower one at 17..21. Callers place fasteners against
    // these numbers.
    p.setPen(pen(kInk, 1.0));
    p.setBrush(kSkin);
    p.drawRect(QRectF(x0, y, x1 - x0, 4));
    p.setBrush(kFrame);
    p.drawRect(QRectF(x0, y + 5, x1 - x0, 4));
}

// A bolt through sheets: hex head above, nut below, centred at x.
void bolt(QPainter& p, double x, double top, double scale = 1.0)
{
    // The shank goes first so the head and the nut paint over its ends. At scale 1 and top 5, the
    // head spans 5..10, the shank 8..27 and the nut 24..28. The nut is 2 pixels narrower than the
    // head.
    const double w = 10 * scale, shank = 4 * scale;
    p.setPen(pen(kInk, 1.0));
    p.setBrush(kSteel);
    p.drawRect(QRectF(x - shank / 2, top + 3 * scale, shank, 19 * scale));
    p.drawRect(QRectF(x - w / 2, top, w, 5 * scale));
    p.drawRect(QRectF(x - w / 2 + scale, top + 19 * scale, w - 2 * scale, 4 * scale));
}

// A rivet: dome head, shank and the flattened tail.
void rivet(QPainter& p, double x, double top)
{
    // The shank runs from top+4 to top+21. The dome is drawn over its upper end and the tail over
    // its lower end, so neither end of the shank shows.
    p.setPen(pen(kInk, 1.0));
    p.setBrush(kSteel);
    p.drawRect(QRectF(x - 2, top + 4, 4, 17));
    // Angles are in sixteenths of a degree, so 180 * 16 is the upper half of a 12 x 10 ellipse.
    p.drawChord(QRectF(x - 6, top, 12, 10), 0, 180 * 16);
    p.drawRoundedRect(QRectF(x - 5, top + 20, 10, 3), 1.5, 1.5);
}

// A twist drill pointing down, centred at x.
void drill(QPainter& p, double x, double top, double height = 26)
{
    p.setPen(pen(kInk, 1.0));
    p.setBrush(kSteel);
    // The body is 8 wide and straight for height-6 pixels, then closes to a point at top+height.
    QPolygonF body;
    body << QPointF(x - 4, top) << QPointF(x + 4, top) << QPointF(x + 4, top + height - 6)
         << QPointF(x, top + height) << QPointF(x - 4, top + height - 6);
    p.drawPolygon(body);
    p.setPen(pen(QColor(220, 225, 235), 1.5));
    // Flutes are diagonal strokes every 5 pixels, each rising 4 to the right, and they stop above
    // the point. With top 1 and height 24 the limit is 19, so strokes start at y 9 and 14.
    for (double y = top + 8; y < top + height - 6; y += 5)
        p.drawLine(QPointF(x - 4, y), QPointF(x + 4, y - 4));
}

// A C-clamp gripping the sheets.
void clamp(QPainter& p)
{
    // The sheets are drawn first and start at x 12, leaving room on the left for the C frame to
    // wrap around them. The orange frame runs from (18,6) left, down to (6,27) and back right to
    // (18,27).
    sheets(p, 12, 12, 30);
    QPainterPath c;
    c.moveTo(18, 6);
    c.lineTo(6, 6);
    c.lineTo(6, 27);
    c.lineTo(18, 27);
    p.setBrush(Qt::NoBrush);
    p.setPen(pen(kAccent, 4.0));
    p.drawPath(c);
    p.setPen(pen(kInk, 2.0));
    // The screw comes down at x 18 onto the upper sheet top at 12, with its handle bar at y 3. A
    // short foot rises from the lower jaw to 21, the lower sheet's bottom.
    p.drawLine(QPointF(18, 3), QPointF(18, 12));
    p.drawLine(QPointF(14, 3), QPointF(22, 3));
    p.drawLine(QPointF(18, 21), QPointF(18, 27));
}

// A dial gauge touching the sheets with its pin.
void probe(QPainter& p)
{
    // The sheets top is at 22. The dial of radius 8.5 around (16,10) ends at 18.5, where the pin
    // starts, so the pin just reaches the sheets.
    sheets(p, 22, 2, 30);
    p.setPen(pen(kInk, 1.5));
    p.setBrush(kPaper);
    p.drawEllipse(QPointF(16, 10), 8.5, 8.5);
    p.setPen(pen(kRed, 2.0));
    p.drawLine(QPointF(16, 10), QPointF(21, 5));
    p.setPen(pen(kInk, 2.5));
    p.drawLine(QPointF(16, 18.5), QPointF(16, 22));
}

// A hole: a ring seen from above.
void hole(QPainter& p, const QPointF& c = QPointF(16, 16), double r = 10)
{
    p.setPen(pen(kInk, 1.5));
    p.setBrush(kSkin);
    // The ring is 6 pixels wide: outer radius r+3 and inner r-3, so the default r of 10 gives 13
    // and 7. The inner disc is filled white, not left transparent.
    p.drawEllipse(c, r + 3, r + 3);
    p.setBrush(Qt::white);
    p.drawEllipse(c, r - 3, r - 3);
}

// A round badge in the lower right corner with a plus or a minus.
void badge(QPainter& p, bool plus, const QPointF& c = QPointF(24, 24))
{
    // A white rim separates the badge from whatever lies under it. With radius 7 about (24,24), it
    // reaches pixel 31 and still fits the 32 x 32 image.
    p.setPen(pen(Qt::white, 1.5));
    p.setBrush(plus ? kGreen : kRed);
    p.drawEllipse(c, 7, 7);
    p.setPen(pen(Qt::white, 2.5));
    p.drawLine(c + QPointF(-4, 0), c + QPointF(4, 0));
    if (plus)
        p.drawLine(c + QPointF(0, -4), c + QPointF(0, 4));
}

// An arrow from a to b with a filled head.
void arrow(QPainter& p, const QPointF& a, const QPointF& b, const QColor& c, double w = 2.5,
           double head = 6)
{
    // u is the unit direction and n its normal. The shaft stops 0.8 * head short of b so its round
    // cap does not show past the tip. The filled triangle has its tip at b, its base head pixels
    // back and a half-width of 0.55 * head. For example, a=(16,31), b=(16,16), head 7: the shaft
    // ends at y 21.6, the base lies at y 23 and the corners at x 16 +- 3.85.
    const QPointF d = b - a;
    const double len = std::hypot(d.x(), d.y());
    const QPointF u = d / len, n(-u.y(), u.x());
    p.setPen(pen(c, w));
    p.drawLine(a, b - u * head * 0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPolygon(QPolygonF() << b << b - u * head + n * head * 0.55
                              << b - u * head - n * head * 0.55);
}

// The corners of the unit cube in an oblique view: front face lower left, depth up right.
QPointF cubePoint(int x, int y, int z)
{
    // Each of x, y, z is 0 or 1. x moves 16 right, y moves 16 up (screen y is flipped), and z
    // moves 7 right and 7 up. So (0,0,0) maps to (5,27) and (1,1,1) to (28,4), inside the 32 pixel
    // box.
    return QPointF(5 + 16 * x + 7 * z, 27 - 16 * y - 7 * z);
}

// A wire cube with one face filled; hidden faces show through a translucent fill.
void cubeFace(QPainter& p, const char* face)
{
    using F = std::array<int, 12>;
    // Each face lists its four corners in order around it, as x, y, z triples fed three at a time
    // to cubePoint.
    static const std::map<std::string, F> faces = {
        {"front", {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0}}, {"back", {0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1}},
        {"top", {0, 1, 0, 1, 1, 0, 1, 1, 1, 0, 1, 1}},   {"bottom", {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1}},
        {"left", {0, 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1}},  {"right", {1, 0, 0, 1, 1, 0, 1, 1, 1, 1, 0, 1}},
    };
    const std::string name(face);
    // Back, bottom and left lie behind the front in this oblique view. Their fill is translucent,
    // so they read as seen through the cube.
    const bool hidden = name == "back" || name == "bottom" || name == "left";
    // A name missing from the table, such as the empty string used for the wire pictogram, skips
    // the fill and draws only the edges.
    if (faces.count(name)) {
        const F& f = faces.at(name);
        QPolygonF poly;
        for (int i = 0; i < 4; ++i)
            poly << cubePoint(f[3 * i], f[3 * i + 1], f[3 * i + 2]);
        p.setPen(Qt::NoPen);
        p.setBrush(hidden ? QColor(235, 130, 25, 150) : kAccent);
        p.drawPolygon(poly);
    }
    // Hidden edges dashed, visible ones solid.
    QPen dashed = pen(kInk, 1.2);
    // The dashed edges are the three that meet at corner (0,0,1), the one corner hidden in this
    // view. They are drawn before the solid ones so visible lines lie on top.
    dashed.setStyle(Qt::DashLine);
    p.setBrush(Qt::NoBrush);
    p.setPen(dashed);
    p.drawLine(cubePoint(0, 0, 0), cubePoint(0, 0, 1));
    p.drawLine(cubePoint(0, 0, 1), cubePoint(1, 0, 1));
    p.drawLine(cubePoint(0, 0, 1), cubePoint(0, 1, 1));
    // The solid lines are the closed front face, then the top and right outline, and the one edge
    // between the top and the right face.
    p.setPen(pen(kInk, 2.0));
    p.drawPolygon(QPolygonF() << cubePoint(0, 0, 0) << cubePoint(1, 0, 0) << cubePoint(1, 1, 0)
                              << cubePoint(0, 1, 0));
    p.drawPolyline(QPolygonF() << cubePoint(0, 1, 0) << cubePoint(0, 1, 1) << cubePoint(1, 1, 1)
                               << cubePoint(1, 0, 1) << cubePoint(1, 0, 0));
    p.drawLine(cubePoint(1, 1, 0), cubePoint(1, 1, 1));
}

// A camera body with its lens.
void camera(QPainter& p, double x = 3, double y = 8, double s = 1.0)
{
    p.setPen(pen(kInk, 1.5));
    p.setBrush(QColor(70, 80, 95));
    // The body is 22s by 14s from y+3s, and the viewfinder bump of 8s by 4s sits on its top edge.
    // The lens of radius 5s is centred 11s in and 10s down. With x 1, y 2 and s 0.9, the body runs
    // from (1,4.7) and is 19.8 x 12.6.
    p.drawRoundedRect(QRectF(x, y + 3 * s, 22 * s, 14 * s), 2, 2);
    p.drawRect(QRectF(x + 5 * s, y, 8 * s, 4 * s));
    p.setBrush(QColor(150, 200, 240));
    p.drawEllipse(QPointF(x + 11 * s, y + 10 * s), 5 * s, 5 * s);
}

// A sheet with a colour map: rainbow bands, two colours or plain grey.
void mappedSheet(QPainter& p, int kind)
{
    const QRectF r(3, 7, 26, 18);
    // Kind 0 is plain grey and kind 1 is the rainbow. Any other value gives the blue and red
    // halves split at x 16.
    if (kind == 0) {
        p.fillRect(r, QColor(175, 180, 190));
    } else if (kind == 1) {
        rainbowFill(p, r, true);
    } else {
        p.fillRect(QRectF(3, 7, 13, 18), QColor(40, 90, 230));
        p.fillRect(QRectF(16, 7, 13, 18), QColor(230, 40, 40));
    }
    // The outline is drawn after the fill so the colour bands do not cover its edges.
    p.setPen(pen(kInk, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
}

// The colour legend bar with a bracket showing which range the colours span.
void scaleRange(QPainter& p, double lo, double hi, bool user)
{
    // lo and hi are y coordinates on the bar, which spans y 3..29. So 3 and 29 bracket the whole
    // bar, and 11 and 21 only its middle.
    rainbowFill(p, QRectF(4, 3, 9, 26), false);
    p.setPen(pen(kInk, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(4, 3, 9, 26));
    p.setPen(pen(kInk, 2.0));
    p.drawPolyline(QPolygonF() << QPointF(20, lo) << QPointF(17, lo) << QPointF(17, hi)
                               << QPointF(20, hi));
    // User mode shows a pencil to the right of the bracket. Otherwise two ticks extend the bracket
    // ends from x 23 to 29.
    if (user) {
        // A pencil: the user types the range.
        p.setPen(pen(kAccent, 3.0));
        p.drawLine(QPointF(22, 26), QPointF(29, 12));
        p.setPen(pen(kInk, 1.5));
        p.drawLine(QPointF(21, 29), QPointF(22, 26));
    } else {
        p.setPen(pen(kInk, 1.5));
        p.drawLine(QPointF(23, lo), QPointF(29, lo));
        p.drawLine(QPointF(23, hi), QPointF(29, hi));
    }
}

// A small cloud, the gap clouds of the batch tests.
void cloud(QPainter& p, const QPointF& o)
{
    p.setPen(pen(kInk, 1.2));
    p.setBrush(QColor(225, 235, 250));
    QPainterPath c;
    c.addEllipse(o + QPointF(0, 2), 7, 5);
    c.addEllipse(o + QPointF(7, -1), 7, 6);
    c.addEllipse(o + QPointF(13, 3), 6, 4);
    // The three ellipses are united by simplified(), so the outline is one shape without inner
    // overlap strokes.
    p.drawPath(c.simplified());
}

// A die showing five.
void die(QPainter& p, const QRectF& r)
{
    p.setPen(pen(kInk, 1.5));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    const QPointF c = r.center();
    // Pips sit at the centre and 0.27 of the width diagonally off it. A 13 pixel die gives an
    // offset of about 3.5, which places four corner pips plus the centre one.
    const double d = r.width() * 0.27;
    for (const QPointF& o : {QPointF(0, 0), QPointF(-d, -d), QPointF(d, d), QPointF(-d, d),
                             QPointF(d, -d)})
        p.drawEllipse(c + o, 1.6, 1.6);
}

// A gap: two plates opening like a wedge, with the gap marked.
void gapWedge(QPainter& p, double y = 12)
{
    p.setPen(pen(kInk, 1.0));
    p.setBrush(kSkin);
    // The upper plate slants: its left edge spans y+6..y+10 and its right edge y-2..y+2. Against
    // the lower plate's top at y+11, the gap widens from 1 pixel at the left to 9 at the right.
    p.drawPolygon(QPolygonF() << QPointF(2, y + 6) << QPointF(30, y - 2) << QPointF(30, y + 2)
                              << QPointF(2, y + 10));
    p.setBrush(kFrame);
    p.drawRect(QRectF(2, y + 11, 28, 4));
    p.setPen(pen(kRed, 2.0));
    // The red marker at x 26 runs from just below the upper plate to near the lower plate, marking
    // the gap's width there.
    p.drawLine(QPointF(26, y + 2.5), QPointF(26, y + 10));
}

// A mesh of net nodes.
void netNodes(QPainter& p, bool arrows)
{
    // The grid is four lines each way: horizontals at y 12, 17, 22, 27 and verticals at x 4, 12,
    // 20, 28. The nodes are dotted on all 16 crossings.
    p.setPen(pen(kFrame, 1.2));
    for (int i = 0; i < 4; ++i) {
        p.drawLine(QPointF(4, 12 + 5 * i), QPointF(28, 12 + 5 * i));
        p.drawLine(QPointF(4 + 8 * i, 12), QPointF(4 + 8 * i, 27));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kInk);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            p.drawEllipse(QPointF(4 + 8 * i, 12 + 5 * j), 1.5, 1.5);
    // With arrows, one red arrow comes down from y 2 to 11 onto each column's top node.
    if (arrows)
        for (int i = 0; i < 4; ++i)
            arrow(p, QPointF(4 + 8 * i, 2), QPointF(4 + 8 * i, 11), kRed, 1.8, 4.5);
}

// The dashed selection rectangle.
void selectionRect(QPainter& p, const QRectF& r)
{
    QPen dashed = pen(kInk, 1.5);
    dashed.setStyle(Qt::DashLine);
    p.setPen(dashed);
    // The fill is translucent (alpha 50), so whatever lies under the rectangle stays visible.
    p.setBrush(QColor(30, 150, 150, 50));
    p.drawRect(r);
}

// Fastener heads seen from above: a hex with a dot.
void head(QPainter& p, const QPointF& c, const QColor& fill, double r = 4.5)
{
    QPolygonF hex;
    // The vertices are 60 degrees apart, the first at angle 0, so the hex points left and right. r
    // is the distance to a vertex.
    for (int k = 0; k < 6; ++k)
        hex << c + QPointF(r * std::cos(k * M_PI / 3), r * std::sin(k * M_PI / 3));
    p.setPen(pen(kInk, 1.2));
    p.setBrush(fill);
    p.drawPolygon(hex);
}

// An open folder.
void folder(QPainter& p)
{
    p.setPen(pen(kInk, 1.5));
    p.setBrush(QColor(215, 165, 50));
    // The back of the folder has its tab at the upper left. The front flap, drawn second, slants
    // from (2,27) up to (7,15) and reaches x 31, past the back.
    p.drawPolygon(QPolygonF() << QPointF(2, 8) << QPointF(11, 8) << QPointF(13, 11)
                              << QPointF(26, 11) << QPointF(26, 27) << QPointF(2, 27));
    p.setBrush(kFolder);
    p.drawPolygon(QPolygonF() << QPointF(2, 27) << QPointF(7, 15) << QPointF(31, 15)
                              << QPointF(26, 27));
}

// A page with a folded corner.
void page(QPainter& p, double x = 6)
{
    p.setPen(pen(kInk, 1.5));
    p.setBrush(kPaper);
    // x is the left edge. The page is 20 wide, from y 2 to 30, with a 7 pixel folded corner at the
    // upper right.
    p.drawPolygon(QPolygonF() << QPointF(x, 2) << QPointF(x + 13, 2) << QPointF(x + 20, 9)
                              << QPointF(x + 20, 30) << QPointF(x, 30));
    // The fold line is drawn over the filled page, on the same corner points.
    p.drawPolyline(QPolygonF() << QPointF(x + 13, 2) << QPointF(x + 13, 9) << QPointF(x + 20, 9));
}

// A curved arrow turning back (undo) or forward (redo).
void turnArrow(QPainter& p, bool back)
{
    // The painter state is saved so the redo mirror does not carry over to anything drawn after
    // this call.
    p.save();
    if (!back) {
        // The translate and scale together map x to 32 - x, a mirror about the image centre.
        p.translate(32, 0);
        p.scale(-1, 1);
    }
    QPainterPath a;
    a.moveTo(26, 26);
    // The curve climbs from the lower right and bends over to (9,11). The triangle's tip at (3,13)
    // carries it on to the left.
    a.cubicTo(30, 12, 20, 6, 9, 11);
    p.setPen(pen(QColor(40, 90, 170), 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(a);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 90, 170));
    p.drawPolygon(QPolygonF() << QPointF(3, 13) << QPointF(12, 4) << QPointF(13, 17));
    p.restore();
}

// A gear wheel.
void gear(QPainter& p, const QPointF& c, double r)
{
    QPainterPath g;
    const int teeth = 8;
    // There are 16 segments of 22.5 degrees, alternating between radius r and 0.75 r. The jump
    // between the end of one segment and the start of the next makes each tooth flank. For r 13,
    // the tips are at 13 and the roots at 9.75.
    for (int k = 0; k < teeth * 2; ++k) {
        const double a0 = k * M_PI / teeth, a1 = (k + 1) * M_PI / teeth;
        const double rr = (k % 2) ? r * 0.75 : r;
        const QPointF p0 = c + QPointF(rr * std::cos(a0), rr * std::sin(a0));
        const QPointF p1 = c + QPointF(rr * std::cos(a1), rr * std::sin(a1));
        if (k == 0)
            g.moveTo(p0);
        else
            g.lineTo(p0);
        g.lineTo(p1);
    }
    g.closeSubpath();
    // The hub circle is added to the same path. Under a painter path's default odd-even fill, it
    // becomes a hole in the wheel.
    g.addEllipse(c, r * 0.3, r * 0.3);
    p.setPen(pen(kInk, 1.2));
    p.setBrush(QColor(140, 150, 165));
    p.drawPath(g);
}

// Selecting (orange heads, plus) or unselecting (grey heads, minus): everything inside the
// rectangle, the identical ones, a single one, or those in a dragged quad.
QColor headColour(bool select)
{
    return select ? kAccent : kSteel;
}

// The three heads fill three corners of the dashed rectangle. The lower right is left for the
// badge.
void selectAll(QPainter& p, bool select)
{
    selectionRect(p, QRectF(2, 2, 24, 24));
    for (const QPointF& c : {QPointF(8, 8), QPointF(19, 8), QPointF(8, 19)})
        head(p, c, headColour(select));
    badge(p, select);
}

// Two equal heads over two lines like an equals sign, marking fasteners that are alike.
void selectIdentical(QPainter& p, bool select)
{
    head(p, QPointF(8, 9), headColour(select), 6);
    head(p, QPointF(20, 9), headColour(select), 6);
    p.setPen(pen(kInk, 2.0));
    p.drawLine(QPointF(3, 19), QPointF(13, 19));
    p.drawLine(QPointF(3, 22), QPointF(13, 22));
    badge(p, select);
}

// One large head, radius 8, kept in the upper left clear of the badge.
void selectSingle(QPainter& p, bool select)
{
    head(p, QPointF(11, 11), headColour(select), 8);
    badge(p, select);
}

// A smaller rectangle than in selectAll, holding a single head.
void selectQuad(QPainter& p, bool select)
{
    selectionRect(p, QRectF(3, 3, 20, 16));
    head(p, QPointF(10, 10), headColour(select));
    badge(p, select);
}

// A monitor point: a pin stuck in the sheets.
void monitorPin(QPainter& p, const QColor& colour)
{
    // The pin enters the upper sheet, whose top is at 20. The ball is drawn after the pin, so it
    // covers the pin's upper end; the ball's bottom is at 14.5 and the pin starts at 12.
    sheets(p, 20);
    p.setPen(pen(kInk, 2.0));
    p.drawLine(QPointF(16, 12), QPointF(16, 22));
    p.setPen(pen(kInk, 1.2));
    p.setBrush(colour);
    p.drawEllipse(QPointF(16, 8), 6.5, 6.5);
}

// A script: a page of green lines.
void scriptPage(QPainter& p)
{
    page(p);
    p.setPen(pen(kGreen, 2.0));
    // The lines lie at y 13, 17, 21 and 25. Their right ends alternate between 22 and 18, like
    // ragged code.
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(9, 13 + 4 * i), QPointF(i % 2 ? 18 : 22, 13 + 4 * i));
}

// A capital letter with a white rim, so it reads on any background.
QImage letter(char ch, int size)
{
    // Each letter gets its own transparent image and painter, apart from the 32 pixel canvas in
    // main.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font("Liberation Sans");
    font.setBold(true);
    font.setPixelSize(int(size * 0.85));
    QPainterPath path;
    // The text goes in at the origin on its baseline. The bounding box centre is then moved to the
    // image centre, so the glyph is centred whatever its baseline or ascent. At size 16 the pixel
    // size is 13.
    path.addText(0, 0, font, QString(QChar(ch)));
    const QRectF box = path.boundingRect();
    path.translate(size / 2.0 - box.center().x(), size / 2.0 - box.center().y());
    // A white stroke of size/8 (2 pixels at 16) is drawn first. The dark fill then covers its
    // inner half, leaving a 1 pixel rim outside the glyph.
    p.setPen(QPen(Qt::white, size / 8.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 20, 30));
    p.drawPath(path);
    return image;
}

using Draw = std::function<void(QPainter&)>;

const std::map<std::string, Draw>& drawings()
{
    // The table is built once. Each key becomes the file name. std::map keeps keys sorted, so main
    // writes the files in alphabetical order.
    static const std::map<std::string, Draw> table = {
        // Project files and editing.
        {"tb_new", [](QPainter& p) { page(p); }},
        {"tb_open", [](QPainter& p) { folder(p); }},
        {"tb_closeProj",
         [](QPainter& p) {
             // A red cross over the folder's upper right.
             folder(p);
             p.setPen(pen(kRed, 3.5));
             p.drawLine(QPointF(17, 3), QPointF(29, 15));
             p.drawLine(QPointF(29, 3), QPointF(17, 15));
         }},
        {"tb_save",
         [](QPainter& p) {
             // The disk body has its upper right corner cut. The light rectangle at the top and
             // the larger one below sit inside it, with a small dark slot inside the top
             // rectangle.
             p.setPen(pen(kInk, 1.5));
             p.setBrush(QColor(50, 90, 160));
             p.drawPolygon(QPolygonF() << QPointF(3, 3) << QPointF(25, 3) << QPointF(29, 7)
                                       << QPointF(29, 29) << QPointF(3, 29));
             p.setBrush(kPaper);
             p.drawRect(QRectF(8, 3, 15, 9));
             p.setBrush(QColor(220, 225, 235));
             p.drawRect(QRectF(7, 17, 18, 12));
             p.setBrush(QColor(50, 90, 160));
             p.drawRect(QRectF(18, 5, 3, 5));
         }},
        {"tb_undo", [](QPainter& p) { turnArrow(p, true); }},
        {"tb_redo", [](QPainter& p) { turnArrow(p, false); }},
        {"tb_question",
         [](QPainter& p) {
             // A filled circle of radius 13 with the question mark centred over the whole 32 x 32
             // image.
             p.setPen(pen(QColor(40, 90, 170), 2.0));
             p.setBrush(QColor(225, 235, 250));
             p.drawEllipse(QPointF(16, 16), 13, 13);
             QFont f("Liberation Sans");
             f.setBold(true);
             f.setPixelSize(20);
             p.setFont(f);
             p.setPen(QColor(40, 90, 170));
             p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, "?");
         }},
        {"ico_export_net",
         [](QPainter& p) {
             // The arrow leaves the grid toward the upper right, the same arrow form as the
             // contact export.
             netNodes(p, false);
             arrow(p, QPointF(10, 8), QPointF(29, 2), kGreen, 3.0, 7);
         }},
        {"ico_export_contact",
         [](QPainter& p) {
             // With the sheets at 16, the upper sheet spans 16..20 and the lower 21..25. The red
             // strip at 20..21.5 lies on the contact line between them.
             sheets(p, 16);
             p.fillRect(QRectF(10, 20, 12, 1.5), kRed);
             arrow(p, QPointF(10, 12), QPointF(29, 3), kGreen, 3.0, 7);
         }},
        {"ico_customize", [](QPainter& p) { gear(p, QPointF(16, 16), 13); }},
        // Fixtures.
        {"ico_fastener",
         [](QPainter& p) {
             // The head at 5..10 sits above the upper sheet and the nut at 24..28 below the lower
             // one, which ends at 21.
             sheets(p, 12, 2, 30);
             bolt(p, 16, 5);
         }},
        {"ico_rivet",
         [](QPainter& p) {
             sheets(p, 12, 2, 30);
             rivet(p, 16, 5);
         }},
        {"ico_swirl",
         [](QPainter& p) {
             // The drill's tip at 1 + 24 = 25 reaches into the sheets, which start at 20.
             sheets(p, 20, 2, 30);
             drill(p, 16, 1, 24);
         }},
        {"ico_clamp", [](QPainter& p) { clamp(p); }},
        {"ico_probe", [](QPainter& p) { probe(p); }},
        {"ico_hole", [](QPainter& p) { hole(p); }},
        {"tb_add_fastener",
         [](QPainter& p) {
             // The sheets stop at x 22 and the bolt moves to x 12, leaving the lower right corner
             // to the badge.
             sheets(p, 10, 2, 22);
             bolt(p, 12, 3);
             badge(p, true);
         }},
        {"tb_add_rivet",
         [](QPainter& p) {
             sheets(p, 10, 2, 22);
             rivet(p, 12, 3);
             badge(p, true);
         }},
        {"tb_add_swirl",
         [](QPainter& p) {
             // As with the fastener, the drawing is shifted left and shortened so the badge does
             // not cover the drill's tip.
             sheets(p, 18, 2, 22);
             drill(p, 12, 1, 22);
             badge(p, true);
         }},
        {"tb_add_clamp",
         [](QPainter& p) {
             clamp(p);
             badge(p, true);
         }},
        {"tb_add_probe",
         [](QPainter& p) {
             probe(p);
             badge(p, true);
         }},
        // Selection of fixtures.
        {"tb_select_sa", [](QPainter& p) { selectAll(p, true); }},
        {"tb_select_ua", [](QPainter& p) { selectAll(p, false); }},
        {"tb_select_si", [](QPainter& p) { selectIdentical(p, true); }},
        {"tb_select_ui", [](QPainter& p) { selectIdentical(p, false); }},
        {"tb_select_ss", [](QPainter& p) { selectSingle(p, true); }},
        {"tb_select_us", [](QPainter& p) { selectSingle(p, false); }},
        {"tb_select_sq", [](QPainter& p) { selectQuad(p, true); }},
        {"tb_select_uq", [](QPainter& p) { selectQuad(p, false); }},
        {"tb_select_fg",
         [](QPainter& p) {
             // Three selected heads in an L, with a green tick in the free corner.
             for (const QPointF& c : {QPointF(7, 7), QPointF(17, 7), QPointF(7, 17)})
                 head(p, c, kAccent);
             p.setPen(pen(kGreen, 4.0));
             p.drawPolyline(QPolygonF() << QPointF(13, 22) << QPointF(18, 28) << QPointF(30, 12));
         }},
        {"tb_point_explore",
         [](QPainter& p) {
             // Cross hairs and a ring over the rainbow sheet, picking one point of the map.
             mappedSheet(p, 1);
             p.setPen(pen(kInk, 2.0));
             p.drawLine(QPointF(16, 2), QPointF(16, 30));
             p.drawLine(QPointF(2, 16), QPointF(30, 16));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(16, 16), 5, 5);
         }},
        {"tb_measure_distance",
         [](QPainter& p) {
             // The ruler has ticks every 4 pixels from x 5 to 29, alternating between 5 and 3
             // pixels long.
             p.setPen(pen(kInk, 1.5));
             p.setBrush(QColor(240, 210, 110));
             p.drawRect(QRectF(2, 12, 28, 9));
             for (int i = 0; i < 7; ++i)
                 p.drawLine(QPointF(5 + 4 * i, 12), QPointF(5 + 4 * i, i % 2 ? 15 : 17));
         }},
        // Arrangement, generators and force calculations.
        {"tb_arrange_by_number",
         [](QPainter& p) {
             // Three heads above the sheets with their numbers in the top 10 rows.
             sheets(p, 20);
             for (int i = 0; i < 3; ++i)
                 head(p, QPointF(7 + 9 * i, 14), kAccent, 4);
             QFont f("Liberation Sans");
             f.setBold(true);
             f.setPixelSize(11);
             p.setFont(f);
             p.setPen(kInk);
             p.drawText(QRectF(0, 0, 32, 10), Qt::AlignCenter, "1 2 3");
         }},
        {"tb_arrange_by_gap",
         [](QPainter& p) {
             gapWedge(p, 14);
             for (int i = 0; i < 2; ++i)
                 head(p, QPointF(8 + 9 * i, 6), kAccent, 4);
         }},
        {"let_s",
         [](QPainter& p) {
             // Arrange by probability: a bell curve over the fastener row.
             sheets(p, 22);
             // The bell is a Gaussian with its peak 15 above the baseline at y 19. At x 16 it
             // reaches y 4, and at x 21.5 it is at about 13.5 (exp(-1) of the height). The head
             // sits under the peak.
             QPainterPath bell;
             bell.moveTo(2, 19);
             for (int x = 2; x <= 30; ++x)
                 bell.lineTo(x, 19 - 15 * std::exp(-std::pow((x - 16) / 5.5, 2)));
             p.setPen(pen(kRed, 2.0));
             p.setBrush(Qt::NoBrush);
             p.drawPath(bell);
             head(p, QPointF(16, 17), kAccent, 3.5);
         }},
        {"tb_test_fasteners_gap",
         [](QPainter& p) {
             // The die stands for the random trials. It sits in the upper left, above the widening
             // end of the gap.
             gapWedge(p, 16);
             die(p, QRectF(3, 2, 13, 13));
         }},
        {"tb_test_fasteners_force",
         [](QPainter& p) {
             // The bolt at 0.9 scale sits to the right of the die. A red arrow pushes up into it
             // from the bottom edge.
             die(p, QRectF(3, 2, 13, 13));
             bolt(p, 23, 6, 0.9);
             arrow(p, QPointF(23, 30), QPointF(23, 20), kRed, 2.0, 5);
         }},
        {"ico_calculate_forces",
         [](QPainter& p) {
             // The bolt is at x 12, leaving room for the tall force arrow at x 24.
             sheets(p, 12, 2, 30);
             bolt(p, 12, 5);
             arrow(p, QPointF(24, 28), QPointF(24, 4), kRed, 3.0, 7);
         }},
        {"ico_calculate_forces_in_nodes", [](QPainter& p) { netNodes(p, true); }},
        {"ico_calc_pressure",
         [](QPainter& p) {
             // Four arrows at x 5, 12, 19 and 26 end at y 16, just above the sheets' top at 18.
             sheets(p, 18);
             for (int i = 0; i < 4; ++i)
                 arrow(p, QPointF(5 + 7 * i, 2), QPointF(5 + 7 * i, 16), kRed, 2.0, 5);
         }},
        {"tb_copy_element",
         [](QPainter& p) {
             // A new, empty stage: a stacked page with a plus.
             page(p, 2);
             // page(p, 2) starts at x 2, leaving room for the badge over the page's lower right.
             badge(p, true);
         }},
        {"tb_copy_pattern",
         [](QPainter& p) {
             // The stages: numbered steps.
             for (int i = 0; i < 3; ++i) {
                 // The steps widen upward: 26, 18 and 10 pixels wide, each shifted 4 right and 8
                 // down. The last one is highlighted.
                 p.setPen(pen(kInk, 1.2));
                 p.setBrush(i == 2 ? kAccent : kSkin);
                 p.drawRect(QRectF(3 + 4 * i, 4 + 8 * i, 26 - 8 * i, 7));
             }
         }},
        {"ico_init_gap", [](QPainter& p) { gapWedge(p, 10); }},
        {"let_d",
         [](QPainter& p) {
             // Verify an arrangement over a gap cloud.
             cloud(p, QPointF(5, 9));
             // A green tick under the cloud.
             p.setPen(pen(kGreen, 4.0));
             p.drawPolyline(QPolygonF() << QPointF(9, 21) << QPointF(15, 28) << QPointF(29, 13));
         }},
        {"let_c",
         [](QPainter& p) {
             // Forces over a gap cloud.
             cloud(p, QPointF(5, 9));
             // The force arrow rises from the bottom edge into the cloud.
             arrow(p, QPointF(16, 31), QPointF(16, 16), kRed, 3.0, 7);
         }},
        // Camera.
        {"tb_cam_rotate",
         [](QPainter& p) {
             p.setPen(pen(QColor(40, 90, 170), 3.0));
             p.setBrush(Qt::NoBrush);
             // Angles are in sixteenths of a degree. The arc starts at 30 degrees and turns 280
             // degrees counter-clockwise, leaving a 50 degree opening at the upper right for the
             // arrowhead.
             p.drawArc(QRectF(4, 4, 24, 24), 30 * 16, 280 * 16);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(40, 90, 170));
             p.drawPolygon(QPolygonF() << QPointF(30, 4) << QPointF(30, 14) << QPointF(21, 10));
         }},
        {"tb_cam_pan",
         [](QPainter& p) {
             // Four arrows of length 14 from the centre, one each way.
             const QPointF c(16, 16);
             for (const QPointF& d : {QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1)})
                 arrow(p, c, c + d * 14, QColor(40, 90, 170), 2.5, 6);
         }},
        {"tb_cameraSave",
         [](QPainter& p) {
             camera(p, 1, 2, 0.9);
             // Down and green for saving the view. The load pictogram reverses the arrow.
             arrow(p, QPointF(25, 16), QPointF(25, 31), kGreen, 3.0, 7);
         }},
        {"tb_cameraLoad",
         [](QPainter& p) {
             camera(p, 1, 2, 0.9);
             arrow(p, QPointF(25, 31), QPointF(25, 16), QColor(40, 90, 170), 3.0, 7);
         }},
        {"tb_cam_iso",
         [](QPainter& p) {
             // Each call draws the whole wire again. The last call's edges therefore lie over all
             // three fills.
             cubeFace(p, "front");
             cubeFace(p, "top");
             cubeFace(p, "right");
         }},
        {"tb_cam_front", [](QPainter& p) { cubeFace(p, "front"); }},
        {"tb_cam_back", [](QPainter& p) { cubeFace(p, "back"); }},
        {"tb_cam_top", [](QPainter& p) { cubeFace(p, "top"); }},
        {"tb_cam_bot", [](QPainter& p) { cubeFace(p, "bottom"); }},
        {"tb_cam_left", [](QPainter& p) { cubeFace(p, "left"); }},
        {"tb_cam_right", [](QPainter& p) { cubeFace(p, "right"); }},
        {"tb_cam_projection",
         [](QPainter& p) {
             // A viewing frustum from the eye.
             p.setPen(pen(kInk, 1.5));
             // A translucent triangle from the eye point to a vertical image plane, with the
             // plane's edge drawn thicker.
             p.setBrush(QColor(150, 200, 240, 160));
             p.drawPolygon(QPolygonF() << QPointF(4, 16) << QPointF(28, 4) << QPointF(28, 28));
             p.setBrush(kInk);
             p.drawEllipse(QPointF(4, 16), 2.5, 2.5);
             p.setPen(pen(kInk, 2.5));
             p.drawLine(QPointF(28, 4), QPointF(28, 28));
         }},
        {"tb_cam_zoom_fit",
         [](QPainter& p) {
             // The filled block stays inside the four corner brackets.
             p.setPen(Qt::NoPen);
             p.setBrush(kSkin);
             p.drawRect(QRectF(9, 11, 14, 10));
             p.setPen(pen(kInk, 2.5));
             p.setBrush(Qt::NoBrush);
             for (const QPointF& c : {QPointF(3, 3), QPointF(29, 3), QPointF(3, 29), QPointF(29, 29)}) {
                 // sx and sy turn each bracket's arms inward. At (29,3), sx is -1 and sy is 1, so
                 // the arms go to (29,10) and (22,3).
                 const double sx = c.x() < 16 ? 1 : -1, sy = c.y() < 16 ? 1 : -1;
                 p.drawPolyline(QPolygonF() << c + QPointF(0, 7 * sy) << c << c + QPointF(7 * sx, 0));
             }
         }},
        {"tb_solid",
         [](QPainter& p) {
             // Only the front, top and right faces are filled, in three shades so the faces read
             // apart. No wire is drawn.
             p.setPen(pen(kInk, 1.5));
             p.setBrush(QColor(120, 165, 215));
             p.drawPolygon(QPolygonF() << cubePoint(0, 0, 0) << cubePoint(1, 0, 0)
                                       << cubePoint(1, 1, 0) << cubePoint(0, 1, 0));
             p.setBrush(QColor(170, 205, 240));
             p.drawPolygon(QPolygonF() << cubePoint(0, 1, 0) << cubePoint(1, 1, 0)
                                       << cubePoint(1, 1, 1) << cubePoint(0, 1, 1));
             p.setBrush(QColor(80, 120, 170));
             p.drawPolygon(QPolygonF() << cubePoint(1, 0, 0) << cubePoint(1, 0, 1)
                                       << cubePoint(1, 1, 1) << cubePoint(1, 1, 0));
         }},
        {"tb_wire", [](QPainter& p) { cubeFace(p, ""); }},
        // Result display.
        {"tb_no_texture", [](QPainter& p) { mappedSheet(p, 0); }},
        {"tb_gap_rainbow", [](QPainter& p) { mappedSheet(p, 1); }},
        {"tb_gap_binary", [](QPainter& p) { mappedSheet(p, 2); }},
        {"tb_gap_balls",
         [](QPainter& p) {
             // The balls sit on a 2 x 2 grid at 8 and 24, with the blue to red order filled row by
             // row.
             const QColor colours[] = {QColor(0, 0, 255), QColor(0, 200, 0), QColor(255, 220, 0),
                                       QColor(255, 0, 0)};
             for (int i = 0; i < 4; ++i) {
                 // The gradient centre is 2 pixels up and left of the ball centre, so each ball
                 // shows a light spot there.
                 QRadialGradient g(QPointF(8 + 16 * (i % 2) - 2, 8 + 16 * (i / 2) - 2), 7);
                 g.setColorAt(0, Qt::white);
                 g.setColorAt(1, colours[i]);
                 p.setPen(pen(kInk, 1.0));
                 p.setBrush(g);
                 p.drawEllipse(QPointF(8 + 16 * (i % 2), 8 + 16 * (i / 2)), 6.5, 6.5);
             }
         }},
        {"tb_gap_arrows",
         [](QPainter& p) {
             // Three arrows grow in length and change colour from blue to red, like gaps growing
             // in size.
             arrow(p, QPointF(4, 28), QPointF(14, 8), QColor(0, 0, 220), 2.5, 6);
             arrow(p, QPointF(14, 28), QPointF(22, 12), QColor(0, 170, 0), 2.5, 6);
             arrow(p, QPointF(22, 28), QPointF(29, 4), kRed, 2.5, 6);
         }},
        {"tb_pressure_rainbow", [](QPainter& p) { scaleRange(p, 3, 29, false); }},
        {"tb_pressure_binary", [](QPainter& p) { scaleRange(p, 11, 21, false); }},
        {"tb_deform3d", [](QPainter& p) { scaleRange(p, 7, 24, true); }},
        {"tb_fastening_info",
         [](QPainter& p) {
             // The label box is at the upper right, with a leader line from the head's corner to
             // the box. The two short lines stand for its text.
             head(p, QPointF(8, 24), kAccent, 5);
             p.setPen(pen(kInk, 1.5));
             p.setBrush(kPaper);
             p.drawRect(QRectF(11, 3, 19, 13));
             p.drawLine(QPointF(9, 19), QPointF(13, 16));
             p.setPen(pen(kInk, 1.5));
             p.drawLine(QPointF(14, 7), QPointF(27, 7));
             p.drawLine(QPointF(14, 11), QPointF(24, 11));
         }},
        {"tb_mp",
         [](QPainter& p) {
             // Monitor points: map pins on a sheet.
             sheets(p, 22);
             // The stems run from the ball bottom at c.y+5 down to y 21, one pixel above the
             // sheets at 22. For (9,9) that is y 14 to 21.
             for (const QPointF& c : {QPointF(9, 9), QPointF(22, 13)}) {
                 p.setPen(pen(kInk, 1.2));
                 p.setBrush(QColor(210, 40, 190));
                 p.drawEllipse(c, 5, 5);
                 p.setPen(pen(kInk, 2.0));
                 p.drawLine(c + QPointF(0, 5), c + QPointF(0, 22 - c.y() - 1));
             }
         }},
        // Customize pages.
        {"tb_toolbars",
         [](QPainter& p) {
             // A strip with three buttons, and a detached square below it.
             p.setPen(pen(kInk, 1.5));
             p.setBrush(QColor(225, 230, 240));
             p.drawRect(QRectF(2, 6, 28, 10));
             for (int i = 0; i < 3; ++i)
                 p.fillRect(QRectF(5 + 8 * i, 8, 6, 6), kFrame);
             p.drawRect(QRectF(2, 19, 10, 10));
         }},
        {"tb_holes",
         [](QPainter& p) {
             // Two smaller holes of radius 6 on the diagonal, so they do not overlap.
             hole(p, QPointF(10, 10), 6);
             hole(p, QPointF(22, 22), 6);
         }},
        {"tb_camera", [](QPainter& p) { camera(p, 4, 7, 1.1); }},
        {"tb_colors",
         [](QPainter& p) {
             // The three circles are 120 degrees (2.094 radians) apart, starting at -90 degrees,
             // so the first one is on top. Their centres fall at about (16,10), (21.2,19) and
             // (10.8,19). Alpha 190 lets the overlaps mix.
             const QColor c[] = {QColor(230, 40, 40), QColor(40, 180, 40), QColor(40, 80, 230)};
             for (int i = 0; i < 3; ++i) {
                 QColor fill = c[i];
                 fill.setAlpha(190);
                 p.setPen(Qt::NoPen);
                 p.setBrush(fill);
                 p.drawEllipse(QPointF(16 + 6 * std::cos(i * 2.094 - 1.57),
                                       16 + 6 * std::sin(i * 2.094 - 1.57)),
                               9, 9);
             }
         }},
        {"tb_light",
         [](QPainter& p) {
             // The bulb's lower edge is at 21, where the steel base starts, so the base hangs
             // under it.
             p.setPen(pen(kInk, 1.5));
             p.setBrush(QColor(255, 225, 80));
             p.drawEllipse(QPointF(16, 13), 8, 8);
             p.setBrush(kSteel);
             p.drawRect(QRectF(12, 21, 8, 7));
         }},
        {"tb_multinet",
         [](QPainter& p) {
             // The first grid is moved up and left by 5. The second, moved down and right by 4, is
             // painted over it at 80% opacity. save and restore keep each shift to its own copy.
             p.save();
             p.translate(-5, -5);
             netNodes(p, false);
             p.restore();
             p.save();
             p.translate(4, 4);
             p.setOpacity(0.8);
             netNodes(p, false);
             p.restore();
         }},
        // Tabs and tree items.
        {"ico_geometry", [](QPainter& p) { sheets(p, 11); }},
        {"ico_geo_tab", [](QPainter& p) { sheets(p, 11); }},
        {"ico_fastenings",
         [](QPainter& p) {
             // Two bolts at 0.9 scale, one on each side of the centre.
             sheets(p, 12, 2, 30);
             bolt(p, 9, 5, 0.9);
             bolt(p, 23, 5, 0.9);
         }},
        {"ico_hole_tab", [](QPainter& p) { hole(p); }},
        {"ico_clump_tab", [](QPainter& p) { clamp(p); }},
        {"ico_gap_tab", [](QPainter& p) { gapWedge(p, 10); }},
        {"ico_bestfit_tab",
         [](QPainter& p) {
             // Measured points and the curve fitted through them.
             p.setPen(pen(kRed, 2.0));
             // The curve is drawn first and the dots over it, so the points stay visible where the
             // curve passes near them.
             p.setBrush(Qt::NoBrush);
             QPainterPath fit;
             fit.moveTo(2, 24);
             fit.cubicTo(12, 4, 20, 4, 30, 20);
             p.drawPath(fit);
             p.setPen(Qt::NoPen);
             p.setBrush(kInk);
             for (const QPointF& c : {QPointF(5, 21), QPointF(11, 11), QPointF(17, 12),
                                      QPointF(22, 10), QPointF(27, 18)})
                 p.drawEllipse(c, 2.2, 2.2);
         }},
        {"ico_monitor_grey", [](QPainter& p) { monitorPin(p, QColor(150, 150, 150)); }},
        {"ico_monitor_magenta", [](QPainter& p) { monitorPin(p, QColor(210, 40, 190)); }},
        {"ico_script", [](QPainter& p) { scriptPage(p); }},
        {"tb_js", [](QPainter& p) { scriptPage(p); }},
    };
    // The reference stays valid because the table is a function-local static.
    return table;
}

bool save(const QImage& image, const QString& folder, const std::string& name)
{
    // The file name is the table key with .png added, in the given folder.
    const QString path = folder + "/" + QString::fromStdString(name) + ".png";
    // Encoded whole first, then put in place atomically: a full disk keeps the old image.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // Any failing step skips the ones after it, because || stops at the first true operand. It
    // prints the path and returns false, and main then stops with exit code 1.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") ||
        !writeFileAtomically(path, bytes)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // A QGuiApplication must exist before any font or text is drawn, which several drawings and
    // the letters need.
    QGuiApplication app(argc, argv);
    // The usage error exits with 2 and a write failure with 1, so a script can tell them apart.
    if (argc < 2) {
        std::fputs("usage: nyro_make_pictograms OUTPUT_FOLDER\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    int written = 0;
    // Each image is drawn on a fresh 32 x 32 transparent canvas with antialiasing. p.end()
    // finishes painting before the image is saved.
    for (const auto& [name, draw] : drawings()) {
        QImage image(32, 32, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        p.end();
        // The first failure ends the run. Files written before it stay on disk.
        if (!save(image, folder, name))
            return 1;
        ++written;
    }
    // The axes triad's letters: drawn at their size on screen.
    for (const char* name : {"let_x", "let_y", "let_z"}) {
        // name[4] is the character after "let_", so "let_x" yields 'x' and toupper turns it into
        // 'X'.
        if (!save(letter(char(std::toupper(name[4])), 16), folder, name))
            return 1;
        ++written;
    }
    // The count covers both loops, table images and letters alike.
    std::printf("wrote %d images to %s\n", written, qPrintable(folder));
    return 0;
}
