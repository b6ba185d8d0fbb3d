/*
 * Edits the fixture library of the scene in three tabs, one table per fixture type, each showing
 * that type's entries in library order. A table writes each cell edit straight into its entry,
 * after keeping a backup through keepBackup. The dialog's New, Delete, Up and Down act on the
 * library's current entry of the visible tab's type and then refill that table. Apply pushes the
 * library into every stage and drops the backups. Close restores the backups. Every ending drops
 * them. The static instance lets the tables enable the dialog's move buttons.
 */
#include "ui/nyWinDialogLibrary.h"

#include "core/nyAppServices.h"
#include "core/nyDialogs.h"
#include "core/nyNumberText.h"
#include "scene/nyDrillTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyGlScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyWinDialogFixtureSelect.h"

#include <QHeaderView>

#include <cmath>

namespace {
// The last dialog constructed; its destructor clears it only while it still points to that dialog.
nyWinDialogLibrary* s_dialog = nullptr;

// Tab order of the dialog: fasteners, rivets, drills.
const int kTabTypes[3] = {FIXTURE_FASTENER, FIXTURE_RIVET, FIXTURE_DRILL};

// Library positions of the entries of a type, in entry-list order.
QList<int> positionsOfType(const nyFixtureLibrary& library, int type)
{
    // Maps table rows to library indexes: with entry types fastener, rivet, fastener, the fastener
    // table gets {0, 2}, so its row 1 is library entry 2.
    QList<int> positions;
    for (int i = 0; i < library.count(); ++i) {
        if (library.entry(i)->type == type)
            positions.append(i);
    }
    return positions;
}

float cellNumber(const QString& text)
{
    return numberOrZero(text);
}

QTableWidgetItem* numberItem(float value)
{
    // Two decimals, padded to width six: 3.14159 shows as "  3.14".
    auto* item = new QTableWidgetItem(QString::asprintf("%6.2f", double(value)));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}
} // namespace

nyLibraryTable::nyLibraryTable(int type, nyGlScene* scene, QWidget* parent)
    : QTableWidget(parent), m_type(type), m_scene(scene)
{
    QStringList headers = {QStringLiteral("Fastening"), QStringLiteral("Diameter, mm"),
                           QStringLiteral("Length, mm"), QStringLiteral("Force, kg")};
    if (type == FIXTURE_FASTENER)
        headers << QStringLiteral("Color");
    setColumnCount(headers.size());
    setHorizontalHeaderLabels(headers);
    horizontalHeader()->setStretchLastSection(true);
    connect(this, &QTableWidget::cellClicked, this, &nyLibraryTable::onCellClicked);
    connect(this, &QTableWidget::cellChanged, this, &nyLibraryTable::onCellChanged);
    connect(this, &QTableWidget::currentCellChanged, this, &nyLibraryTable::onCurrentCellChanged);
}

QIcon nyLibraryTable::swatch(quint32 argb)
{
    // One pixmap is reused for every swatch and filled with the full ARGB value, alpha included.
    m_pixmap.fill(QColor::fromRgba(argb));
    return QIcon(m_pixmap);
}

void nyLibraryTable::fill()
{
    // While set, the signals that setItem and setCurrentCell emit neither write cells back into
    // entries nor change the current entry.
    m_filling = true;
    clearContents();
    m_colorButtons.clear();
    if (!m_scene) {
        setRowCount(0);
        m_filling = false;
        return;
    }
    const nyFixtureLibrary& library = m_scene->m_fixtureLibrary;
    const QList<int> positions = positionsOfType(library, m_type);
    setRowCount(positions.size());
    const QIcon icon = fixtureTypeIcon(m_type);
    const nyFixtureTerm* current = library.currentEntry(m_type);
    bool highlighted = false;
    for (int row = 0; row < positions.size(); ++row) {
        const nyFixtureTerm* entry = library.entry(positions.at(row));
        setItem(row, 0, new QTableWidgetItem(icon, entry->name));
        setItem(row, 1, numberItem(entry->diameter));
        setItem(row, 2, numberItem(entry->length));
        // Rounded to two decimals for display: 12.347 gives 1234.7, rounds to 1235 and shows
        // 12.35.
        setItem(row, 3, numberItem(std::round(entry->forceN * 100.0f) / 100.0f));
        if (m_type == FIXTURE_FASTENER) {
            // The button's index equals its row because buttons are appended in row order;
            // onPressed uses it as the row.
            auto* button = new QColorButton(m_colorButtons.size());
            button->setFlat(true);
            button->setIcon(swatch(entry->color));
            setCellWidget(row, 4, button);
            m_colorButtons.append(button);
            connect(button, &QPushButton::clicked, this, &nyLibraryTable::onPressed);
        }
        if (entry == current) {
            setCurrentCell(row, 0);
            highlighted = true;
        }
    }
    // Without a current entry no row is highlighted: the highlighted row is the one Delete
    // acts on.
    if (!highlighted)
        setCurrentCell(-1, -1);
    m_filling = false;
}

void nyLibraryTable::onCellClicked(int row, int /*col*/)
{
    if (!m_scene)
        return;
    nyFixtureLibrary& library = m_scene->m_fixtureLibrary;
    // Cleared first so a row outside the table, such as -1, leaves no current entry.
    library.setCurrentEntry(m_type, nullptr);
    const QList<int> positions = positionsOfType(library, m_type);
    const bool found = row >= 0 && row < positions.size();
    if (found)
        library.setCurrentEntry(m_type, library.entry(positions.at(row)));
    // Up is enabled unless the first row is chosen and Down unless the last: with three rows, row
    // 0 gives Up off and Down on.
    if (nyWinDialogLibrary* dialog = nyWinDialogLibrary::instance())
        dialog->setMoveButtons(found && row > 0, found && row < positions.size() - 1);
}

void nyLibraryTable::onCurrentCellChanged(int row, int col, int /*previousRow*/,
                                          int /*previousCol*/)
{
    // The row reached with the arrow keys or Tab is the one Delete, Up and Down act on, as a
    // clicked one is.
    if (!m_filling)
        onCellClicked(row, col);
}

nyFixtureTerm* nyLibraryTable::rowEntry(int row) const
{
    if (!m_scene)
        return nullptr;
    const nyFixtureLibrary& library = m_scene->m_fixtureLibrary;
    const QList<int> positions = positionsOfType(library, m_type);
    return row >= 0 && row < positions.size() ? library.entry(positions.at(row)) : nullptr;
}

void nyLibraryTable::backUp(nyFixtureTerm* entry)
{
    nyFixtureLibrary& library = m_scene->m_fixtureLibrary;
    // Only an entry still in the library gets a backup, keyed by its library index.
    const int i = library.entries().indexOf(entry);
    if (i >= 0)
        library.keepBackup(i);
}

void nyLibraryTable::onCellChanged(int row, int col)
{
    if (m_filling || !m_scene)
        return;
    nyFixtureLibrary& library = m_scene->m_fixtureLibrary;
    // The entry shown in the edited row, however the user reached it.
    nyFixtureTerm* entry = rowEntry(row);
    if (!entry)
        return;
    const QTableWidgetItem* cell = item(row, col);
    const QString text = cell ? cell->text() : QString();
    // The backup is taken before any field is written, so Close can return the entry to its
    // earlier values.
    backUp(entry);
    switch (col) {
    case 0:
        entry->name = text;
        break;
    case 1:
        entry->diameter = cellNumber(text);
        break;
    case 2:
        entry->length = cellNumber(text);
        break;
    case 3: {
        const float force = cellNumber(text);
        // The total force is spread along the entry's normal: 10 with normal (0, 0, 1) gives
        // forceZ 10 and forceX, forceY 0.
        entry->forceN = force;
        entry->forceX = force * entry->normal.x;
        entry->forceY = force * entry->normal.y;
        entry->forceZ = force * entry->normal.z;
        if (entry->type == FIXTURE_DRILL) {
            auto* drill = static_cast<nyDrillTerm*>(entry);
            // A drill's first part force follows the edited total, when the drill has any parts.
            if (!drill->partForces.isEmpty())
                drill->partForces[0] = force;
        }
        break;
    }
    default:
        break;
    }
    // changedInEditor is what lets Apply push the library to the stages and Close restore the
    // backups.
    library.setModified(true);
    library.setChangedInEditor(true);
}

void nyLibraryTable::onPressed()
{
    auto* button = qobject_cast<QColorButton*>(sender());
    if (!button || !m_scene)
        return;
    // The button's row becomes the highlighted and current one, as a click on its cell makes it.
    setCurrentCell(button->index(), 4);
    onCellClicked(button->index(), 4);
    nyFixtureLibrary& library = m_scene->m_fixtureLibrary;
    nyFixtureTerm* entry = rowEntry(button->index());
    if (!entry)
        return;
    const QColor color = nyDialogs::getColor(QColor::fromRgba(entry->color), this);
    // An invalid color means the color dialog was cancelled: no backup is kept and nothing
    // changes.
    if (!color.isValid())
        return;
    backUp(entry);
    // The stored color is always opaque; any alpha from the dialog is dropped: pure red gives
    // 0xffff0000.
    entry->color = 0xff000000u | (quint32(color.red()) << 16) | (quint32(color.green()) << 8) |
                   quint32(color.blue());
    button->setIcon(swatch(entry->color));
    library.setModified(true);
    library.setChangedInEditor(true);
}

nyWinDialogLibrary::nyWinDialogLibrary(nyGlScene* scene, QWidget* parent)
    : QDialog(parent), m_scene(scene)
{
    s_dialog = this;
    setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(m_buttonNew, &QPushButton::pressed, this, &nyWinDialogLibrary::onPressedNew);
    connect(m_buttonDelete, &QPushButton::pressed, this, &nyWinDialogLibrary::onPressedDel);
    connect(m_buttonUp, &QPushButton::pressed, this, &nyWinDialogLibrary::onPressedUp);
    connect(m_buttonDown, &QPushButton::pressed, this, &nyWinDialogLibrary::onPressedDown);
    connect(m_buttonApply, &QPushButton::pressed, this,
            &nyWinDialogLibrary::updateColorsAndOtherParams);
    connect(m_buttonClose, &QPushButton::pressed, this, &nyWinDialogLibrary::rejectModifications);

    // The tables get no parent here; addTab reparents them to the tab widget.
    for (int tab = 0; tab < 3; ++tab)
        m_tables[tab] = new nyLibraryTable(kTabTypes[tab], scene);
    // The designer's pages are removed and deleted so the tab index matches kTabTypes.
    while (m_tabWidget->count() > 0) {
        QWidget* page = m_tabWidget->widget(0);
        m_tabWidget->removeTab(0);
        delete page;
    }
    const QString titles[3] = {QStringLiteral("Fastener"), QStringLiteral("Rivet"),
                               QStringLiteral("Drill")};
    for (int tab = 0; tab < 3; ++tab)
        m_tabWidget->addTab(m_tables[tab], fixtureTypeIcon(kTabTypes[tab]), titles[tab]);
    m_tabWidget->setCurrentIndex(0);
    if (scene) {
        for (nyLibraryTable* table : m_tables)
            table->fill();
    }
}

nyWinDialogLibrary::~nyWinDialogLibrary()
{
    if (s_dialog == this)
        s_dialog = nullptr;
}

nyWinDialogLibrary* nyWinDialogLibrary::instance()
{
    return s_dialog;
}

nyLibraryTable* nyWinDialogLibrary::table(int tab) const
{
    return tab >= 0 && tab < 3 ? m_tables[tab] : nullptr;
}

void nyWinDialogLibrary::setMoveButtons(bool up, bool down)
{
    m_buttonUp->setEnabled(up);
    m_buttonDown->setEnabled(down);
}

int nyWinDialogLibrary::currentType() const
{
    const int tab = m_tabWidget->currentIndex();
    // -1 when no tab is current.
    return tab >= 0 && tab < 3 ? kTabTypes[tab] : -1;
}

void nyWinDialogLibrary::onPressedNew()
{
    if (!m_scene)
        return;
    m_scene->m_fixtureLibrary.addEntry(currentType());
    table(m_tabWidget->currentIndex())->fill();
}

void nyWinDialogLibrary::onPressedDel()
{
    if (!m_scene)
        return;
    nyFixtureLibrary& library = m_scene->m_fixtureLibrary;
    const int type = currentType();
    // Delete acts only on the library's current entry of the tab's type; with none chosen nothing
    // happens.
    const int i = library.entries().indexOf(library.currentEntry(type));
    if (i < 0)
        return;
    library.removeEntry(i);
    // The removed entry no longer exists, so the type is left without a current entry until the
    // next click.
    library.setCurrentEntry(type, nullptr);
    table(m_tabWidget->currentIndex())->fill();
}

void nyWinDialogLibrary::move(int direction)
{
    if (!m_scene)
        return;
    nyFixtureLibrary& library = m_scene->m_fixtureLibrary;
    const int type = currentType();
    const int i = library.entries().indexOf(library.currentEntry(type));
    if (i < 0)
        return;
    // Walks past entries of other types to the nearest one of the same type: types fastener,
    // rivet, fastener with the current at 0 and Down skip index 1 and swap 0 with 2. When no such
    // entry exists nothing is swapped, but the table is still refilled.
    for (int j = i + direction; j >= 0 && j < library.count(); j += direction) {
        if (library.entry(j)->type == type) {
            library.swapEntries(i, j);
            break;
        }
    }
    table(m_tabWidget->currentIndex())->fill();
}

void nyWinDialogLibrary::onPressedUp()
{
    move(-1);
}

void nyWinDialogLibrary::onPressedDown()
{
    move(1);
}

void nyWinDialogLibrary::updateColorsAndOtherParams()
{
    if (!m_scene)
        return;
    nyFixtureLibrary& library = m_scene->m_fixtureLibrary;
    // Apply does nothing when no cell or color was edited since the dialog opened or since the
    // last Apply.
    if (!library.changedInEditor())
        return;
    for (nyOperationStage* stage : m_scene->m_stages) {
        // Null stages are skipped; each other stage takes its fasteners from the current entries.
        if (stage)
            stage->updateFastenersFromLibrary(library.entries());
    }
    library.setModified(false);
    library.setChangedInEditor(false);
    // A later Close returns to the applied values.
    library.dropBackups();
    // The view and the fastener tree are redrawn to show the applied values.
    nyAppServices::instance().repaintNow();
    nyAppServices::instance().refreshTree(QStringLiteral("fillFastenerTree"));
}

void nyWinDialogLibrary::rejectModifications()
{
    // Nothing is restored or redrawn when nothing was edited; the dialog closes either way.
    if (m_scene && m_scene->m_fixtureLibrary.changedInEditor()) {
        // Only the values changed since the dialog opened or since the last Apply go back.
        m_scene->m_fixtureLibrary.restoreBackups();
        nyAppServices::instance().repaintNow();
        nyAppServices::instance().refreshTree(QStringLiteral("fillFastenerTree"));
    }
    accept();
}

void nyWinDialogLibrary::done(int result)
{
    // However the dialog ends, what it leaves in the library is what the next session's Close
    // returns to: no snapshot of this session outlives it.
    if (m_scene)
        m_scene->m_fixtureLibrary.dropBackups();
    // accept from Close also ends here, after restoreBackups has already run.
    QDialog::done(result);
}
