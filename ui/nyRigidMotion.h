#pragma once

#include "ui_nyRigidMotion.h"

#include <QDialog>

#include <functional>

class nyNetScene;
class nyQuadraticProblemSet;

// The "Rigid Motion" dialog: edits the rigid-motion removal settings that the open project's
// problem set keeps (written through at once, so they outlive the dialog) and removes the rigid
// motion of the chosen part group from the current net's displacements, or restores them.
// Without a project it shows its designed state and does nothing.
class nyRigidMotion : public QDialog
{
    Q_OBJECT
public:
    // The removal of a group index on a net index.
    using Operation = std::function<void(nyQuadraticProblemSet& problems, int group, int net)>;
    // The restore: false when there was nothing to restore.
    using RestoreOperation =
        std::function<bool(nyQuadraticProblemSet& problems, int group, int net)>;

    // Builds the form from the settings of the open project, then connects the controls.
    explicit nyRigidMotion(QWidget* parent);

    Ui_Form_Print_Preview m_form;
    // The problem set's own removal and restore unless replaced (tests record the calls).
    Operation m_removeRigidMotion;
    RestoreOperation m_restoreRigidMotion;

public slots:
    void onRemoveShift(int state);
    void onRemoveRotation(int state);
    void onRemoveRotationZ(int state);
    void onToggledAutoRotate(bool checked);
    void onToggledHoleRotate(bool checked);
    void onHoleIndexChanged(int ind);
    void onApply();
    void onRestore();

    // The text of the box that says that Restore found nothing to restore.
    static QString noRestoreText();

private:
    // The problem set of the open project; null without one.
    static nyQuadraticProblemSet* problemSet();
    // The chosen entry's group index in the scene and the current net's index; false when no
    // entry is chosen (an empty list leaves nothing to act on).
    bool chosenGroup(int& entry, int& group, int& net) const;
};
