#pragma once

#include <QString>

#include <cstdint>

class nyBdfElementAbstract;

// One grid point of the finite-element model.
struct nyFemNode
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // Bits 1, 2, 4, 8, 16, 32 for the constrained components 1 to 6.
    int32_t constraintMask = 0;
    // The grid number after the reader's renumbering.
    int32_t gridId = 0;

    // Sets the bit of a component digit "1" to "6"; false for any other character.
    bool addComponent(QChar digit);
};

// True when every character is a component digit "1" to "6" (an empty text is true).
bool isComponentText(const QString& text);

// Fills a zeroed node from a GRID record: a positive id, coordinates in the basic system only
// (CP blank or 0), blank coordinates 0, and the permanent constraints PS as the mask. False for
// any other record content.
bool fillFemNode(nyFemNode& node, const nyBdfElementAbstract& grid);
