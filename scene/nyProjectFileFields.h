#pragma once

#include "scene/nyProjectDescription.h"

#include <QStringList>
#include <QVector>

// The fields of the project description that name files. Opening reads each of these files,
// Save As copies or rewrites them, and the tests walk this table, so that a field added here is
// read, saved and tested with the others.
struct nyProjectFileField
{
    // What the files are, for messages and tests.
    const char* name;
    // The key that names the field's files in the project file (a list field's files each
    // follow a key holding it).
    const char* key;
    // Save As copies the files into the new folder as they are (the part meshes with their
    // edge-line twins, by their own step).
    bool copiedBySaveAs;
    // Every save writes the files from the model (the stages file, when the project has one).
    bool writtenBySave;
    // A trailing key of the project file: "key = file name", anywhere after the nets.
    bool trailing;
    // One file (the QString member) or a list of files (the QStringList member); neither for
    // the part meshes.
    QString nyProjectDescription::*file;
    QStringList nyProjectDescription::*list;
};

// Every file field of the description, in the order the project file gives them.
const QVector<nyProjectFileField>& projectFileFields();

// The files a description names under the field, empty names and the project folder itself
// (a field the project file leaves out) left out. The part meshes are those of the counted parts;
// the relative matrices count in relative mode only.
QStringList projectFieldFiles(const nyProjectDescription& project, const nyProjectFileField& field);
