#pragma once

#include "nyTestProject.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

class nyNetScene;
class nyScriptedDialogs;
class nyWinMain;
class QAction;
class QDialog;
class QPushButton;
class QWidget;
class QAction;
class QToolBar;

// A seeded random editing session driven through the main window: the actions the window
// offers, triggered as a person triggers them and their dialogs filled as a person fills them
// (fasteners added with the tool, clamps and probes, fixtures edited, moved and deleted singly
// and in sets, holes cleared and deleted, stages created, copied, renamed, deleted and made
// current through the workspace, Undo and Redo and edits after them, fastenings loaded and
// run from command files, Remove fastenings, Arrange by number, Calculate forces, Test solvers,
// an initial gap loaded, rivets and drills added with their tools, Arrange by gap, forces loaded
// from force files, gravity loads, selected holes moved from Customize, lines run from the
// Script tab, File > Open cancelled at its save question and chosen while a script runs, tool
// bar buttons reached at the window's size, initial gaps, stencils, statistics and grids loaded
// from the Gap menu and the initial gap interpolated, Arrange by probability over a small gap
// cloud, library entries edited, added, deleted and moved, default fasteners chosen in
// their dialogs, holes or fixtures selected and unselected all at once in a group mode, the
// diameter of a set of holes (every hole of a size, or a few) changed in their group dialog,
// the only hole of a size updated in the group dialog (alone or with another hole, its size
// typed or left), renamed or removed in its own dialog, select and fill over holes of two
// default fasteners, a hole moved by the position fields of its own dialog,
// the kind of a fixture changed from the type box of its own or its group's dialog (at times
// with a force typed), and the stage's fixtures saved as a list and loaded back twice, which
// leaves equal clamps and probes for the later steps;
// windowActionKeys lists what the window offers, and drawnActions and unchangingActions account
// for each), and after every step the checks that no work is lost:
//   a  a step that changed the model, or what Save writes outside the undo history, counts as
//      unsaved; an undo or redo gives the model recorded at that index;
//   b  undoing every step gives back the model as it was at each earlier step, down to the
//      opened one, and redoing them the final one;
//   c  the script log run on the project opened afresh gives the final model;
//   d  Save and a new opening give the final model, and what lives outside the undo history
//      as the user had it (d runs before c, which replays on the files as the segment began);
//   e  a step that changed nothing, in the model or outside the undo history, is no undo step.
// The openings and the tool bar check their own outcome at once. A failed replay names the
// first log line after which the replayed model leaves the live one.
// b, c and d run at the end of every segment of steps; the session then goes on from the
// reopened project. The window must be set up with the scripted dialogs installed; the
// session answers every dialog it raises.
class nyWindowSession
{
public:
    // project: the project file the window opens (its folder takes the session's scripts).
    nyWindowSession(nyWinMain& window, nyScriptedDialogs& dialogs, const QString& project,
                    quint32 seed);
    ~nyWindowSession();

    // Checks named "kind/check" (for instance "script/b") that are not asserted: faults known
    // to be open elsewhere. Kinds with such checks are taken only in every other segment, so
    // that the segments between check everything. A kind alone is not taken at all (its step
    // leaves a model behind that later steps would meet).
    QSet<QString> m_knownOpen;
    // Steps between the b, c and d checks.
    int m_segment = 25;

    // Runs the steps; the first failure as "seed S step N (kind) check X: detail", or empty.
    QString run(int steps);
    // Makes the files the steps read in the project's folder (make), or takes the ones a
    // session made there before the folder was copied; a failure, or empty.
    QString prepare(bool make = true);
    // One step of that kind on the open project, its targets drawn from the seed, without the
    // checks of run (prepare first when it was not called). False when the kind cannot act on
    // this model, or with the failure in failure when the files cannot be made.
    bool takeStep(const QString& kind, QString* failure = nullptr);

    // The kinds of step the session takes.
    static QStringList kinds();
    // The window's actions by key, as a person finds them: every action of the menus, the tool
    // bars and the workspace's context menus (the window's children) by its text without "&"
    // ("recent project" for the recent-file entries), and the buttons of the dialogs that act
    // on the project themselves, as "dialog title: button text".
    // A key met twice is listed twice.
    static QStringList windowActionKeys(nyWinMain& window);
    // The key of an action by its text alone.
    static QString actionKey(const QAction* action);
    // The actions of a window with their keys: every action that is the window's child (its
    // menus, tool bars and the workspace's context menus) or sits in a context menu that has
    // no parent, once each, separators and the recent projects after the first left out.
    // Where two actions share a text, the key of each names its place too ("Calculate
    // (Tools)"), so that neither hides the other; a key met twice is listed twice.
    static QVector<QPair<QString, QAction*>> windowActions(QWidget& window);
    // The buttons of a dialog with their keys, "dialog title: button text", where two buttons
    // share a text the group that holds each after it ("Customize: Pick folder (Data storage)").
    static QVector<QPair<QString, QPushButton*>> dialogButtons(QDialog& dialog);
    // The actions and buttons the session triggers, with the kind of step that does it.
    static QMap<QString, QString> drawnActions();
    // The actions and buttons that change nothing Save writes, each with its reason.
    static QMap<QString, QString> unchangingActions();
    // The keys that drawnActions or unchangingActions write twice; none when each is once.
    static QStringList keysListedTwice();
    // Checks that fail on faults found and not yet mended, for m_knownOpen. Add an
    // entry ("kind/check") for a fault found and not mended at once, and remove it with the mend.
    static QSet<QString> knownOpen();
    // The session's project: one net of 4 x 3 nodes, holes at its first eight nodes, two of
    // them fastened.
    static nyTestProjectLayout projectLayout();
    // The actions of a tool bar that a person cannot click at its size (their button hidden
    // or cut off, or the bar's overflow arrow shown), by tool tip or text.
    static QStringList hiddenButtons(QToolBar* bar);
    // The model as text: stages (name, current flag, parts), their fixtures and the holes with
    // their default fasteners, pivots, net cells and stacks, the library and the links.
    static QStringList modelText(const nyNetScene* scene);
    // What Save writes outside the undo history, readable: the grid and stencil files by name,
    // the grid's lines, the stencils' points, the initial gaps (to six digits, as their files
    // keep them), the stages' load files, the project's other files by name, the library and
    // the default fasteners.
    static QStringList outsideText(const nyNetScene* scene);

    // Kinds taken so far, with their counts.
    QMap<QString, int> m_taken;

    // The files of folder from (the project file and every side file Save writes beside it)
    // copied into folder to, replacing files of the same names; false when one cannot be.
    static bool copyProjectFiles(const QString& from, const QString& to);

private:
    quint32 draw();   // the project generator's 15-bit draw
    int below(int n); // 0 .. n - 1 (0 for n <= 0)
    nyNetScene* scene() const;
    bool step(const QString& kind); // false when the kind cannot act on this model
    QString checkSegment();
    bool skipped(const QString& kind, const QString& check) const;
    // Writes a script into the project's folder and opens it in the Script tab; a failure, or
    // empty.
    QString loadScript(const QString& name, const QByteArray& text);
    // The same, then Run: the tab's status line.
    QString runScript(const QString& name, const QByteArray& text);
    // After a replay that ended on another model: the replay again, one line at a time, to the
    // first step, undo or redo after whose lines the model is not the one the window had.
    // lines: the lines the segment's steps wrote, the last of the log; models: the model after
    // each step, by the lines written by then.
    QString firstReplayDifference(const QByteArray& log, int lines,
                                  const QMap<int, QStringList>& models);
    // The project's folder, and a file written into it.
    QString folder() const;
    bool writeFile(const QString& name, const QByteArray& text) const;
    // Enables the main tool bar's action of that text and triggers it.
    void triggerAction(const QString& text);
    // The single selection mode, in which a click edits one fixture.
    void singleSelection();
    // The files the steps read (a fixture list, the solver test's set, two gap files), made by
    // the window from the project as opened; a failure, or empty.
    QString prepareFiles();
    // The gap menu's loadings (nyWindowSessionGaps.cpp): the steps, and the files they read.
    bool stepGaps(const QString& kind);
    QString prepareGapFiles();
    // The arrangement by probability: its gap cloud's folder, the cloud written there (a
    // failure, or empty), and the step.
    QString probabilityCloud() const;
    QString prepareProbabilityCloud();
    bool stepArrangeByProbability();
    // "fastening library" and "default fasteners": their dialogs filled as a person fills them
    // (nyWindowSessionLibrary.cpp).
    bool stepLibrary(const QString& kind);
    // The default fasteners dialog: link's fastener chosen in the list, then Finish, or the
    // dialog closed without it.
    void chooseDefaultFastener(int link, const QString& name, bool finish);
    // The fastening library: a new fastener of that name and diameter, applied.
    void addLibraryFastener(const QString& name, const QString& diameter);
    // The edits of the hole dialogs on the only hole of a size, select and fill over holes of
    // two default fasteners and a hole moved by its dialog's position fields
    // (nyWindowSessionHoles.cpp).
    bool stepHoles(const QString& kind);

    class LogTrace;
    std::unique_ptr<LogTrace> m_trace;

    nyWinMain& m_window;
    nyScriptedDialogs& m_dialogs;
    QString m_project;
    quint32 m_seed;
    quint32 m_state;
    int m_step = 0;
    QString m_stepFailure; // a check that the step itself made failed
    bool m_opened = false; // the step opened the project again

    // This segment: the model after each step (0: as opened), the undo stack's index then,
    // and the kind of each step.
    QVector<QStringList> m_models;
    QVector<int> m_indices;
    QStringList m_stepKinds;
    QStringList m_saved; // the model as last opened or saved
    QByteArray m_savedOutside; // nyWinMain::outsideHistoryImage then
    QStringList m_savedOutsideText; // outsideText then, to show what differs
    int m_gapFile = 1;         // the gap file the last "load gap" read
    bool m_prepared = false;   // takeStep made the files the steps read
};
