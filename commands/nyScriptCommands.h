#pragma once

#include <QScriptEngine>
#include <QVector>

class QScriptContext;

// One global function of the script language.
struct nyScriptCommand
{
    const char* name; // case-sensitive global name
    QScriptEngine::FunctionSignature function;
};

// The 25 script commands in their registration order. Each returns its result code
// (nyScriptResult) as a script number and never throws.
const QVector<nyScriptCommand>& scriptCommands();

// What a command's argument must be.
enum class nyScriptArgKind { Number, String };

// The argument checks every command makes first: SCRIPT_BAD_ARGUMENT_COUNT unless the count is
// exactly count (or at least count when atLeast), then SCRIPT_BAD_FIRST_ARGUMENT ... for the
// first argument in kinds order whose value is of another kind; SCRIPT_OK when all pass.
int checkScriptArguments(QScriptContext* context, int count, bool atLeast,
                         std::initializer_list<nyScriptArgKind> kinds);

// The code for a wrong kind of argument i (0-based): SCRIPT_BAD_FIRST_ARGUMENT + i.
int badScriptArgument(int i);
