/*
 * Turns a GRID record into a model node: it checks the id, the coordinate system and the permanent
 * constraints, reads the coordinates, and sets one mask bit per constrained component.
 */
#include "fem/model/nyFemNode.h"

#include "fem/bdf/nyBdfElementAbstract.h"

namespace {

bool isComponentDigit(QChar c)
{
    return c >= QLatin1Char('1') && c <= QLatin1Char('6');
}

float coordinate(const nyBdfElementAbstract& grid, int index)
{
    return grid.realOr(index, 0.0f);
}

} // namespace

bool nyFemNode::addComponent(QChar digit)
{
    if (!isComponentDigit(digit))
        return false;
    // Digit '1' sets bit 0 (value 1) and '6' sets bit 5 (value 32); a repeated digit sets the same
    // bit again.
    constraintMask |= 1 << (digit.unicode() - '1');
    return true;
}

bool isComponentText(const QString& text)
{
    for (QChar c : text) {
        if (!isComponentDigit(c))
            return false;
    }
    return true;
}

bool fillFemNode(nyFemNode& node, const nyBdfElementAbstract& grid)
{
    const int32_t id = grid.intField(0);
    if (id <= 0)
        return false;
    node.gridId = id;
    const int32_t cp = grid.intField(1);
    if (cp != BDF_BLANK_INT && cp != 0)
        return false;
    node.x = coordinate(grid, 2);
    node.y = coordinate(grid, 3);
    node.z = coordinate(grid, 4);
    const QString ps = grid.textField(6);
    // The whole PS text is checked before any bit is set, so a bad text leaves the mask as it was,
    // although the id and coordinates are already filled.
    if (!isComponentText(ps))
        return false;
    for (QChar c : ps)
        node.addComponent(c);
    return true;
}
