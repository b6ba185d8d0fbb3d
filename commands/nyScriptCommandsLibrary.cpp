// The script commands of the fixture library and of the default fasteners: the executable form
// of the lines that the library editor's and the default-fastener dialog's steps write.

#include "commands/nyScriptCommands.h"
#include "commands/nyScriptManager.h"
#include "commands/nyScriptText.h"
#include "commands/nyTermText.h"
#include "commands/nyUndoWindow.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"

#include <QScriptContext>

#include <memory>

namespace {

// Passed as atLeast: false makes each command here require exactly its argument count.
constexpr bool kLibraryExactly = false;

// The trees refreshed after each successful change, handed to nyUndoSteps::scriptChanged.
const QStringList kLibraryTrees = {"fillHoleTree", "fillFastenerTree"};

QScriptValue libraryAnswer(int code)
{
    return QScriptValue(code);
}

bool isLibraryKind(int type)
{
    return type == FIXTURE_RIVET || type == FIXTURE_FASTENER || type == FIXTURE_DRILL;
}

} // namespace

QScriptValue scriptSetLibraryEntry(QScriptContext* c, QScriptEngine*)
{
    nyScriptArguments a(c, 4, kLibraryExactly);
    const int position = a.number(0);
    const int type = fixtureTypeFromScriptName(unquotedScriptName(a.string(1)));
    const QString text = a.string(2);
    const quint32 color = a.unsignedNumber(3);
    nyNetScene* scene = a.scene();
    // The !a.ok() guard keeps a null scene from being read once an earlier check failed. Position
    // may equal the count: with 3 entries, 0 to 2 replace and 3 appends.
    a.require(!a.ok() || (position >= 0 && position <= scene->m_fixtureLibrary.count()),
              SCRIPT_BAD_FIRST_ARGUMENT);
    a.require(isLibraryKind(type), SCRIPT_UNEXPECTED_TERM_TYPE);
    if (!a.ok())
        return libraryAnswer(a.code());
    // The entry is deleted when the command returns, on every path.
    std::unique_ptr<nyFixtureTerm> entry(static_cast<nyFixtureTerm*>(createTerm(type)));
    a.require(readTermTextByKind(entry.get(), type, text), SCRIPT_BAD_FIXTURE_TEXT);
    // The text's own type field may name another kind than the type argument; such a text is
    // refused before the library changes.
    a.require(!a.ok() || entry->type == type, SCRIPT_UNEXPECTED_TERM_TYPE);
    if (!a.ok())
        return libraryAnswer(a.code());
    // The colour is not part of the text, so it is set only after reading succeeds.
    entry->color = color;
    scene->m_fixtureLibrary.setEntry(position, entry.get());
    nyUndoSteps::scriptChanged(kLibraryTrees);
    return libraryAnswer(SCRIPT_OK);
}

QScriptValue scriptSetLibrarySize(QScriptContext* c, QScriptEngine*)
{
    nyScriptArguments a(c, 1, kLibraryExactly);
    const int count = a.number(0);
    nyNetScene* scene = a.scene();
    a.require(!a.ok() || (count >= 0 && count <= scene->m_fixtureLibrary.count()),
              SCRIPT_BAD_FIRST_ARGUMENT);
    if (!a.ok())
        return libraryAnswer(a.code());
    nyFixtureLibrary& library = scene->m_fixtureLibrary;
    // Removes from the end: count 2 with 5 entries removes entries 4, 3 and 2; count equal to the
    // entry count removes none.
    while (library.count() > count)
        library.removeEntry(library.count() - 1);
    nyUndoSteps::scriptChanged(kLibraryTrees);
    return libraryAnswer(SCRIPT_OK);
}

QScriptValue scriptSetDefaultFastener(QScriptContext* c, QScriptEngine*)
{
    nyScriptArguments a(c, 2, kLibraryExactly);
    const int link = a.number(0);
    const QString name = a.string(1);
    nyNetScene* scene = a.scene();
    // Unlike a library position, a link must already exist: no appending.
    a.require(!a.ok() || (link >= 0 && link < scene->m_fastenerHoleLinks.size()),
              SCRIPT_BAD_FIRST_ARGUMENT);
    if (!a.ok())
        return libraryAnswer(a.code());
    nyFastenerHoleLink& entry = scene->m_fastenerHoleLinks[link];
    entry.fastenerName = name;
    // A listed hole index that names no hole gives nullptr and is passed over.
    for (qint32 h : qAsConst(entry.holes))
        if (nyHoleTerm* hole = scene->m_holes.value(h, nullptr))
            hole->defaultFastenerName = name;
    nyUndoSteps::scriptChanged(kLibraryTrees);
    return libraryAnswer(SCRIPT_OK);
}
