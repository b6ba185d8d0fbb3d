#pragma once

#include "ui/nyEditDialogFields.h"
#include "ui_nyWinDialogClampUpdate.h"

#include <QDialog>
#include <QVector>

#include <memory>

class nyClampTerm;
class nyNetScene;
class nyThroughConnectionTerm;

// Edits clamps: the single variant changes the clone it is given (name, position, the force on
// the chosen part, labels); the group variant sets the normal force on a chosen part in an
// edited copy and records 0x200 in the mask. Ends with 0 (closed), 1 ("Remove") or 2 ("OK").
class nyWinDialogClampUpdate : public QDialog, public Ui_Fixture_Clamp
{
    Q_OBJECT

public:
    nyWinDialogClampUpdate(nyNetScene* scene, nyClampTerm* clamp, QWidget* parent);
    nyWinDialogClampUpdate(nyNetScene* scene, const QVector<nyThroughConnectionTerm*>& clamps,
                           QWidget* parent);
    ~nyWinDialogClampUpdate() override;

public slots:
    void onPressedUpdate();
    void onPressedRemove();
    void onPressedOK();
    int getFieldMaskChanged() const { return m_mask; }
    nyClampTerm* getTermModified() const { return m_copy.get(); }
    void onChangedName(int state);
    void onChangedPos(int state);
    void onChangedDir(int state);
    void onChangedNormalForce(int state);
    void onChangedForce3D(int state);
    void onChangePartIndex(int partIndex);
    void onChangeForceIndex(int index);

private:
    void showForce(const nyV3d& force, const nyV3d& normal);

    nyNetScene* m_scene;
    bool m_group = false;
    bool m_threeD = false;
    nyClampTerm* m_term = nullptr;
    QVector<nyThroughConnectionTerm*> m_terms;
    int m_mask = 0;
    std::unique_ptr<nyClampTerm> m_copy;
    nyEditDialogFields::PositionFields m_position;
};
