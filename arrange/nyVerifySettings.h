#pragma once

#include <QString>
#include <QVector>

class nyNetScene;

// Reads the gap bounds and the trial points of the verification statistics from
// "gaps_TEST/boundsVerifyGap.txt" and "gaps_TEST/trialPointsVerifyGap.txt" under the data folder
// and puts them on the scene before a batch test: m_boundGaps (the 57 defaults unless the file
// gives at least two bounds), m_gapQuadCorners, m_trialPoints, and, when the quadrangle or at
// least two trial points are in use, m_useTrialNodes with the rebuilt m_trialNodeIds. Each trial
// point appends its nearest node and the nodes within its radius to "nearestCnodeTry.txt" in the
// current folder. Missing files and lines that do not parse fall back silently.
void readVerifyGapSettings(nyNetScene* scene);

// Per complex node of the scene's table, whether the verification statistics take it: every
// node while the trial restriction is off, else the nodes listed in m_trialNodeIds.
QVector<bool> verifiedComplexNodes(const nyNetScene& scene);

// The folder of the batch-test files, ending in "/": the data folder followed by "/gaps_TEST/";
// the current folder stands in for a missing data folder, never the file-system root.
QString batchTestFolder();

// A real of the batch-test reports: "%g" in the C locale (6 significant digits), a negative zero
// as "0", not-a-number as "nan" whatever its sign.
QString reportReal(float value);
