/*
 * Derives the sample joint's data from an nySampleLayout: the fastener library and the entry that
 * fits the hole, the hole positions, the holes each stage fastens, the probe point, the
 * initial-gap surface and each part's stiffness condensed to the net nodes. sampleHoles is the
 * common basis of sampleFastenedHoles and sampleProbe, so hole indices mean the same in all three.
 */
#include "nySampleProject.h"

#include "nyPlateStiffness.h"

#include <algorithm>
#include <cmath>

QVector<nySampleFastener> sampleFastenerLibrary()
{
    // Temporary fasteners: the clamping force grows with the diameter.
    return {
        {QStringLiteral("TF-32"), 3.2, 90.0, 170, 170, 31},
        {QStringLiteral("TF-40"), 4.0, 115.0, 31, 170, 170},
        {QStringLiteral("TF-48"), 4.8, 140.0, 200, 120, 30},
        {QStringLiteral("TF-64"), 6.4, 190.0, 150, 60, 200},
    };
}

int sampleFastenerFor(const QVector<nySampleFastener>& library, double holeDiameter)
{
    // Non-positive or NaN diameters give -1.
    if (!(holeDiameter > 0.0))
        return -1;
    int best = -1;
    for (int i = 0; i < library.size(); ++i) {
        const double d = std::fabs(library[i].diameter - holeDiameter);
        if (best < 0)
            best = i;
        const double b = std::fabs(library[best].diameter - holeDiameter);
        // Picks the nearest diameter, ties going to the smaller one; for a 3.5 hole, TF-32 (0.3
        // away) beats TF-40 (0.5 away).
        if (d < b || (d == b && library[i].diameter < library[best].diameter))
            best = i;
    }
    return best;
}

QVector<QPoint> sampleHoles(const nySampleLayout& layout)
{
    QVector<QPoint> holes;
    // A pitch below 1 would never advance the loop, so no holes are given.
    if (layout.holePitch < 1)
        return holes;
    // Holes lie on the middle row rows / 2, from firstHoleColumn (at least 0) every holePitch
    // columns; with 10 columns, first column 1 and pitch 3 they are columns 1, 4 and 7.
    const int row = layout.rows / 2;
    for (int c = std::max(layout.firstHoleColumn, 0); c < layout.columns; c += layout.holePitch)
        holes << QPoint(c, row);
    return holes;
}

QVector<int> sampleFastenedHoles(const nySampleLayout& layout, int stage)
{
    const int n = sampleHoles(layout).size();
    QVector<int> tacks;
    // Tack holes: the first, the middle and the last, without repeats; n = 5 gives 0, 2, 4, n = 2
    // gives 0, 1, n = 0 gives none.
    for (int h : {0, n / 2, n - 1})
        if (h >= 0 && h < n && !tacks.contains(h))
            tacks << h;
    if (stage == 0)
        return tacks;
    if (stage != 1)
        return {};
    // Stage 1 adds every even hole to the tacks, sorted: n = 6 gives 0, 2, 3, 4, 5; stages other
    // than 0 and 1 fasten nothing.
    QVector<int> all = tacks;
    for (int h = 0; h < n; h += 2)
        if (!all.contains(h))
            all << h;
    std::sort(all.begin(), all.end());
    return all;
}

QStringList sampleStageNames()
{
    return {QStringLiteral("Tacking"), QStringLiteral("Fastening")};
}

QPoint sampleProbe(const nySampleLayout& layout)
{
    const QVector<QPoint> holes = sampleHoles(layout);
    const QVector<int> fastened = sampleFastenedHoles(layout, 1);
    // The first hole left open in stage 1; for n = 6 that is hole 1.
    for (int h = 0; h < holes.size(); ++h)
        if (!fastened.contains(h))
            return holes[h];
    // Every hole fastened (a very short joint): midway along the joint.
    return QPoint(layout.columns / 2, layout.rows / 2);
}

double sampleInitialGap(const nySampleLayout& layout, int column, int row)
{
    const double pi = 3.14159265358979323846;
    // u and v run from 0 to 1 across the net; a single column or row gives 0.
    const double u = layout.columns > 1 ? double(column) / (layout.columns - 1) : 0.0;
    const double v = layout.rows > 1 ? double(row) / (layout.rows - 1) : 0.0;
    // At the net's centre (u = v = 0.5), sin(1.5 pi) = -1, so the gap there is gapMean - gapWave.
    return layout.gapMean + layout.gapRamp * (u - 0.5) + layout.gapWave * std::sin(3.0 * pi * u) +
           layout.gapTilt * (v - 0.5);
}

std::vector<double> samplePartStiffness(const nySampleLayout& layout, int part)
{
    // Empty for a part other than 0 or 1, an empty net, margins too narrow for the clamped lines
    // (two per side), or a spacing that is not positive.
    if (part < 0 || part > 1 || layout.columns < 1 || layout.rows < 1 ||
        layout.endMargin < (layout.holdEnds ? 2 : 0) || layout.farMargin < 2 ||
        !(layout.spacing > 0.0))
        return {};
    const double t = part == 0 ? layout.skinThickness : layout.frameThickness;
    const double D = nyPlateStiffness::flexuralRigidity(layout.youngModulus, t, layout.poisson);
    // The plate extends the net by endMargin at each end and by farMargin on the part's far side.
    const int columns = layout.columns + 2 * layout.endMargin;
    const int rows = layout.rows + layout.farMargin;
    nyPlateStiffness plate(columns, rows, layout.spacing, D, layout.poisson);
    // The jig: two lines at the far edge of the part (beyond the overlap on the skin's side,
    // +y, on the frame's side, -y), and at each end when it holds the ends too.
    if (layout.holdEnds)
        for (int c : {0, 1, columns - 2, columns - 1})
            plate.clampColumn(c);
    // On the skin the net starts at row 0 and the last two rows are clamped; on the frame the net
    // starts after farMargin and the first two rows are clamped.
    const int firstNetRow = part == 0 ? 0 : layout.farMargin;
    for (int r : part == 0 ? std::vector<int>{rows - 2, rows - 1} : std::vector<int>{0, 1})
        plate.clampRow(r);
    std::vector<int> masters;
    masters.reserve(size_t(layout.columns) * layout.rows);
    // Masters are listed row by row, so net node (f, e) is master number e * columns + f.
    for (int e = 0; e < layout.rows; ++e)
        for (int f = 0; f < layout.columns; ++f)
            masters.push_back(plate.node(f + layout.endMargin, e + firstNetRow));
    return plate.condensed(masters);
}
