#pragma once

#include "arrange/nyRandomGapCloud.h"

#include <QString>
#include <QVector>

class nyNetModel;

// Sub-folder name (no leading "/") of a modulation of the slot with given parameters:
// "Mod <up>_<low>, G=<amplitude> a=<alpha>" and " b=<beta>" when beta differs from alpha,
// numbers as %g. Part names made safe as in cloud folder names; empty when one is refused.
QString modulationFolderName(const QString& upName, const QString& lowName, float amplitude,
                             float alpha, float beta);
// The same for parameters derived from a profile tolerance:
// "Mod <up>_<low>, G=<amplitude>(Tol=<tolerance>),a=<alpha>".
QString modulationToleranceFolderName(const QString& upName, const QString& lowName,
                                      float amplitude, float tolerance, float alpha);
// Sub-folder name of step k of a modulation over a range of Alpha:
// "Mod G=<g>,a from <first alpha> to <alpha k>".
QString modulationAlphaFolderName(float g, float firstAlpha, float alpha);
// The Alphas min, min + step, ... summed in single precision while max exceeds the sum; empty
// when max <= min or step <= 0.
QVector<float> modulationAlphaList(float minAlpha, float maxAlpha, float step);

// Adds a random field (alpha, beta, amplitude) over the slot points to the slot pair's initial
// gap of each gap file of source (its "*.bin" files in name order ignoring case) and writes
// the model's initial gaps under the same name into outFolder (created when missing) with a
// net gap text "txt<name without .bin>_initgap_net<i>.dat". The model's initial gaps are put
// back afterwards and it is marked changed. False, the model's initial gaps put back, when
// source holds no gap file (nothing is created), the slot has no point on the current net, a
// file cannot be read (its "Error" box shown) or an output cannot be written (its name in
// unwritten, when given); files written before stay.
bool modulateSlotGapCloud(nyNetModel& model, const nyGapSlotSettings& slot, const QString& source,
                          const QString& outFolder, float alpha, float beta, float amplitude,
                          QString* unwritten = nullptr);

// One modulated cloud per step k of alphas: folder modulationAlphaFolderName(g, alphas[0],
// alphas[k]) under source; successive source files take the Alphas 0 .. k in turn. The field
// lies over the stack position upPosition of each complex node of the current net and is added
// to that position's pair; complex nodes lacking that node or pair are passed over. Text copy
// "tmp_<name>_initgap_net<i>.dat". The model's initial gaps are put back afterwards, as after
// a failure. False when source holds no gap file (nothing is created), a file cannot be read
// (its "Error" box shown) or an output cannot be written (its name in unwritten, when given).
bool modulateGapCloudOverAlphas(nyNetModel& model, int upPosition, const QString& source, float g,
                                const QVector<float>& alphas, QString* unwritten = nullptr);
