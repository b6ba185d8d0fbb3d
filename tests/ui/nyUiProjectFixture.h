#pragma once

#include "core/nyAppLog.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "scene/nyNetScene.h"

#include <gtest/gtest.h>

#include <QVector>

#include <memory>

// A small test project opened in a scene, with recording services whose data folder is the
// temporary folder and scripted dialogs, for the dialog tests.
class nyUiProjectFixture : public ::testing::Test
{
protected:
    nyUiProjectFixture() : m_previousLog(nyAppLog::fileName())
    {
        m_services.m_dataPath = m_dir.path();
        nyAppLog::setFileName(m_dir.file("app.log"));
    }
    ~nyUiProjectFixture() override { nyAppLog::setFileName(m_previousLog); }

    // Writes and opens the project; false when either fails.
    bool open(const nyTestProjectLayout& layout)
    {
        const nyTestProject project = writeTestProject(m_dir.file("project"), layout);
        if (project.projectFile.isEmpty())
            return false;
        m_scene = std::make_unique<nyNetScene>(nullptr);
        return m_scene->openProject(project.projectFile) == 0 &&
               m_scene->loadFixtureLibrary(project.projectFile);
    }

    // The initial gaps of all pairs of the scene, in complex-node table order.
    QVector<float> initialGaps() const
    {
        QVector<float> all;
        for (int i = 0; i < m_scene->m_complexNodes.size(); ++i)
            for (const nyNodePairGap& p : m_scene->complexNode(i).m_pairs)
                all.append(p.initialGap);
        return all;
    }

    nyTestDir m_dir;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    QString m_previousLog;
    std::unique_ptr<nyNetScene> m_scene;
};
