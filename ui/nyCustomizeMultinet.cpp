/*
 * Lists the multinet's further nets in m_order as one-column checkable rows, each item carrying
 * its net index in Qt::UserRole, so a row can move and still name its net. The up and down buttons
 * swap the highlighted row with its neighbour, and applyNetOrder then copies the rows' indices
 * back into m_order. A row's check box writes that net's m_active flag, and the two radio buttons
 * set the scene's m_computeAllNets. Each change that reaches the scene calls
 * setNeedsComputation(true, false).
 */
#include "ui/nyCustomizeMultinet.h"

#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "scene/nyNetScene.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

nyCustomizeMultinet::nyCustomizeMultinet(nyNetScene* scene, QWidget* parent)
    : QDialog(parent), m_scene(scene)
{
    setWindowTitle(tr("Multinets"));
    auto* layout = new QVBoxLayout(this);
    m_table = new QTableWidget(this);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->horizontalHeader()->hide();
    layout->addWidget(m_table, 1);

    auto* buttons = new QHBoxLayout;
    m_buttonUp = new QPushButton(this);
    m_buttonUp->setIcon(QIcon(QStringLiteral(":/btn_up.png")));
    m_buttonDown = new QPushButton(this);
    m_buttonDown->setIcon(QIcon(QStringLiteral(":/btn_down.png")));
    buttons->addWidget(m_buttonUp);
    buttons->addWidget(m_buttonDown);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    auto* modeBox = new QGroupBox(tr("Type of computation"), this);
    auto* modeLayout = new QVBoxLayout(modeBox);
    m_radioSelective = new QRadioButton(tr("Selective computation"), modeBox);
    m_radioPrecise = new QRadioButton(tr("Precise computation"), modeBox);
    modeLayout->addWidget(m_radioSelective);
    modeLayout->addWidget(m_radioPrecise);
    layout->addWidget(modeBox);

    // The table starts empty; without a scene or a multinet it stays empty and the buttons have
    // nothing to move.
    m_table->setRowCount(0);
    m_table->setColumnCount(1);
    nyMultinet* multinet = m_scene ? m_scene->multinet() : nullptr;
    if (m_scene) {
        m_radioSelective->setChecked(!m_scene->m_computeAllNets);
        m_radioPrecise->setChecked(m_scene->m_computeAllNets);
    }
    if (multinet) {
        m_table->setRowCount(multinet->m_order.size());
        for (int i = 0; i < multinet->m_order.size(); ++i) {
            const int index = multinet->m_order.at(i);
            // An index absent from m_nets gives null here, and its row shows unchecked.
            const nyCalcNet* net = multinet->m_nets.value(index, nullptr);
            // The shown name counts from one: index 0 reads "Multinet_1".
            auto* item = new QTableWidgetItem(QStringLiteral("Multinet_%1").arg(index + 1));
            item->setData(Qt::UserRole, index);
            // Without ItemIsEditable the name cannot be typed over; only the check state changes,
            // and that is all onTableChanged reads.
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            item->setCheckState(net && net->m_active ? Qt::Checked : Qt::Unchecked);
            m_table->setItem(i, 0, item);
        }
    }
    // Nothing is highlighted yet; onTableClicked enables the buttons once a row is.
    m_buttonUp->setEnabled(false);
    m_buttonDown->setEnabled(false);

    connect(m_buttonUp, &QPushButton::pressed, this, &nyCustomizeMultinet::onPressedButtonUp);
    connect(m_buttonDown, &QPushButton::pressed, this, &nyCustomizeMultinet::onPressedButtonDown);
    connect(m_radioSelective, &QRadioButton::toggled, this,
            &nyCustomizeMultinet::onToggledSelective);
    connect(m_radioPrecise, &QRadioButton::toggled, this, &nyCustomizeMultinet::onToggledPrecise);
    connect(m_table, &QTableWidget::cellClicked, this, &nyCustomizeMultinet::onTableClicked);
    // The arrow keys, Home, End and typing move the highlight too: the buttons follow it.
    connect(m_table, &QTableWidget::currentCellChanged, this,
            [this](int row, int column) { onTableClicked(row, column); });
    // Connected after the fill, because the setCheckState calls above would otherwise reach
    // onTableChanged and mark the results stale once per row.
    connect(m_table, &QTableWidget::cellChanged, this, &nyCustomizeMultinet::onTableChanged);
}

void nyCustomizeMultinet::swapClickedRow(int offset)
{
    // The row the user sees highlighted, whatever moved the highlight there.
    if (m_table->currentRow() >= 0)
        m_clickedRow = m_table->currentRow();
    // With row 2 highlighted, Up gives other = 1 and Down gives other = 3; on a three-row table
    // Down then returns, as does Up on row 0.
    const int other = m_clickedRow + offset;
    if (m_clickedRow < 0 || other < 0 || other >= m_table->rowCount() ||
        m_clickedRow >= m_table->rowCount())
        return;
    // Taking both items out first keeps cellChanged (the active-flag slot) quiet about a row
    // that is only moving.
    const QSignalBlocker block(m_table);
    QTableWidgetItem* a = m_table->takeItem(m_clickedRow, 0);
    QTableWidgetItem* b = m_table->takeItem(other, 0);
    m_table->setItem(m_clickedRow, 0, b);
    m_table->setItem(other, 0, a);
    // The highlight stays on the same row index, which now holds the other net; both buttons wait
    // for a new click or key move.
    m_buttonUp->setEnabled(false);
    m_buttonDown->setEnabled(false);
    applyNetOrder();
}

void nyCustomizeMultinet::onPressedButtonUp()
{
    swapClickedRow(-1);
}

void nyCustomizeMultinet::onPressedButtonDown()
{
    swapClickedRow(1);
}

void nyCustomizeMultinet::applyNetOrder()
{
    nyMultinet* multinet = m_scene ? m_scene->multinet() : nullptr;
    if (!multinet)
        return;
    const QVector<int> order = multinet->m_order;
    // The loop is bounded by both counts: rows past the end of m_order are not written, and
    // entries past the last row keep their value.
    for (int i = 0; i < m_table->rowCount() && i < multinet->m_order.size(); ++i) {
        if (const QTableWidgetItem* item = m_table->item(i, 0))
            multinet->m_order[i] = item->data(Qt::UserRole).toInt();
    }
    // The nets are computed in this order, and a later net's values at shared nodes are the
    // ones shown: results of the old order are stale, whether the current net changed or not.
    if (multinet->m_order != order)
        m_scene->setNeedsComputation(true, false);
}

void nyCustomizeMultinet::onToggledSelective(bool on)
{
    // A switch emits toggled(false) for one button and toggled(true) for the other. Only the true
    // one passes, and only when the mode really changes, so one switch marks the results stale
    // once.
    if (!on || !m_scene || !m_scene->m_computeAllNets)
        return;
    m_scene->m_computeAllNets = false;
    // The nets left out from now on must not keep the results of the precise computation.
    m_scene->setNeedsComputation(true, false);
}

void nyCustomizeMultinet::onToggledPrecise(bool on)
{
    if (!on || !m_scene || m_scene->m_computeAllNets)
        return;
    m_scene->m_computeAllNets = true;
    // The nets that were left out are computed from now on: the results shown lack them.
    m_scene->setNeedsComputation(true, false);
}

void nyCustomizeMultinet::onTableClicked(int row, int column)
{
    m_clickedRow = row;
    m_clickedColumn = column;
    // With three rows, row 2 enables only Up (3 < 3 fails) and row 0 enables only Down.
    m_buttonDown->setEnabled(row + 1 < m_table->rowCount());
    m_buttonUp->setEnabled(row >= 1);
}

void nyCustomizeMultinet::onTableChanged(int row, int column)
{
    nyMultinet* multinet = m_scene ? m_scene->multinet() : nullptr;
    if (column != 0 || !multinet)
        return;
    const QTableWidgetItem* item = m_table->item(row, 0);
    if (!item)
        return;
    // The net is looked up by the index the item carries, not by its row, so a moved row still
    // sets its own net.
    if (nyCalcNet* net = multinet->m_nets.value(item->data(Qt::UserRole).toInt(), nullptr))
        net->m_active = item->checkState() == Qt::Checked;
    m_scene->setNeedsComputation(true, false);
}
