#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class nyClampTerm;
class nyFixtureTerm;
class nyHoleTerm;
class nyProbeTerm;
class nyThroughConnectionTerm;

// Texts of holes and fixtures (terms) and of term lists in script lines, built from the pieces
// of nyScriptText.h. Every field travels as "label: value" (labels are optional when read:
// values are taken by position). A fixture's "result" is its pressure.

// Field labels of each kind of term text; an empty entry stands for a field written without one.
extern const QStringList connectionTermLabels; // 17
extern const QStringList fixtureTermLabels;    // 14
extern const QStringList holeTermLabels;       // 4
extern const QStringList clampTermLabels;      // 13
extern const QStringList probeTermLabels;      // 1

// Writers; an empty text for a null term. quoted makes the text a string literal.
QString writeConnectionTermText(const nyThroughConnectionTerm* term, const QString& name,
                                bool quoted);
QString writeFixtureTermText(const nyFixtureTerm* term, const QString& name, bool quoted);
QString writeClampTermText(const nyClampTerm* term, const QString& name, bool quoted);
QString writeProbeTermText(const nyProbeTerm* term, const QString& name, bool quoted);
QString writeHoleTermText(const nyHoleTerm* term, const QString& name, bool quoted);
// Name(T1, T2, ...): the script name of each term's type, in order; always quoted.
QString writeFixtureTypeListText(const QVector<nyThroughConnectionTerm*>& terms,
                                 const QString& name);
QString writeFixtureTypeListText(const QList<nyThroughConnectionTerm*>& terms, const QString& name);
// ListName(Item(...), ...): each term by the writer of its type (a black fix or a term of no
// known type by its base fields only); always quoted.
QString writeTermListText(const QVector<nyThroughConnectionTerm*>& terms, const QString& listName,
                          const QString& itemName);
QString writeTermListText(const QList<nyThroughConnectionTerm*>& terms, const QString& listName,
                          const QString& itemName);

// Readers filling a term of the right class; true when the text was accepted. A failure of the
// name, bracket or item-count checks leaves the term unchanged. The base reader fails on a text
// without items; the others accept one and leave the term as it was. A failed base read fails
// the clamp, probe and hole readers but not the fixture reader. A hole read from text never
// gets an installed fixture.
bool readConnectionTermText(QString text, const QString& name, nyThroughConnectionTerm* term);
bool readFixtureTermText(QString text, const QString& name, nyFixtureTerm* term, bool stripQuotes);
bool readClampTermText(QString text, const QString& name, nyClampTerm* term, bool stripQuotes);
bool readProbeTermText(QString text, const QString& name, nyProbeTerm* term, bool stripQuotes);
bool readHoleTermText(QString text, const QString& name, nyHoleTerm* term, bool stripQuotes);

// Appends the type of each listed name (-1 for a name not in the table); quotes are removed.
bool readFixtureTypeListText(QString text, const QString& name, QVector<int>& output);

// Term lists: the output, passed empty, receives one new term per item (the caller owns them).
// With types, their count must equal the number of items (else false, output untouched); a type
// outside 0 to 5 stops the read with false. From the first term that fails on, the terms keep
// their constructor values and the result is false.
bool readTermListText(QString text, const QString& listName, const QString& itemName,
                      const QVector<int>& types, QVector<nyThroughConnectionTerm*>& output);
bool readTermListText(QString text, const QString& listName, const QString& itemName,
                      const QVector<int>& types, QList<nyThroughConnectionTerm*>& output);
bool readUniformTermListText(QString text, const QString& listName, const QString& itemName,
                             int type, QVector<nyThroughConnectionTerm*>& output);
