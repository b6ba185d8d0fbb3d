/*
 * Collects the parameters of a random gap between an upper part and one of its adjacent lower
 * parts and runs the arrange module's gap generation, modulation and verification routines on the
 * current scene. The slots keep alpha, beta, amplitude, test count and the part choice in members,
 * and slotSettings() packs them with the rest of the widget state for each run. Batch slots read a
 * list of (G, Alpha) sets and run one generation or verification per set. Other slots modulate an
 * existing gap cloud, or set or add to the initial gap of the chosen part pair and recalculate.
 * Calculation goes through m_calculate and verification through m_verify, both set in the
 * constructor.
 */
#include "ui/nyWinDialogGenerateGap.h"

#include "app/nyWinMain.h"
#include "arrange/nyArrangeTask.h"
#include "arrange/nyFourPartGapCloud.h"
#include "arrange/nyGapCloudModulation.h"
#include "arrange/nyVerifySettings.h"
#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyRandom.h"
#include "core/nyTextFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"
#include "ui/nyWinWork.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

nyWinDialogGenerateGap::nyWinDialogGenerateGap(QWidget* parent) : QDialog(parent)
{
    setupUi(this);
    setModal(true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // m_calculate does nothing when no main window instance exists; the generation and change
    // paths below call it, and the batch verification calls m_verify.
    m_calculate = [] {
        if (nyWinMain* window = nyWinMain::instance())
            window->onActionCalculate();
    };
    m_verify = [](nyNetScene* scene, const QString& folder) {
        return scene->verifyGapArrangement(folder, false);
    };

    m_upPart->clear();
    m_lowPart->clear();
    using D = nyWinDialogGenerateGap;
    connect(m_spinNumTestsGap, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &D::onChangedNumTestGaps);
    connect(m_spinAlpha, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &D::onChangedAlphaValue);
    connect(m_spinBetta, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &D::onChangedBettaValue);
    connect(m_spinMaxGap, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &D::onChangedMaxGap);
    connect(m_chkAddToInit, &QCheckBox::stateChanged, this, &D::onCheckAddToInitial);
    connect(m_chkCloudGaps, &QCheckBox::stateChanged, this, &D::onCheckCloudGaps);
    connect(m_chkIsotropic, &QCheckBox::stateChanged, this, &D::onCheckIsotopic);
    connect(m_upPart, QOverload<int>::of(&QComboBox::activated), this, &D::onUpPartSelect);
    connect(m_lowPart, QOverload<int>::of(&QComboBox::activated), this, &D::onLowPartSelect);
    connect(m_setOfParams, &QPushButton::clicked, this, &D::onSetOfParams);
    connect(m_modExistGap, &QPushButton::clicked, this, &D::onModulateExistingGaps);
    connect(m_addInitVal, &QPushButton::clicked, this, &D::onAddValue);
    connect(m_setInitVal, &QPushButton::clicked, this, &D::onSetValue);
    connect(m_setNumTerms, &QPushButton::clicked, this, &D::onSetTermsNumber);
    connect(m_buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &D::onButtonAccepted);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &D::onButtonRejected);

    // Members start from the spin boxes' values; the test count that slotSettings() packs is read
    // from the spin box itself, not from m_numTests.
    m_numTests = m_spinNumTestsGap->value();
    m_addToInitial = false;
    m_alpha = float(m_spinAlpha->value());
    m_beta = float(m_spinBetta->value());
    m_amplitude = float(m_spinMaxGap->value());
    // If this changes the box's state, the already connected onCheckIsotopic runs, ties beta to
    // alpha and zeroes the angles.
    m_chkIsotropic->setCheckState(Qt::Checked);
    m_spinBetta->setEnabled(false);

    // Without a scene the part combos stay empty and the part indices keep their default values.
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    m_upPartIndex = 0;
    for (int i = 0; i < scene->netPartCount(); ++i)
        m_upPart->addItem(scene->partName(i));
    m_upPart->setCurrentIndex(m_upPartIndex);
    // Called directly because activated is emitted only for user choices, not for setCurrentIndex;
    // it fills the lower part combo with the neighbours of part 0.
    onUpPartSelect(m_upPartIndex);
    m_buttonBox->setFocus();
    m_setOfParams->setEnabled(true);
}

nyWinDialogGenerateGap::~nyWinDialogGenerateGap() = default;

nyGapSlotSettings nyWinDialogGenerateGap::slotSettings() const
{
    nyGapSlotSettings s;
    s.upPart = m_upPartIndex;
    s.lowPart = m_lowPartIndex;
    s.alpha = m_alpha;
    s.beta = m_beta;
    s.amplitude = m_amplitude;
    s.addToInitial = m_addToInitial;
    s.tests = m_spinNumTestsGap->value();
    s.cloud = m_chkCloudGaps->isChecked();
    s.isotropic = m_chkIsotropic->isChecked();
    // The axes are XZ or YZ when that radio button is checked, otherwise XY.
    s.axes = m_radioXZ->isChecked()   ? GAP_AXES_XZ
             : m_radioYZ->isChecked() ? GAP_AXES_YZ
                                      : GAP_AXES_XY;
    s.angle1 = m_spinAngel1->value();
    s.angle2 = m_spinAngel2->value();
    if (const nyNetScene* scene = nyWinWork::scene())
        s.terms = scene->m_randomGapTerms;
    return s;
}

bool nyWinDialogGenerateGap::collectSlotPoints(QVector<nyV3d>& points, QVector<float>& gaps) const
{
    const nyNetScene* scene = nyWinWork::scene();
    return scene && ::collectSlotPoints(*scene, slotSettings(), points, gaps);
}

bool nyWinDialogGenerateGap::generateGapCloud(QString* unwritten)
{
    nyNetScene* scene = nyWinWork::scene();
    return scene && ::generateGapCloud(*scene, slotSettings(), m_calculate, unwritten);
}

bool nyWinDialogGenerateGap::reportUnwritten(const QString& unwritten)
{
    // Returns true only when there was something to report, so callers can tell a write failure
    // from other failures.
    if (unwritten.isEmpty())
        return false;
    nyDialogs::cannotWrite(this, QStringLiteral("Generate"), unwritten);
    return true;
}

bool nyWinDialogGenerateGap::reportNoTests()
{
    // True when there is at least one test; otherwise warns and returns false.
    if (m_spinNumTestsGap->value() > 0)
        return true;
    nyDialogs::warning(this, QStringLiteral("Generate"),
                       QStringLiteral("The number of tests is 0: there is no gap to generate"));
    return false;
}

// True when the folder holds gap cloud files; otherwise reports the folder and returns false.
bool nyWinDialogGenerateGap::reportEmptyCloud(const QString& folder)
{
    if (!arrangeGapCloudFiles(folder).isEmpty())
        return true;
    nyDialogs::noGapFiles(this, QStringLiteral("Choose folder"), folder);
    return false;
}

// Connected to Apply, so the dialog stays open after generating; the generic message appears only
// when generation failed without a list of unwritten files.
void nyWinDialogGenerateGap::onButtonAccepted()
{
    if (!nyWinWork::scene() || !reportNoTests())
        return;
    QString unwritten;
    if (!generateGapCloud(&unwritten) && !reportUnwritten(unwritten))
        nyDialogs::critical(this, QStringLiteral("Generate"),
                            QStringLiteral("Cannot  start Generation"));
}

void nyWinDialogGenerateGap::onButtonRejected()
{
    reject();
}

void nyWinDialogGenerateGap::onUpPartSelect(int part)
{
    const nyNetScene* scene = nyWinWork::scene();
    // -1 means no row. The lower combo is refilled in adjacentParts order, and m_lowPartIndex
    // follows its first row.
    if (part == -1 || !scene)
        return;
    m_upPartIndex = part;
    m_lowPart->clear();
    const QVector<qint32> neighbours = scene->adjacentParts(part);
    for (const qint32 p : neighbours)
        m_lowPart->addItem(scene->partName(p));
    // Without neighbours the lower part keeps what it was.
    if (!neighbours.isEmpty()) {
        m_lowPartIndex = neighbours.first();
        m_lowPart->setCurrentIndex(0);
    }
}

void nyWinDialogGenerateGap::onLowPartSelect(int part)
{
    const nyNetScene* scene = nyWinWork::scene();
    if (part == -1 || !scene)
        return;
    // Lower combo rows follow the upper part's adjacentParts, so the row maps back through that
    // list; e.g. neighbours {5, 7} and row 1 give part 7.
    const QVector<qint32> neighbours = scene->adjacentParts(m_upPartIndex);
    if (part < neighbours.size())
        m_lowPartIndex = neighbours.at(part);
}

void nyWinDialogGenerateGap::onChangedNumTestGaps(int num)
{
    m_numTests = num;
}

void nyWinDialogGenerateGap::onChangedMaxGap(double scale)
{
    m_amplitude = float(scale);
}

void nyWinDialogGenerateGap::onCheckAddToInitial(int checked)
{
    m_addToInitial = checked == Qt::Checked;
}

void nyWinDialogGenerateGap::onCheckCloudGaps(int checked)
{
    if (checked == Qt::Checked) {
        m_spinNumTestsGap->setValue(1);
        m_spinNumTestsGap->setEnabled(true);
        m_spinNumTestsGap->setValue(m_numTests);
        return;
    }
    // A single gap is one test; the count comes back with the cloud box.
    const int remembered = m_numTests;
    m_spinNumTestsGap->setValue(1);
    m_spinNumTestsGap->setEnabled(false);
    m_numTests = remembered;
}

void nyWinDialogGenerateGap::onCheckIsotopic(int checked)
{
    // Isotropic: beta copies alpha, and both angles are zeroed and locked; unchecking only unlocks
    // them and keeps their values.
    if (checked == Qt::Checked) {
        m_beta = float(m_spinAlpha->value());
        m_spinBetta->setValue(m_spinAlpha->value());
        m_spinBetta->setEnabled(false);
        m_spinAngel1->setValue(0.0);
        m_spinAngel1->setEnabled(false);
        m_spinAngel2->setValue(0.0);
        m_spinAngel2->setEnabled(false);
        return;
    }
    m_spinBetta->setEnabled(true);
    m_spinAngel1->setEnabled(true);
    m_spinAngel2->setEnabled(true);
}

void nyWinDialogGenerateGap::onChangedAlphaValue(double val)
{
    m_alpha = float(val);
    // While isotropic, beta follows alpha; setValue on the beta spin box also runs
    // onChangedBettaValue with the same value.
    if (m_chkIsotropic->isChecked()) {
        m_beta = float(val);
        m_spinBetta->setValue(val);
    }
}

void nyWinDialogGenerateGap::onChangedBettaValue(double val)
{
    m_beta = float(val);
}

// Returns true whenever a scene exists, whatever the batch run's result.
bool nyWinDialogGenerateGap::onSetOfParams()
{
    if (!nyWinWork::scene())
        return false;
    onGenerateWithDiffParameters();
    return true;
}

// A cancelled file choice returns false without a message; the list must give between 1 and
// maxGapParamSets sets, else it is refused with an error.
bool nyWinDialogGenerateGap::readParamList(const QString& caption, bool verification,
                                           nyGapParamList& list)
{
    const QString fileName = nyDialogs::getOpenFileName(this, caption, batchTestFolder(),
                                                        tr("Txt files ( *.txt);;All Files (*)"));
    if (fileName.isEmpty())
        return false;
    QFile file(fileName);
    if (!openRegularFile(file)) {
        nyDialogs::critical(this, QStringLiteral("Error"),
                            QStringLiteral("Cannot read file:\r\n") + fileName);
        return false;
    }
    list = parseGapParamList(file.readAll(), verification);
    if (list.requested == 0) {
        nyDialogs::critical(this, QStringLiteral("Error"),
                            QStringLiteral("The list gives no parameter set (G, Alpha):\r\n") +
                                fileName);
        return false;
    }
    if (list.requested > maxGapParamSets) {
        nyDialogs::critical(this, QStringLiteral("Error"),
                            QStringLiteral("The list gives %1 parameter sets (G, Alpha); at most "
                                           "%2 can be run")
                                .arg(list.requested)
                                .arg(maxGapParamSets));
        return false;
    }
    return true;
}

bool nyWinDialogGenerateGap::onGenerateWithDiffParameters()
{
    // Seeded from the time before the checks, so this happens even when a check below stops the
    // run.
    seedRandomFromTime();
    if (!nyWinWork::scene())
        return false;
    if (!reportNoTests())
        return false;
    nyGapParamList list;
    if (!readParamList(tr("Open file with list of (G, Alpha) values"), false, list))
        return false;
    // Each set overwrites alpha and amplitude, and beta when isotropic, before its run; the first
    // failed run stops the batch, and runs done before it stay.
    for (const nyGapParamSet& set : list.sets) {
        // The spin boxes keep showing their values; the next change of one resets these.
        m_alpha = set.alpha;
        m_amplitude = set.g;
        if (m_chkIsotropic->isChecked())
            m_beta = set.alpha;
        QString unwritten;
        if (!generateGapCloud(&unwritten)) {
            reportUnwritten(unwritten);
            return false;
        }
    }
    return true;
}

bool nyWinDialogGenerateGap::onVerifyWithDiffParameters()
{
    seedRandomFromTime();
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return false;
    nyGapParamList list;
    if (!readParamList(tr("Open File with Gaps for Stg Points..."), true, list))
        return false;
    int verified = 0;
    for (const nyGapParamSet& set : list.sets) {
        // Each set's folder is looked up under the batch test folder and skipped when missing; the
        // verification settings are reread before each verification, and the first failed one ends
        // the batch with false.
        const QString folder =
            batchTestFolder() + paramListVerificationFolderName(set.alpha, set.g, list.numTests);
        if (!QDir(folder).exists())
            continue;
        readVerifyGapSettings(scene);
        if (!m_verify || !m_verify(scene, folder))
            return false;
        ++verified;
    }
    // False with a warning when no folder of the list existed.
    if (verified == 0) {
        nyDialogs::warning(this, QStringLiteral("Choose folder"),
                           QStringLiteral("No gap cloud of the list is in folder:\r\n") +
                               batchTestFolder());
        return false;
    }
    return true;
}

bool nyWinDialogGenerateGap::onModulateExistingGaps()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return false;
    const QString source = chooseInitialGapFolder();
    if (source.isEmpty() || !reportEmptyCloud(source))
        return false;
    QWidget* window = nyAppServices::instance().mainWindow();
    // Yes uses the current alpha, beta and amplitude, and No asks for a tolerance instead; any
    // other answer, such as closing the box, cancels.
    const QMessageBox::StandardButton answer =
        nyDialogs::question(window, QStringLiteral("Modulate existing gaps"),
                            QStringLiteral("Do you want to modulate gaps with current parameters?"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);

    const QString upName = scene->partName(m_upPartIndex);
    const QString lowName = scene->partName(m_lowPartIndex);
    float alpha = 0.0f;
    float beta = 0.0f;
    float amplitude = 0.0f;
    QString name;
    if (answer == QMessageBox::Yes) {
        alpha = m_alpha;
        beta = m_beta;
        amplitude = m_amplitude;
        name = modulationFolderName(upName, lowName, amplitude, alpha, beta);
    } else if (answer == QMessageBox::No) {
        bool ok = false;
        const double tolerance = nyDialogs::getDouble(
            window, QStringLiteral("Tolarance data"),
            QStringLiteral("The alpha value is 0.02 means approximately two pick for 100 mm.") +
                "\r\n" + QStringLiteral("Enter full tolerance value for profile of a line:"),
            0.25, 0.0, 10.0, 2, &ok);
        if (!ok)
            return false;
        // The amplitude is half the full tolerance, e.g. 0.25 gives 0.125, with alpha and beta
        // fixed at 0.02.
        amplitude = float(tolerance * 0.5);
        alpha = beta = 0.02f;
        // The folder name takes both the half amplitude and the full tolerance.
        name = modulationToleranceFolderName(upName, lowName, amplitude, float(tolerance), alpha);
    } else {
        return false;
    }
    // A part name that could lead out of the source folder is refused.
    if (name.isEmpty())
        return false;
    QString unwritten;
    // The modulated cloud is written to a subfolder of the source folder.
    if (modulateSlotGapCloud(*scene, slotSettings(), source, source + "/" + name, alpha, beta,
                             amplitude, &unwritten))
        return true;
    reportUnwritten(unwritten);
    return false;
}

bool nyWinDialogGenerateGap::onModulateWithDiffAlpha()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return false;
    const QString source = chooseInitialGapFolder();
    if (source.isEmpty() || !reportEmptyCloud(source))
        return false;
    QWidget* window = nyAppServices::instance().mainWindow();
    struct Input
    {
        const char* label;
        double start;
    };
    // Values offered first for G and the alpha range; each prompt accepts 0 to 10 with two
    // decimals, and cancelling any one ends the slot.
    static const Input inputs[] = {{"G:", 0.15},
                                   {"Min alpha:", 0.01},
                                   {"Max alpha:", 0.05},
                                   {"Step between min and max alpha:", 0.01}};
    double values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = nyDialogs::getDouble(window, QStringLiteral("Modualtion parameters"),
                                         QString::fromLatin1(inputs[i].label), inputs[i].start, 0.0,
                                         10.0, 2, &ok);
        if (!ok)
            return false;
    }
    const float g = float(values[0]);
    const float minAlpha = float(values[1]);
    const float maxAlpha = float(values[2]);
    const float step = float(values[3]);
    // An empty or reversed range returns true without running anything.
    if (!(maxAlpha > minAlpha))
        return true;
    // A step of 0 would never reach the bound.
    if (!(step > 0.0f))
        return false;
    QString unwritten;
    if (modulateGapCloudOverAlphas(*scene, m_upPartIndex, source, g,
                                   modulationAlphaList(minAlpha, maxAlpha, step), &unwritten))
        return true;
    reportUnwritten(unwritten);
    return false;
}

bool nyWinDialogGenerateGap::onGenerateComplexGap()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return false;
    nyFourPartGapSettings settings;
    settings.tests = m_spinNumTestsGap->value();
    settings.alpha = m_alpha;
    settings.beta = m_beta;
    settings.amplitude = m_amplitude;
    settings.cloud = m_chkCloudGaps->isChecked();
    settings.isotropic = m_chkIsotropic->isChecked();
    // The settings are built before the test count is checked, but a count of 0 still stops before
    // generation.
    if (!reportNoTests())
        return false;
    QString unwritten;
    if (generateFourPartGapCloud(*scene, settings, m_calculate, &unwritten))
        return true;
    reportUnwritten(unwritten);
    return false;
}

bool nyWinDialogGenerateGap::changeSlotGap(double value, bool add)
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return false;
    // Only complex nodes of the current net are visited, and an index outside the scene's node
    // list is skipped.
    const nyCalcNet* net = scene->multinet() ? scene->multinet()->currentNet() : nullptr;
    if (net) {
        for (const qint32 index : net->complexNodes()) {
            if (index < 0 || index >= scene->m_complexNodes.size())
                continue;
            // c is a local copy, so the changed pair is written back with setComplexNode; e.g.
            // adding 0.1 to an initial gap of 0.05 stores 0.15, while setting 0.1 stores 0.1.
            nyComplexNode c = scene->complexNode(index);
            // Nodes with no pair between the chosen upper and lower parts are left alone.
            const int pair = c.pairIndexBetweenParts(m_upPartIndex, m_lowPartIndex);
            if (pair < 0)
                continue;
            c.m_pairs[pair].initialGap =
                add ? c.m_pairs[pair].initialGap + float(value) : float(value);
            scene->setComplexNode(index, c);
        }
    }
    // The scene is marked for computation and recalculated even when no node changed; the result
    // is true whenever a scene exists.
    scene->m_needsComputation = true;
    nyAppServices::instance().setCalcState(1);
    if (m_calculate)
        m_calculate();
    return true;
}

bool nyWinDialogGenerateGap::onAddValue()
{
    // Add and Set share changeSlotGap and differ only in the spin box read and the add flag.
    return changeSlotGap(m_addValSpin->value(), true);
}

bool nyWinDialogGenerateGap::onSetValue()
{
    return changeSlotGap(m_setValSpin->value(), false);
}

bool nyWinDialogGenerateGap::onSetTermsNumber()
{
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return false;
    bool ok = false;
    // Always offers 200, whatever the number set before.
    const int terms =
        nyDialogs::getInt(nyAppServices::instance().mainWindow(),
                          QStringLiteral("Change number of terms in random gap generation"),
                          QStringLiteral("Enter new value:"), 200, 1, 1000, 1, &ok);
    if (!ok)
        return false;
    // The count is stored as a float in the scene, and every later slotSettings() carries it.
    scene->m_randomGapTerms = float(terms);
    return true;
}
