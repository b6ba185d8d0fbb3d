#pragma once

#include <QString>

// Kind code of a hole or fixture, kept as a 32-bit signed integer in every term and in its
// records; the code is also the index into the name tables below.
enum nyFixtureType : int {
    FIXTURE_RIVET = 0,
    FIXTURE_FASTENER = 1,
    FIXTURE_CLAMP = 2,
    FIXTURE_PROBE = 3,
    FIXTURE_DRILL = 4,
    FIXTURE_HOLE = 5,
    FIXTURE_BLACKFIX = 6,
};

// Number of kind codes (0 .. FIXTURE_TYPE_COUNT - 1).
constexpr int FIXTURE_TYPE_COUNT = 7;

// Type name of a kind as written in records ("RIVET" ... "BLACKFIX"); "unknown_type" for any
// other code, negative ones included.
QString fixtureTypeName(int type);

// Code whose record type name equals the text exactly (case-sensitive); -1 when none does.
int fixtureTypeFromName(const QString& name);

// Display word of a kind ("Rivet", "Fastener", ...); empty for the hole (which shows its own
// name) and for unknown codes.
QString fixtureDisplayName(int type);

// Word that numbered names of a kind start with ("Rivet", ..., "Hole"); empty for the black fix
// and for unknown codes.
QString fixtureNameWord(int type);
