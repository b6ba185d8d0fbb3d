#include "commands/nyUndoWindow.h"

#include "app/nyWinMain.h"
#include "commands/nyScriptLiteral.h"
#include "core/nyAppServices.h"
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

void repaint()
{
    nyAppServices::instance().repaintNow();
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
