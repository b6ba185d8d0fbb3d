#pragma once

#include "ui_nyWinDialogDefaultFasteners.h"

#include <QDialog>

class nyGlScene;

// The table hole diameter -> default fastener, one row per fastener-hole link of the project.
// A double click in the fastener column picks a library fastener for that diameter (written
// into the link at once); "Finish" copies the links' names into the holes. Always ends with 0.
class nyWinDialogDefaultFasteners : public QDialog, public Ui_Dialog_Default_Fasteners
{
    Q_OBJECT

public:
    nyWinDialogDefaultFasteners(nyGlScene* scene, QWidget* parent);

    // Rebuilds the rows from the links.
    void fill();
    int lastClickedRow() const { return m_row; }

public slots:
    void onCellDoubleClicked(int row, int col);
    void onCellClicked(int row, int col);
    void onFinish();

private:
    nyGlScene* m_scene;
    int m_row = -1;
};
