#include "ui/nyRenameStage.h"

#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "ui/nyWinWork.h"

nyRenameStage::nyRenameStage(int stageIndex, QWidget* parent)
    : QDialog(parent), m_stageIndex(stageIndex)
{
    m_form.setupUi(this);
    connect(m_form.m_name, &QLineEdit::editingFinished, this, &nyRenameStage::onNewName);
}

void nyRenameStage::done(int result)
{
    // Escape and the window's close end the dialog here first; hiding it then takes the focus
    // from the field, whose editingFinished must not rename the stage after all.
    m_ending = true;
    QDialog::done(result);
}

void nyRenameStage::onNewName()
{
    if (m_ending)
        return;
    m_newName = m_form.m_name->text();
    nyNetScene* scene = nyWinWork::scene();
    if (!scene)
        return;
    if (m_stageIndex < 0 || m_stageIndex >= scene->m_stages.size()) {
        reject();
        return;
    }
    // An empty name is allowed: the stage tree then shows the stage by its number.
    scene->m_stages[m_stageIndex]->setName(m_newName);
    accept();
}
