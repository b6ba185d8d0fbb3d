#include "commands/nyUndoWindow.h"

#include "app/nyWinMain.h"
#include "commands/nyScriptLiteral.h"
#include "core/nyAppServices.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "ui/nyToolBar.h"
#include "view/nyGlWidget.h"

#include <QUndoStack>

namespace {

nyUndoWindow s_mainWindowAccess;
nyUndoWindow* s_installed = nullptr;

} // namespace

nyUndoWindow::~nyUndoWindow() = default;

nyNetScene* nyUndoWindow::scene() const
{
    nyWinMain* window = nyWinMain::instance();
    if (!window || !window->view())
        return nullptr;
    return window->view()->scene();
}

void nyUndoWindow::appendScriptLine(const QString& line)
{
    if (nyWinMain* window = nyWinMain::instance())
        window->scriptLog().append(line);
}

void nyUndoWindow::setSelectionMode(int mode)
{
    nyWinMain* window = nyWinMain::instance();
    if (window && window->getHorToolBar())
        window->getHorToolBar()->onActionSelectionMode(mode);
}

void nyUndoWindow::redrawView()
{
    nyWinMain* window = nyWinMain::instance();
    if (window && window->view())
        window->view()->updateGL();
}

void nyUndoWindow::pushCommand(QUndoCommand* command)
{
    nyWinMain* window = nyWinMain::instance();
    if (window && window->undoStack())
        window->undoStack()->push(command);
    else
        delete command;
}

void nyUndoWindow::clearUndoStack()
{
    nyWinMain* window = nyWinMain::instance();
    if (window && window->undoStack())
        window->undoStack()->clear();
}

void nyUndoWindow::openProjectForScript(const QString& path)
{
    if (nyWinMain* window = nyWinMain::instance())
        window->openProjectForScript(path);
}

nyUndoWindow& nyUndoWindow::instance()
{
    return s_installed ? *s_installed : s_mainWindowAccess;
}

void nyUndoWindow::install(nyUndoWindow* window)
{
    s_installed = window;
}

namespace nyUndoSteps {

void attach(nyNetScene* scene)
{
    scene->attachStageFixturesToHoles();
}

void markPending(nyNetScene* scene, bool running)
{
    scene->setNeedsComputation(true, running);
}

void refresh(const QStringList& trees)
{
    for (const QString& tree : trees)
        nyAppServices::instance().refreshTree(tree);
}

nyThroughConnectionTerm* replaceWithKind(nyNetScene* scene, int i, int kind)
{
    nyThroughConnectionTerm* old = scene->stageFixture(i);
    if (!old || old->type == kind)
        return old;
    nyThroughConnectionTerm* fresh = createTerm(kind);
    if (!fresh)
        return old;
    scene->setStageFixture(i, fresh);
    // A hole that held the old fixture holds the new one: no hole keeps a deleted pointer.
    auto* fixture = dynamic_cast<nyFixtureTerm*>(fresh);
    for (nyHoleTerm* h : qAsConst(scene->m_holes))
        if (h->installedFixture == old)
            h->installedFixture = fixture && fresh->isFastenerKind() ? fixture : nullptr;
    delete old;
    return fresh;
}

void repaint()
{
    nyAppServices::instance().repaintNow();
}

void repaintWithView()
{
    repaint();
    nyUndoWindow::instance().redrawView();
}

void log(const QString& name, const QStringList& arguments)
{
    nyUndoWindow::instance().appendScriptLine(name + "(" + arguments.join(", ") + ");");
}

QString nameArgument(const QString& name)
{
    return scriptStringLiteral(name);
}

} // namespace nyUndoSteps
