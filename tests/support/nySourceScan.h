#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

// The program's own source files, read by the tests that keep a rule over the whole program
// (one way to open files, ...): a rule then holds for the next file too, without editing its
// test.
struct nySourceFile
{
    // Path from the source root, e.g. "scene/nyNetSceneOpen.cpp".
    QString path;
    // The lines as written.
    QStringList lines;
    // The same lines with comments and the insides of string and character literals blanked,
    // so that a pattern found in them is code.
    QStringList code;

    // The function whose body holds line (0-based), as its definition names it
    // ("nyNetScene::loadStages", "readWhole"): the last line before it that starts a definition
    // in the first column; empty when there is none.
    QString functionAt(int line) const;

    // The function whose body holds the given place (line 0-based, column in that line), found
    // by the braces that open around it, so that a body in a header or inside a class counts
    // too: "nyNetScene::loadStages" for a definition so named, "nyFoo::run" for a member
    // defined in the body of class nyFoo, "readWhole" for a free function. A lambda or a block
    // counts as the function that holds it. Empty outside any function.
    QString enclosingFunction(int line, int column = 0) const;
};

// Every .h and .cpp file of the program's folders (those the program is built from), in path
// order.
QVector<nySourceFile> programSourceFiles();

// The file layer: the sources that alone open the files a user or a project names (the
// regular-file open, the appending writer), replace them (the atomic writer, the save journal
// with its lock) and keep a tool run's outputs. The rules over the sources allow the opening
// and writing of files there, and count a call of the layer's writers as a write.
const QStringList& fileLayerPaths();
