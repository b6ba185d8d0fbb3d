#pragma once

#include "nyScriptedDialogs.h"
#include "nyTestDir.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class nyNetScene;
class nyWinMain;
struct nyTestProjectLayout;

// A main window in a temporary folder (also the current folder) with its own home folder and
// empty settings. Only for tests labelled "gl": the window holds the GL view.
class nyWindowTest : public ::testing::Test
{
protected:
    nyWindowTest();
    ~nyWindowTest() override;

    // Resources loaded, HOME pointed at "home" in the test folder, settings emptied.
    void SetUp() override;
    // Closes the window before the scripted dialogs, removes any dialog runner, restores HOME
    // and empties the settings again.
    void TearDown() override;

    // A window set up as main() sets it up (init, then the start size), in place of any earlier
    // one.
    nyWinMain& makeWindow();
    // makeWindow, then project opened as the start project when the intro ends.
    nyWinMain& openWindow(const QString& project);
    // Writes the sample lap joint of columns x rows nodes into "sample"; its project file.
    QString writeSample(int columns, int rows);
    // Writes the test project of layout into "project" and opens it in a new window with
    // scripted dialogs and its temporary folder "temp"; its project file, empty when it did not
    // open.
    QString openLayoutProject(const nyTestProjectLayout& layout);
    // Scripted dialogs that answer every box from now on. Only after the window's init, which
    // installs the window's own provider over any earlier one.
    nyScriptedDialogs& scriptDialogs();

    // The open project's scene; null without one.
    nyNetScene* scene() const;
    // Enables the main tool bar's action and triggers it, as a user would once the state the
    // test set up enables it.
    void trigger(const QString& text);
    // The window's script log run from the Script tab on project opened afresh: the runner's
    // status line.
    QString replayLog(const QString& project);
    // Runs act on the open project, which must change the model (as state gives it), count as
    // unsaved and push steps undo steps; undoes them to the model before, not unsaved, and
    // redoes them to the model after, which it gives.
    void actUndoAndRedo(const std::function<void()>& act, int steps,
                        const std::function<QStringList()>& state, QStringList& after);

    nyTestDir m_dir;
    std::unique_ptr<nyWinMain> m_window;
    std::unique_ptr<nyScriptedDialogs> m_dialogs;

private:
    QByteArray m_oldHome;
};

// A window on the sample of 12 x 4 nodes with the random generators' seed clock held fixed, so
// that generated gap fields and clouds are the same at every run.
class nySeededSampleWindowTest : public nyWindowTest
{
protected:
    void SetUp() override;
    void TearDown() override;
};
