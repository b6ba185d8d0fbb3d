/*
 * Tests the plot dialog in its two forms. Built from a plain list of forces, it draws a histogram
 * at once. Built from a scene, a plot type box, a case box, and bound and scale boxes choose what
 * a click on the update button draws. The helpers read bar keys and heights back, so sums and
 * positions can be checked against hand-worked numbers. The fixture opens a three-hole project and
 * can write a verification results file of 400 gaps, which the dialog or
 * readVerificationCurveTable then reads back. The scale divides the 50 default bins, and in the
 * verification plot it merges neighbouring stored bins.
 */
#include "ui/nyWinDialogPlot.h"

#include "arrange/nyVerificationCurve.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nyUiProjectFixture.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <qcustomplot.h>

namespace {

// Holds the outputs of one computeHistogram call so centres, counts and range can be checked
// together.
struct Histogram
{
    QVector<double> centres, counts;
    QVector<float> range;
};

// Fresh output vectors each call; when no bin is made (bins 0), range comes back empty, otherwise
// its first two entries bracket every value.
Histogram histogram(const QVector<float>& values, int bins)
{
    Histogram h;
    computeHistogram(values, bins, h.centres, h.counts, h.range);
    return h;
}

// Sums bar heights; the histogram tests compare this with the number of values, since a value on
// an inner edge adds to two bins.
double total(const QVector<double>& counts)
{
    double sum = 0;
    for (double c : counts)
        sum += c;
    return sum;
}

// Keys come in the data container's order, which QCustomPlot keeps sorted by key.
QVector<double> barKeys(QCPBars* bars)
{
    QVector<double> keys;
    for (auto it = bars->data()->constBegin(); it != bars->data()->constEnd(); ++it)
        keys.append(it->key);
    return keys;
}

QVector<double> barValues(QCPBars* bars)
{
    QVector<double> values;
    for (auto it = bars->data()->constBegin(); it != bars->data()->constEnd(); ++it)
        values.append(it->value);
    return values;
}

// qobject_cast yields null when plottable i is a curve rather than bars, so callers assert on the
// pointer before using it.
QCPBars* barsAt(nyWinDialogPlot& dialog, int i)
{
    return qobject_cast<QCPBars*>(dialog.plot()->plottable(i));
}

} // namespace

// Integer division picks the bins: 50/1 = 50, 50/3 = 16, 50/50 = 1 and 50/51 = 0, the last giving
// no centre, count or range.
TEST(ComputeHistogram, BinCountsFollowTheScale)
{
    QVector<float> values;
    for (int i = 1; i <= 100; ++i)
        values.append(float(i));
    const struct
    {
        int scale;
        int bins;
    } cases[] = {{1, 50}, {3, 16}, {50, 1}, {51, 0}};
    for (const auto& c : cases) {
        const Histogram h = histogram(values, 50 / c.scale);
        EXPECT_EQ(h.centres.size(), c.bins) << c.scale;
        EXPECT_EQ(h.counts.size(), c.bins) << c.scale;
        if (c.bins == 0) {
            EXPECT_TRUE(h.range.isEmpty());
            continue;
        }
        // Every value is counted at least once; the range covers them all.
        EXPECT_GE(total(h.counts), 100.0) << c.scale;
        EXPECT_LT(h.range.at(0), 1.0f);
        EXPECT_GT(h.range.at(1), 100.0f);
    }
    // An empty value list gives no bins even with 50 requested.
    EXPECT_TRUE(histogram({}, 50).centres.isEmpty());
}

TEST(ComputeHistogram, InnerEdgeCountsTwiceAndANegativeMinimumIsKept)
{
    // The ends are -1.0001 and 1.0001, so the inner edge of two bins is exactly 0.
    const Histogram h = histogram({-1.0f, 0.0f, 1.0f}, 2);
    ASSERT_EQ(h.counts.size(), 2);
    // 0 sits on the shared edge, so each bin counts it along with one end value: {2, 2}, four
    // counts from three values.
    EXPECT_EQ(h.counts, (QVector<double>{2.0, 2.0}));
    EXPECT_LT(h.range.at(0), -1.0f);
    // The lower end stays below -1 rather than being clamped at zero; the third range entry here
    // equals the taller bin's count, 2.
    EXPECT_FLOAT_EQ(h.range.at(2), 2.0f);
}

// Equal values have no spread; the range is widened on both sides of v, for zero and negative v
// too, so ten bins still exist and together hold all three values.
TEST(ComputeHistogram, EqualValuesGiveABinOfWidth)
{
    for (float v : {0.0f, 5.0f, -3.0f}) {
        const Histogram h = histogram({v, v, v}, 10);
        ASSERT_EQ(h.counts.size(), 10);
        EXPECT_LT(h.range.at(0), v);
        EXPECT_GT(h.range.at(1), v);
        EXPECT_GE(total(h.counts), 3.0);
        EXPECT_FLOAT_EQ(h.range.at(2), 3.0f);
    }
}

// The value-list constructor draws at once with 50 bins even for four values; setTitle sets the
// window title and setBarColor sets both brush and pen of the single bar plottable.
TEST(WinDialogPlot, ForceHistogramVariantAndClosing)
{
    nyWinDialogPlot dialog(QVector<float>{1, 2, 3, 4}, nullptr);
    ASSERT_EQ(dialog.plot()->plottableCount(), 1);
    QCPBars* bars = barsAt(dialog, 0);
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->data()->size(), 50);
    EXPECT_EQ(dialog.plot()->xAxis->label(), "Force [daN]");
    EXPECT_EQ(dialog.title(), "Plot");
    dialog.setTitle("Hole 3");
    EXPECT_EQ(dialog.windowTitle(), "Hole 3");
    dialog.setBarColor(QColor(10, 20, 30));
    EXPECT_EQ(bars->brush().color(), QColor(10, 20, 30));
    EXPECT_EQ(bars->pen().color(), QColor(10, 20, 30));

    dialog.show();
    dialog.close();
    // A dialog shown and then closed reports result -1.
    EXPECT_EQ(dialog.result(), -1);
}

// Opens a project of three holes with hole 0 fastened; the base fixture supplies m_scene and m_dir
// used below.
class WinDialogPlotTest : public nyUiProjectFixture
{
protected:
    void SetUp() override
    {
        nyTestProjectLayout layout;
        layout.holes = {QPoint(0, 0), QPoint(1, 1), QPoint(2, 2)};
        layout.fastenedHoles = {0};
        ASSERT_TRUE(open(layout));
    }

    // A results file of 202 points from gaps 0.005, 0.015, ... 1.995 (one per bin but the
    // first), accumulated twice.
    nyVerificationCurve writeCurve()
    {
        nyVerificationCurve curve;
        QVector<float> gaps;
        for (int i = 0; i < 200; ++i)
            gaps.append(0.005f + 0.00995f * float(i));
        curve.accumulate(gaps);
        curve.accumulate(gaps);
        // write() stores the curve as the project's results file, which the dialog reads; 200 gaps
        // accumulated twice make the 400 counts the bar totals are checked against.
        EXPECT_TRUE(curve.write());
        return curve;
    }

    void update(nyWinDialogPlot& dialog)
    {
        // Drawing is triggered by clicking the update button as a user would, so the button's
        // connection is exercised as well.
        QTest::mouseClick(dialog.updateButton(), Qt::LeftButton);
    }
};

// A freshly built statistics dialog draws nothing yet; the case box stays disabled until "Force
// info" is chosen, the bound starts at 0.2 and the scale reaches at most 99.
TEST_F(WinDialogPlotTest, StatisticsVariantStartsAsBuilt)
{
    nyWinDialogPlot dialog(m_scene.get(), nullptr);
    EXPECT_EQ(dialog.windowTitle(), "Plot");
    EXPECT_EQ(dialog.size(), QSize(800, 480));
    ASSERT_EQ(dialog.plotTypeBox()->count(), 4);
    EXPECT_EQ(dialog.plotTypeBox()->itemText(3), "Verify result");
    EXPECT_FALSE(dialog.caseBox()->isEnabled());
    EXPECT_EQ(dialog.boundBox()->objectName(), "m_bound");
    EXPECT_DOUBLE_EQ(dialog.boundBox()->value(), 0.2);
    EXPECT_EQ(dialog.scaleBox()->objectName(), "m_scale");
    EXPECT_EQ(dialog.scaleBox()->maximum(), 99);
    EXPECT_EQ(dialog.plot()->legend->font().family(), "Arial");
}

TEST_F(WinDialogPlotTest, MeanAndMaxForcesFromTheCurrentNet)
{
    nyCalcNet* net = m_scene->multinet()->currentNet();
    ASSERT_TRUE(net);
    // Forces set directly on the current net, one per hole of the three-hole project.
    net->m_holeMeanForces = {0, 40, 80};
    net->m_holeMaxForces = {10, 10, 10};
    nyWinDialogPlot dialog(m_scene.get(), nullptr);
    update(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Mean Forces");
    ASSERT_EQ(dialog.plot()->plottableCount(), 1);
    EXPECT_EQ(barsAt(dialog, 0)->data()->size(), 50);
    // A total of 3 means one count per hole across the 50 bins.
    EXPECT_EQ(total(barValues(barsAt(dialog, 0))), 3.0);

    // One bin: the bar is as wide as the whole range (the margins of equal values).
    dialog.scaleBox()->setValue(50);
    dialog.plotTypeBox()->setCurrentIndex(1);
    update(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Max Forces");
    ASSERT_EQ(dialog.plot()->plottableCount(), 1);
    QCPBars* bars = barsAt(dialog, 0);
    // 50/50 = 1 bin holds all three max forces of 10; its width of 0.002 comes from a margin of
    // 0.001 on each side of the equal values.
    EXPECT_EQ(barValues(bars), QVector<double>{3.0});
    EXPECT_NEAR(bars->width(), 0.002, 1e-5); // 9.999 .. 10.001
    // The bound box is enabled only for the verification plot.
    EXPECT_FALSE(dialog.boundBox()->isEnabled());

    // Beyond 50 no bin is left: nothing is drawn.
    dialog.scaleBox()->setValue(51);
    update(dialog);
    // 50/51 = 0 bins, so no plottable is added.
    EXPECT_EQ(dialog.plot()->plottableCount(), 0);
}

// Pixels drawn in the library's default bar outline colour (blue) in what the plot shows.
int barOutlinePixels(nyWinDialogPlot& dialog)
{
    // grab() renders the plot widget; a pixel counts when its blue exceeds its red by more than
    // 100, so grey axes and the white background add nothing.
    const QImage image = dialog.plot()->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c(image.pixel(x, y));
            n += c.blue() - c.red() > 100 ? 1 : 0;
        }
    return n;
}

// A choice without data clears what the plot shows, not only its list of plottables.
TEST_F(WinDialogPlotTest, AnUpdateWithoutDataLeavesNoBarsOnScreen)
{
    nyCalcNet* net = m_scene->multinet()->currentNet();
    ASSERT_TRUE(net);
    net->m_holeMeanForces = {0, 40, 80};
    nyWinDialogPlot dialog(m_scene.get(), nullptr);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Before the first update nothing is drawn.
    EXPECT_EQ(barOutlinePixels(dialog), 0);
    update(dialog);
    EXPECT_GT(barOutlinePixels(dialog), 0);

    // "Max Forces" of a net without a forces run, then "Force info" without an information
    // file: titled, and empty.
    for (int type : {1, 2}) {
        // Each round first redraws the mean-force bars, so the emptiness checked afterwards comes
        // from the data-less choice and not from an already empty plot.
        update(dialog);
        ASSERT_GT(barOutlinePixels(dialog), 0);
        dialog.plotTypeBox()->setCurrentIndex(type);
        update(dialog);
        EXPECT_EQ(dialog.plot()->plottableCount(), 0) << type;
        EXPECT_EQ(barOutlinePixels(dialog), 0) << type;
        dialog.plotTypeBox()->setCurrentIndex(0);
    }
    // Choosing type 0 without an update keeps the title of the last drawn choice, "Force info".
    EXPECT_EQ(dialog.windowTitle(), "Forces by fastener groups");
}

// The scale groups stored points: 202, 202/2 = 101, and for 3 there are 67 full groups plus one
// leftover point, 68. Heights always total 400 = 200 gaps × 2 accumulations, split at the default
// bound of 0.2 into blue bars below it and red bars above it.
TEST_F(WinDialogPlotTest, VerificationPlotBarsCurveAndBound)
{
    const nyVerificationCurve written = writeCurve();
    ASSERT_EQ(written.m_points.size(), 202);
    const struct
    {
        int scale;
        int bars;
    } cases[] = {{1, 202}, {2, 101}, {3, 68}};
    for (const auto& c : cases) {
        nyWinDialogPlot dialog(m_scene.get(), nullptr);
        dialog.scaleBox()->setValue(c.scale);
        ASSERT_TRUE(dialog.plotVerificationResults());
        EXPECT_EQ(dialog.plotTypeBox()->currentText(), "Verify result");
        ASSERT_EQ(dialog.plot()->plottableCount(), 4);
        QCPBars* less = barsAt(dialog, 0);
        QCPBars* greater = barsAt(dialog, 1);
        EXPECT_EQ(less->data()->size() + greater->data()->size(), c.bars) << c.scale;
        EXPECT_EQ(total(barValues(less)) + total(barValues(greater)), 400.0);
        EXPECT_EQ(less->name(), "Less than 0.200 mm");
        EXPECT_EQ(greater->name(), "Greater than 0.200 mm");
        EXPECT_EQ(less->brush().color(), QColor(0, 51, 255));
        EXPECT_EQ(greater->brush().color(), QColor(204, 0, 0));
        for (double k : barKeys(less))
            EXPECT_LE(k, 0.2);
        for (double k : barKeys(greater))
            EXPECT_GT(k, 0.2);
        if (c.scale == 2) {
            // Each bar sums two neighbouring bins at the mean of their centres.
            EXPECT_NEAR(barKeys(less).at(0),
                        (written.m_points.at(0).x + written.m_points.at(1).x) / 2.0, 1e-6);
            EXPECT_EQ(barValues(less).at(0), written.m_points.at(0).y + written.m_points.at(1).y);
        }
        // The distribution curve gets its own axis rectangle, placed in column 1 of the main
        // layout.
        ASSERT_TRUE(dialog.extraAxisRect());
        EXPECT_EQ(dialog.plot()->plotLayout()->element(0, 1), dialog.extraAxisRect());

        auto* edf = qobject_cast<QCPCurve*>(dialog.plot()->plottable(2));
        ASSERT_TRUE(edf);
        EXPECT_EQ(edf->name(), "Statistical curve (EDF)");
        EXPECT_EQ(edf->keyAxis(), dialog.extraAxisRect()->axis(QCPAxis::atBottom));
        ASSERT_EQ(edf->data()->size(), 203);
        // The curve has one point per stored point plus a leading zero point, 202 + 1 = 203; its
        // first key lies s below the first centre with value 0, and its last key lies s above the
        // last centre with value 1.
        const double s = (double(written.m_points.at(0).x) + written.m_points.at(1).x) / 4.0;
        EXPECT_NEAR(edf->data()->at(0)->key, written.m_points.at(0).x - s, 1e-6);
        EXPECT_EQ(edf->data()->at(0)->value, 0.0);
        EXPECT_NEAR(edf->data()->at(202)->key, written.m_points.at(201).x + s, 1e-5);
        EXPECT_NEAR(edf->data()->at(202)->value, 1.0, 1e-6);
        auto* line = qobject_cast<QCPCurve*>(dialog.plot()->plottable(3));
        ASSERT_TRUE(line);
        EXPECT_EQ(line->name(), "0.200 mm bound");
        EXPECT_EQ(line->pen().style(), Qt::DashLine);
    }
}

// A verification run past 2^24 gaps (its state set directly, then one more accumulation): the
// distribution curve drawn from the results file still ends at 1.
TEST_F(WinDialogPlotTest, VerificationCurveOfMoreGapsThanAFloatCountsEndsAtOne)
{
    nyVerificationCurve curve;
    // A single gap of 0.05 marks its bin; the loop finds that bin as the first nonzero one.
    curve.accumulate({0.05f});
    int bin = 0;
    while (bin < curve.m_points.size() && curve.m_points.at(bin).y == 0)
        ++bin;
    ASSERT_LT(bin, curve.m_points.size());
    // 2^24 = 16777216 ends the run of integers a float holds exactly; adding 1001 gives 16778217,
    // an odd number a float cannot represent.
    curve.m_points[bin].y = 1 << 24;
    curve.m_count = 1 << 24;
    // An odd number of gaps more, into the same bin: a count no float holds.
    curve.accumulate(QVector<float>(1001, 0.05f));
    ASSERT_EQ(curve.m_points.at(bin).y, (1 << 24) + 1001);
    ASSERT_TRUE(curve.write());

    nyWinDialogPlot dialog(m_scene.get(), nullptr);
    ASSERT_TRUE(dialog.plotVerificationResults());
    auto* edf = qobject_cast<QCPCurve*>(dialog.plot()->plottable(2));
    ASSERT_TRUE(edf);
    ASSERT_EQ(edf->data()->size(), 203);
    // The 1e-12 tolerance needs the curve to be normalised with that exact count.
    EXPECT_NEAR(edf->data()->at(202)->value, 1.0, 1e-12);
}

// A bound changed while "Mean Forces" is chosen does not reach the verification plot, which still
// splits at 0.200; once 0.5 is set while that plot is shown, more bars fall below the bound, and
// at scale 1 the total stays 202.
TEST_F(WinDialogPlotTest, BoundCountsOnlyForTheVerificationPlot)
{
    writeCurve();
    nyWinDialogPlot dialog(m_scene.get(), nullptr);
    // Changed while "Mean Forces" is chosen: kept out of the verification plot.
    dialog.boundBox()->setValue(0.7);
    dialog.plotTypeBox()->setCurrentIndex(3);
    update(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Verify results");
    ASSERT_EQ(dialog.plot()->plottableCount(), 4);
    EXPECT_EQ(barsAt(dialog, 0)->name(), "Less than 0.200 mm");
    const int lessBefore = barsAt(dialog, 0)->data()->size();

    dialog.boundBox()->setValue(0.5);
    update(dialog);
    ASSERT_EQ(dialog.plot()->plottableCount(), 4);
    EXPECT_EQ(barsAt(dialog, 0)->name(), "Less than 0.500 mm");
    EXPECT_GT(barsAt(dialog, 0)->data()->size(), lessBefore);
    EXPECT_EQ(barsAt(dialog, 0)->data()->size() + barsAt(dialog, 1)->data()->size(), 202);

    // Another plot type takes the second axis rectangle away again.
    dialog.plotTypeBox()->setCurrentIndex(0);
    update(dialog);
    // Switching to another type removes the extra axis rectangle.
    EXPECT_FALSE(dialog.extraAxisRect());
    EXPECT_EQ(dialog.plot()->axisRectCount(), 1);
}

// The results table is a header line, then a line of bin centres and a line of counts.
TEST_F(WinDialogPlotTest, ReaderRejectsBadFilesAndKeepsThePoints)
{
    nyVerificationCurve curve = writeCurve();
    // Reading the written file back gives 202 points and a count of 400.
    ASSERT_TRUE(readVerificationCurveTable(curve));
    EXPECT_EQ(curve.m_points.size(), 202);
    EXPECT_FLOAT_EQ(curve.m_count, 400.0f);

    const QString folder = m_dir.path() + "/gaps_TEST/Verify_results/";
    ASSERT_TRUE(m_dir.write("gaps_TEST/Verify_results/results_data.txt",
                            "1 2 3\r\n0.1 0.2 0.3 \r\n5 6 \r\n"));
    EXPECT_FALSE(readVerificationCurveTable(curve));
    EXPECT_EQ(curve.m_points.size(), 202);

    // An empty centres line is rejected in the same way.
    ASSERT_TRUE(m_dir.write("gaps_TEST/Verify_results/results_data.txt", "1 2 3\r\n\r\n0.1 \r\n"));
    EXPECT_FALSE(readVerificationCurveTable(curve));
    EXPECT_EQ(curve.m_points.size(), 202);

    // LF endings and tab separators are accepted; the centre "x" is read as 0, so point 1 becomes
    // (0, 6).
    ASSERT_TRUE(m_dir.write("gaps_TEST/Verify_results/results_data.txt", "1 2 3\n0.1\tx \n5 6"));
    ASSERT_TRUE(readVerificationCurveTable(curve));
    ASSERT_EQ(curve.m_points.size(), 2);
    EXPECT_FLOAT_EQ(curve.m_points.at(1).x, 0.0f);
    EXPECT_FLOAT_EQ(curve.m_points.at(1).y, 6.0f);

    // A number that is not finite as the curve keeps it (a float centre, a double sum or count)
    // is a damaged table: the curve stays as it was.
    for (const char* text : {"1 2 3\n0.1 nan\n5 6", "1e309 2 3\n0.1 0.2\n5 6",
                             "1 2 3\n1e39 0.2\n5 6", "1 2 3\n0.1 0.2\n5 -inf"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(m_dir.write("gaps_TEST/Verify_results/results_data.txt", text));
        EXPECT_FALSE(readVerificationCurveTable(curve));
        ASSERT_EQ(curve.m_points.size(), 2);
        EXPECT_FLOAT_EQ(curve.m_points.at(1).y, 6.0f);
        // m_sum keeps the 1 from the header of the last accepted file.
        EXPECT_FLOAT_EQ(curve.m_sum, 1.0f);
    }

    // An unreadable file draws nothing and leaves the plot type.
    QFile::remove(folder + "results_data.txt");
    nyWinDialogPlot dialog(m_scene.get(), nullptr);
    EXPECT_FALSE(dialog.plotVerificationResults());
    EXPECT_EQ(dialog.plotTypeBox()->currentIndex(), 0);
    EXPECT_EQ(dialog.plot()->plottableCount(), 0);
}

// Each "NEW TEST" block holds a cloud line, an optional Delta line and a NumFast line, then a "d"
// line of group diameters and numbered rows with one value per group.
TEST_F(WinDialogPlotTest, ForceInfoBlocksByCase)
{
    ASSERT_TRUE(QDir().mkpath(m_dir.file("gaps_TEST")));
    ASSERT_TRUE(m_dir.write("gaps_TEST/_forces_INFO.txt",
                            "NEW TEST\r\nCloud A\r\nDelta = 0.1\r\nNumFast = 3\r\n"
                            "d\t3.2\t5\r\n1\t10\t20\r\n2\t12\t22\r\n3\t14\r\n4\t99\t99\r\n"
                            "NEW TEST\r\nCloud B\r\nno delta here\r\nNumFast = 2\r\n"
                            "d 7\r\n1 30\r\n2 31\r\n"));
    nyWinDialogPlot dialog(m_scene.get(), nullptr);
    dialog.plotTypeBox()->setCurrentIndex(2);
    // Choosing type 2 enables the case box and fills it from the information file in the project's
    // gaps_TEST folder.
    EXPECT_TRUE(dialog.caseBox()->isEnabled());
    EXPECT_EQ(dialog.informationFile(), m_dir.path() + "/gaps_TEST/_forces_INFO.txt");
    ASSERT_EQ(dialog.caseBox()->count(), 2);
    EXPECT_EQ(dialog.caseBox()->itemText(0), "Cloud A, Delta = 0.1, NumFast = 3");
    // Block B has no Delta line, so its label leaves that part out.
    EXPECT_EQ(dialog.caseBox()->itemText(1), "Cloud B, NumFast = 2");
    EXPECT_EQ(dialog.caseKey(), "Cloud A, Delta = 0.1, NumFast = 3");

    update(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Forces by fastener groups");
    ASSERT_EQ(dialog.plot()->plottableCount(), 2);
    // Groups are drawn last to first; the short line ended the block before "4 99 99".
    QCPBars* group5 = barsAt(dialog, 0);
    QCPBars* group32 = barsAt(dialog, 1);
    // Rows 1 and 2 give each group two values; row 3 is short and ends the block.
    EXPECT_EQ(total(barValues(group5)), 2.0);
    EXPECT_EQ(total(barValues(group32)), 2.0);
    // 3.2 is linked to the library fastener: its colour with alpha 200 and its diameter.
    EXPECT_EQ(group32->name(), "d = 3.2");
    EXPECT_EQ(group32->brush().color(), QColor(170, 170, 31, 200));
    // 5 has no link: the part colour of its group, unnamed.
    EXPECT_TRUE(group5->name().isEmpty());
    EXPECT_EQ(group5->brush().color(), QColor::fromRgba(m_scene->m_partColors[1]));
    EXPECT_TRUE(dialog.plot()->legend->visible());

    dialog.caseBox()->setCurrentIndex(1);
    update(dialog);
    ASSERT_EQ(dialog.plot()->plottableCount(), 1);
    // Cloud B has the single group "d 7" with two rows.
    EXPECT_EQ(total(barValues(barsAt(dialog, 0))), 2.0);

    // Another type empties the list; choosing "Force info" again lists every case anew.
    dialog.plotTypeBox()->setCurrentIndex(0);
    EXPECT_EQ(dialog.caseBox()->count(), 0);
    EXPECT_FALSE(dialog.caseBox()->isEnabled());
    dialog.plotTypeBox()->setCurrentIndex(2);
    EXPECT_EQ(dialog.caseBox()->count(), 2);
}
