#pragma once

class QWidget;
class nyNetScene;

// Asks the user for one part to leave out of an analysis (the cluster model export, the random
// fastener-force test). Without a model, or with two parts or fewer, nothing is asked and the
// answer is -1. Otherwise the question "Do you want to EXCLUDE some part from analysis?"; on Yes
// the part names in part order, the first preselected, not editable. The index of the last part
// bearing the chosen name; -1 when the user said No, cancelled or chose an empty name.
int chooseExcludedPart(const nyNetScene* scene, QWidget* parent);
