#pragma once

#include <QString>

#include <functional>

class nyNetScene;

// What the arrange dialogs share: the localization radius of the slider, the call of the
// arrangement entries (replaceable, so that tests can record the arguments), and the progress
// view that shows a running arrangement in whichever dialog is open.

// The options that an arrange dialog hands to the arrangement.
struct nyArrangeCall
{
    bool byGap = false;     // arrangement by gap, else by number
    bool rearrange = false; // keep and rearrange the installed fasteners
    bool selectedOnly = false;
    int numberToSet = 0;      // by number
    float requiredGap = 0.0f; // by gap
    float radius = 0.0f;
    int algorithm = 0;
    int iterations = 0;
    float objectiveBound = -1.0f; // by number
    bool useGapCloud = false;
    QString cloudFolder;
};

namespace nyArrangeEntry {
using Entry = std::function<int(nyNetScene* scene, const nyArrangeCall& call)>;
// Runs the entry that fits the options (startArrangeByNumber, startRearrangeByNumber,
// startArrangeByGap or startRearrangeByGap) through the installed entry; its result code.
int call(nyNetScene* scene, const nyArrangeCall& options);
// Installs an entry; an empty one restores the scene's own.
void install(Entry entry);
} // namespace nyArrangeEntry

// The localization radius of slider position pos (0 to 99), rounded down to a whole number.
float arrangeRadius(float minimum, float maximum, int pos);
// The radius range of a project: minimum 1.1 times the smallest hole distance, maximum the
// diagonal of the scene's box. With fewer than two holes there is no hole distance and the
// minimum is the diagonal, so that the radius stays finite.
void arrangeRadiusRange(nyNetScene* scene, float& minimum, float& maximum);

// Shows the progress of a running arrangement in the open arrange dialog (number or gap);
// installed while either dialog lives.
void arrangeDialogOpened();
void arrangeDialogClosed();
