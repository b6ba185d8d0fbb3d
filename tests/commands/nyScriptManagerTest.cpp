#include "commands/nyScriptManager.h"
#include "commands/nyScriptCommands.h"
#include "commands/nyScriptLiteral.h"
#include "nyHardNames.h"
#include "scene/nyGlScene.h"

#include <QScriptEngine>
#include <QScriptValueIterator>
#include <QTimer>

#include <gtest/gtest.h>

#include <iterator>

namespace {

struct EvalCase
{
    const char* text;
    const char* expected;
};

TEST(nyScriptManager, EvaluationTable)
{
    nyKLDScriptManager manager;
    const EvalCase cases[] = {
        {"0", ""},
        {"0.5", ""}, // truncates to 0: success
        {"3.9", "Second argument has invalid type"},
        {"-3.9", "Undefined error"},
        {"16", "Fixture index is invalid"},
        {"17", "Undefined error"},
        {"-1", "Undefined error"},
        {"4294967298", "First argument has invalid type"}, // wraps to 2 as ToInt32 does
        {"'a message'", "a message"},
        {"''", ""},
        {"true", ""},
        {"null", ""},
        {"undefined", ""},
        {"({a: 1})", ""},
        {"// Log was created at 2014_03_07 09_05_02", ""},
        {"new Error('made, not thrown')", "Script execute error"},
        {"Unknown(1)", "Syntax error: file = run.js, line number = 1"},
        {"\n\nUnknown(1)", "Syntax error: file = run.js, line number = 3"},
        {"OpenNyr(", "Syntax error: file = run.js, line number = 1"},
        {"throw 5", "Syntax error: file = run.js, line number = 1"},
        {"throw 0", "Syntax error: file = run.js, line number = 1"},
        {"\nthrow ''", "Syntax error: file = run.js, line number = 2"},
        {"OpenNyr()", "Command arguments count is invalid"},
        {"OpenNyr(1)", "First argument has invalid type"},
        {"OpenNyr(\"a.nyr\")", "Unable to open project file"},
    };
    for (const EvalCase& c : cases)
        EXPECT_EQ(manager.evaluate(c.text, "run.js").toStdString(), c.expected) << c.text;
}

TEST(nyScriptManager, ResultTextsAndUndefinedCodes)
{
    nyKLDScriptManager manager;
    ASSERT_EQ(scriptResultTexts.size(), 17);
    EXPECT_EQ(manager.errorText(SCRIPT_OK), "OK");
    EXPECT_EQ(manager.errorText(SCRIPT_NO_SCENE), "Destination scene for term is invalid(nullptr)");
    EXPECT_EQ(manager.errorText(SCRIPT_PROJECT_NOT_OPENED), "Unable to open project file");
    EXPECT_EQ(manager.errorText(17), "Undefined error");
    EXPECT_EQ(manager.errorText(-1), "Undefined error");
    // Every non-zero code evaluates to its own text.
    for (int code = 1; code <= 16; ++code)
        EXPECT_EQ(manager.evaluate(QString::number(code), "f.js"), scriptResultTexts.at(code));
}

TEST(nyScriptManager, DefinitionsStayForLaterEvaluations)
{
    nyKLDScriptManager manager;
    EXPECT_EQ(manager.evaluate("var remembered = 5;", "a.js"), "");
    EXPECT_EQ(manager.evaluate("function twice(x) { return 2 * x; }", "a.js"), "");
    EXPECT_EQ(manager.evaluate("remembered", "a.js"), "Fourth argument has invalid type");
    EXPECT_EQ(manager.evaluate("twice(remembered) - 10", "a.js"), "");
    // A failure leaves the engine usable for the next row.
    EXPECT_NE(manager.evaluate("missing()", "a.js"), "");
    EXPECT_EQ(manager.evaluate("remembered - 5", "a.js"), "");
}

// The loop is long but finite: without event processing it would run to its end unstopped.
const char* const kLongLoop = "var n = 0;\nwhile (n < 3e8) { n = n + 1; }\nvar after = 1;";

TEST(nyScriptManager, RunningScriptProcessesEventsAndStops)
{
    nyKLDScriptManager manager;
    QString nested;
    bool evaluatingInside = false;
    QTimer::singleShot(100, [&] {
        evaluatingInside = manager.isEvaluating();
        nested = manager.evaluate("var nestedRan = 1;", "nested.js");
        manager.stop();
        manager.stop(); // a second request changes nothing
    });
    EXPECT_EQ(manager.evaluate(kLongLoop, "loop.js").toStdString(),
              "Script stopped by the user: file = loop.js");
    EXPECT_TRUE(evaluatingInside);
    EXPECT_FALSE(manager.isEvaluating());
    // A text handed in while another runs is refused, not run inside it.
    EXPECT_EQ(nested.toStdString(), nyScriptManagerBase::kBusyText.toStdString());
    EXPECT_FALSE(manager.engine()->globalObject().property("nestedRan").isValid());
    EXPECT_NE(manager.engine()->globalObject().property("after").toNumber(), 1.0);
    EXPECT_LT(manager.engine()->globalObject().property("n").toNumber(), 3e8);

    // The stop is not sticky: the engine runs the next text, and stop() without a running
    // text does nothing.
    manager.stop();
    EXPECT_EQ(manager.evaluate("var next = 2;", "loop.js"), "");
    EXPECT_EQ(manager.engine()->globalObject().property("next").toNumber(), 2.0);
    EXPECT_EQ(manager.evaluate("OpenNyr()", "loop.js"), "Command arguments count is invalid");
}

TEST(nyScriptManager, RegistersTheCommandsInOrderAndNothingElse)
{
    const char* names[] = {"OpenNyr",          "AddClampProbe",      "DeleteClampProbe",
                           "SelectSet",        "DeselectSet",        "AddFFE",
                           "DeleteFFE",        "AddFFEToSelected",   "DeleteFFEFromSelected",
                           "AddFFEToSet",      "DeleteFFEFromSet",   "DeleteFixture",
                           "AddFixture",       "DeleteFixtureSet",   "AddFixtureSet",
                           "DeleteHolesSet",   "AddHolesSet",        "ClearHolesSet",
                           "FillHolesSet",     "DeleteAllFixtures",  "RestoreAllFixtures",
                           "ModifyFixtureSet", "RollbackFixtureSet", "ModifyFixture",
                           "RollbackFixture",  "SetCurrentStage",    "CreateStage",
                           "CopyStage",        "RenameStage",        "DeleteStage",
                           "RestoreStage",     "RemoveLastStage",    "MoveHoles",
                           "SetStageGravity",  "SetLibraryEntry",    "SetLibrarySize",
                           "SetDefaultFastener"};
    // The 25 of old logs first, then the stage list's, then the hole move and the stage's
    // gravity load, then the fixture library's and the default fasteners'.
    ASSERT_EQ(scriptCommands().size(), int(std::size(names)));
    for (int i = 0; i < int(std::size(names)); ++i)
        EXPECT_STREQ(scriptCommands().at(i).name, names[i]);

    nyKLDScriptManager manager;
    EXPECT_EQ(nyKLDScriptManager::instance(), &manager);
    const QScriptValue global = manager.engine()->globalObject();
    for (const char* name : names)
        EXPECT_TRUE(global.property(name).isFunction()) << name;
    // Names are case-sensitive.
    EXPECT_FALSE(global.property("opennyr").isValid() && global.property("opennyr").isFunction());

    // No file, process, extension or debugger access reaches the script.
    for (const char* name : {"importExtension", "require", "load", "readFile", "File", "Process",
                             "QFile", "QProcess", "qsTr", "engine"})
        EXPECT_EQ(manager.evaluate(QString("typeof %1").arg(name), "g.js"), "undefined") << name;
    EXPECT_EQ(manager.evaluate("typeof __qt_extension_check", "g.js"), "undefined");
}

TEST(nyScriptManager, InstanceFollowsTheManagerLife)
{
    {
        nyKLDScriptManager manager;
        EXPECT_EQ(nyKLDScriptManager::instance(), &manager);
    }
    EXPECT_EQ(nyKLDScriptManager::instance(), nullptr);
}

TEST(nyScriptManager, DeletedSceneReadsAsNone)
{
    nyKLDScriptManager manager;
    EXPECT_EQ(manager.m_scene, nullptr);
    auto* scene = new nyGlScene(nullptr);
    manager.m_scene = scene;
    EXPECT_EQ(manager.m_scene, scene);
    delete scene; // closing the project deletes the scene
    EXPECT_EQ(manager.m_scene, nullptr);
}

struct CommandCase
{
    const char* call;
    int code;
};

// Argument count and kinds, checked first by every command (the texts and the scene are
// looked at in the command tests).
TEST(nyScriptManager, CommandArgumentChecks)
{
    nyKLDScriptManager manager;
    const CommandCase cases[] = {
        {"OpenNyr('p.nyr', 1)", 1},
        {"AddClampProbe('a', 1, 'n', 'p')", 1},
        {"AddClampProbe(1, 1, 'n', 'p', 'i')", 2},
        {"DeleteClampProbe()", 1},
        {"DeleteClampProbe('1')", 2},
        {"DeleteClampProbe(3)", 7},
        {"SelectSet('m', 'Select', 'i')", 1},
        {"DeselectSet('m', null, 'i', 'o')", 3},
        {"AddFFE('f', 0, 1)", 1},
        {"AddFFE('f', 0, 1, '2')", 5},
        {"AddFFE('f', 0, 1, 2)", 7},
        {"DeleteFFE(1, 2)", 1},
        {"DeleteFFE(-1)", 7},
        {"AddFFEToSelected('f', 'x')", 1},
        {"DeleteFFEFromSelected('f', 1)", 3},
        {"AddFFEToSet(1)", 2},
        {"DeleteFFEFromSet('h', 'h')", 1},
        {"DeleteFixture('t', 1)", 3},
        {"AddFixture('t', 'x', 'f')", 3},
        {"DeleteFixtureSet('t', 'i')", 1},
        {"DeleteHolesSet(1, 'i', 'h')", 2},
        {"DeleteAllFixtures(1)", 1},
        {"DeleteAllFixtures()", 7},
        {"RestoreAllFixtures('t')", 1},
        {"ModifyFixtureSet('t', 'm', 'd', 'i')", 3},
        {"RollbackFixtureSet('t', 'f', 'i', 'x')", 1},
        {"ModifyFixture('0', 't', 'd')", 2},
        {"RollbackFixture(0, 't')", 1},
    };
    for (const CommandCase& c : cases) {
        const QScriptValue value = manager.engine()->evaluate(c.call);
        ASSERT_TRUE(value.isNumber()) << c.call;
        EXPECT_EQ(value.toInt32(), c.code) << c.call;
    }
}

// A name holding every character that could end or break a literal comes back unchanged, and
// cannot smuggle a second statement into a replayed line.
TEST(nyScriptLiteral, SurvivesTheEngineUnchanged)
{
    const QString names[] = {
        "Fastener01",
        "",
        "a\"b\\c",
        "end\"); DeleteAllFixtures(); (\"",
        "back\\",
        "line\r\nbreak",
        QString("sep") + QChar(0x2028) + QChar(0x2029) + "x",
        QString::fromUtf8("D:/proj/wing \xc3\xa9.nyr"),
    };
    QStringList all(std::begin(names), std::end(names));
    for (const nyHardName& hard : hardNames() + controlCharacterNames())
        all << hard.name;
    QScriptEngine engine;
    for (const QString& name : all) {
        const QString literal = scriptStringLiteral(name);
        const QScriptValue value = engine.evaluate(literal);
        ASSERT_FALSE(engine.hasUncaughtException()) << literal.toStdString();
        ASSERT_TRUE(value.isString());
        EXPECT_EQ(value.toString(), name);
        // No control character: a line of the log holds no byte a text reader refuses.
        for (const QChar c : literal)
            EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() != 0x7f)
                << literal.toStdString() << " holds " << c.unicode();
    }
    // Ordinary names are only enclosed in quotes.
    EXPECT_EQ(scriptStringLiteral("Normal(2.5, 1e-05, -2)"), "\"Normal(2.5, 1e-05, -2)\"");
    EXPECT_EQ(scriptStringLiteral("C:/data/a.b.nyr"), "\"C:/data/a.b.nyr\"");

    // The injected call is not run: the argument arrives as one string.
    nyKLDScriptManager manager;
    const QString line = "OpenNyr(" + scriptStringLiteral(names[3]) + ");";
    EXPECT_EQ(manager.evaluate(line, "log.js"), manager.errorText(SCRIPT_PROJECT_NOT_OPENED));
    EXPECT_EQ(manager.evaluate("OpenNyr(" + scriptStringLiteral(names[5]) + ")", "log.js"),
              manager.errorText(SCRIPT_PROJECT_NOT_OPENED));
}

} // namespace
