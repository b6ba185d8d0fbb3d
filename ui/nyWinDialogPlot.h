#pragma once

#include <QColor>
#include <QDialog>
#include <QString>
#include <QVector>

class QCPAxisRect;
class QComboBox;
class QCustomPlot;
class QDoubleSpinBox;
class QPushButton;
class QSpinBox;
class nyNetScene;
class nyVerificationCurve;

// Histogram of values in equal bins: bin centres and counts appended to the lists, and the
// range (lower end, upper end, largest count). Both ends of a bin are included, so a value on
// an inner edge counts in both neighbours. A margin of 1e-4 of each end's size widens the range;
// all values equal give a range of 0.5 either side. No bins for an empty list or bins <= 0.
void computeHistogram(const QVector<float>& values, int bins, QVector<double>& centres,
                      QVector<double>& counts, QVector<float>& range);

// Charts of the batch-test statistics: force histograms of the current net, the force
// information of a forces run over a gap cloud by fastener group, and the verification result
// (gap histogram split at a bound, with its empirical distribution curve). A second variant
// shows only the histogram of a force list given at construction.
class nyWinDialogPlot : public QDialog
{
    Q_OBJECT

public:
    // The statistics variant, on the open project (null when none).
    nyWinDialogPlot(nyNetScene* scene, QWidget* parent);
    // The force-histogram variant.
    nyWinDialogPlot(const QVector<float>& forces, QWidget* parent);

    void setTitle(const QString& title);
    // Colours the last plottable (and later force histograms) with the colour.
    void setBarColor(const QColor& color);
    // Reads the verification results file and draws it; false when it cannot be read.
    bool plotVerificationResults();

    void plotForceHistogram(const QVector<float>& values, const QString& xLabel,
                            const QString& yLabel);
    void plotForceInfo(nyNetScene* scene, const QString& xLabel, const QString& yLabel);
    void plotVerificationCurve(const nyVerificationCurve& curve);

    QCustomPlot* plot() const { return m_plot; }
    QCPAxisRect* extraAxisRect() const { return m_extraRect; }
    QComboBox* plotTypeBox() const { return m_plotType; }
    QComboBox* caseBox() const { return m_case; }
    QDoubleSpinBox* boundBox() const { return m_boundBox; }
    QSpinBox* scaleBox() const { return m_scaleBox; }
    QPushButton* updateButton() const { return m_update; }
    QString title() const { return m_title; }
    QString informationFile() const { return m_infoFile; }
    QString caseKey() const { return m_caseKey; }
    float bound() const { return m_bound; }
    int scale() const { return m_scale; }

public slots:
    void onButtonUpload();
    void onChangedBound(double value);
    void onChangedScale(int value);
    void onChangedPlotType(const QString& text);
    void onChangedCase(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createPlot();
    void removeExtraAxisRect();

    nyNetScene* m_scene = nullptr;
    QString m_title;
    QString m_infoFile;
    QString m_caseKey;
    // The place in the case list of the chosen case, which is its block in the log; -1 none.
    int m_caseBlock = -1;
    QColor m_barColor = QColor(0, 0, 0, 255);
    float m_bound = 0.2f;
    int m_scale = 1;
    QCustomPlot* m_plot = nullptr;
    QCPAxisRect* m_extraRect = nullptr;
    QComboBox* m_plotType = nullptr;
    QComboBox* m_case = nullptr;
    QDoubleSpinBox* m_boundBox = nullptr;
    QSpinBox* m_scaleBox = nullptr;
    QPushButton* m_update = nullptr;
};
