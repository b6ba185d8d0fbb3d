#pragma once

#include "ui_nyWinDialogLibrary.h"

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QPushButton>
#include <QTableWidget>

class nyFixtureTerm;
class nyGlScene;

// A flat button showing a fastener colour; knows its row in the library table.
class QColorButton : public QPushButton
{
    Q_OBJECT

public:
    QColorButton(int index, QWidget* parent = nullptr) : QPushButton(parent), m_index(index) {}
    int index() const { return m_index; }

private:
    int m_index;
};

// The entries of one library type as rows: name, diameter, length, force and, for fasteners,
// a colour button. Cell edits and colour choices change the entries in place, each after
// keeping a backup copy of the entry as it was.
class nyLibraryTable : public QTableWidget
{
    Q_OBJECT

public:
    nyLibraryTable(int type, nyGlScene* scene, QWidget* parent = nullptr);

    int type() const { return m_type; }
    // Rebuilds the rows from the library.
    void fill();
    const QList<QColorButton*>& colorButtons() const { return m_colorButtons; }

public slots:
    void onPressed();
    void onCellClicked(int row, int col);
    void onCellChanged(int row, int col);
    void onCurrentCellChanged(int row, int col, int previousRow, int previousCol);

private:
    // The library entry shown in a row; null for none.
    nyFixtureTerm* rowEntry(int row) const;
    // Keeps a copy of the entry as its backup before its first change since the backups were
    // last dropped.
    void backUp(nyFixtureTerm* entry);
    QIcon swatch(quint32 argb);

    int m_type;
    nyGlScene* m_scene;
    bool m_filling = false;
    QPixmap m_pixmap{16, 16};
    QList<QColorButton*> m_colorButtons;
};

// Edits the project's fixture library: one tab of entries per type (fasteners, rivets,
// drills), New, Delete, Up and Down, "Apply" to push fastener parameters into the installed
// fasteners of every stage, "Close" to put back the values changed since their backups.
class nyWinDialogLibrary : public QDialog, public Ui_Dialog_Library
{
    Q_OBJECT

public:
    nyWinDialogLibrary(nyGlScene* scene, QWidget* parent);
    ~nyWinDialogLibrary() override;

    // The open library dialog; null when none.
    static nyWinDialogLibrary* instance();
    // The table of a tab (0 "Fastener", 1 "Rivet", 2 "Drill").
    nyLibraryTable* table(int tab) const;
    // Switches "Move up" and "Move down".
    void setMoveButtons(bool up, bool down);

public slots:
    void onPressedNew();
    void onPressedDel();
    void onPressedUp();
    void onPressedDown();
    void updateColorsAndOtherParams();
    void rejectModifications();

protected:
    void done(int result) override;

private:
    int currentType() const;
    void move(int direction);

    nyGlScene* m_scene;
    nyLibraryTable* m_tables[3];
};
