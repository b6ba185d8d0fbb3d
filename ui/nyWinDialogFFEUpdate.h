#pragma once

#include "ui/nyEditDialogFields.h"
#include "ui_nyWinDialogFFEUpdate.h"

#include <QDialog>
#include <QVector>

#include <memory>

class nyDrillTerm;
class nyFixtureTerm;
class nyNetScene;
class nyThroughConnectionTerm;

// Edits inserted fixtures (rivets, fasteners, drills). The single variant writes into the clone
// it is given; the group variant keeps its values, its label boxes included, in an edited copy
// and records in a mask which of them are to be applied. Neither changes a live fixture. Ends
// with 0 (closed), 1 ("Remove") or 2 ("OK").
class nyWinDialogFFEUpdate : public QDialog, public Ui_Fixture_Fastening
{
    Q_OBJECT

public:
    nyWinDialogFFEUpdate(nyNetScene* scene, nyFixtureTerm* fixture, QWidget* parent);
    nyWinDialogFFEUpdate(nyNetScene* scene, const QVector<nyThroughConnectionTerm*>& fixtures,
                         QWidget* parent);
    ~nyWinDialogFFEUpdate() override;

    int fieldMask() const { return m_mask; }
    // The values to apply; of a group of drills, the forces of the parts entered only.
    nyDrillTerm* editedCopy() const { return m_record ? m_record.get() : m_copy.get(); }

public slots:
    void onPressedUpdate();
    void onPressedOK();
    void onPressedRemove();
    void onChangedName(int state);
    void onChangedPos(int state);
    void onChangedDir(int state);
    void onChangedGroupForceNormal(int state);
    void onChangedGroupResult(int state);
    void onChangedResult(int state);
    void onChangePartIndex(int partIndex);
    void onChangeDrillIndex(int partIndex);

private:
    void setup();
    void showForce(float normalForce, const nyV3d& normal);
    void setFlag(quint32 bit, int state);
    void setCopyFlag(quint32 bit, int state);

    nyNetScene* m_scene;
    bool m_group = false;
    nyFixtureTerm* m_term = nullptr;
    QVector<nyThroughConnectionTerm*> m_terms;
    int m_mask = 0;
    std::unique_ptr<nyDrillTerm> m_copy;
    // Of a group: the parts whose drill force was entered, and the record made from the copy at
    // the last Update.
    QVector<int> m_editedParts;
    std::unique_ptr<nyDrillTerm> m_record;
    // Of a group: the label flags its boxes showed when the dialog opened.
    quint32 m_groupLabels = 0;
    nyEditDialogFields::PositionFields m_position;
};
