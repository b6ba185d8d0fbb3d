/*
 * Helpers for the term edit dialogs: they format numbers, detect the group placeholder text, show
 * a term's entry point in three fields, and move the whole term to typed coordinates only where
 * the scene finds a net value.
 */
#include "ui/nyEditDialogFields.h"

#include "core/nyNumberText.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

#include <QLineEdit>

namespace {
float& axis(nyV3d& v, int a)
{
    // Any index other than 0 or 1 selects z.
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}
float axis(const nyV3d& v, int a)
{
    return a == 0 ? v.x : a == 1 ? v.y : v.z;
}
} // namespace

namespace nyEditDialogFields {

const QString kMixed = QStringLiteral("???");

QString numberText(float value)
{
    return QString::number(double(value), 'g', 6);
}

float fieldNumber(const QLineEdit* field)
{
    return numberOrZero(field->text());
}

bool isMixed(const QLineEdit* field)
{
    return field->text() == kMixed;
}

void PositionFields::showEntryPoint(const nyThroughConnectionTerm* term, int k)
{
    QLineEdit* fields[3] = {x, y, z};
    // A null term or an index outside posStart empties all three fields.
    const bool valid = term && k >= 0 && k < term->posStart.size();
    for (int a = 0; a < 3; ++a) {
        shown[a] = valid ? numberText(axis(term->posStart.at(k), a)) : QString();
        fields[a]->setText(shown[a]);
    }
}

nyV3d PositionFields::typedPoint(const nyV3d& entry) const
{
    const QLineEdit* fields[3] = {x, y, z};
    nyV3d p = entry;
    for (int a = 0; a < 3; ++a) {
        // Example: x = 1.23456789 shows as 1.23457; if that text is left untouched, x keeps
        // 1.23456789 instead of being snapped to the display.
        if (fields[a]->text() != shown[a])
            axis(p, a) = fieldNumber(fields[a]);
    }
    return p;
}

bool moveTerm(const nyNetScene* scene, nyThroughConnectionTerm* term, int i,
              const PositionFields& fields)
{
    if (!scene || !term || i < 0 || i >= term->posStart.size() || i >= term->partCount())
        return false;
    const nyV3d entry = term->posStart.at(i);
    const nyV3d p = fields.typedPoint(entry);
    const nyV3d d = {p.x - entry.x, p.y - entry.y, p.z - entry.z};
    // A zero offset returns false before the scene is asked.
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
        return false;
    const int part = term->partIndices.at(i);
    if (part < 0 || part >= MAX_PARTS)
        return false;
    float value = 0.0f;
    // The found value itself is unused; the call only decides whether the point is accepted.
    if (!scene->netValueAtPoint(part, scene->m_shownPartners[part].partners, p, 0, value, -1))
        return false;
    for (nyV3d& v : term->posStart)
        v = {v.x + d.x, v.y + d.y, v.z + d.z};
    for (nyV3d& v : term->posEnd)
        v = {v.x + d.x, v.y + d.y, v.z + d.z};
    if (term->type == FIXTURE_HOLE) {
        for (nyMatrix4Float& m : static_cast<nyHoleTerm*>(term)->glyphMatrices) {
            // Elements 12 to 14 of each glyph matrix take the same offset as the points.
            m[12] += d.x;
            m[13] += d.y;
            m[14] += d.z;
        }
    }
    return true;
}

} // namespace nyEditDialogFields
