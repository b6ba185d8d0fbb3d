#pragma once

#include <QString>
#include <QStringList>

// Folders and file names of the gap file actions: where their dialogs start and how the files
// they write are named.

// The test folder of a data folder: dataPath + "/gaps_TEST/".
QString gapTestFolder(const QString& dataPath);
// Where the gap dialogs start: the test folder when it exists, else the data folder.
QString gapStartFolder(const QString& dataPath);
// Where the gap .bin dialogs start: the remembered folder when it is not empty and exists, else
// gapStartFolder(dataPath).
QString gapBinStartFolder(const QString& lastBinFolder, const QString& dataPath);
// The folder of a chosen file: the path up to, not including, its last "/" (empty without one).
QString gapFileFolder(const QString& path);
// The base of the per-net text files: the path cut before its last "." (the whole path when it
// holds none), even when that "." lies in a folder name.
QString gapBaseName(const QString& path);
// The name of a cloud input file in the output names: the file name with every ".bin" removed,
// letter case ignored.
QString gapCloudName(const QString& fileName);
// The base path of the cloud outputs of input file j: outputFolder + "/" + name + "_gap" + j.
QString gapCloudBase(const QString& outputFolder, const QString& fileName, int j);
// The members of a gap cloud, for every tool that runs over a folder of gap files: the files
// (not folders) whose names end in ".bin" in exactly that case, as the gap reader takes them,
// sorted by name with letter case ignored; names only. None for an empty folder name.
QStringList gapBinFiles(const QString& folder);
