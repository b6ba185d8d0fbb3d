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
class QToolBar;

// A seeded random editing session driven through the main window: the actions the window
// offers (fixtures of every kind the library holds added, edited, moved and deleted singly and
// in sets, holes cleared and deleted, stages created, copied, renamed, deleted and made
// current through the workspace, lines run from the Script tab, File > Open cancelled at its
// save question and chosen while a script runs, tool bar buttons reached at the window's
// size), and after every step the checks that no work is lost:
//   a  a step that changed the model counts as unsaved;
//   b  undoing every step gives back the model as it was at each earlier step, down to the
//      opened one, and redoing them the final one;
//   c  the script log run on the project opened afresh gives the final model;
//   d  Save and a new opening give the final model.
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
    // to be open elsewhere; a kind alone skips all four checks after steps of that kind. Kinds
    // with such checks are taken only in every other segment, so that the segments between
    // check everything.
    QSet<QString> m_knownOpen;
    // Steps between the b, c and d checks.
    int m_segment = 25;

    // Runs the steps; the first failure as "seed S step N (kind) check X: detail", or empty.
    QString run(int steps);

    // The kinds of step the session takes.
    static QStringList kinds();
    // Checks that fail on faults found and not yet mended, for m_knownOpen; none now. Add an
    // entry ("kind/check") for a fault found and not mended at once, and remove it with the mend.
    static QSet<QString> knownOpen();
    // The session's project: one net of 4 x 3 nodes, holes at its first eight nodes, two of
    // them fastened.
    static nyTestProjectLayout projectLayout();
    // The actions of a tool bar that a person cannot click at its size (their button hidden
    // or cut off, or the bar's overflow arrow shown), by tool tip or text.
    static QStringList hiddenButtons(QToolBar* bar);
    // The model as text: stages (name, current flag, parts), their fixtures and the holes.
    static QStringList modelText(const nyNetScene* scene);

    // Kinds taken so far, with their counts.
    QMap<QString, int> m_taken;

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
};
