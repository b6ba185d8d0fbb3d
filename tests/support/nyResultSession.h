#pragma once

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

class nyNetScene;
class nyScriptedDialogs;
class nyWinMain;

// A seeded random session of the steps that change what a solve sees, driven through the main
// window on the results project (resultCheckLayout: two nets, monitor points, two stages made
// at the start): Calculate, stage switches, fasteners added and deleted, Save and reopen, the
// Multinets page, and every gap load of the "&Gap" menu. After every step at which the window
// shows its results as current (the model's needs-computation flag clear) the results are
// checked against a fresh solve of the model as it then stands (checkResultsAgainstFreshSolve);
// Save and reopen also checks that results current before the save come back unchanged.
class nyResultSession
{
public:
    // project: the project file the window has open (its folder takes the session's files).
    nyResultSession(nyWinMain& window, nyScriptedDialogs& dialogs, const QString& project,
                    quint32 seed);

    // Gives the open project its second stage (a copy of the first, with one more fastener),
    // saves it and opens it again. A failure, or empty.
    QString prepareProject();
    // Runs the steps; the first failure as "seed S step N (kind): detail", or empty.
    QString run(int steps);

    // The kinds of step: the session's own and one per gap-loading action of the "&Gap" menu
    // (by its text).
    static QStringList kinds();
    // The "&Gap" menu's actions that are no step of the session, each with its reason.
    static QMap<QString, QString> gapMenuExclusions();

    // Kinds whose failures are faults known to be open elsewhere: their steps are taken and
    // the model checked only after the next Calculate.
    QSet<QString> m_knownOpen;
    // Kinds taken so far, with their counts, and the steps after which results shown as
    // current were checked.
    QMap<QString, int> m_taken;
    int m_checked = 0;

private:
    quint32 draw();
    int below(int n);
    nyNetScene* scene() const;
    bool step(const QString& kind);
    // The initial gaps of the model each shifted by delta, written as a file the given action
    // reads; its path (empty on failure).
    QString gapFileFor(const QString& action, float delta);

    nyWinMain& m_window;
    nyScriptedDialogs& m_dialogs;
    QString m_project;
    QString m_folder;
    quint32 m_seed;
    quint32 m_state;
    int m_step = 0;
    int m_files = 0;
    QString m_stepFailure;
};
