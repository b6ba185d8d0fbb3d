/*
 * Checks how nyGlWidget::wheelFactorForSpeed turns a zoom-speed slider value into the factor for
 * one wheel step: the exact end values, the 0.9 fallback and the quadratic curve between them.
 */
#include "view/nyGlWidget.h"

#include <gtest/gtest.h>

TEST(GlWidgetSettings, WheelZoomSpeedFromTheSliderValue)
{
    // Each case has a slider value, its expected factor and a tolerance; a tolerance of zero asks
    // for exact equality.
    struct Case
    {
        int value;
        double factor;
        double tolerance;
    };
    const Case cases[] = {
        {3, 0.97, 0.0},
        {100, 0.5, 0.0},
        {12, 0.9, 0.0},
        {2, 0.9, 0.0},
        {101, 0.9, 0.0},
        {-5, 0.9, 0.0},
        {50, 0.674, 1e-3}, // about 0.67 on the curve
        {4, 2.90852776270574e-5 * 16 - 0.00784114442032918 * 4 + 0.993261665762344, 1e-15},
        {99, 2.90852776270574e-5 * 99 * 99 - 0.00784114442032918 * 99 + 0.993261665762344, 1e-15},
    };
    // At 4 the quadratic gives 0.000465 - 0.031365 + 0.993262 = 0.962; at 50 it gives 0.0727 -
    // 0.3921 + 0.9933 = 0.674.
    for (const Case& c : cases) {
        if (c.tolerance == 0.0)
            EXPECT_EQ(nyGlWidget::wheelFactorForSpeed(c.value), c.factor) << c.value;
        else
            EXPECT_NEAR(nyGlWidget::wheelFactorForSpeed(c.value), c.factor, c.tolerance) << c.value;
    }
    // The curve falls from near 0.97 to near 0.5 between the end points.
    EXPECT_NEAR(nyGlWidget::wheelFactorForSpeed(4), 0.962, 1e-3);
    // At 99 the curve gives 0.2851 - 0.7763 + 0.9933 = 0.502, within 1e-3 of 0.503.
    EXPECT_NEAR(nyGlWidget::wheelFactorForSpeed(99), 0.503, 1e-3);
}
