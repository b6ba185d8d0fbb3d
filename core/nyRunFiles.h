#pragma once

#include "core/nyAtomicFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The files one run of a tool writes, held back until the run ends, so that a run that fails
// leaves every report, table and gap file it writes as it was before the run (or absent), and
// a full disk cannot leave one of them cut.
//
// While it is current on the thread, every nyAtomicFile opened there (every replacing writer)
// and every append of writeTextFile goes to a complete temporary file beside its target: an
// append starts its temporary from the target's bytes. keep() puts them all in place at the
// end of a run that succeeded; destroying the object without keep() removes them, and the
// targets keep their old bytes. A write that fails, such as one on a full disk, fails at once,
// as it would on the target itself, so that the run can name the file and stop.
//
// A run inside a run (a tool that starts another) adds its files to the outer run's: only the
// outermost one puts them in place.
class nyRunFiles : public nyAtomicFileSet
{
public:
    nyRunFiles();
    ~nyRunFiles() override;
    nyRunFiles(const nyRunFiles&) = delete;
    nyRunFiles& operator=(const nyRunFiles&) = delete;

    // Appends bytes to fileName as it will be at the end of the run; false when the temporary
    // cannot be made or written, or the existing target is not a regular file it may replace.
    bool append(const QString& fileName, const QByteArray& bytes);
    // Puts every file of the run in place, in the order they were first written. True when
    // every one is in place (and at once for a run inside a run); otherwise failedFile() names
    // the first one that is not. Files written after keep() are held back again.
    bool keep();
    // Makes the folder path with its missing parents, as QDir::mkpath does; the folders it
    // made go again, when still empty, if the run does not keep its files.
    bool makeFolder(const QString& path);
    // A file that is put in place even when the run fails: a log that the run's failure
    // message refers the user to.
    void keepOnFailure(const QString& fileName);
    // The file of the last keep() that could not be put in place; empty when none.
    QString failedFile() const { return m_failedFile; }

    // The file that holds fileName's bytes as the current run will leave them: its temporary
    // while the run holds one back, else fileName itself. For a run that reads what it wrote.
    static QString fileAsWritten(const QString& fileName);

    // The names of the files the current run holds back for the folder that do not exist
    // there yet: with the folder's own files, what the folder will hold when the run keeps
    // its files.
    static QStringList newFilesIn(const QString& folder);
    // makeFolder of the current run; QDir::mkpath outside a run.
    static bool makePath(const QString& path);

    // The run files current on this thread (the outermost run's); null outside a run.
    static nyRunFiles* current();

    // nyAtomicFileSet: every file of the run waits for keep().
    QByteArray temporaryFor(const QByteArray& target) override;
    bool defers(const QByteArray&) const override { return true; }
    void stage(const QByteArray& temporary, const QByteArray& target) override;

private:
    struct File
    {
        QByteArray target;    // absolute, local encoding
        QByteArray temporary; // complete so far; empty while none
        bool keepAlways = false;
    };

    File& fileFor(const QByteArray& target);
    // Renames the temporary of file into place; false when that fails.
    static bool putInPlace(File& file);
    void discardAll(bool failed);

    std::vector<File> m_files;
    QStringList m_madeFolders; // parents first
    nyAtomicFileSet* m_previous = nullptr;
    bool m_active = false; // false for a run inside a run
    QString m_failedFile;
};
