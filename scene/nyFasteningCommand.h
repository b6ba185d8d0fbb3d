#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class nyNetScene;

// One fastening command: install a library fixture into, or remove the fixtures from, the holes
// of one part that bear the given names.
struct nyFasteningCommand
{
    // Index of the part whose holes are changed.
    int part = -1;
    // Names of the holes, blanks removed, in file order.
    QStringList holeNames;
    // Library name of the fixture to install; empty in remove mode.
    QString fixtureName;
    // Remove ("reaming") instead of install.
    bool remove = false;
};

// Parses the text of a fastening command file: fields separated by "=", line feeds and carriage
// returns ("partName", the part name, "fixtName", the fixture name or "reaming", then the hole
// names). The part is looked up among the scene's part names (the highest index of a repeated
// name) and an installed fixture in its library. Returns an empty text with command filled, or
// the error text "Wrong file format", "Wrong part name" or "Wrong fixture element name".
QString parseFasteningCommand(const QByteArray& text, const nyNetScene& scene,
                              nyFasteningCommand& command);

// Installs a copy of the library fixture fixtureName (remove false) into, or removes the
// installed fixture from (remove true), every hole of the scene that pierces part and whose
// name equals one of holeNames exactly. Every problem is written to the application log and
// sets warnings. Returns the number of holes changed; 0 without a current stage or, in install
// mode, without a library entry of that name. The caller re-attaches the holes afterwards.
int executeFasteningCommand(nyNetScene* scene, int part, const QStringList& holeNames,
                            const QString& fixtureName, bool remove, bool& warnings);

// What follows every change of the installed fixtures by a fastening file: the holes
// re-attached, the stage and fastener trees refilled, the model marked as changed (pending).
void refreshAfterFastening(nyNetScene* scene);

// Adds the fixtures of a file to the current stage: a fastening sequence when ".slv" stands
// anywhere in the path (exact letter case), else an installed-fixture list; then the refresh.
// The readers report their own failures.
void loadFasteningsFile(nyNetScene* scene, const QString& path);

// Reads and runs the command files one after the other, as the main window's "Open files with
// commands" does: a file that cannot be opened ends the run silently; a malformed file shows its
// warning box "Error" and ends the run; a command that changed holes re-attaches the holes, refreshes
// the stage and fastener trees, marks the model changed and shows the "Run fastening command"
// box. Returns the number of holes changed over all files.
int runFasteningCommandFiles(nyNetScene* scene, const QStringList& paths);
