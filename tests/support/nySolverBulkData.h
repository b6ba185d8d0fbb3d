#pragma once

#include <QByteArray>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

// A deck's bulk data as a solver reads it, by a reading of its own that shares nothing with the
// program's reader: the bulk data starts after "BEGIN BULK" of the first file (or at its first
// line), each INCLUDE is spliced where it stands (a relative name beside the file that names
// it), and the first ENDDATA card, also one inside an included file, ends everything. Fixed
// columns only: small fields 8 wide, large fields ("*" after the name) 16 wide, continuation
// lines (a blank, "+" or "*" name field) add their fields to the card before them.

struct nySolverCard
{
    QByteArray name; // upper case, without the large-field "*"
    // The data fields in order, trimmed, 8 per small-field line, so that field k is the k-th
    // after the name: a large-field card's two lines make one line of 8 fields.
    QVector<QByteArray> fields;
    QString file;
};

struct nySolverBulkData
{
    QVector<nySolverCard> cards;
    QStringList files;  // every file spliced in, in reading order
    bool ended = false; // an ENDDATA card was met
    QString error;      // a file that could not be read, an INCLUDE without a quoted name

    // The cards of a name.
    QVector<const nySolverCard*> named(const QByteArray& name) const;
    // The ids (first field) of the cards of a name.
    QVector<int> ids(const QByteArray& name) const;
    // Every MPC equation: its set and its terms (grid, component), the dependent freedom first.
    struct Equation
    {
        int set = 0;
        QVector<QPair<int, int>> terms;
    };
    QVector<Equation> equations() const;
    // The sets MPCADD cards of an id combine; empty when there is no such MPCADD.
    QVector<int> mpcAddSets(int id) const;
};

nySolverBulkData readBulkDataAsSolver(const QString& fileName);
