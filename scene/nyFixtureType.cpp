/*
 * Maps kind codes to three name tables, and record type names back to codes. Each table is indexed
 * by the code, so its order must follow the enum and it must hold FIXTURE_TYPE_COUNT entries.
 */
#include "scene/nyFixtureType.h"

namespace {

// Indexed by kind code.
const char* const kRecordNames[FIXTURE_TYPE_COUNT] = {"RIVET", "FASTENER", "CLAMP",   "PROBE",
                                                      "DRILL", "HOLE",     "BLACKFIX"};
const char* const kDisplayNames[FIXTURE_TYPE_COUNT] = {"Rivet", "Fastener", "Clamp",   "Probe",
                                                       "Drill", "",         "BlackFix"};
const char* const kNameWords[FIXTURE_TYPE_COUNT] = {"Rivet", "Fastener", "Clamp", "Probe",
                                                    "Drill", "Hole",     ""};

// Guards the three table lookups. fixtureTypeFromName needs no guard, because it only loops over
// valid codes.
bool validType(int type)
{
    return type >= 0 && type < FIXTURE_TYPE_COUNT;
}

} // namespace

QString fixtureTypeName(int type)
{
    return validType(type) ? QString::fromLatin1(kRecordNames[type])
                           : QStringLiteral("unknown_type");
}

// A linear search where the first match wins. "Rivet" returns -1, because record names are
// upper-case.
int fixtureTypeFromName(const QString& name)
{
    for (int type = 0; type < FIXTURE_TYPE_COUNT; ++type) {
        if (name == QLatin1String(kRecordNames[type]))
            return type;
    }
    return -1;
}

QString fixtureDisplayName(int type)
{
    return validType(type) ? QString::fromLatin1(kDisplayNames[type]) : QString();
}

QString fixtureNameWord(int type)
{
    return validType(type) ? QString::fromLatin1(kNameWords[type]) : QString();
}
