#pragma once

#include "commands/nyScriptLog.h"
#include "commands/nyUndoWindow.h"
#include "core/nyAppLog.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"

#include <QUndoStack>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The window as the undo commands see it: the test's scene, a real script log in the test
// folder, and every line, selection mode and view redraw recorded into the services' call list,
// so that a test reads the order of trees, calc states, repaints and log lines in one list.
class nyTestUndoWindow : public nyUndoWindow
{
public:
    explicit nyTestUndoWindow(nyRecordingServices& services, QUndoStack* stack = nullptr)
        : m_services(services), m_stack(stack)
    {
        install(this);
    }
    ~nyTestUndoWindow() override { install(nullptr); }

    nyNetScene* scene() const override { return m_scene; }
    int appendScriptLine(const QString& line) override
    {
        m_lines << line;
        m_services.m_calls << "log " + line;
        return m_log.append(line);
    }
    void markUnsaved() override
    {
        m_services.m_calls << "unsaved";
        if (m_stack)
            m_stack->resetClean();
    }
    void setSelectionMode(int mode) override
    {
        m_services.m_calls << QString("selectionMode %1").arg(mode);
    }
    void redrawView() override { m_services.m_calls << "updateGL"; }
    void pushCommand(QUndoCommand* command) override
    {
        if (m_stack)
            m_stack->push(command);
        else
            delete command;
    }
    void clearUndoStack() override
    {
        if (m_stack) {
            m_stack->clear();
            m_stack->resetClean();
        }
    }
    // The window's project opening for scripts: recorded, then left to the test.
    void openProjectForScript(const QString& path) override
    {
        m_services.m_calls << "openProject " + path;
        if (m_openProject)
            m_openProject(path);
    }

    nyRecordingServices& m_services;
    // The stack that pushCommand pushes on; not owned, may be null.
    QUndoStack* m_stack = nullptr;
    nyNetScene* m_scene = nullptr;
    QStringList m_lines;
    nyScriptLog m_log;
    std::function<void(const QString&)> m_openProject;
};

// A small generated project (two stacked plates, one net of 4 x 3 nodes, holes at the nodes
// the test asks for) opened in a scene, with the recording services, scripted dialogs, the test
// window and a real undo stack.
class nyUndoCommandTest : public ::testing::Test
{
protected:
    nyUndoCommandTest() : m_previousLog(nyAppLog::fileName())
    {
        m_services.m_dataPath = m_dir.path();
        nyAppLog::setFileName(m_dir.file("app.log"));
    }
    ~nyUndoCommandTest() override
    {
        m_stack.clear(); // the commands go before the scene
        m_window.m_scene = nullptr;
        m_scene.reset();
        nyAppLog::setFileName(m_previousLog);
    }

    // Writes and opens a project with holes at the nodes (column, row) of the net, the ones at
    // the positions fastened holding the library fastener "TF-32"; starts the script log and
    // clears what the opening recorded. False when something fails.
    bool open(const QVector<QPoint>& holes, const QVector<int>& fastened = {})
    {
        nyTestProjectLayout layout;
        layout.columns = 4;
        layout.rows = 3;
        layout.holes = holes;
        layout.fastenedHoles = fastened;
        m_project = writeTestProject(m_dir.file("project"), layout);
        if (m_project.projectFile.isEmpty())
            return false;
        m_scene = std::make_unique<nyNetScene>(nullptr);
        if (m_scene->openProject(m_project.projectFile) != 0 ||
            !m_scene->loadFixtureLibrary(m_project.projectFile))
            return false;
        m_scene->attachStageFixturesToHoles();
        m_window.m_scene = m_scene.get();
        if (m_window.m_log.start(m_project.projectFile, m_dir.path()) != 0)
            return false;
        m_services.m_calls.clear();
        return stage() != nullptr;
    }

    nyOperationStage* stage() const
    {
        return m_scene->m_stages.value(m_scene->m_currentStage, nullptr);
    }
    int fixtureCount() const { return m_scene->stageFixtureCount(); }
    nyFixtureTerm* fixture(int i) const
    {
        return dynamic_cast<nyFixtureTerm*>(m_scene->stageFixture(i));
    }
    void clearCalls()
    {
        m_services.m_calls.clear();
        m_window.m_lines.clear();
    }
    QString lastLine() const { return m_window.m_lines.value(m_window.m_lines.size() - 1); }

    nyTestDir m_dir;
    QString m_previousLog;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    nyTestUndoWindow m_window{m_services, &m_stack};
    nyTestProject m_project;
    std::unique_ptr<nyNetScene> m_scene;
    QUndoStack m_stack;
};
