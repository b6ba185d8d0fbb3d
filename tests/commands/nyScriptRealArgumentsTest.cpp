#include "commands/nyScriptCommands.h"
#include "nyScriptCommandsTest.h"
#include "nyWindowSession.h"

#include <QMap>

#include <cmath>

namespace {

// A call of each command that takes a real argument, with "%R" in the place of each of them;
// with a finite number there, the call acts and writes its log line. moves: the call changes
// the test's project; a call that changes nothing must refuse what is no float all the same.
struct RealCall
{
    QStringList arguments;
    bool moves;
};
const QMap<QString, RealCall>& realArgumentCalls()
{
    static const QMap<QString, RealCall> calls = {
        {"MoveHoles", {{"0", "%R", "\"HoleIndices(0, 1)\""}, true}},
        {"MoveHoles/undo", {{"0", "%R", "\"HoleIndices(0, 1)\"", "\"Undo\""}, true}},
        {"MoveHoles/no hole", {{"0", "%R", "\"HoleIndices()\""}, false}},
    };
    return calls;
}

// A call of each command that answers 0 on the test's project (once the setup line did), with
// a number literal for each number it takes.
struct CommandCall
{
    QString setup;
    QString call;
};
QMap<QString, CommandCall> commandCalls()
{
    const ValidTexts texts;
    QMap<QString, CommandCall> calls;
    for (const QString& call : texts.calls())
        calls[call.section('(', 0, 0)] = {QString(), call};
    calls["SetCurrentStage"] = {QString(), "SetCurrentStage(0)"};
    calls["CreateStage"] = {QString(), "CreateStage(\"Next\")"};
    calls["CopyStage"] = {QString(), "CopyStage(0)"};
    calls["RenameStage"] = {QString(), "RenameStage(0, \"Renamed\")"};
    calls["DeleteStage"] = {QString(), "DeleteStage(0)"};
    calls["RestoreStage"] = {"DeleteStage(0)", "RestoreStage(0)"};
    calls["RemoveLastStage"] = {QString(), "RemoveLastStage()"};
    calls["MoveHoles"] = {QString(), "MoveHoles(0, 0, \"HoleIndices(0, 1)\")"};
    calls["SetStageGravity"] = {QString(), "SetStageGravity(0, \"\")"};
    calls["SetLibraryEntry"] = {QString(), "SetLibraryEntry(0, \"FIXTURE_FASTENER\", " +
                                               texts.fixture + ", 0)"};
    calls["SetLibrarySize"] = {QString(), "SetLibrarySize(0)"};
    calls["SetDefaultFastener"] = {QString(), "SetDefaultFastener(0, \"TF-32\")"};
    return calls;
}

// Commands with no call, with the reason.
const QMap<QString, QString> kNoCall = {
    {"OpenNyr", "takes a file name alone"},
};

// The arguments of a call, split at the commas outside strings and parentheses.
QStringList callArguments(const QString& call)
{
    const int open = call.indexOf('(');
    const QString inner = call.mid(open + 1, call.lastIndexOf(')') - open - 1);
    QStringList out;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (int i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (quoted && c == '\\' && i + 1 < inner.size()) {
            current += c;
            current += inner[++i];
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '(')
            ++depth;
        else if (!quoted && c == ')')
            --depth;
        if (!quoted && depth == 0 && c == ',') {
            out << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.trimmed().isEmpty())
        out << current.trimmed();
    return out;
}

QString callText(const QString& key, const QStringList& arguments, int at, const QString& value)
{
    QStringList args = arguments;
    for (int i = 0; i < args.size(); ++i)
        if (args[i] == "%R")
            args[i] = i == at ? value : QStringLiteral("1.5");
    return key.section('/', 0, 0) + "(" + args.join(", ") + ")";
}

// Numbers the script language holds that no float does: not a number, the infinities, and
// finite doubles beyond the float range.
const QStringList kNotFloats = {"NaN", "Infinity", "-Infinity", "1e39", "1e400", "-3.5e38"};

// Every command of the runner's table, with every real argument the table marks given a number that
// is no finite float, is refused at its line with the message naming that argument: the model
// stays as it was, and no log line is written.
TEST_F(nyScriptCommandTest, ARealArgumentThatIsNoFiniteFloatRefusesTheLine)
{
    ASSERT_TRUE(openScene(holes(4), {0, 1}));
    QStringList covered;
    for (const nyScriptCommand& command : scriptCommands()) {
        const QString name = QString::fromLatin1(command.name);
        const unsigned reals = command.realArguments;
        const QStringList keys = realArgumentCalls().keys().filter(
            QRegularExpression("^" + QRegularExpression::escape(name) + "(/|$)"));
        if (reals == 0) {
            EXPECT_TRUE(keys.isEmpty()) << name.toStdString() << " takes no real argument";
            continue;
        }
        EXPECT_FALSE(keys.isEmpty()) << name.toStdString() << " takes a real argument: add a call";
        for (const QString& key : keys) {
            covered << key;
            const RealCall& realCall = realArgumentCalls()[key];
            const QStringList& arguments = realCall.arguments;
            for (int i = 0; i < 32; ++i) {
                const bool real = reals & (1u << i);
                ASSERT_EQ(real, i < arguments.size() && arguments[i] == "%R")
                    << key.toStdString() << " argument " << i;
                if (!real)
                    continue;
                // The finite call acts, so the refused ones are no vacuous check.
                const QStringList before = nyWindowSession::modelText(m_scene.get());
                const int lines = m_window.m_lines.size();
                const QString good = callText(key, arguments, i, "1.5");
                ASSERT_EQ(run(good), SCRIPT_OK) << good.toStdString();
                EXPECT_EQ(nyWindowSession::modelText(m_scene.get()) != before, realCall.moves)
                    << good.toStdString();
                EXPECT_EQ(m_window.m_lines.size(), lines + 1);

                for (const QString& value : kNotFloats) {
                    const QString call = callText(key, arguments, i, value);
                    SCOPED_TRACE(call.toStdString());
                    const QStringList model = nyWindowSession::modelText(m_scene.get());
                    const QStringList logged = m_window.m_lines;
                    m_services.m_calls.clear();
                    EXPECT_EQ(m_manager.evaluate(call, "test.js").toStdString(),
                              m_manager.errorText(SCRIPT_BAD_FIRST_ARGUMENT + i).toStdString());
                    EXPECT_EQ(nyWindowSession::modelText(m_scene.get()).join('\n').toStdString(),
                              model.join('\n').toStdString());
                    EXPECT_EQ(m_window.m_lines.mid(logged.size()).join('\n').toStdString(), "");
                    EXPECT_FALSE(m_services.m_calls.contains("unsaved"));
                    for (const nyHoleTerm* h : m_scene->m_holes)
                        for (const nyV3d& p : h->posStart + h->posEnd)
                            EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) &&
                                        std::isfinite(p.z));
                }
            }
        }
    }
    // No call stands for a command the table does not have.
    covered.sort();
    QStringList listed = realArgumentCalls().keys();
    listed.sort();
    EXPECT_EQ(covered, listed);
}

// The runner's table marks exactly the arguments a command refuses when they are no finite float:
// every command called with each of its numbers in turn given as NaN on the project afresh. A
// number read as an integer takes NaN as 0; a real refuses NaN at its place, where 0 is taken
// (a refusal changes nothing, so 0 is tried on the same project).
TEST_F(nyScriptCommandTest, TheTableMarksTheRealArgumentsEachCommandRefusesAsNoFloat)
{
    const QMap<QString, CommandCall> calls = commandCalls();
    QStringList named;
    const auto afresh = [&](const CommandCall& c) {
        return openScene(holes(4), {0, 1}) && (c.setup.isEmpty() || run(c.setup) == SCRIPT_OK);
    };
    for (const nyScriptCommand& command : scriptCommands()) {
        const QString name = QString::fromLatin1(command.name);
        named << name;
        SCOPED_TRACE(name.toStdString());
        if (kNoCall.contains(name)) {
            EXPECT_EQ(command.realArguments, 0u) << "a command with a real argument needs a call";
            continue;
        }
        ASSERT_TRUE(calls.contains(name)) << "add a call of the command, or name it in kNoCall";
        const CommandCall& c = calls[name];
        ASSERT_TRUE(afresh(c));
        ASSERT_EQ(run(c.call), SCRIPT_OK) << c.call.toStdString();
        const QStringList arguments = callArguments(c.call);
        static const QRegularExpression number("^[-+]?[0-9.]+([eE][-+]?[0-9]+)?$");
        unsigned found = 0;
        for (int i = 0; i < arguments.size(); ++i) {
            if (!number.match(arguments[i]).hasMatch())
                continue;
            QStringList withNaN = arguments, withZero = arguments;
            withNaN[i] = "NaN";
            withZero[i] = "0";
            ASSERT_TRUE(afresh(c));
            if (run(name + "(" + withNaN.join(", ") + ")") != SCRIPT_BAD_FIRST_ARGUMENT + i)
                continue;
            const int zero = run(name + "(" + withZero.join(", ") + ")");
            EXPECT_NE(zero, SCRIPT_BAD_FIRST_ARGUMENT + i)
                << "argument " << i << " refuses 0 too: give the call a number 0 takes";
            if (zero != SCRIPT_BAD_FIRST_ARGUMENT + i)
                found |= 1u << i;
        }
        EXPECT_EQ(command.realArguments, found);
    }
    for (const QString& name : calls.keys() + kNoCall.keys())
        EXPECT_TRUE(named.contains(name)) << name.toStdString() << " is no command";
}

// A finite float is taken up to the float limit; a move that would carry a place past that
// limit is refused and leaves every place as it was.
TEST_F(nyScriptCommandTest, AMovePastTheFloatRangeIsRefused)
{
    ASSERT_TRUE(openScene(holes(4), {0, 1}));
    EXPECT_EQ(run("MoveHoles(0, -1e-30, \"HoleIndices(0)\")"), SCRIPT_OK);
    EXPECT_EQ(run("MoveHoles(0, 3.4e38, \"HoleIndices(0, 1)\")"), SCRIPT_OK);
    const QStringList model = nyWindowSession::modelText(m_scene.get());
    const QStringList lines = m_window.m_lines;
    m_services.m_calls.clear();
    EXPECT_EQ(run("MoveHoles(0, 3.4e38, \"HoleIndices(0, 1)\")"), SCRIPT_BAD_SECOND_ARGUMENT);
    EXPECT_EQ(nyWindowSession::modelText(m_scene.get()).join('\n').toStdString(),
              model.join('\n').toStdString());
    EXPECT_EQ(m_window.m_lines.mid(lines.size()).join('\n').toStdString(), "");
    EXPECT_FALSE(m_services.m_calls.contains("unsaved"));
    // A number in the wrong kind of value is refused as before.
    EXPECT_EQ(run("MoveHoles(0, \"1.5\", \"HoleIndices(0)\")"), SCRIPT_BAD_SECOND_ARGUMENT);
}

} // namespace
