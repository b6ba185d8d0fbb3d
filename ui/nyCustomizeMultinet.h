#pragma once

#include <QDialog>

class QPushButton;
class QRadioButton;
class QTableWidget;
class nyNetScene;

// The "Multinets" page of the Customize dialog: the further computation nets in computation
// order, each with a box that includes it in selective computation, buttons that move a net
// up or down the order, and the choice between selective and precise computation.
class nyCustomizeMultinet : public QDialog
{
    Q_OBJECT
public:
    // One row per further net in order (the base net is not listed); connects the slots after
    // filling, so building the page changes nothing.
    nyCustomizeMultinet(nyNetScene* scene, QWidget* parent = nullptr);

    // Writes the table's order into the multinet's order list.
    void applyNetOrder();

    QTableWidget* m_table = nullptr;
    QPushButton* m_buttonUp = nullptr;
    QPushButton* m_buttonDown = nullptr;
    QRadioButton* m_radioSelective = nullptr;
    QRadioButton* m_radioPrecise = nullptr;

public slots:
    void onPressedButtonUp();
    void onPressedButtonDown();
    void onToggledSelective(bool on);
    void onToggledPrecise(bool on);
    void onTableClicked(int row, int column);
    void onTableChanged(int row, int column);

private:
    // Swaps the items of the highlighted row (the clicked one, or the one the keys reached) and
    // the row offset away from it.
    void swapClickedRow(int offset);

    nyNetScene* m_scene = nullptr;
    int m_clickedRow = -1;
    int m_clickedColumn = 0;
};
