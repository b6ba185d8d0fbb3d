#pragma once

#include "ui/nyEditDialogFields.h"
#include "ui_nyWinDialogProbeUpdate.h"

#include <QDialog>
#include <QVector>

#include <memory>

class nyDrillTerm;
class nyNetScene;
class nyProbeTerm;
class nyThroughConnectionTerm;

// Edits probes: the single variant changes name, position and labels of the clone it is given
// and ends with 2 on "Update"; the group variant only removes. "Remove" ends with 1.
class nyWinDialogProbeUpdate : public QDialog, public Ui_Fixture_Probe
{
    Q_OBJECT

public:
    nyWinDialogProbeUpdate(nyNetScene* scene, nyProbeTerm* probe, QWidget* parent);
    nyWinDialogProbeUpdate(nyNetScene* scene, const QVector<nyThroughConnectionTerm*>& probes,
                           QWidget* parent);
    ~nyWinDialogProbeUpdate() override;

public slots:
    void onPressedUpdate();
    void onPressedRemove();
    void onChangedName(int state);
    void onChangedPos(int state);
    void onChangedDir(int state);
    void onChangePartIndex(int partIndex);

private:
    nyNetScene* m_scene;
    nyThroughConnectionTerm* m_term = nullptr;
    std::unique_ptr<nyDrillTerm> m_copy; // never filled
    nyEditDialogFields::PositionFields m_position;
};
