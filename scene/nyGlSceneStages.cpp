/*
 * Keeps the scene's list of operation stages: stages are created, deleted and copied, and one of
 * them is marked current. setCurrentStage keeps each stage's current flag in step with
 * m_currentStage. createStage and deleteStage change the current stage and copyStage does not.
 * After a deletion the stage fixtures are attached to the holes again.
 */
#include "scene/nyGlScene.h"
#include "scene/nyOperationStage.h"

#include <algorithm>

void nyGlScene::setCurrentStage(int i)
{
    // An index outside the list, such as -1, leaves no stage flagged current.
    for (int k = 0; k < m_stages.size(); ++k)
        m_stages[k]->setCurrent(k == i);
    m_currentStage = i;
    markModelChanged(false);
}

nyOperationStage* nyGlScene::createStage(const QString& name)
{
    auto* stage = new nyOperationStage;
    stage->setName(name);
    const int index = m_stages.size();
    appendStage(stage);
    setCurrentStage(index);
    QVector<int> parts;
    // A part count of 5 gives the parts {0,1,2,3,4}. A negative count gives none, and counts above
    // MAX_PARTS are cut to MAX_PARTS.
    const int partCount = std::clamp(m_project.partCount, 0, int(MAX_PARTS));
    parts.reserve(partCount);
    for (int p = 0; p < partCount; ++p)
        parts.append(p);
    stage->setStageParts(parts);
    return stage;
}

void nyGlScene::deleteStage(int i)
{
    if (i < 0 || i >= m_stages.size())
        return;
    // The holes may point into the deleted stage until they are attached again below; nothing
    // reads them in between.
    delete m_stages.takeAt(i);
    setCurrentStage(m_stages.isEmpty() ? -1 : 0);
    attachStageFixturesToHoles();
}

void nyGlScene::copyStage(int i)
{
    if (i < 0 || i >= m_stages.size())
        return;
    const nyOperationStage* source = m_stages[i];
    auto* copy = new nyOperationStage;
    copy->setName(source->name());
    // The copy goes behind the others and does not become current, so the selection stays where it
    // was.
    copy->setCurrent(false);
    copy->setFixtures(source->terms());
    copy->setStageParts(source->stageParts());
    copy->setGravityLoadFile(source->gravityLoadFile());
    copy->setGravity(source->gravity());
    appendStage(copy);
}
