/*
 * Builds the statistics plot dialog and draws its charts on a QCustomPlot. The scene variant lays
 * out a plot-type list, a case list, bound and bar-scale boxes, and an Update button. Settings
 * changed in those boxes take effect only when Update redraws: it clears the plottables, then
 * draws the force histogram, the force-information groups or the verification chart. The case list
 * is filled from the blocks of a force-information log found under the data path, and a case is
 * found again by its place and key when drawn. The verification chart adds a second axis rect,
 * which is kept until another type is drawn.
 */
#include "ui/nyWinDialogPlot.h"

#include "core/nyNumberText.h"
#include "arrange/nyVerificationCurve.h"
#include "core/nyAppServices.h"
#include "core/nyTextFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyFixtureLibrary.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyNetScene.h"
#include "ui/nyIconTable.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

void computeHistogram(const QVector<float>& values, int bins, QVector<double>& centres,
                      QVector<double>& counts, QVector<float>& range)
{
    if (values.isEmpty() || bins <= 0)
        return;
    const auto [minIt, maxIt] = std::minmax_element(values.begin(), values.end());
    const double minValue = *minIt;
    const double maxValue = *maxIt;
    // The margin keeps the ends inside the outer bins whatever their sign; a single value
    // would otherwise give bins of zero width.
    float lower = float(minValue - 1e-4 * std::fabs(minValue));
    float upper = float(maxValue + 1e-4 * std::fabs(maxValue));
    // All values zero give no margin, so both ends stay 0 and the range becomes -0.5 to 0.5.
    if (!(upper > lower)) {
        lower = float(minValue - 0.5);
        upper = float(maxValue + 0.5);
    }
    // Results are appended, so callers pass empty lists. Each edge comes from its index rather
    // than a running sum, so rounding does not build up across bins. Example: values {1, 2, 3} in
    // 2 bins give lower 0.9999, upper 3.0003 and width 1.0002; bin 0 spans [0.9999, 2.0001] and
    // counts 1 and 2, bin 1 counts 3, so the centres are 1.5 and 2.5002, the counts 2 and 1, and
    // the range (0.9999, 3.0003, 2).
    const float width = (upper - lower) / float(bins);
    float largest = 0.0f;
    for (int j = 0; j < bins; ++j) {
        const double e0 = double(j) * double(width) + double(lower);
        const double e1 = double(j + 1) * double(width) + double(lower);
        int count = 0;
        // Each bin scans every value, so the cost grows as values times bins.
        for (float v : values) {
            if (e0 <= v && v <= e1)
                ++count;
        }
        centres.append((e0 + e1) * 0.5);
        counts.append(count);
        largest = std::max(largest, float(count));
    }
    range << lower << upper << largest;
}

namespace {

// Splits on single tabs or spaces and drops the empty fields, so a run of blanks counts as one
// separator: "a  b\tc" gives three fields.
QStringList splitFields(const QString& line)
{
    return line.split(QRegExp(QStringLiteral("[\t ]")), Qt::SkipEmptyParts);
}

// One run's block of the force-information log: its case key and, per fastener group, the
// group's diameter and its forces, one per gap file.
struct ForceInfoBlock
{
    QString key;
    QVector<float> diameters;
    QVector<QVector<float>> forces;
};

// The blocks of the force-information log, in file order; none when it cannot be read. A
// block starts at a line holding "NEW TEST"; its key is the next line, joined with the two
// after it when they hold "Delta" and "NumFast"; then come the "d" line with the group
// diameters and one line per gap file. A gap file's line is its name followed by one force
// per group: the name may hold blanks, so the forces are the line's last fields. A line with
// fewer fields than the "d" line, or the next "NEW TEST", ends the block.
QVector<ForceInfoBlock> readForceInfoBlocks(const QString& path)
{
    QVector<ForceInfoBlock> blocks;
    QFile file(path);
    if (path.isEmpty() || !openRegularFile(file))
        return blocks;
    const QStringList lines =
        QString::fromLatin1(file.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    const QLatin1String newTest("NEW TEST");
    int i = 0;
    while (i < lines.size()) {
        if (!lines.at(i).contains(newTest)) {
            ++i;
            continue;
        }
        ForceInfoBlock block;
        // QStringList::value gives an empty string past the end, so a "NEW TEST" near the end of
        // the file yields a block with a short key and no groups instead of reading out of range.
        block.key = lines.value(i + 1);
        if (lines.value(i + 2).contains(QLatin1String("Delta")))
            block.key += QStringLiteral(", ") + lines.value(i + 2);
        if (lines.value(i + 3).contains(QLatin1String("NumFast")))
            block.key += QStringLiteral(", ") + lines.value(i + 3);
        const QStringList head = splitFields(lines.value(i + 4));
        // The header is always taken as five lines, whether or not the Delta and NumFast lines are
        // present, so the "d" line is always the fifth.
        i += 5;
        // The first field of the "d" line is its label; for example "d 4.8 6.35" gives two groups
        // with diameters 4.8 and 6.35, each parsed by numberOrZero.
        const int groups = std::max(int(head.size()) - 1, 0);
        for (int g = 1; g <= groups; ++g)
            block.diameters.append(numberOrZero(head.at(g)));
        block.forces.resize(groups);
        for (; i < lines.size() && !lines.at(i).contains(newTest); ++i) {
            const QStringList row = splitFields(lines.at(i));
            // A row shorter than the "d" line, such as a blank line, ends the block; the outer
            // loop then skips ahead to the next "NEW TEST".
            if (row.size() < head.size())
                break;
            // With two groups, "gap 01.txt 120 340" splits into four fields and first is 2, so the
            // forces are 120 and 340 even though the name took two fields.
            const int first = int(row.size()) - groups;
            for (int g = 0; g < groups; ++g)
                block.forces[g].append(numberOrZero(row.at(first + g)));
        }
        blocks.append(block);
    }
    return blocks;
}

// Bar width of a histogram: the distance of its first two centres, or the bin width of a
// single bin.
double barWidth(const QVector<double>& centres, const QVector<float>& range)
{
    if (centres.size() >= 2)
        return centres.at(1) - centres.at(0);
    return double(range.at(1) - range.at(0));
}

} // namespace

// Grid rows: plot type and Update, then the case list across both columns, then bound, bar scale
// and finally the plot.
nyWinDialogPlot::nyWinDialogPlot(nyNetScene* scene, QWidget* parent)
    : QDialog(parent), m_scene(scene)
{
    setWindowTitle(QStringLiteral("Plot"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    move(300, 100);
    resize(800, 480);
    auto* layout = new QGridLayout(this);

    m_plotType = new QComboBox(this);
    m_plotType->setToolTip(QStringLiteral("Select plot"));
    m_plotType->setStatusTip(QStringLiteral("Select plot"));
    m_plotType->addItems({QStringLiteral("Mean Forces"), QStringLiteral("Max Forces"),
                          QStringLiteral("Force info"), QStringLiteral("Verify result")});
    m_plotType->setCurrentIndex(0);
    layout->addWidget(m_plotType, 0, 0);
    m_update = new QPushButton(QStringLiteral("Update plot"), this);
    layout->addWidget(m_update, 0, 1);

    m_case = new QComboBox(this);
    m_case->setToolTip(QStringLiteral("Select folder"));
    m_case->setStatusTip(QStringLiteral("Select folder"));
    // Stays disabled until the plot type names force information; onChangedPlotType then fills it.
    m_case->setEnabled(false);
    layout->addWidget(m_case, 1, 0, 1, 2);

    auto* boundLabel = new QLabel(QStringLiteral("Bound value"), this);
    boundLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(boundLabel, 2, 0);
    m_boundBox = new QDoubleSpinBox(this);
    m_boundBox->setObjectName(QStringLiteral("m_bound"));
    m_boundBox->setDecimals(3);
    m_boundBox->setSingleStep(0.1);
    m_boundBox->setRange(0.0, 1.0);
    // Starts at 0.2, the same as the m_bound default.
    m_boundBox->setValue(0.2);
    layout->addWidget(m_boundBox, 2, 1);

    auto* scaleLabel = new QLabel(QStringLiteral("Bar width scale"), this);
    scaleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(scaleLabel, 3, 0);
    m_scaleBox = new QSpinBox(this);
    m_scaleBox->setObjectName(QStringLiteral("m_scale"));
    // A minimum of 1 keeps the 50 / m_scale bin count from dividing by zero.
    m_scaleBox->setMinimum(1);
    m_scaleBox->setValue(1);
    layout->addWidget(m_scaleBox, 3, 1);

    createPlot();
    layout->addWidget(m_plot, 4, 0, 1, 2);

    connect(m_update, &QPushButton::pressed, this, &nyWinDialogPlot::onButtonUpload);
    connect(m_boundBox, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &nyWinDialogPlot::onChangedBound);
    connect(m_scaleBox, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &nyWinDialogPlot::onChangedScale);
    connect(m_plotType, &QComboBox::currentTextChanged, this, &nyWinDialogPlot::onChangedPlotType);
    connect(m_case, &QComboBox::currentTextChanged, this, &nyWinDialogPlot::onChangedCase);
    // Clearing the list sets the index to -1, which lands here and marks no case. The key and the
    // place come from two separate signals and are matched together in plotForceInfo.
    connect(m_case, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { m_caseBlock = index; });
}

// m_scene stays null and the list, box and button widgets are not created; only the plot is laid
// out. The histogram is drawn at once with a scale of 1, so with 50 bins.
nyWinDialogPlot::nyWinDialogPlot(const QVector<float>& forces, QWidget* parent)
    : QDialog(parent), m_title(QStringLiteral("Plot"))
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setWindowIcon(QIcon(loadIcon32(5))); // ":let_c.png"
    auto* layout = new QVBoxLayout(this);
    createPlot();
    layout->addWidget(m_plot);
    move(300, 100);
    resize(640, 480);
    plotForceHistogram(forces, QStringLiteral("Force [daN]"), QStringLiteral("Number of cases"));
}

void nyWinDialogPlot::createPlot()
{
    // Owned by the dialog through its parent.
    m_plot = new QCustomPlot(this);
    m_plot->legend->setFont(QFont(QStringLiteral("Arial"), 9));
}

void nyWinDialogPlot::setTitle(const QString& title)
{
    m_title = title;
    setWindowTitle(title);
}

void nyWinDialogPlot::setBarColor(const QColor& color)
{
    // With no plottable yet, the colour is only kept for plotForceHistogram to use.
    m_barColor = color;
    const int n = m_plot->plottableCount();
    if (n > 0) {
        QCPAbstractPlottable* last = m_plot->plottable(n - 1);
        last->setPen(QPen(color));
        last->setBrush(QBrush(color, Qt::SolidPattern));
    }
}

void nyWinDialogPlot::closeEvent(QCloseEvent* event)
{
    // The result -1 lets the caller tell a close from the window frame apart from the rejected
    // code 0.
    event->accept();
    done(-1);
}

void nyWinDialogPlot::plotForceHistogram(const QVector<float>& values, const QString& xLabel,
                                         const QString& yLabel)
{
    // Integer division: scale 1 gives 50 bins and 3 gives 16. Any scale above 50 gives 0 bins, so
    // computeHistogram adds nothing and the function returns without drawing.
    const int bins = 50 / m_scale;
    QVector<double> centres, counts;
    QVector<float> range;
    computeHistogram(values, bins, centres, counts, range);
    if (centres.isEmpty() || counts.isEmpty())
        return;
    // Plottables are not cleared here; onButtonUpload clears them before calling.
    auto* bars = new QCPBars(m_plot->xAxis, m_plot->yAxis);
    bars->setData(centres, counts);
    bars->setWidth(barWidth(centres, range));
    // Pure black, the default, counts as no colour and leaves the bars in QCustomPlot's default
    // style.
    if (m_barColor.red() > 0 || m_barColor.green() > 0 || m_barColor.blue() > 0) {
        bars->setPen(QPen(m_barColor));
        bars->setBrush(QBrush(m_barColor, Qt::SolidPattern));
    }
    m_plot->xAxis->setLabel(xLabel);
    m_plot->yAxis->setLabel(yLabel);
    // The x axis is padded by one bin width on each side; the y axis runs from 10% of the largest
    // count below zero to 10% above that count.
    const double w = double(range.at(1) - range.at(0)) / bins;
    m_plot->xAxis->setRange(range.at(0) - w, range.at(1) + w);
    m_plot->yAxis->setRange(-0.1 * range.at(2), 1.1 * range.at(2));
    m_plot->replot();
}

void nyWinDialogPlot::plotForceInfo(nyNetScene* scene, const QString& xLabel, const QString& yLabel)
{
    // The case chosen in the list by its place, so that runs whose keys read alike (the same
    // folder, Delta and fastener count) stay apart; a key set otherwise takes its first block.
    const QVector<ForceInfoBlock> blocks = readForceInfoBlocks(m_infoFile);
    const ForceInfoBlock* chosen = nullptr;
    if (m_caseBlock >= 0 && m_caseBlock < blocks.size() && blocks.at(m_caseBlock).key == m_caseKey)
        chosen = &blocks.at(m_caseBlock);
    for (int b = 0; !chosen && b < blocks.size(); ++b)
        if (blocks.at(b).key == m_caseKey)
            chosen = &blocks.at(b);
    // If no block matches the key, or the matching block has no groups, the plot stays empty.
    if (!chosen || chosen->diameters.isEmpty())
        return;
    const QVector<float>& diameters = chosen->diameters;
    const QVector<QVector<float>>& forces = chosen->forces;

    const int bins = 50 / m_scale;
    // The ends start at the float extremes so the first drawn group sets them. If no group has
    // forces, upper stays below lower and the x range is left as it was.
    float lower = 3.4e38f, upper = -3.4e38f, largest = 0.0f;
    // Groups are drawn from the last to the first, each as its own bar set over the shared axes.
    for (int g = diameters.size() - 1; g >= 0; --g) {
        QVector<double> centres, counts;
        QVector<float> range;
        computeHistogram(forces.at(g), bins, centres, counts, range);
        if (centres.isEmpty())
            continue;
        lower = std::min(lower, range.at(0));
        upper = std::max(upper, range.at(1));
        largest = std::max(largest, range.at(2));
        auto* bars = new QCPBars(m_plot->xAxis, m_plot->yAxis);
        bars->setData(centres, counts);
        bars->setWidth(barWidth(centres, range));
        if (!scene)
            continue;
        // The group's diameter picks a hole link. That link's fastener library entry gives the
        // bars its colour at alpha 200 and a legend name from the entry's diameter. Without a
        // link, group g takes part colour g while g is below MAX_PARTS. A link whose fastener is
        // not in the library leaves the default style.
        const int link = scene->fastenerHoleLinkIndex(diameters.at(g));
        if (link >= 0) {
            const nyFixtureTerm* fastener =
                scene->m_fixtureLibrary.find(scene->linkFastenerName(link));
            if (fastener) {
                QColor color = QColor::fromRgba(fastener->color);
                color.setAlpha(200);
                bars->setPen(QPen(color));
                bars->setBrush(QBrush(color, Qt::SolidPattern));
                bars->setName(QStringLiteral("d = ") +
                              QString::number(double(fastener->diameter), 'g', 6));
            }
        } else if (g < MAX_PARTS) {
            const QColor color = QColor::fromRgba(scene->m_partColors[g]);
            bars->setPen(QPen(color));
            bars->setBrush(QBrush(color, Qt::SolidPattern));
        }
    }
    m_plot->xAxis->setLabel(xLabel);
    m_plot->yAxis->setLabel(yLabel);
    if (upper >= lower)
        m_plot->xAxis->setRange(0.9 * lower, 1.1 * upper);
    m_plot->yAxis->setRange(0.0, 1.1 * largest);
    m_plot->legend->setVisible(true);
    m_plot->replot();
}

bool nyWinDialogPlot::plotVerificationResults()
{
    nyVerificationCurve curve;
    // A table that cannot be read leaves the plot and the type list as they are.
    if (!readVerificationCurveTable(curve))
        return false;
    plotVerificationCurve(curve);
    // Setting index 3 emits currentTextChanged, so onChangedPlotType clears and disables the case
    // list.
    m_plotType->setCurrentIndex(3);
    return true;
}

void nyWinDialogPlot::plotVerificationCurve(const nyVerificationCurve& curve)
{
    const QVector<nyVerificationCurve::Point>& points = curve.m_points;
    if (points.isEmpty())
        return;
    // Created once and reused on later draws until removeExtraAxisRect drops it.
    if (!m_extraRect)
        m_extraRect = new QCPAxisRect(m_plot, true);

    const int step = std::max(m_scale, 1);
    QVector<double> keys, values;
    // Each group of m_scale consecutive points becomes one bar at their mean x with their summed
    // y. For example, scale 2 with points (0.1, 3), (0.2, 5), (0.3, 4) gives a bar at 0.15 of
    // height 8 and one at 0.3 of height 4; the last group holds whatever points are left.
    for (int first = 0; first < points.size(); first += step) {
        const int last = std::min(first + step, int(points.size()));
        double sumX = 0.0, sumY = 0.0;
        for (int i = first; i < last; ++i) {
            sumX += points.at(i).x;
            sumY += points.at(i).y;
        }
        keys.append(sumX / (last - first));
        values.append(sumY);
    }
    // A single bar gets width 1.0.
    const double width = keys.size() >= 2 ? keys.at(1) - keys.at(0) : 1.0;
    const QString boundText = QString::number(double(m_bound), 'f', 3);
    QVector<double> lessKeys, lessValues, greaterKeys, greaterValues;
    for (int i = 0; i < keys.size(); ++i) {
        // Bars at or below the bound go to the blue set, bars above it to the red one.
        if (keys.at(i) <= double(m_bound)) {
            lessKeys.append(keys.at(i));
            lessValues.append(values.at(i));
        } else {
            greaterKeys.append(keys.at(i));
            greaterValues.append(values.at(i));
        }
    }
    auto* less = new QCPBars(m_plot->xAxis, m_plot->yAxis);
    less->setData(lessKeys, lessValues);
    less->setWidth(width);
    less->setName(QStringLiteral("Less than ") + boundText + QStringLiteral(" mm"));
    less->setBrush(QColor(0, 51, 255));
    less->setPen(QColor(0, 51, 102));
    auto* greater = new QCPBars(m_plot->xAxis, m_plot->yAxis);
    greater->setData(greaterKeys, greaterValues);
    greater->setWidth(width);
    greater->setName(QStringLiteral("Greater than ") + boundText + QStringLiteral(" mm"));
    greater->setBrush(QColor(204, 0, 0));
    greater->setPen(QColor(128, 0, 0));

    QCPAxis* edfKey = m_extraRect->axis(QCPAxis::atBottom);
    QCPAxis* edfValue = m_extraRect->axis(QCPAxis::atLeft);
    // s is half the mean of the first two x values, so 0.05 and 0.15 give 0.05. The curve starts
    // at 0 just before the first point, and each point steps it up by its y over m_count, drawn at
    // x + s. When m_count is 0 the curve stays at 0; when m_count equals the sum of the y values
    // the curve ends at 1.
    const double s = points.size() >= 2 ? (double(points.at(0).x) + points.at(1).x) / 4.0 : 0.5;
    const double n = curve.m_count;
    QVector<double> edfX, edfY;
    edfX.append(points.at(0).x - s);
    edfY.append(0.0);
    double cumulative = 0.0;
    for (const nyVerificationCurve::Point& p : points) {
        cumulative += n > 0.0 ? p.y / n : 0.0;
        edfX.append(p.x + s);
        edfY.append(cumulative);
    }
    auto* edf = new QCPCurve(edfKey, edfValue);
    edf->setData(edfX, edfY);
    edf->setName(QStringLiteral("Statistical curve (EDF)"));
    edf->setPen(QPen(QColor(0, 102, 0), 3));
    auto* boundLine = new QCPCurve(edfKey, edfValue);
    // A vertical dashed line at the bound, running from 0 to 1 on the curve's axes.
    boundLine->setData(QVector<double>{m_bound, m_bound}, QVector<double>{0.0, 1.0});
    boundLine->setName(boundText + QStringLiteral(" mm bound"));
    boundLine->setPen(QPen(QBrush(Qt::black), 2, Qt::DashLine));

    QCPLegend* legend = m_plot->legend;
    legend->setVisible(true);
    legend->setColumnSpacing(5);
    legend->setRowSpacing(2);
    legend->setWrap(2);
    legend->setFillOrder(QCPLayoutGrid::foRowsFirst);
    legend->setMaximumSize(1000, 80);
    QCPLayoutGrid* grid = m_plot->plotLayout();
    // The extra rect goes into row 0, column 1 only the first time. The stretch factors then give
    // the bars 4/7 of the width and the curve 3/7.
    if (!grid->hasElement(0, 1))
        grid->addElement(0, 1, m_extraRect);
    grid->setColumnStretchFactors({4.0, 3.0});

    m_plot->xAxis->setLabel(QStringLiteral("gap [mm]"));
    m_plot->yAxis->setLabel(QString());
    // Both axis pairs are rescaled to the new data, since the bars and the curve live on different
    // axis rects.
    m_plot->xAxis->rescale();
    m_plot->yAxis->rescale();
    m_plot->xAxis->setOffset(5);
    m_plot->yAxis->setOffset(5);
    edfKey->rescale();
    edfValue->rescale();
    edfKey->setLabel(QStringLiteral("gap [mm]"));
    edfValue->setLabel(QString());
    m_plot->replot();
}

void nyWinDialogPlot::removeExtraAxisRect()
{
    if (!m_extraRect)
        return;
    // QCPLayout::remove deletes the rect, so the pointer is nulled and the next verification draw
    // creates a new one; simplify then drops the emptied column.
    m_plot->plotLayout()->remove(m_extraRect);
    m_extraRect = nullptr;
    m_plot->plotLayout()->simplify();
    m_plot->replot();
}

void nyWinDialogPlot::onButtonUpload()
{
    if (!m_scene)
        return;
    // The net gates only the two force histograms; force info and verification read their files
    // without it.
    nyCalcNet* net = m_scene->multinet() ? m_scene->multinet()->currentNet() : nullptr;
    m_plot->clearPlottables();
    const int type = m_plotType->currentIndex();
    switch (type) {
    case 0:
        setTitle(QStringLiteral("Mean Forces"));
        m_plot->legend->setVisible(false);
        m_boundBox->setEnabled(false);
        if (net)
            plotForceHistogram(m_scene->shownHoleForces(12), QStringLiteral("Force value, [daN]"),
                               QStringLiteral("Number of cases"));
        break;
    case 1:
        setTitle(QStringLiteral("Max Forces"));
        m_plot->legend->setVisible(false);
        m_boundBox->setEnabled(false);
        if (net)
            plotForceHistogram(m_scene->shownHoleForces(13), QStringLiteral("Force value, [daN]"),
                               QStringLiteral("Number of cases"));
        break;
    case 2:
        setTitle(QStringLiteral("Forces by fastener groups"));
        m_boundBox->setEnabled(false);
        plotForceInfo(m_scene, QStringLiteral("Force value, [daN]"),
                      QStringLiteral("Number of cases"));
        break;
    case 3:
        setTitle(QStringLiteral("Verify results"));
        m_boundBox->setEnabled(true);
        plotVerificationResults();
        break;
    default:
        break;
    }
    // Every type except verification drops the second axis rect, so the plot goes back to one
    // panel.
    if (type != 3)
        removeExtraAxisRect();
    // The plots draw only when they have data: without this the cleared bars would stay on
    // screen under the new title.
    m_plot->replot();
}

void nyWinDialogPlot::onChangedBound(double value)
{
    // The bound is taken only while the verification plot is chosen, and it shows at the next
    // Update.
    if (m_scene && m_plotType->currentText() == QLatin1String("Verify result"))
        m_bound = float(value);
}

void nyWinDialogPlot::onChangedScale(int value)
{
    // The new scale applies at the next Update.
    if (m_scene)
        m_scale = value;
}

void nyWinDialogPlot::onChangedPlotType(const QString& text)
{
    // Any type without "info" empties the list, which through the list's signals clears the case
    // key and sets m_caseBlock to -1.
    if (!text.contains(QLatin1String("info"))) {
        m_case->setEnabled(false);
        m_case->clear();
        return;
    }
    m_case->setEnabled(true);
    const QString folder = nyAppServices::instance().dataPath() + QStringLiteral("/gaps_TEST/");
    QDir dir(folder);
    // A missing folder leaves the list enabled but empty.
    if (!dir.exists())
        return;
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString& entry : entries) {
        if (entry.contains(QLatin1String("forces_INFO"))) {
            m_infoFile = folder + entry;
            break;
        }
    }
    // Item k is block k of the log.
    for (const ForceInfoBlock& block : readForceInfoBlocks(m_infoFile))
        m_case->addItem(block.key);
}

void nyWinDialogPlot::onChangedCase(const QString& text)
{
    m_caseKey = text;
}
