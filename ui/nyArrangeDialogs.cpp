/*
 * Routes an arrange dialog's options to one of the scene's four arrangement starts, or to a
 * replacement entry once one is installed. It also derives the slider's localization radius from
 * the scene's bounding box and hole spacing. One file-scope progress view forwards iteration and
 * progress updates to whichever arrange dialog instances exist. That view is installed when a
 * dialog opens, and it is removed only when neither dialog remains and no other view has taken its
 * place.
 */
#include "ui/nyArrangeDialogs.h"

#include "arrange/nyArrangeProgress.h"
#include "core/nyBoundingBox.h"
#include "scene/nyNetScene.h"
#include "ui/nyWinDialogArrangeGap.h"
#include "ui/nyWinDialogArrangeNumber.h"

#include <cmath>

namespace {

// The installed replacement entry; while it is empty, call goes to the scene.
nyArrangeEntry::Entry s_entry;

int sceneEntry(nyNetScene* scene, const nyArrangeCall& c)
{
    // byGap and rearrange pick one of four starts. The gap starts take requiredGap and no
    // objectiveBound, while the number starts take numberToSet and objectiveBound.
    if (c.byGap) {
        return c.rearrange
                   ? scene->startRearrangeByGap(c.selectedOnly, c.requiredGap, c.radius,
                                                c.algorithm, c.iterations, c.useGapCloud,
                                                c.cloudFolder)
                   : scene->startArrangeByGap(c.selectedOnly, c.requiredGap, c.radius, c.algorithm,
                                              c.iterations, c.useGapCloud, c.cloudFolder);
    }
    return c.rearrange ? scene->startRearrangeByNumber(c.selectedOnly, c.numberToSet, c.radius,
                                                       c.algorithm, c.iterations, c.objectiveBound,
                                                       c.useGapCloud, c.cloudFolder)
                       : scene->startArrangeByNumber(c.selectedOnly, c.numberToSet, c.radius,
                                                     c.algorithm, c.iterations, c.objectiveBound,
                                                     c.useGapCloud, c.cloudFolder);
}

// The view of the open arrange dialogs.
class nyArrangeDialogsView : public nyArrangeProgressView
{
public:
    void showIteration(int iteration, float gap) override
    {
        // Each dialog is checked on its own, so when both are open both show the iteration.
        if (nyWinDialogArrangeNumber* d = nyWinDialogArrangeNumber::instance)
            d->showIteration(iteration, gap);
        if (nyWinDialogArrangeGap* d = nyWinDialogArrangeGap::instance)
            d->showIteration(iteration, gap);
    }
    // Only the number dialog receives the progress value.
    void setProgressBar(int value) override
    {
        if (nyWinDialogArrangeNumber* d = nyWinDialogArrangeNumber::instance)
            d->m_form.m_progressBar->setValue(value);
    }
};

nyArrangeDialogsView s_view;

} // namespace

int nyArrangeEntry::call(nyNetScene* scene, const nyArrangeCall& options)
{
    // An installed entry takes precedence and is called even with a null scene; without one, a
    // null scene gives 0.
    if (s_entry)
        return s_entry(scene, options);
    return scene ? sceneEntry(scene, options) : 0;
}

void nyArrangeEntry::install(Entry entry)
{
    s_entry = std::move(entry);
}

float arrangeRadius(float minimum, float maximum, int pos)
{
    // Example: minimum 10, maximum 110 and pos 37 give floor(10 + 100 * 0.37) = 47, while pos 0
    // gives floor(minimum).
    return std::floor(minimum + (maximum - minimum) * float(pos) / 100.0f);
}

void arrangeRadiusRange(nyNetScene* scene, float& minimum, float& maximum)
{
    nyBoundingBox box;
    scene->boundingBox(box);
    maximum = 0.0f;
    // An empty box leaves maximum at 0.
    if (!box.isEmpty()) {
        const float dx = box.maxX - box.minX;
        const float dy = box.maxY - box.minY;
        const float dz = box.maxZ - box.minZ;
        maximum = std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    minimum = scene->minHoleDistance() * 1.1f;
    // When the hole distance is not finite, minimum equals maximum, so every slider position gives
    // the same radius.
    if (!std::isfinite(minimum))
        minimum = maximum;
}

void arrangeDialogOpened()
{
    nyArrangeProgressView::install(&s_view);
}

void arrangeDialogClosed()
{
    // The installed() check keeps a view that was installed elsewhere from being removed.
    if (!nyWinDialogArrangeNumber::instance && !nyWinDialogArrangeGap::instance &&
        nyArrangeProgressView::installed() == &s_view)
        nyArrangeProgressView::install(nullptr);
}
