#pragma once

#include "ui/nyCustomizeHost.h"

#include <QStringList>

// A Customize host without a window: it keeps the folders, thread count and tool-bar states in
// fields and records the calls that reach the window ("repaint", "legend 1", "nodeBalls 0",
// "holeBalls 1", "forceBalls 12", ...).
class nyCustomizeTestHost : public nyCustomizeHost
{
public:
    nyGlWidget* view() const override { return m_view; }
    void repaint() override { m_calls << QStringLiteral("repaint"); }
    QString dataPath() const override { return m_dataPath; }
    QString tempPath() const override { return m_tempPath; }
    void setTempPath(const QString& path) override { m_tempPath = path; }
    int numThreads() const override { return m_threads; }
    void setNumThreads(int n) override { m_threads = n; }
    void redrawLegend(bool visible) override
    {
        m_calls << QStringLiteral("legend %1").arg(int(visible));
    }
    bool mainToolBarVisible() const override { return m_mainBar; }
    void setMainToolBarVisible(bool visible) override { m_mainBar = visible; }
    bool viewToolBarVisible() const override { return m_viewBar; }
    void setViewToolBarVisible(bool visible) override { m_viewBar = visible; }
    bool resultBallsShown() const override { return m_balls; }
    void showNodeBalls(bool enabled) override
    {
        m_calls << QStringLiteral("nodeBalls %1").arg(int(enabled));
    }
    void showHoleBalls(bool holesMode) override
    {
        m_calls << QStringLiteral("holeBalls %1").arg(int(holesMode));
    }
    void showForceBalls(int quantity) override
    {
        m_calls << QStringLiteral("forceBalls %1").arg(quantity);
    }

    // Recorded calls equal to text.
    int count(const QString& text) const { return m_calls.count(text); }

    nyGlWidget* m_view = nullptr;
    QStringList m_calls;
    QString m_dataPath;
    QString m_tempPath;
    int m_threads = 1;
    bool m_mainBar = true;
    bool m_viewBar = true;
    bool m_balls = false;
};
