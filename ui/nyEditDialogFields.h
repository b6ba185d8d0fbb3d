#pragma once

#include "core/nyV3d.h"

#include <QString>

class QLineEdit;
class nyNetScene;
class nyThroughConnectionTerm;

// Pieces shared by the hole and fixture edit dialogs: numbers as free text, the mixed value of
// a group, the position fields and the move of a term to typed coordinates.
namespace nyEditDialogFields {

// The text a group shows for a value that differs between its terms.
extern const QString kMixed; // "???"

// A number with six significant digits.
QString numberText(float value);
// The field's number; text that is no finite number (after narrowing to float) reads as 0.
float fieldNumber(const QLineEdit* field);
// Whether the field still shows the mixed-value text.
bool isMixed(const QLineEdit* field);

// The three position fields with the texts last shown in them.
struct PositionFields
{
    QLineEdit* x = nullptr;
    QLineEdit* y = nullptr;
    QLineEdit* z = nullptr;
    QString shown[3];

    // Shows entry point k of the term; empty fields when the term has no such entry point.
    void showEntryPoint(const nyThroughConnectionTerm* term, int k);
    // The typed point: an axis whose text is unchanged since it was shown keeps the entry
    // point's own coordinate, so that a rounded display does not move the term.
    nyV3d typedPoint(const nyV3d& entry) const;
};

// Moves the term so that entry point i lands on the typed point, when the scene finds a net
// value there for the chosen part. Every entry and exit point (and for a hole every glyph
// matrix) moves by the offset. Returns true when the term moved by a non-zero offset.
bool moveTerm(const nyNetScene* scene, nyThroughConnectionTerm* term, int i,
              const PositionFields& fields);

} // namespace nyEditDialogFields
