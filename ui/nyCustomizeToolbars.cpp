/*
 * A small dialog whose two check boxes mirror the host's main and view tool bar visibility. Each
 * box starts from the host's current state, and every change goes straight back to the host.
 */
#include "ui/nyCustomizeToolbars.h"

#include "ui/nyCustomizeHost.h"

#include <QCheckBox>
#include <QVBoxLayout>

nyCustomizeToolbars::nyCustomizeToolbars(nyCustomizeHost& host, QWidget* parent)
    : QDialog(parent), m_host(host)
{
    setWindowTitle(tr("Toolbars"));
    auto* layout = new QVBoxLayout(this);
    m_checkMain = new QCheckBox(tr("Main Toolbar"), this);
    m_checkCamera = new QCheckBox(tr("Camera Toolbar"), this);
    layout->addWidget(m_checkMain);
    layout->addWidget(m_checkCamera);
    layout->addStretch(1);

    // These are set before the connects, so showing the current state does not call back into the
    // host.
    m_checkMain->setChecked(m_host.mainToolBarVisible());
    m_checkCamera->setChecked(m_host.viewToolBarVisible());
    connect(m_checkMain, &QCheckBox::stateChanged, this, &nyCustomizeToolbars::onSignalShowMain);
    connect(m_checkCamera, &QCheckBox::stateChanged, this,
            &nyCustomizeToolbars::onSignalShowCamera);
}

void nyCustomizeToolbars::onSignalShowMain(int state)
{
    m_host.setMainToolBarVisible(state == Qt::Checked);
}

void nyCustomizeToolbars::onSignalShowCamera(int state)
{
    m_host.setViewToolBarVisible(state == Qt::Checked);
}
