/*
 * Sets the probe type code, copies probes (assignment keeps the measured value, copyFrom resets
 * it), and gives its display name and state colours.
 */
#include "scene/nyProbeTerm.h"

nyProbeTerm::nyProbeTerm()
{
    type = FIXTURE_PROBE;
}

nyProbeTerm& nyProbeTerm::operator=(const nyProbeTerm& other)
{
    nyThroughConnectionTerm::operator=(other);
    result = other.result;
    return *this;
}

void nyProbeTerm::copyFrom(const nyThroughConnectionTerm* other)
{
    // A null or self source changes nothing, the measured value included.
    if (!other || other == this)
        return;
    nyThroughConnectionTerm::copyFrom(other);
    // A copied probe has measured nothing yet.
    result = 3.4e38f;
}

QString nyProbeTerm::typeName() const
{
    return fixtureDisplayName(FIXTURE_PROBE);
}

quint32 nyProbeTerm::displayColor(int state) const
{
    return nyStateColor(state, nyArgb(140, 0, 0), nyArgb(200, 0, 0), nyArgb(255, 100, 100));
}
