#pragma once

#include <QScriptEngine>
#include <QString>
#include <QVector>

class QScriptContext;
class nyNetScene;
class nyThroughConnectionTerm;

// One global function of the script language.
struct nyScriptCommand
{
    const char* name; // case-sensitive global name
    QScriptEngine::FunctionSignature function;
    // Bit i set: argument i is a real number the command keeps as a float. Such an argument
    // that is no finite float (NaN, Infinity, 1e39) refuses the call before anything changes.
    unsigned realArguments = 0;
};

// The 25 script commands in their registration order, then the seven of the stage list, then
// MoveHoles and SetStageGravity, then the three of the fixture library and default fasteners.
// Each returns its result code (nyScriptResult) as a script number and never throws. The commands change
// the view's scene through the scene operations: no undo command and no message. The manager
// registers each so that it writes its own line to the script log once it has succeeded.
const QVector<nyScriptCommand>& scriptCommands();

// The checks a command makes before it changes anything, in their order: the argument count,
// then each argument's kind and text. The first failure is kept and every later check passes
// over, so a command reads its arguments one after the other and asks ok() once at the end.
class nyScriptArguments
{
public:
    // Fails with SCRIPT_BAD_ARGUMENT_COUNT unless there are exactly count arguments (at least
    // count with atLeast).
    nyScriptArguments(QScriptContext* context, int count, bool atLeast);

    // Argument i as a string, or as a 32-bit integer (truncated); a value of another kind fails
    // with SCRIPT_BAD_FIRST_ARGUMENT + i. Empty or 0 once failed.
    QString string(int i);
    int number(int i);
    // Argument i as a real number kept as a float; a value of another kind, or one that is no
    // finite float, fails with SCRIPT_BAD_FIRST_ARGUMENT + i. 0 once failed.
    float real(int i);
    // Argument i as a number taken modulo 2^32 (a colour); a value of another kind fails with
    // SCRIPT_BAD_FIRST_ARGUMENT + i. 0 once failed.
    quint32 unsignedNumber(int i);
    // Fails with code unless passed (nothing once failed already).
    void require(bool passed, int code);
    // The view's scene; fails with SCRIPT_NO_SCENE when there is none.
    nyNetScene* scene();

    bool ok() const { return m_code == 0; }
    int code() const { return m_code; }

private:
    QScriptContext* m_context;
    int m_code = 0;
};

// A type or mode argument with every double quote removed.
QString unquotedScriptName(QString text);

// Terms a reader created; deleted with the holder.
class nyOwnedTerms
{
public:
    nyOwnedTerms() = default;
    nyOwnedTerms(const nyOwnedTerms&) = delete;
    nyOwnedTerms& operator=(const nyOwnedTerms&) = delete;
    ~nyOwnedTerms();

    QVector<nyThroughConnectionTerm*> terms;
};

// The commands of sets, all fixtures and modifications, defined apart.
QScriptValue scriptDeleteFixtureSet(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptAddFixtureSet(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptDeleteHolesSet(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptAddHolesSet(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptClearHolesSet(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptFillHolesSet(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptDeleteAllFixtures(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptRestoreAllFixtures(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptModifyFixtureSet(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptRollbackFixtureSet(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptModifyFixture(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptRollbackFixture(QScriptContext* c, QScriptEngine* e);

// The commands of the stage list, defined apart: SetCurrentStage(index, -1 for none),
// CreateStage(name), CopyStage(index), RenameStage(index, name), DeleteStage(index) and
// RestoreStage(index), which puts the stage last deleted by DeleteStage back at index, and
// RemoveLastStage(), which deletes the last stage for good (the Undo of CreateStage and
// CopyStage).
QScriptValue scriptSetCurrentStage(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptCreateStage(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptCopyStage(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptRenameStage(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptDeleteStage(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptRestoreStage(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptRemoveLastStage(QScriptContext* c, QScriptEngine* e);

// MoveHoles(part, distance, "HoleIndices(...)"[, "Undo"]): moves the entry point on the part, and
// its glyph, of each listed hole that pierces it along the hole's normal (indices that name no
// hole are passed over); what Customize > Holes "Move" does to the selected holes. With "Undo",
// the undo of such a move: the places before it put back exactly when the places are still those
// an earlier line's move left, else the move by distance.
QScriptValue scriptMoveHoles(QScriptContext* c, QScriptEngine* e);
// SetStageGravity(index, file): the stage's gravity load read from the gravity load file, as
// "Load gravity" does for the current stage (the nets' gravity matrices are loaded when the
// stage is current); an empty file name takes the load away. A file that gives no load is
// refused with SCRIPT_BAD_SECOND_ARGUMENT and changes nothing.
QScriptValue scriptSetStageGravity(QScriptContext* c, QScriptEngine* e);

// SetLibraryEntry(position, type, "Fixture(...)", colour): a rivet, fastener or drill read from
// its text, with the colour (ARGB), in place of the library entry at position, or appended at
// position == the entry count. SetLibrarySize(count) removes the entries from count on.
// SetDefaultFastener(link, name): the default fastener of the link (hole size) at that index,
// given to each of its holes, as the default-fastener dialog's Finish does.
QScriptValue scriptSetLibraryEntry(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptSetLibrarySize(QScriptContext* c, QScriptEngine* e);
QScriptValue scriptSetDefaultFastener(QScriptContext* c, QScriptEngine* e);

// Reads a term's whole text by the reader of its kind ("Fixture" for a rivet, fastener or
// drill, "Clamp", "Probe", "Hole"); false when the reader refused it or the kind has none.
bool readTermTextByKind(nyThroughConnectionTerm* term, int type, const QString& text);
