// Seeded random sessions of the steps that change what a solve sees (Calculate, stage switches,
// fasteners, Save and reopen, the Multinets page, the gap loads of the Gap menu) in the real
// main window, on a project of two nets and two stages with monitor points: whenever the window
// shows its results as current, they are those of a fresh solve of the model as it stands.

#include "app/nyWinMain.h"
#include "gaps/nyStencilFile.h"
#include "scene/nyNetScene.h"
#include "view/nyGlWidget.h"

#include "nyResultCheck.h"
#include "nyResultSession.h"
#include "nyTestProject.h"
#include "nyWindowTest.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QMenuBar>

#include <gtest/gtest.h>

namespace {

class ResultSessionTest : public nyWindowTest
{
protected:
    // The results project opened in a new window with scripted dialogs; its path, or empty.
    QString openProject(const QString& folder)
    {
        const nyTestProject project = writeTestProject(m_dir.file(folder), resultCheckLayout());
        if (project.projectFile.isEmpty())
            return QString();
        // A stencil file, empty for now, that Save rewrites with the project's stencils.
        const QString stencils = project.folder + "/results_stencil.bin";
        QFile file(project.projectFile);
        if (!saveInitGapStencil(stencils, {}) || !file.open(QIODevice::Append) ||
            file.write("InitGapStencil = results_stencil.bin\r\n") <= 0)
            return QString();
        // An append is whole only when its close wrote it out.
        file.close();
        if (file.error() != QFileDevice::NoError)
            return QString();
        nyWinMain& w = makeWindow();
        scriptDialogs();
        w.setTempPath(m_dir.file("temp"));
        w.onActionOpenProject(project.projectFile);
        return w.view()->scene() ? project.projectFile : QString();
    }
};

} // namespace

// Every action of the Gap menu is a step of the session or left out with its reason, and every
// action left out is on the menu.
TEST_F(ResultSessionTest, EveryGapMenuActionIsAStepOrLeftOutWithItsReason)
{
    nyWinMain& w = makeWindow();
    QMenu* gap = nullptr;
    for (QAction* a : w.menuBar()->actions())
        if (a->menu() && a->text() == "&Gap")
            gap = a->menu();
    ASSERT_TRUE(gap);
    const QStringList kinds = nyResultSession::kinds();
    const QMap<QString, QString> excluded = nyResultSession::gapMenuExclusions();
    QStringList onMenu;
    for (QAction* a : gap->actions()) {
        if (a->isSeparator())
            continue;
        onMenu << a->text();
        EXPECT_TRUE(kinds.contains(a->text()) != excluded.contains(a->text()))
            << a->text().toStdString() << ": neither a step nor left out, or both";
    }
    for (auto it = excluded.begin(); it != excluded.end(); ++it) {
        EXPECT_TRUE(onMenu.contains(it.key())) << it.key().toStdString();
        EXPECT_FALSE(it.value().isEmpty()) << it.key().toStdString();
    }
}

TEST_F(ResultSessionTest, ShownResultsAreThoseOfAFreshSolve)
{
    QMap<QString, int> taken;
    int checked = 0;
    for (const quint32 seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        const QString project = openProject(QString("project%1").arg(seed));
        ASSERT_FALSE(project.isEmpty());
        nyResultSession session(*m_window, *m_dialogs, project, seed);
        const QString prepared = session.prepareProject();
        QStringList boxes;
        for (const nyScriptedDialogs::Shown& shown : m_dialogs->m_shown)
            boxes << shown.kind + ": " + shown.title + ": " + shown.text;
        ASSERT_EQ(prepared.toStdString(), "") << boxes.join("\n").toStdString();
        // The project opens on its second stage, with the fastener added there.
        EXPECT_EQ(scene()->m_currentStage, 1);
        EXPECT_EQ(checkResultsAgainstFreshSolve(scene()).toStdString(), "") << "after opening";
        EXPECT_EQ(session.run(40).toStdString(), "");
        checked += session.m_checked;
        for (auto it = session.m_taken.begin(); it != session.m_taken.end(); ++it)
            taken[it.key()] += it.value();
    }
    for (const QString& kind : nyResultSession::kinds())
        EXPECT_GT(taken.value(kind), 0) << kind.toStdString();
    // Most steps leave results to check: Calculate, and the steps that calculate themselves.
    EXPECT_GT(checked, 40);
}
