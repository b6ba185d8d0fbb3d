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

// The arguments a command reads as reals, found by calling it: a call without arguments fails
// its count, but the command still asks for each argument in turn.
unsigned realArgumentsRead(nyKLDScriptManager& manager, const QString& name)
{
    nyScriptArguments::clearRealReads();
    manager.evaluate(name + "()", "probe.js");
    return nyScriptArguments::realReads();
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

// Every command of the runner's table, with every real argument it reads given a number that
// is no finite float, is refused at its line with the message naming that argument: the model
// stays as it was, and no log line is written.
TEST_F(nyScriptCommandTest, ARealArgumentThatIsNoFiniteFloatRefusesTheLine)
{
    ASSERT_TRUE(openScene(holes(4), {0, 1}));
    QStringList covered;
    for (const nyScriptCommand& command : scriptCommands()) {
        const QString name = QString::fromLatin1(command.name);
        const unsigned reals = realArgumentsRead(m_manager, name);
        // The table says so too, for the reader of the table.
        EXPECT_EQ(command.realArguments, reals) << name.toStdString();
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
