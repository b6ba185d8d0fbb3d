#pragma once

#include <QString>

#include <functional>

class nyNetModel;

// Settings of the four-part generator, as the random gap generator dialog shows them.
struct nyFourPartGapSettings
{
    int tests = 1;
    float alpha = 0.0f;
    float beta = 0.0f;
    float amplitude = 0.0f;
    bool cloud = false;
    bool isotropic = true;
};

// Cloud folder name: "randgap_for_K27_g=<amplitude %.2f>_al=<alpha %.5f>[_bet=<beta %.5f>]
// _n=<tests>" with "0_" turned into "_" once (Beta left out while isotropic).
QString fourPartCloudFolderName(const nyFourPartGapSettings& settings);

// Random initial gaps of the assembly of the parts named "skin", "splice", "bar" and "corners"
// (exactly four parts): per test one field over the skin's contact points and one over the
// splice's (points in the x-z plane); where the splice lies under the skin, skin-splice takes
// the splice field and splice-bar / splice-corners the skin field less it, elsewhere
// skin-bar / skin-corners the skin field. Cloud: a gap file and a net gap text per test under
// "<data folder>/gaps_TEST/<fourPartCloudFolderName>", the model's initial gaps put back;
// otherwise the gaps stay, the model is marked changed and calculate runs. Seeded from the
// time of day. False, nothing made, when settings.tests is below 1; false when the model has no
// complex node, the project does not have exactly four parts or a name is missing
// (case-sensitive), and when a file of the cloud cannot be written: the cloud stops there (the
// initial gaps put back) and unwritten, when given, names the file.
bool generateFourPartGapCloud(nyNetModel& model, const nyFourPartGapSettings& settings,
                              const std::function<void()>& calculate = std::function<void()>(),
                              QString* unwritten = nullptr);
