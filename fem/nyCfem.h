#pragma once

#include "core/nyV3d.h"

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The coarse-model coupling: a project's "cfem" folder names a coarse finite-element model, a
// run deck and named points; the run solves the run deck with the contact constraints of the
// current solution in an external solver and turns its printed displacements at the points into
// result files. The scene's side is in nyNetScene (readCfem, runCfem, ...); these are the pieces
// that need no scene.

// The settings key naming the external solver's executable; empty (the default) means none.
extern const char* const cfemSolverSettingKey;

// The key/value pairs of a "cfem.dat" text: tokens split at "=", ",", CR and LF with empty ones
// dropped, taken in pairs (an odd last token ignored), and none at all unless there are more than
// two tokens. Keys and values as they stand (not trimmed).
QVector<QPair<QByteArray, QByteArray>> cfemPairs(const QByteArray& text);

// The contact version of a deck's name: the file's ".bdf" suffix (any letter case) replaced by
// "_contact.bdf"; a name not ending in ".bdf" gets it appended, so it never names the deck
// itself.
QString cfemContactName(const QString& deck);

// The contact run deck: the lines of the run deck (CR and LF alike, empty lines dropped), each
// ended with CR LF, where a line holding "INCLUDE" (any letter case) names the contact versions
// of its files (a ".bdf" ending a file name, before a quote, a blank or the line's end, becomes
// "_contact.bdf"). A quoted INCLUDE name that runs over several lines is joined as the reader
// joins it, rewritten whole and written again over lines of at most 72 columns.
// With renamed, only the INCLUDE statements whose name (as written) it accepts are rewritten;
// the others stand as they are.
QByteArray cfemContactRunDeck(const QByteArray& runDeck,
                              const std::function<bool(const QString&)>& renamed = {});
// The names of a deck's INCLUDE statements with a quoted name, each joined over its lines as
// the bulk-data reader joins it, without the quotes.
QStringList cfemIncludeNames(const QByteArray& deck);

// The solver's arguments for a deck: the deck, "out=" with its folder and "/", then the fixed
// options of a batch run.
QStringList cfemSolverArguments(const QString& deck);

// The printout of a deck: its name without the last extension, then ".f06".
QString cfemPrintoutName(const QString& deck);

// The displacement-table rows of a printout for each grid id: the first line holding a blank,
// the id, six blanks and "G" with at least 8 fields (blanks and tabs) gives the translation
// (fields 3 to 5) and rotation (fields 6 to 8); ids without such a row keep zeros. Both lists get
// one entry per id. False, with every value zero and why naming the grid and the field, when a
// row taken holds a value that is no number or lies beyond the float range ("nan", "inf",
// "1.0E+39"): a diverged solution is refused, never read as a zero displacement. unprinted,
// when given, gets the ids without a row.
bool cfemReadPrintout(const QByteArray& printout, const QVector<qint32>& gridIds,
                      QVector<nyV3d>& translations, QVector<nyV3d>& rotations,
                      QString* why = nullptr, QVector<qint32>* unprinted = nullptr);
// Why a printout is no result of a finished run: empty when it holds the end-of-job line
// ("* * * END OF JOB * * *", also behind a carriage control in column 1) followed by no result
// table, only page ejects and trailer lines (title, date, times, blank lines), and no line
// reports a fatal error ("FATAL MESSAGE" or "FATAL ERROR"); else the reason, naming the fatal
// message, saying that the printout stops before the end of the job (a killed solver, a full
// disk or a launcher that returned early leave a row cut in a number), or that result tables
// follow the end-of-job line.
QString cfemUnfinishedPrintout(const QByteArray& printout);

// Runs the solver program on the deck with cfemSolverArguments, in the deck's folder, and waits
// for it without a time limit. False, with the reason in why, when no program is named, it
// cannot be started, it crashes or it ends with a non-zero code.
bool runCfemSolverProcess(const QString& program, const QString& deck, QString* why);

// One card of a deck as a solver reads it: its name in upper case without the large-field "*",
// and its data fields trimmed, 8 per small-field line (a pair of large-field lines makes one
// line of 8), so that field k is the k-th after the name; the file it stands in.
struct nyCfemCard
{
    QByteArray name;
    QVector<QByteArray> fields;
    QString file;
};

// A deck read as a solver reads it: the sets its case control selects (MPC, SPC or LOAD with
// the id) and its bulk data, from "BEGIN BULK" of the deck (or its first line when there is
// none), each INCLUDE spliced where it stands (a relative name beside the file that names it),
// up to the first ENDDATA, also one inside an included file.
struct nyCfemSolverDeck
{
    QVector<QPair<QByteArray, int>> selections;
    QVector<nyCfemCard> cards;
};

// Reads the deck (a clean absolute path) with text giving each file's bytes by its clean
// absolute path (false, with why, for a file that may not be read). Empty on success, else why.
QString cfemReadAsSolver(const QString& deck,
                         const std::function<bool(const QString&, QByteArray&, QString&)>& text,
                         nyCfemSolverDeck& read);

// Why a solver would reject the deck read: a set its case control selects that no card defines,
// a set a selected MPCADD, SPCADD or LOAD combines that no card defines, or a grid an MPC card
// names that is no GRID or SPOINT; empty when there is none.
QString cfemSolverDeckProblem(const nyCfemSolverDeck& read);
