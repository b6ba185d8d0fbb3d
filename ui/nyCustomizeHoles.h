#pragma once

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class nyCustomizeHost;
class nyNetScene;

// The "Holes" page of the Customize dialog: the glyph scales of holes and fixtures, and moving
// the selected holes along their normals on one part.
class nyCustomizeHoles : public QDialog
{
    Q_OBJECT
public:
    // Shows the two scales (0.6 without a project) and the part names, connects the slots.
    nyCustomizeHoles(nyNetScene* scene, nyCustomizeHost& host, QWidget* parent = nullptr);

    // The shift "Move" applies.
    float shift() const { return m_shift; }

    QDoubleSpinBox* m_spinHoleScale = nullptr;
    QDoubleSpinBox* m_spinFastScale = nullptr;
    QDoubleSpinBox* m_spinShift = nullptr;
    QComboBox* m_comboPart = nullptr;
    QPushButton* m_buttonMove = nullptr;

public slots:
    void onChangedScale(double value);
    void onChangedFastScale(double value);
    void onChangedMovement(double value);
    void onChangedPartId();
    void onMoveHoles();

private:
    nyNetScene* m_scene = nullptr;
    nyCustomizeHost& m_host;
    float m_shift = 0.0f;
};
