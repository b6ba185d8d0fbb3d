/*
 * Builds the tabbed Customize dialog: eleven settings pages, each wrapped in a scroll area inside
 * a fixed-size window. OK runs onAccept, which stores the light, loads or frees quadratic-problem
 * matrices for the chosen formulation, checks the problem and solver combination and checks the
 * typed folders, in that order. Any failing step keeps the dialog open. Cancel, Escape and the
 * close button run onReject, which puts the view back to the stored light angle but also refuses
 * to close on an invalid combination.
 */
#include "ui/nyWinDialogCustomize.h"

#include "core/nyAppServices.h"
#include "core/nyAppSettings.h"
#include "core/nyDialogs.h"
#include "core/nyNumberText.h"
#include "nets/nyMultinet.h"
#include "nets/nyQuadraticProblemSet.h"
#include "scene/nyNetScene.h"
#include "solvers/nyQuadraticProblem.h"
#include "ui/nyCustomizeBalls.h"
#include "ui/nyCustomizeCamera.h"
#include "ui/nyCustomizeColors.h"
#include "ui/nyCustomizeFolders.h"
#include "ui/nyCustomizeHoles.h"
#include "ui/nyCustomizeHost.h"
#include "ui/nyCustomizeInterpolation.h"
#include "ui/nyCustomizeLight.h"
#include "ui/nyCustomizeMultinet.h"
#include "ui/nyCustomizeSolver.h"
#include "ui/nyCustomizeTestSolversMode.h"
#include "ui/nyCustomizeToolbars.h"
#include "ui/nyIconTable.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QIcon tabIcon(const char* path)
{
    const int index = iconTableIndex(QString::fromLatin1(path));
    // A path missing from the icon table gives an empty icon rather than failing.
    return index < 0 ? QIcon() : QIcon(loadIcon32(index));
}

// The stored light angle; 0 when absent.
float storedLightAngle()
{
    return variantNumberOr(appSettings().value("kld_light_angle", 0.0f), 0.0f);
}

// A NaN on either side counts as a change.
bool anglesDiffer(float a, float b)
{
    // Written as !(a == b) so that a NaN compares as different; a != b would also be true then,
    // but this form makes the intent explicit.
    return !(a == b);
}

} // namespace

nyWinDialogCustomize::nyWinDialogCustomize(nyNetScene* scene, nyCustomizeHost& host,
                                           QWidget* parent)
    : QDialog(parent), m_scene(scene), m_host(host)
{
    setWindowTitle(tr("Customize"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(470, 510);
    setMaximumSize(470, 510);
    setMinimumWidth(420);
    setMinimumHeight(200);

    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                     Qt::Horizontal, this);
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);

    m_pageToolbars = new nyCustomizeToolbars(m_host, m_tabs);
    m_pageHoles = new nyCustomizeHoles(m_scene, m_host, m_tabs);
    m_pageCamera = new nyCustomizeCamera(m_host, m_tabs);
    m_pageColors = new nyCustomizeColors(m_scene, m_host, m_tabs);
    m_pageMultinet = new nyCustomizeMultinet(m_scene, m_tabs);
    m_pageSolver = new nyCustomizeSolver(m_scene, m_host, m_tabs);
    m_pageLight = new nyCustomizeLight(m_host, m_tabs);
    m_pageFolders = new nyCustomizeFolders(m_host, m_tabs);
    m_pageInterpolation = new nyCustomizeInterpolation(m_scene, m_tabs);
    m_pageTestSolvers = new nyCustomizeTestSolversMode(m_scene, m_tabs);
    // The scale page is also shown alone, as a modal dialog; the tab takes it over.
    m_pageScale = new nyCustomizeBalls(m_scene, m_host, nullptr);
    m_pageScale->setModal(false);

    // The tab order fixed here sets the indices that page() and onChangeTab see.
    addPage(m_pageSolver, nullptr, tr("Solver"));
    addPage(m_pageInterpolation, nullptr, tr("Interpolation"));
    addPage(m_pageScale, nullptr, tr("Scale"));
    addPage(m_pageHoles, ":tb_holes.png", tr("Holes"));
    addPage(m_pageMultinet, ":tb_multinet.png", tr("Multinets"));
    addPage(m_pageCamera, ":tb_camera.png", tr("Camera"));
    addPage(m_pageLight, ":tb_light.png", tr("Light"));
    addPage(m_pageColors, ":tb_colors.png", tr("Colors"));
    addPage(m_pageTestSolvers, nullptr, tr("Test solvers"));
    addPage(m_pageToolbars, ":tb_toolbars.png", tr("Toolbars"));
    addPage(m_pageFolders, nullptr, tr("Folders"));

    connect(m_tabs, &QTabWidget::currentChanged, this, &nyWinDialogCustomize::onChangeTab);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &nyWinDialogCustomize::onAccept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &nyWinDialogCustomize::onReject);
}

void nyWinDialogCustomize::addPage(QWidget* page, const char* iconPath, const QString& label)
{
    // The window keeps its fixed size; a page taller than the tab scrolls instead of being
    // squeezed.
    auto* scroll = new QScrollArea(m_tabs);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(page);
    m_tabs->addTab(scroll, iconPath ? tabIcon(iconPath) : QIcon(), label);
}

QWidget* nyWinDialogCustomize::page(int index) const
{
    // widget() returns null for an index without a tab, and qobject_cast then gives null too.
    auto* scroll = qobject_cast<QScrollArea*>(m_tabs->widget(index));
    return scroll ? scroll->widget() : nullptr;
}

QString nyWinDialogCustomize::invalidCombinationText()
{
    return QStringLiteral(
        "This combination of problem and solver is invalid. Please, choose other options");
}

void nyWinDialogCustomize::reject()
{
    onReject();
}

void nyWinDialogCustomize::onChangeTab(int index)
{
    // The test-solver controls are enabled only for 2D projects and refreshed each time their tab
    // is opened.
    if (page(index) == m_pageTestSolvers && m_scene)
        m_pageTestSolvers->setControlsEnabled(!m_scene->m_threeD);
}

void nyWinDialogCustomize::storeLight()
{
    const float angle = m_pageLight->angle();
    const bool on = m_pageLight->lightOn();
    // A changed angle stores both values and applies the angle to the view; the "Light on" box is
    // then stored with it.
    if (anglesDiffer(angle, storedLightAngle())) {
        appSettings().setValue("kld_light_angle", angle);
        appSettings().setValue("kld_light_on", on);
        applyLightAngle(m_host.view(), angle);
    } else if (appSettings().value("kld_light_on", true).toBool() != on) {
        // "Light on" changed alone: kept as well, so the box does not silently forget it.
        appSettings().setValue("kld_light_on", on);
    }
}

bool nyWinDialogCustomize::prepareMatrices()
{
    nyMultinet* multinet = m_scene ? m_scene->multinet() : nullptr;
    nyQuadraticProblemSet* set = m_scene ? m_scene->m_problemSet : nullptr;
    // Without a multinet, base net or problems there are no matrices to manage, which is not an
    // error.
    if (!multinet || !multinet->m_baseNet || !set || set->m_problems.isEmpty())
        return true;
    // The loops run over indices 0 through m_nets.size() inclusive, one more than the number of
    // nets.
    const int lastNet = multinet->m_nets.size();
    auto loaded = [](const nyQuadraticProblem* p) { return p && !p->m_blocks.empty(); };
    // Frees the 2D and 3D variants of the given problem kind, but only those that hold blocks.
    auto release = [&](int net, int dual, int relative) {
        for (bool threeD : {false, true}) {
            nyQuadraticProblem* p = set->find(net, dual, threeD, relative);
            if (loaded(p))
                p->releaseMatrices();
        }
    };

    if (m_pageSolver->m_radioRelative->isChecked()) {
        const bool threeD = m_pageSolver->m_check3D->isChecked();
        for (int net = 0; net <= lastNet; ++net) {
            nyQuadraticProblem* relative = set->find(net, 0, threeD, 1);
            if (loaded(relative))
                continue;
            // One failed build switches the project back from relative and stops; nets already
            // built stay loaded.
            if (!buildRelativeRigidityForNet(set, net, threeD)) {
                m_scene->m_relative = false;
                // The buttons follow the project again, so that what they show is what the
                // next Calculate solves.
                m_pageSolver->showProjectFormulation();
                return false;
            }
            relative->loadMatrices();
            // Each newly built relative problem marks the scene for recomputation.
            m_scene->setNeedsComputation(true, false);
        }
    } else {
        // Without relative selected, relative matrices are freed in both dimensions.
        for (int net = 0; net <= lastNet; ++net)
            release(net, 0, 1);
    }

    if (m_pageSolver->m_radioPrimal->isChecked()) {
        for (int net = 0; net <= lastNet; ++net)
            release(net, 1, 0);
    }

    if (m_pageSolver->m_radioDual->isChecked()) {
        for (int net = 0; net <= lastNet; ++net) {
            // Dual problems are loaded for the project's dimension, not for the page's 3D
            // checkbox.
            nyQuadraticProblem* dual = set->find(net, 1, m_scene->m_threeD, 0);
            if (dual && !loaded(dual))
                dual->loadMatrices();
        }
    }
    return true;
}

bool nyWinDialogCustomize::storeFolders()
{
    const QString data = m_pageFolders->m_editData->text();
    // The data folder is checked after resolving; an empty field is stored only if it resolves to
    // an existing folder, and even then it is not written.
    if (!QDir(nyCustomizeFolders::resolvedFolder(data)).exists()) {
        nyDialogs::warning(this, QStringLiteral("Warning"),
                           QStringLiteral("Please choose existing folder"), QMessageBox::Ok);
        return false;
    }
    if (!data.isEmpty()) {
        appSettings().setValue("Data path", data);
        m_pageFolders->m_editData->setText(data);
    }

    const QString temp = m_pageFolders->m_editTemp->text();
    // An unchanged temp folder needs no check, even if it no longer exists.
    if (temp == m_host.tempPath())
        return true;
    if (!QDir(nyCustomizeFolders::resolvedFolder(temp)).exists()) {
        nyDialogs::warning(this, QStringLiteral("Warning"),
                           QStringLiteral("Please choose existing folder"), QMessageBox::Ok);
        return false;
    }
    if (!temp.isEmpty())
        m_pageFolders->setTempFolder(temp);
    return true;
}

void nyWinDialogCustomize::refuseCombination()
{
    nyDialogs::information(nyAppServices::instance().mainWindow(), QStringLiteral("Warning"),
                           invalidCombinationText(), QMessageBox::Ok);
}

void nyWinDialogCustomize::onAccept()
{
    // The light is stored first, so it stays saved even when a later step keeps the dialog open.
    storeLight();
    if (!prepareMatrices())
        return;
    // Checked after the matrices are prepared, so a failed relative build returns before this box
    // is shown.
    if (!m_pageSolver->isValidCombination()) {
        refuseCombination();
        return;
    }
    if (!storeFolders())
        return;
    accept();
}

void nyWinDialogCustomize::onReject()
{
    const float stored = storedLightAngle();
    // Reverts a previewed angle on the view only; the stored settings were never changed.
    if (anglesDiffer(m_pageLight->angle(), stored))
        applyLightAngle(m_host.view(), stored);
    if (!m_pageSolver->isValidCombination()) {
        refuseCombination();
        return;
    }
    QDialog::reject();
}
