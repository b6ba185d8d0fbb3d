#include "nySampleProject.h"
#include "nyPlateStiffness.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

namespace {

// The sample at a reduced size, as the end-to-end tests use it.
nySampleLayout smallLayout()
{
    nySampleLayout layout;
    layout.columns = 30;
    layout.rows = 6;
    layout.endMargin = 3;
    return layout;
}

// u = K^-1 f for a dense SPD K (row-major n x n).
std::vector<double> solveDense(std::vector<double> K, std::vector<double> f)
{
    const int n = int(f.size());
    if (!nyDenseSpd::factor(K, n))
        return {};
    nyDenseSpd::solve(K, n, f, 1);
    return f;
}

} // namespace

TEST(nySampleProject, initialGapIsSmoothAndAFewTenths)
{
    for (const nySampleLayout& layout : {nySampleLayout(), smallLayout()}) {
        double lo = 1e9, hi = -1e9, step = 0.0;
        for (int e = 0; e < layout.rows; ++e)
            for (int f = 0; f < layout.columns; ++f) {
                const double g = sampleInitialGap(layout, f, e);
                lo = std::min(lo, g);
                hi = std::max(hi, g);
                if (f > 0)
                    step = std::max(step, std::fabs(g - sampleInitialGap(layout, f - 1, e)));
                if (e > 0)
                    step = std::max(step, std::fabs(g - sampleInitialGap(layout, f, e - 1)));
            }
        EXPECT_GT(lo, 0.05);
        EXPECT_LT(hi, 0.5);
        EXPECT_GT(hi - lo, 0.1) << "a field, not a constant";
        // Smooth: neighbouring nodes differ by a small part of the range.
        EXPECT_LT(step, 0.25 * (hi - lo)) << layout.columns;
    }
}

TEST(nySampleProject, holeRowStagesProbeAndFastenerChoice)
{
    const nySampleLayout layout;
    const QVector<QPoint> holes = sampleHoles(layout);
    ASSERT_EQ(holes.size(), 10);
    EXPECT_EQ(holes.first(), QPoint(3, 5));
    EXPECT_EQ(holes.last(), QPoint(57, 5));

    const QVector<int> tacks = sampleFastenedHoles(layout, 0);
    const QVector<int> fastened = sampleFastenedHoles(layout, 1);
    EXPECT_EQ(tacks, QVector<int>({0, 5, 9}));
    EXPECT_EQ(fastened, QVector<int>({0, 2, 4, 5, 6, 8, 9}));
    for (int h : tacks)
        EXPECT_TRUE(fastened.contains(h)) << "tacks stay in at the next stage";
    EXPECT_TRUE(sampleFastenedHoles(layout, 2).isEmpty());
    EXPECT_EQ(sampleStageNames(), QStringList({"Tacking", "Fastening"}));
    // The probe sits at the first hole still open in the last stage.
    EXPECT_EQ(sampleProbe(layout), holes[1]);

    const QVector<nySampleFastener> library = sampleFastenerLibrary();
    struct Case
    {
        double hole;
        QString fastener;
    };
    for (const Case& c : {Case{4.8, "TF-48"}, Case{3.0, "TF-32"}, Case{4.3, "TF-40"},
                          Case{5.6, "TF-48"}, Case{9.0, "TF-64"}}) {
        const int i = sampleFastenerFor(library, c.hole);
        ASSERT_GE(i, 0) << c.hole;
        EXPECT_EQ(library[i].name, c.fastener) << c.hole;
    }
    EXPECT_EQ(sampleFastenerFor(library, 0.0), -1);
    EXPECT_EQ(sampleFastenerFor({}, 4.8), -1);
    for (int i = 1; i < library.size(); ++i)
        EXPECT_GT(library[i].force, library[i - 1].force) << "force grows with the diameter";

    // A joint too short for an open hole puts the probe midway.
    nySampleLayout tiny = layout;
    tiny.columns = 10;
    EXPECT_EQ(sampleHoles(tiny).size(), 2);
    EXPECT_EQ(sampleProbe(tiny), QPoint(5, 5));
}

TEST(nySampleProject, partStiffnessIsSymmetricPositiveAndOrderedLikeTheNet)
{
    const nySampleLayout layout = smallLayout();
    const int n = layout.columns * layout.rows;
    const std::vector<double> skin = samplePartStiffness(layout, 0);
    const std::vector<double> frame = samplePartStiffness(layout, 1);
    ASSERT_EQ(skin.size(), size_t(n) * n);
    ASSERT_EQ(frame.size(), size_t(n) * n);
    for (int a = 0; a < n; ++a)
        for (int b = 0; b < a; ++b) {
            ASSERT_EQ(skin[size_t(a) * n + b], skin[size_t(b) * n + a]);
            ASSERT_EQ(frame[size_t(a) * n + b], frame[size_t(b) * n + a]);
        }
    std::vector<double> f1 = skin, f2 = frame;
    EXPECT_TRUE(nyDenseSpd::factor(f1, n));
    EXPECT_TRUE(nyDenseSpd::factor(f2, n));

    // The skin is held beyond row rows - 1, the frame beyond row 0: a unit load on the far
    // side of the overlap moves the skin least and the frame most, and the thicker frame is
    // the stiffer part.
    const auto deflectionAt = [&](const std::vector<double>& K, int f, int e) {
        std::vector<double> load(size_t(n), 0.0);
        load[size_t(e * layout.columns + f)] = 1.0;
        const std::vector<double> u = solveDense(K, load);
        return u.empty() ? 0.0 : u[size_t(e * layout.columns + f)];
    };
    const int mid = layout.columns / 2;
    const double skinNear = deflectionAt(skin, mid, 0),
                 skinFar = deflectionAt(skin, mid, layout.rows - 1);
    const double frameNear = deflectionAt(frame, mid, 0),
                 frameFar = deflectionAt(frame, mid, layout.rows - 1);
    EXPECT_GT(skinNear, skinFar);
    EXPECT_GT(frameFar, frameNear);
    EXPECT_GT(skinNear, frameFar) << "the thinner skin is the softer part";

    EXPECT_TRUE(samplePartStiffness(layout, 2).empty());
    nySampleLayout bad = layout;
    bad.holdEnds = true;
    bad.endMargin = 1; // the jig would hold net nodes
    EXPECT_TRUE(samplePartStiffness(bad, 0).empty());
}

TEST(nySampleProject, oneFastenerClosesTheGapAtItsHoleButNotAlongTheJoint)
{
    // Without contact, the fastener's force in the middle hole pulls skin down and frame up;
    // the relative displacement must exceed the initial gap there (the fastener closes it)
    // and stay below it at the end holes (the joint needs more fasteners), or the sample shows
    // nothing of interest.
    for (const nySampleLayout& layout : {nySampleLayout(), smallLayout()}) {
        const int n = layout.columns * layout.rows;
        const QVector<QPoint> holes = sampleHoles(layout);
        ASSERT_GE(holes.size(), 3);
        const QVector<nySampleFastener> library = sampleFastenerLibrary();
        const nySampleFastener& tf = library[sampleFastenerFor(library, layout.holeDiameter)];
        const QPoint at = holes[holes.size() / 2];
        std::vector<double> pull(size_t(n), 0.0);
        pull[size_t(at.y() * layout.columns + at.x())] = 10.0 * tf.force; // daN to N
        const std::vector<double> skin = solveDense(samplePartStiffness(layout, 0), pull);
        const std::vector<double> frame = solveDense(samplePartStiffness(layout, 1), pull);
        ASSERT_FALSE(skin.empty());
        ASSERT_FALSE(frame.empty());
        const auto closing = [&](const QPoint& p) {
            const size_t j = size_t(p.y() * layout.columns + p.x());
            return skin[j] + frame[j];
        };
        const auto gap = [&](const QPoint& p) { return sampleInitialGap(layout, p.x(), p.y()); };
        EXPECT_GT(closing(at), gap(at)) << layout.columns;
        EXPECT_LT(closing(holes.first()), gap(holes.first())) << layout.columns;
        EXPECT_LT(closing(holes.last()), gap(holes.last())) << layout.columns;
    }
}
