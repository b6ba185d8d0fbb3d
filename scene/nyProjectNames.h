#pragma once

#include <QString>

// The base name of a project file path: its file name without the extension ".nyr" (any letter
// case); a file name without that extension is the base name whole. The side files, the
// initial-gap files and the project file's own entries are named from it.
QString projectBaseName(const QString& projectFilePath);

// Whether a project's files can be named after this base name: the project file lists them as
// blank-separated Latin-1 words, so a base name that is empty or holds a blank, tab, comma,
// "=", a backslash, a control character or a letter outside Latin-1 would give a project that
// cannot be opened again.
bool isListableBaseName(const QString& baseName);
