#pragma once

#include "core/nyAppLog.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

// Builders of small project models for the tests of installed fixtures: holes through a stack
// of parts, one current stage, fixtures placed like the readers place them.
namespace nyHoleSceneBuilder {

// A hole named name through parts (entry z = part, exit z = part + 1) of diameter size.
inline nyHoleTerm* makeHole(const QString& name, const QVector<int>& parts, float size,
                            int subArea = -1)
{
    auto* hole = new nyHoleTerm;
    hole->name = name;
    hole->size = size;
    hole->subAreaIndex = subArea;
    for (int part : parts) {
        hole->partIndices.append(part);
        hole->posStart.append(nyV3d{0.0f, 0.0f, float(part)});
        hole->posEnd.append(nyV3d{0.0f, 0.0f, float(part) + 1.0f});
    }
    return hole;
}

// A fixture of kind T named name for hole holeIndex, through part 0.
template <class T> T* makeFixture(const QString& name, int holeIndex, float diameter = 1.0f)
{
    auto* fixture = new T;
    fixture->name = name;
    fixture->holeIndex = holeIndex;
    fixture->diameter = diameter;
    fixture->partIndices = {0};
    fixture->posStart = {nyV3d{0.0f, 0.0f, 0.0f}};
    fixture->posEnd = {nyV3d{0.0f, 0.0f, 1.0f}};
    return fixture;
}

// Appends an empty stage "S" and makes it the scene's current stage.
inline nyOperationStage* addCurrentStage(nyGlScene& scene)
{
    auto* stage = new nyOperationStage;
    stage->setName("S");
    stage->setCurrent(true);
    scene.appendStage(stage);
    scene.m_currentStage = scene.m_stages.size() - 1;
    return stage;
}

// Appends fixture to the current stage and puts it into its hole.
inline void placeInHole(nyGlScene& scene, nyFixtureTerm* fixture)
{
    nyOperationStage* stage = scene.m_stages[scene.m_currentStage];
    fixture->index = stage->fixtureCount();
    stage->addFixture(fixture);
    scene.m_holes[fixture->holeIndex]->installedFixture = fixture;
}

// The lines of the application log file at path (CR LF line ends).
inline QStringList logLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
}

} // namespace nyHoleSceneBuilder

// A project model with an empty current stage, the services and dialogs doubles in place and
// the application log written to "app.log" in the test folder. A test that adds holes or
// library entries first calls this SetUp after them.
class nyStageSceneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_stage = nyHoleSceneBuilder::addCurrentStage(m_scene);
        nyAppLog::setFileName(m_dir.file("app.log"));
    }
    void TearDown() override { nyAppLog::setFileName(QString()); }

    // The lines of the application log so far.
    QStringList log() const { return nyHoleSceneBuilder::logLines(m_dir.file("app.log")); }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    nyNetScene m_scene{nullptr};
    nyOperationStage* m_stage = nullptr;
};
