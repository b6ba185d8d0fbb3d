#include "scene/nyNetScene.h"

#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"

#include <cmath>

void nyNetScene::clearTestView()
{
    qDeleteAll(m_testViewGeos);
    m_testViewGeos.clear();
    qDeleteAll(m_gapPointMarkers);
    m_gapPointMarkers.clear();
}

int nyNetScene::readCoordinateGrid(const QString&)
{
    return 1;
}

double nyNetScene::computedFastenerForce(int i) const
{
    if (m_currentStage < 0 || m_currentStage >= m_stages.size())
        return 0.0;
    const nyOperationStage* stage = m_stages[m_currentStage];
    if (!stage || i < 0 || i >= stage->fixtureCount())
        return 0.0;
    const auto* fixture = dynamic_cast<const nyFixtureTerm*>(stage->fixture(i));
    if (!fixture || fixture->holeIndex < 0 || fixture->holeIndex >= m_holes.size())
        return 0.0;
    const nyHoleTerm* hole = m_holes[fixture->holeIndex];
    if (!hole->installedFixture || hole->installedFixture->type != FIXTURE_FASTENER)
        return 0.0;
    const int c = hole->netComplexNodes.value(0, -1);
    if (c < 0 || c >= m_complexNodes.size() || m_complexNodes.at(c).m_pairs.isEmpty())
        return 0.0;

    // The clamping force from the gap at the hole: ((g - rigidity) * Stiffness + forceAbs) / 10,
    // halves rounded away from zero.
    const double g = m_complexNodes.at(c).m_pairs.first().gap;
    return std::round(((g - fixture->rigidity) * m_stiffness + fixture->forceAbs) / 10.0);
}
