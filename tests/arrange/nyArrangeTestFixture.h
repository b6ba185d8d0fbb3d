#pragma once

#include "arrange/nyArrangeProgress.h"
#include "arrange/nyArrangeTask.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nyLogCapture.h"
#include "scene/nyFixtureTerm.h"
#include "tests/commands/nyUndoTestFixture.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

// A progress view that records what the arrangement shows and presses Stop at a chosen
// reportArrangeProgress call (the n-th, 1-based; 0 never).
class nyRecordingArrangeView : public nyArrangeProgressView
{
public:
    nyRecordingArrangeView() { install(this); }
    ~nyRecordingArrangeView() override { install(nullptr); }
    void showIteration(int iteration, float gap) override
    {
        ++m_shown;
        m_iterations << iteration;
        Q_UNUSED(gap);
        if (m_stopAt > 0 && m_shown == m_stopAt)
            arrangeStopRequested = true;
    }
    void setProgressBar(int value) override { m_bar << value; }

    int m_stopAt = 0;
    int m_shown = 0;
    QVector<int> m_iterations;
    QVector<int> m_bar;
};

// A generated one-net project of two stacked plates with a row of holes along row 0 of a
// columns x 2 grid (spacing 10), opened in a scene with recording services, scripted dialogs,
// a main window for the boxes, the undo window on a real stack, and a deterministic solve: the
// current gap of every pair is gapAt(column of its node, installed holes); by default the
// initial gap less `amount` per fastener within `reach` of the node, at least 0.
class nyArrangeTest : public ::testing::Test
{
protected:
    nyArrangeTest()
    {
        m_services.m_dataPath = m_dir.path();
        m_services.m_mainWindow = &m_mainWindow;
        arrangeStopRequested = false;
        nyMultinet::setSolveHook([this](nyMultinet&, nyCalcNet& net) { return fakeSolve(net); });
    }
    ~nyArrangeTest() override
    {
        nyMultinet::setSolveHook(nullptr);
        arrangeStopRequested = false;
        m_stack.clear();
        m_window.m_scene = nullptr;
        m_scene.reset();
    }

    // Opens the project with initial gaps gaps[column] on row 0 and `rowOne` on row 1 and
    // holes at every column of row 0 (those at fastened holding the library fastener).
    void open(const QVector<double>& gaps, const QVector<int>& fastened = {}, double rowOne = 0.0)
    {
        nyTestProjectLayout layout;
        layout.columns = gaps.size();
        layout.rows = 2;
        for (int c = 0; c < gaps.size(); ++c)
            layout.holes << QPoint(c, 0);
        layout.fastenedHoles = fastened;
        layout.gapField = [gaps, rowOne](int, int, int column, int row) {
            return row == 0 ? gaps.value(column) : rowOne;
        };
        openLayout(layout, "project");
    }

    // Writes the project of layout under name, opens it with its fixture library and stage
    // fixtures in their holes as the window's scene, and starts the counts afresh.
    void openLayout(const nyTestProjectLayout& layout, const QString& name)
    {
        m_project = writeTestProject(m_dir.file(name), layout);
        ASSERT_FALSE(m_project.projectFile.isEmpty());
        m_scene = std::make_unique<nyNetScene>(nullptr);
        ASSERT_EQ(m_scene->openProject(m_project.projectFile), 0);
        ASSERT_TRUE(m_scene->loadFixtureLibrary(m_project.projectFile));
        m_scene->attachStageFixturesToHoles();
        m_window.m_scene = m_scene.get();
        m_preInstalled = m_scene->stageFixtureCount();
        m_solves = 0;
        m_services.m_calls.clear();
    }

    // Column of a net node from its position.
    int columnOf(int node) const
    {
        return qRound(m_scene->m_netNodes.at(node).m_position.x / 10.0f);
    }
    // Holes that hold a fixture now.
    QVector<int> installedHoles() const
    {
        QVector<int> holes;
        for (int h = 0; h < m_scene->m_holes.size(); ++h)
            if (m_scene->m_holes[h]->installedFixture)
                holes << h;
        return holes;
    }
    float defaultGap(int column, float initial, const QVector<int>& installed) const
    {
        int count = 0;
        for (int h : installed)
            if (std::abs(float(h - column)) * 10.0f <= m_reach)
                ++count;
        return std::max(0.0f, initial - m_amount * float(count));
    }
    bool fakeSolve(nyCalcNet& net)
    {
        ++m_solves;
        if (m_onSolve)
            m_onSolve(m_solves);
        const QVector<int> installed = installedHoles();
        for (int i = 0; i < m_scene->m_complexNodes.size(); ++i) {
            nyComplexNode c = m_scene->complexNode(i);
            if (c.m_net != &net || c.m_nodes.isEmpty() || c.m_nodes[0] < 0)
                continue;
            const int column = columnOf(c.m_nodes[0]);
            const bool rowZero = qAbs(m_scene->m_netNodes.at(c.m_nodes[0]).m_position.y) < 1.0f;
            for (int k = 0; k < c.m_pairs.size(); ++k) {
                const float initial = c.m_pairs[k].initialGap;
                c.m_pairs[k].gap = m_gapAt && rowZero ? m_gapAt(column, installed)
                                   : m_gapAt          ? 0.0f
                                                      : defaultGap(column, initial, installed);
            }
            m_scene->setComplexNode(i, c);
        }
        return true;
    }

    // Writes a gap file of the model with gaps[column] on row 0 and 0 on row 1.
    void writeCloudFile(const QString& path, const QVector<float>& gaps)
    {
        for (int i = 0; i < m_scene->m_complexNodes.size(); ++i) {
            nyComplexNode c = m_scene->complexNode(i);
            if (c.m_nodes.isEmpty() || c.m_nodes[0] < 0)
                continue;
            const bool rowZero = qAbs(m_scene->m_netNodes.at(c.m_nodes[0]).m_position.y) < 1.0f;
            for (nyNodePairGap& p : c.m_pairs)
                p.initialGap = rowZero ? gaps.value(columnOf(c.m_nodes[0])) : 0.0f;
            m_scene->setComplexNode(i, c);
        }
        ASSERT_TRUE(m_scene->saveRandomGapToBinFile(path, true));
    }

    // Titles and texts of the boxes shown.
    QStringList boxes() const
    {
        QStringList shown;
        for (const auto& s : m_dialogs.m_shown)
            shown << s.kind + "|" + s.title + "|" + s.text;
        return shown;
    }
    // The application log as written (the capture splits the embedded CR LF pairs too).
    QString logText() const { return m_log.lines().join("\r\n"); }

    nyTestDir m_dir;
    nyLogCapture m_log;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    QWidget m_mainWindow;
    QUndoStack m_stack;
    nyTestUndoWindow m_window{m_services, &m_stack};
    nyTestProject m_project;
    std::unique_ptr<nyNetScene> m_scene;
    int m_preInstalled = 0;
    int m_solves = 0;
    float m_amount = 0.3f;
    float m_reach = 5.0f;
    std::function<float(int column, const QVector<int>& installed)> m_gapAt;
    std::function<void(int solve)> m_onSolve;
};
