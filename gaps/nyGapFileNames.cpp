/*
 * Builds folder and file names for the gap actions from string operations and checks on the file
 * system. Start folders fall back from a remembered folder to the test folder to the data folder,
 * and gapBinFiles lists the .bin members of a folder.
 */
#include "gaps/nyGapFileNames.h"

#include <QDir>
#include <QFileInfo>

QString gapTestFolder(const QString& dataPath)
{
    return dataPath + QStringLiteral("/gaps_TEST/");
}

QString gapStartFolder(const QString& dataPath)
{
    const QString test = gapTestFolder(dataPath);
    // The test folder is returned with its trailing slash; the data folder is returned as given.
    return QFileInfo(test).isDir() ? test : dataPath;
}

QString gapBinStartFolder(const QString& lastBinFolder, const QString& dataPath)
{
    if (!lastBinFolder.isEmpty() && QFileInfo(lastBinFolder).isDir())
        return lastBinFolder;
    return gapStartFolder(dataPath);
}

QString gapFileFolder(const QString& path)
{
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash);
}

QString gapBaseName(const QString& path)
{
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? path : path.left(dot);
}

QString gapCloudName(const QString& fileName)
{
    // Without a slash, lastIndexOf gives -1 and the whole name is kept. Example: "in/Run.BIN"
    // gives "Run", and gapCloudBase("out", "in/Run.BIN", 3) gives "out/Run_gap3".
    QString name = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    name.remove(QStringLiteral(".bin"), Qt::CaseInsensitive);
    return name;
}

QString gapCloudBase(const QString& outputFolder, const QString& fileName, int j)
{
    return outputFolder + QLatin1Char('/') + gapCloudName(fileName) + QStringLiteral("_gap") +
           QString::number(j);
}

QStringList gapBinFiles(const QString& folder)
{
    if (folder.isEmpty())
        return QStringList();
    // ".bin" in exactly that case, as the gap reader takes it; the order ignores case.
    return QDir(folder).entryList(QStringList{QStringLiteral("*.bin")},
                                  QDir::Files | QDir::CaseSensitive, QDir::Name | QDir::IgnoreCase);
}
