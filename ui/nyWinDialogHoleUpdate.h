#pragma once

#include "ui/nyEditDialogFields.h"
#include "ui_nyWinDialogHoleUpdate.h"

#include <QDialog>
#include <QVector>

#include <memory>

class nyHoleTerm;
class nyNetScene;
class nyThroughConnectionTerm;

// Edits holes: the single variant changes the clone it is given and records the changed fields
// (name 0x40, diameter 0x2, position 0x10, label flags 0x4000) in the mask; the group variant
// edits the diameter of all. Ends with 0 (closed), 1 ("Remove"), 2 ("Update") or 3 ("Clear").
class nyWinDialogHoleUpdate : public QDialog, public Ui_Fixture_Hole
{
    Q_OBJECT

public:
    nyWinDialogHoleUpdate(nyNetScene* scene, nyHoleTerm* hole, QWidget* parent);
    nyWinDialogHoleUpdate(nyNetScene* scene, const QVector<nyThroughConnectionTerm*>& holes,
                          QWidget* parent);
    ~nyWinDialogHoleUpdate() override;

    int fieldMask() const { return m_mask; }
    nyHoleTerm* editedCopy() const { return m_copy.get(); }

public slots:
    void onPressedUpdate();
    void onPressedRemove();
    void onPressedClear();
    void onChangedName(int state);
    void onChangedPos(int state);
    void onChangedDir(int state);
    void onEditFinishName() {}
    void onEditFinishPosX() {}
    void onEditFinishPosY() {}
    void onEditFinishPosZ() {}
    void onEditFinishD() {}
    void onChangePartIndex(int partIndex);

private:
    void setFlag(quint32 bit, int state);

    nyNetScene* m_scene;
    bool m_group = false;
    nyHoleTerm* m_term = nullptr;
    quint32 m_labels = 0; // the single hole's label flags when the dialog opened
    QVector<nyThroughConnectionTerm*> m_terms;
    int m_mask = 0;
    std::unique_ptr<nyHoleTerm> m_copy;
    nyEditDialogFields::PositionFields m_position;
};
