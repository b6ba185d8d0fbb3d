/*
 * Builds a colour editor for the open project: four fixed buttons for the label font, coordinate
 * grid, background and nets, and a table with one colour button per part. Each button opens the
 * colour picker through pick(). A chosen colour is stored in the scene, or in the view for the
 * background, and shown on the button's swatch. The matching scene update runs next, and then the
 * host repaints. m_scene may be null: the buttons then show fixed default swatches, and every slot
 * except the background one returns at once. The background needs only the host's view.
 */
#include "ui/nyCustomizeColors.h"

#include "core/nyDialogs.h"
#include "scene/nyGlStl.h"
#include "scene/nyNetScene.h"
#include "ui/nyCustomizeHost.h"
#include "ui/nyWinDialogLibrary.h"
#include "view/nyGlWidget.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QTableWidget>
#include <QVBoxLayout>

QIcon colorSwatch(const QColor& color)
{
    // The whole 16 x 16 pixmap is filled with the one colour, so the icon is a solid square.
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

nyCustomizeColors::nyCustomizeColors(nyNetScene* scene, nyCustomizeHost& host, QWidget* parent)
    : QDialog(parent), m_scene(scene), m_host(host)
{
    setWindowTitle(tr("Colors"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_buttonFont = new QPushButton(this);
    m_buttonGrid = new QPushButton(this);
    m_buttonBackground = new QPushButton(this);
    m_buttonNet = new QPushButton(this);
    // Each entry's index becomes its grid row, with the button in column 0 and the translated
    // label in column 1.
    const std::pair<QPushButton*, const char*> rows[4] = {
        {m_buttonFont, "Font color"},
        {m_buttonGrid, "Coordinate grid color"},
        {m_buttonBackground, "Background color"},
        {m_buttonNet, "Net color"}};
    for (int i = 0; i < 4; ++i) {
        rows[i].first->setFixedWidth(40);
        grid->addWidget(rows[i].first, i, 0);
        grid->addWidget(new QLabel(tr(rows[i].second), this), i, 1);
    }
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);

    m_table = new QTableWidget(this);
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels({tr("Part Name"), tr("Color")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_table, 1);

    if (m_scene) {
        // The row count is clamped to [0, MAX_PARTS], so m_partColors[i] and m_partButtons stay
        // within bounds. For example, a part count of -3 gives no rows at all.
        const int parts = qBound(0, m_scene->m_project.partCount, MAX_PARTS);
        m_table->setRowCount(parts);
        for (int i = 0; i < parts; ++i) {
            auto* name = new QTableWidgetItem(m_scene->partName(i));
            // ItemIsEditable is left out, so the part names are read-only.
            name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            m_table->setItem(i, 0, name);
            // The button keeps its part index i, and onPressed reads it back through index() to
            // find which part to recolour.
            auto* button = new QColorButton(i, m_table);
            button->setFlat(true);
            // The part and font colours are stored as packed QRgb values, so they are wrapped in
            // QColor here. The grid and net colours are already QColor.
            button->setIcon(colorSwatch(QColor(m_scene->m_partColors[i])));
            m_table->setCellWidget(i, 1, button);
            m_partButtons.append(button);
        }
        m_buttonFont->setIcon(colorSwatch(QColor(m_scene->m_fontColor)));
        m_buttonGrid->setIcon(colorSwatch(m_scene->m_gridColor));
        m_buttonNet->setIcon(colorSwatch(m_scene->m_netColor));
    } else {
        // These are the default swatches when there is no project; the slots that need m_scene
        // will not change them.
        m_buttonFont->setIcon(colorSwatch(Qt::black));
        m_buttonGrid->setIcon(colorSwatch(QColor(0, 0, 255)));
        m_buttonNet->setIcon(colorSwatch(QColor(255, 0, 0)));
    }
    // The background colour belongs to the view, not the scene, so it is shown even without a
    // project, with a fixed fallback when there is no view.
    const nyGlWidget* view = m_host.view();
    m_buttonBackground->setIcon(
        colorSwatch(view ? view->backgroundColor() : QColor(200, 200, 255)));

    connect(m_buttonFont, &QPushButton::pressed, this, &nyCustomizeColors::onFontColorPressed);
    connect(m_buttonGrid, &QPushButton::pressed, this, &nyCustomizeColors::onGridColorPressed);
    connect(m_buttonBackground, &QPushButton::pressed, this,
            &nyCustomizeColors::onBGColorPressed);
    connect(m_buttonNet, &QPushButton::pressed, this, &nyCustomizeColors::onNetColorPressed);
    // qAsConst keeps the range-for from detaching the list.
    for (QColorButton* button : qAsConst(m_partButtons))
        connect(button, &QPushButton::pressed, this, &nyCustomizeColors::onPressed);
}

QColor nyCustomizeColors::pick(const QColor& initial)
{
    return nyDialogs::getColor(initial, this);
}

void nyCustomizeColors::onFontColorPressed()
{
    if (!m_scene)
        return;
    QColor color = pick(QColor(m_scene->m_fontColor));
    if (!color.isValid())
        return;
    // Alpha is forced to 255, so the stored QRgb is always opaque whatever the picker returned.
    color.setAlpha(255);
    m_scene->m_fontColor = color.rgba();
    m_buttonFont->setIcon(colorSwatch(color));
    // This runs after the store, because the label style is rebuilt from m_fontColor.
    m_scene->applyLabelStyle();
    m_host.repaint();
}

void nyCustomizeColors::onGridColorPressed()
{
    if (!m_scene)
        return;
    const QColor color = pick(m_scene->m_gridColor);
    if (!color.isValid())
        return;
    m_scene->m_gridColor = color;
    m_buttonGrid->setIcon(colorSwatch(color));
    // The grid colour is pushed to both the grid and the part lines, and both read the value
    // stored just above.
    m_scene->applyGridColor();
    m_scene->applyGridColorToPartLines();
    m_host.repaint();
}

void nyCustomizeColors::onBGColorPressed()
{
    nyGlWidget* view = m_host.view();
    if (!view)
        return;
    const QColor color = pick(view->backgroundColor());
    if (!color.isValid())
        return;
    // The view gets the colour even without a project. The legend labels below get the same Window
    // colour so that they match the background.
    view->setBackgroundColor(color);
    m_buttonBackground->setIcon(colorSwatch(color));
    if (m_scene) {
        // This is a default palette with only the Window role changed.
        QPalette palette;
        palette.setColor(QPalette::Window, color);
        if (m_scene->m_legendImageLabel)
            m_scene->m_legendImageLabel->setPalette(palette);
        if (m_scene->m_legendTextLabel)
            m_scene->m_legendTextLabel->setPalette(palette);
    }
    m_host.repaint();
}

void nyCustomizeColors::onNetColorPressed()
{
    if (!m_scene)
        return;
    const QColor color = pick(m_scene->m_netColor);
    if (!color.isValid())
        return;
    // The net colour is only stored, with no apply step; the repaint picks it up.
    m_scene->m_netColor = color;
    m_buttonNet->setIcon(colorSwatch(color));
    m_host.repaint();
}

void nyCustomizeColors::onPressed()
{
    // sender() tells which part button was pressed. The cast yields null when the slot is not
    // called from a QColorButton.
    auto* button = qobject_cast<QColorButton*>(sender());
    if (!m_scene || !button)
        return;
    const int part = button->index();
    // This guards the indexing of both m_partColors and m_partMeshes.
    if (part < 0 || part >= MAX_PARTS)
        return;
    QColor color = pick(QColor(m_scene->m_partColors[part]));
    if (!color.isValid())
        return;
    color.setAlpha(255);
    m_scene->m_partColors[part] = color.rgba();
    button->setIcon(colorSwatch(color));
    // applyPartColor reads m_partColors[part], so it must come after the store above.
    applyPartColor(part);
    m_host.repaint();
}

void nyCustomizeColors::applyPartColor(int part)
{
    // A part with no mesh keeps its new stored colour, but nothing is recoloured.
    nyGlStl* mesh = m_scene->m_partMeshes[part];
    if (!mesh)
        return;
    const QColor color(m_scene->m_partColors[part]);
    mesh->setColor(color);
    // The second surface is recoloured only when it has vertices.
    if (mesh->m_secondVertexCount > 0)
        mesh->setSecondSurfaceColor(color);
    mesh->setVertexColors(color);
}
