#pragma once

#include "ui_nyRenameStage.h"

#include <QDialog>
#include <QString>

// Asks for a new name of one stage. Ending the editing of the name (Return, or the focus
// leaving the field) renames the stage and accepts; Escape or closing leaves the name as it was.
class nyRenameStage : public QDialog
{
    Q_OBJECT
public:
    // Sets up the form for the stage at stageIndex of the scene's stage list (negative: none).
    nyRenameStage(int stageIndex, QWidget* parent);

    Ui_Stage_Rename m_form;
    // The text of the name field when the editing last ended; empty until then.
    QString m_newName;
    int m_stageIndex = -1;

    // Ends the dialog; the field's focus leaving as the dialog closes renames nothing.
    void done(int result) override;

private slots:
    void onNewName();

private:
    bool m_ending = false;
};
