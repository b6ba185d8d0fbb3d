#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

class QScriptEngine;
class nyGlScene;

// Result code of a script command; 0 is success, every other code one fixed message.
enum nyScriptResult : int {
    SCRIPT_OK = 0,
    SCRIPT_BAD_ARGUMENT_COUNT = 1,
    SCRIPT_BAD_FIRST_ARGUMENT = 2,
    SCRIPT_BAD_SECOND_ARGUMENT = 3,
    SCRIPT_BAD_THIRD_ARGUMENT = 4,
    SCRIPT_BAD_FOURTH_ARGUMENT = 5,
    SCRIPT_BAD_FIFTH_ARGUMENT = 6,
    SCRIPT_NO_SCENE = 7,
    SCRIPT_BAD_FIXTURE_TEXT = 8,
    SCRIPT_BAD_HOLE_TEXT = 9,
    SCRIPT_BAD_CLAMP_TEXT = 10,
    SCRIPT_BAD_PROBE_TEXT = 11,
    SCRIPT_BAD_POINT_TEXT = 12,
    SCRIPT_BAD_SET_TEXT = 13,
    SCRIPT_PROJECT_NOT_OPENED = 14,
    SCRIPT_UNEXPECTED_TERM_TYPE = 15,
    SCRIPT_BAD_FIXTURE_INDEX = 16,
};

// The message of each result code, index = code (0 to 16).
extern const QStringList scriptResultTexts;

// Owner of the program's one script engine: evaluates a script text and turns its outcome into
// a message for the user (empty for success).
class nyScriptManagerBase
{
public:
    nyScriptManagerBase();
    nyScriptManagerBase(const nyScriptManagerBase&) = delete;
    nyScriptManagerBase& operator=(const nyScriptManagerBase&) = delete;

    // Deletes the engine; the scene is not touched.
    virtual ~nyScriptManagerBase();
    // The message of a result code.
    virtual QString errorText(int code) const = 0;

    // Runs text (its first line is line 1 of fileName, which names it in error messages). Empty
    // when it ran successfully; else the syntax-error text, "Script execute error", the message
    // of a non-zero numeric result, or a string result unchanged.
    // While it runs, the engine processes the window's events every kProcessEventsMs, so the
    // window stays responsive and stop() can end a script that does not end by itself. A text
    // handed in while another one runs is refused with kBusyText.
    QString evaluate(const QString& text, const QString& fileName);

    // True while evaluate() runs.
    bool isEvaluating() const { return m_evaluating; }
    // Ends the running evaluation at its next statement; it then returns "Script stopped by
    // the user: file = " and the file name. No effect when nothing runs.
    void stop();

    // Milliseconds between the event processing of a running script.
    static constexpr int kProcessEventsMs = 50;
    // The message of a text handed in while another one runs.
    static const QString kBusyText;

    // The engine; definitions of one evaluation stay for the next.
    QScriptEngine* engine() const { return m_engine; }

    QScriptEngine* m_engine = nullptr; // owned, no Qt parent
    // The open project's scene, set by the project opening. A guarded pointer: a deleted scene
    // reads as null, so the commands answer SCRIPT_NO_SCENE instead of touching freed memory.
    QPointer<nyGlScene> m_scene;

private:
    bool m_evaluating = false;
    bool m_stopRequested = false;
};

// The manager of this program: registers the script commands (each writing its line, with the
// arguments as given, to the script log once it has succeeded) and knows their messages.
// Exactly one exists at a time; the main window creates it at set-up and deletes it with
// itself. The commands reach it (and its scene) through instance().
class nyKLDScriptManager : public nyScriptManagerBase
{
public:
    nyKLDScriptManager();
    ~nyKLDScriptManager() override;

    // The entry of scriptResultTexts for 0 to 16, else "Undefined error".
    QString errorText(int code) const override;

    // The manager alive now; null before the first and after the last.
    static nyKLDScriptManager* instance() { return s_instance; }

    // A command that answered success but found nothing to act on (its line no longer fits
    // the model) notes why here: it writes no log line, and the Script tab's runner stops at
    // its line instead of reporting success. Nothing without a manager.
    static void noteRefusal(const QString& reason);
    // Refusals noted so far, and the reason of the last one.
    int refusalCount() const { return m_refusals; }
    QString lastRefusal() const { return m_lastRefusal; }

private:
    // Makes the 25 commands global functions of the engine, in their table order.
    void registerCommands();

    static nyKLDScriptManager* s_instance;
    int m_refusals = 0;
    QString m_lastRefusal;
};
