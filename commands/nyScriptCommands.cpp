#include "commands/nyScriptCommands.h"

#include "commands/nyScriptManager.h"

#include <QScriptContext>

namespace {

constexpr auto N = nyScriptArgKind::Number;
constexpr auto S = nyScriptArgKind::String;

// The code as the script number a command returns.
QScriptValue answer(int code)
{
    return QScriptValue(code);
}

// The checks that every command makes before it touches the scene; the bodies that change the
// model come with the command sets, so for now valid arguments end at the scene check.
QScriptValue checkedAnswer(QScriptContext* context, int count, bool atLeast,
                           std::initializer_list<nyScriptArgKind> kinds)
{
    const int code = checkScriptArguments(context, count, atLeast, kinds);
    return answer(code != SCRIPT_OK ? code : SCRIPT_NO_SCENE);
}

constexpr bool kExactly = false;
constexpr bool kAtLeast = true;

QScriptValue scriptOpenNyr(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 1, kExactly, {S});
}

QScriptValue scriptAddClampProbe(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 5, kAtLeast, {S, N, S, S, S});
}

QScriptValue scriptDeleteClampProbe(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 1, kExactly, {N});
}

QScriptValue scriptSelectSet(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 4, kAtLeast, {S, S, S, S});
}

QScriptValue scriptDeselectSet(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 4, kAtLeast, {S, S, S, S});
}

QScriptValue scriptAddFFE(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 4, kAtLeast, {S, N, N, N});
}

QScriptValue scriptDeleteFFE(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 1, kExactly, {N});
}

QScriptValue scriptAddFFEToSelected(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 3, kExactly, {S, S, S});
}

QScriptValue scriptDeleteFFEFromSelected(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 2, kExactly, {S, S});
}

QScriptValue scriptAddFFEToSet(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 1, kExactly, {S});
}

QScriptValue scriptDeleteFFEFromSet(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 1, kExactly, {S});
}

QScriptValue scriptDeleteFixture(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 2, kExactly, {S, S});
}

QScriptValue scriptAddFixture(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 3, kExactly, {S, N, S});
}

// The six set commands share one signature: a type list or type, an index list, a term list.
QScriptValue scriptSetCommand(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 3, kExactly, {S, S, S});
}

QScriptValue scriptDeleteAllFixtures(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 0, kExactly, {});
}

QScriptValue scriptRestoreAllFixtures(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 2, kExactly, {S, S});
}

QScriptValue scriptModifyFixtureSet(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 4, kExactly, {S, N, S, S});
}

QScriptValue scriptRollbackFixtureSet(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 3, kExactly, {S, S, S});
}

QScriptValue scriptModifyFixture(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 3, kExactly, {N, S, S});
}

QScriptValue scriptRollbackFixture(QScriptContext* c, QScriptEngine*)
{
    return checkedAnswer(c, 3, kExactly, {N, S, S});
}

} // namespace

int badScriptArgument(int i)
{
    return SCRIPT_BAD_FIRST_ARGUMENT + i;
}

int checkScriptArguments(QScriptContext* context, int count, bool atLeast,
                         std::initializer_list<nyScriptArgKind> kinds)
{
    const int given = context->argumentCount();
    if (atLeast ? given < count : given != count)
        return SCRIPT_BAD_ARGUMENT_COUNT;
    int i = 0;
    for (nyScriptArgKind kind : kinds) {
        const QScriptValue value = context->argument(i);
        const bool ok = kind == nyScriptArgKind::Number ? value.isNumber() : value.isString();
        if (!ok)
            return badScriptArgument(i);
        ++i;
    }
    return SCRIPT_OK;
}

const QVector<nyScriptCommand>& scriptCommands()
{
    static const QVector<nyScriptCommand> commands = {
        {"OpenNyr", scriptOpenNyr},
        {"AddClampProbe", scriptAddClampProbe},
        {"DeleteClampProbe", scriptDeleteClampProbe},
        {"SelectSet", scriptSelectSet},
        {"DeselectSet", scriptDeselectSet},
        {"AddFFE", scriptAddFFE},
        {"DeleteFFE", scriptDeleteFFE},
        {"AddFFEToSelected", scriptAddFFEToSelected},
        {"DeleteFFEFromSelected", scriptDeleteFFEFromSelected},
        {"AddFFEToSet", scriptAddFFEToSet},
        {"DeleteFFEFromSet", scriptDeleteFFEFromSet},
        {"DeleteFixture", scriptDeleteFixture},
        {"AddFixture", scriptAddFixture},
        {"DeleteFixtureSet", scriptSetCommand},
        {"AddFixtureSet", scriptSetCommand},
        {"DeleteHolesSet", scriptSetCommand},
        {"AddHolesSet", scriptSetCommand},
        {"ClearHolesSet", scriptSetCommand},
        {"FillHolesSet", scriptSetCommand},
        {"DeleteAllFixtures", scriptDeleteAllFixtures},
        {"RestoreAllFixtures", scriptRestoreAllFixtures},
        {"ModifyFixtureSet", scriptModifyFixtureSet},
        {"RollbackFixtureSet", scriptRollbackFixtureSet},
        {"ModifyFixture", scriptModifyFixture},
        {"RollbackFixture", scriptRollbackFixture},
    };
    return commands;
}
