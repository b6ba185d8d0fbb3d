#include "commands/nyScriptManager.h"

#include "commands/nyScriptCommands.h"
#include "commands/nyScriptLiteral.h"
#include "commands/nyUndoWindow.h"
#include "scene/nyGlScene.h"

#include <QScriptEngine>
#include <QScriptValue>

const QStringList scriptResultTexts = {
    "OK",
    "Command arguments count is invalid",
    "First argument has invalid type",
    "Second argument has invalid type",
    "Third argument has invalid type",
    "Fourth argument has invalid type",
    "Fifth argument has invalid type",
    "Destination scene for term is invalid(nullptr)",
    "Fixture description is invalid",
    "Hole description is invalid",
    "Clamp description is invalid",
    "Probe description is invalid",
    "Point description is invalid",
    "Set description is invalid",
    "Unable to open project file",
    "Unexpected term type",
    "Fixture index is invalid",
};

const QString nyScriptManagerBase::kBusyText = QStringLiteral("Another script is running");

nyScriptManagerBase::nyScriptManagerBase() : m_engine(new QScriptEngine)
{
    m_engine->setProcessEventsInterval(kProcessEventsMs);
}

nyScriptManagerBase::~nyScriptManagerBase()
{
    delete m_engine;
    m_engine = nullptr;
    m_scene = nullptr;
}

QString nyScriptManagerBase::evaluate(const QString& text, const QString& fileName)
{
    // The events processed while a script runs may reach the runner again.
    if (m_evaluating)
        return kBusyText;
    m_evaluating = true;
    m_stopRequested = false;
    const QScriptValue result = m_engine->evaluate(text, fileName, 1);
    m_evaluating = false;
    if (m_stopRequested) {
        m_stopRequested = false;
        m_engine->clearExceptions();
        return QString("Script stopped by the user: file = %1").arg(fileName);
    }
    // Any uncaught exception fails the text, also one whose thrown value is no error object:
    // "throw 0" must not read as success, nor "throw 5" as a result code.
    if (m_engine->hasUncaughtException()) {
        // One pass over both arguments, so a "%1" inside the file name stays as it is.
        return QString("Syntax error: file = %1, line number = %2")
            .arg(fileName, QString::number(m_engine->uncaughtExceptionLineNumber()));
    }
    if (result.isError())
        return "Script execute error";
    if (result.isNumber()) {
        const qint32 code = result.toInt32(); // truncates towards zero, as the language does
        return code == 0 ? QString() : errorText(code);
    }
    if (result.isString())
        return result.toString();
    return QString();
}

void nyScriptManagerBase::stop()
{
    if (!m_evaluating || m_stopRequested)
        return;
    m_stopRequested = true;
    m_engine->abortEvaluation();
}

nyKLDScriptManager* nyKLDScriptManager::s_instance = nullptr;

nyKLDScriptManager::nyKLDScriptManager()
{
    s_instance = this; // before the commands are registered: they reach the manager through it
    registerCommands();
}

nyKLDScriptManager::~nyKLDScriptManager()
{
    if (s_instance == this)
        s_instance = nullptr;
}

QString nyKLDScriptManager::errorText(int code) const
{
    if (code < 0 || code >= scriptResultTexts.size())
        return "Undefined error";
    return scriptResultTexts.at(code);
}

namespace {

// An argument as the log writes it: the value the command was given, read back alike.
QString argumentLiteral(const QScriptValue& value)
{
    if (value.isNumber() || value.isBool() || value.isNull() || value.isUndefined())
        return value.toString(); // the language's own shortest exact form
    return scriptStringLiteral(value.toString());
}

// Every command, also one run from a script, writes its line to the script log once it has
// done its work: the log replays the script's changes with the window's.
QScriptValue runAndLog(QScriptContext* c, QScriptEngine* engine, void* data)
{
    const auto* command = static_cast<const nyScriptCommand*>(data);
    QStringList arguments;
    for (int i = 0; i < c->argumentCount(); ++i)
        arguments << argumentLiteral(c->argument(i));
    nyKLDScriptManager* manager = nyKLDScriptManager::instance();
    const int refusals = manager ? manager->refusalCount() : 0;
    const QScriptValue result = command->function(c, engine);
    // A refused command changed nothing: no line.
    const bool refused = manager && manager->refusalCount() != refusals;
    if (result.isNumber() && result.toInt32() == SCRIPT_OK && !refused)
        nyUndoSteps::log(QString::fromLatin1(command->name), arguments);
    return result;
}

} // namespace

void nyKLDScriptManager::noteRefusal(const QString& reason)
{
    if (!s_instance)
        return;
    ++s_instance->m_refusals;
    s_instance->m_lastRefusal = reason;
}

void nyKLDScriptManager::registerCommands()
{
    QScriptValue global = m_engine->globalObject();
    // The table is static: its entries outlive the engine.
    for (const nyScriptCommand& command : scriptCommands())
        global.setProperty(command.name,
                           m_engine->newFunction(runAndLog, const_cast<nyScriptCommand*>(&command)));
}
