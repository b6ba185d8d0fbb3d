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
};

// Every .h and .cpp file of the program's folders (those the program is built from), in path
// order.
QVector<nySourceFile> programSourceFiles();
