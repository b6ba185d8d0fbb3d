#pragma once

class nyNetScene;

// Reads the gap bounds and the trial points of the verification statistics from
// "gaps_TEST/boundsVerifyGap.txt" and "gaps_TEST/trialPointsVerifyGap.txt" under the data folder
// and puts them on the scene before a batch test.
void readVerifyGapSettings(nyNetScene* scene);
