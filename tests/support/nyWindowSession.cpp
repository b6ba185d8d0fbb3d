#include "nyWindowSession.h"

#include "app/nyWinMain.h"
#include "commands/nyScriptManager.h"
#include "commands/nyTermText.h"
#include "commands/nyUndoCommands.h"
#include "commands/nyUndoWindow.h"
#include "scene/nyClampTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"
#include "ui/nyDialogRunner.h"
#include "ui/nyDialogScript.h"
#include "ui/nyToolBar.h"
#include "ui/nyWinTree.h"
#include "ui/nyCustomizeHoles.h"
#include "ui/nyCustomizeTestSolversMode.h"
#include "ui/nyWinDialogArrangeGap.h"
#include "ui/nyWinDialogArrangeNumber.h"
#include "ui/nyWinDialogClampUpdate.h"
#include "ui/nyWinDialogFFEUpdate.h"
#include "ui/nyWinDialogHoleUpdate.h"
#include "ui/nyWinDialogProbeUpdate.h"
#include "ui/nyWinWork.h"
#include "view/nyGlWidget.h"

#include "nyScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScriptEngine>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

QString termText(const nyThroughConnectionTerm* term)
{
    // A drill's record keeps its per-part forces only: its normal force and force vector are
    // what the last edit or reading left, and Save does not write them.
    std::unique_ptr<nyThroughConnectionTerm> drill;
    if (term->type == FIXTURE_DRILL) {
        drill.reset(term->clone());
        if (auto* fixture = dynamic_cast<nyFixtureTerm*>(drill.get())) {
            fixture->forceX = fixture->forceY = fixture->forceZ = fixture->forceN = 0.0f;
            term = fixture;
        }
    }
    QString text =
        QString::number(term->type) + " " + writeConnectionTermText(term, "Fixture", false);
    if (const auto* clamp = dynamic_cast<const nyClampTerm*>(term))
        text += " " + writeClampTermText(clamp, "Clamp", false);
    else if (const auto* probe = dynamic_cast<const nyProbeTerm*>(term))
        text += " " + writeProbeTermText(probe, "Probe", false);
    else if (const auto* fixture = dynamic_cast<const nyFixtureTerm*>(term))
        text += " " + writeFixtureTermText(fixture, "Fixture", false) + " colour " +
                QString::number(fixture->color);
    return text;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first line where two models differ, for the failure text.
QString difference(const QStringList& want, const QStringList& got)
{
    for (int i = 0; i < std::max(want.size(), got.size()); ++i)
        if (want.value(i) != got.value(i))
            return QString("line %1: want [%2] got [%3]").arg(i).arg(want.value(i), got.value(i));
    return QString();
}

// The selected flags of the holes and of the current stage's fixtures, which the undo history
// keeps but Save does not.
QString selection(const nyNetScene* scene)
{
    QString flags;
    if (!scene)
        return flags;
    for (const nyHoleTerm* h : scene->m_holes)
        flags += h->selected ? '1' : '0';
    flags += '/';
    for (int i = 0; i < scene->stageFixtureCount(); ++i)
        flags += scene->stageFixture(i)->selected ? '1' : '0';
    return flags;
}

// Stage names the session gives: plain, with blanks, and with script quotes and commas.
const QStringList kStageNames = {"Tacking", "Final stage", "Drilled, \"B\"", "S2"};

} // namespace

// Counts the lines the window writes to the script log; the session records the model after
// each step, undo and redo at the count of lines written by then.
class nyWindowSession::LogTrace : public nyUndoWindow
{
public:
    int appendScriptLine(const QString& text) override
    {
        m_lines += text.split(QRegularExpression("[\r\n]+"), Qt::SkipEmptyParts).size();
        return nyUndoWindow::appendScriptLine(text);
    }
    void clear()
    {
        m_lines = 0;
        m_models.clear();
    }

    int m_lines = 0;
    QMap<int, QStringList> m_models; // lines written -> the model after the step that wrote them
};

nyWindowSession::nyWindowSession(nyWinMain& window, nyScriptedDialogs& dialogs,
                                 const QString& project, quint32 seed)
    : m_window(window), m_dialogs(dialogs), m_project(project), m_seed(seed), m_state(seed),
      m_trace(std::make_unique<LogTrace>())
{
    nyUndoWindow::install(m_trace.get());
}

nyWindowSession::~nyWindowSession()
{
    nyUndoWindow::install(nullptr);
}

QString nyWindowSession::firstReplayDifference(const QByteArray& log, int lines,
                                               const QMap<int, QStringList>& models)
{
    m_window.onActionOpenProject(m_project);
    if (const QString failure = loadScript("trace.js", log); !failure.isEmpty())
        return failure;
    nyDialogScript* runner = m_window.workspace()->scriptRunner();
    const QStringList rows = runner->lines();
    // The lines the steps wrote are the last rows of the log.
    const int offset = rows.size() - lines;
    if (offset < 0)
        return "the log holds fewer lines than the window wrote";
    for (int row = 0; row < rows.size(); ++row) {
        runner->onButtonStep();
        const int written = row + 1 - offset;
        if (written <= 0 || !models.contains(written))
            continue;
        const QStringList got = modelText(scene());
        if (got != models[written])
            return QString("first after log line %1 [%2]: %3")
                .arg(row)
                .arg(rows[row].left(200), difference(models[written], got));
    }
    return "no line differs";
}

QSet<QString> nyWindowSession::knownOpen()
{
    // Still pushed as steps that change nothing: Unselect All with nothing selected (Select
    // All with everything selected), Insert FFE into selected holes that fills none, a gravity
    // load file loaded again, a hole Remove refused because a stage's fixture holds it, and the
    // fixtures' dialogs, which give every field that reads alike its value again, and a clamp
    // or probe added at a node that has one of its kind already.
    return {"select all/e",  "select and fill/e",  "load gravity/e",
            "delete hole/e", "remove only hole/e", "change kind/e",
            "edit set/e",    "add clamp/e",        "add probe/e"};
}

nyTestProjectLayout nyWindowSession::projectLayout()
{
    nyTestProjectLayout layout;
    layout.columns = 4;
    layout.rows = 3;
    for (int i = 0; i < 8; ++i)
        layout.holes << QPoint(i % 4, i / 4);
    layout.fastenedHoles = {0, 1};
    return layout;
}

QStringList nyWindowSession::kinds()
{
    return {"add fastener",
            "add clamp",
            "add probe",
            "select and fill",
            "delete fixture",
            "edit fixture",
            "move fixture",
            "edit set",
            "delete set",
            "clear holes",
            "delete hole",
            "stage switch",
            "stage create",
            "stage copy",
            "stage rename",
            "stage delete",
            "script line",
            "open cancelled",
            "open during script",
            "tool bar button",
            "undo",
            "redo",
            "remove fastenings",
            "load fastenings",
            "fastening command",
            "arrange by number",
            "calculate forces",
            "test solvers",
            "load gap",
            "add rivet",
            "add drill",
            "arrange by gap",
            "change forces",
            "forces by diameter",
            "load gravity",
            "move holes",
            "load gap txt",
            "reset stencil",
            "load stg gaps",
            "load statistics",
            "interpolate gap",
            "load grid",
            "arrange by probability",
            "fastening library",
            "default fasteners",
            "select all",
            "edit hole set",
            "change kind",
            "load list twice",
            "edit only hole",
            "rename only hole",
            "remove only hole",
            "fill mixed defaults",
            "move hole by dialog"};
}

QString nyWindowSession::actionKey(const QAction* action)
{
    QString text = action->text();
    // The recent projects carry their number and the file's name.
    static const QRegularExpression recent("^&[1-9] ");
    if (recent.match(text).hasMatch())
        return QStringLiteral("recent project");
    text.remove(QLatin1Char('&'));
    return text.trimmed();
}

namespace {

// Whether menu is the one a menu bar or tool bar shows behind its overflow arrow, which holds
// the bar's actions that do not fit at the bar's width.
bool isOverflowMenu(const QMenu* menu)
{
    const QWidget* bar = menu->parentWidget();
    if (!qobject_cast<const QMenuBar*>(bar) && !qobject_cast<const QToolBar*>(bar))
        return false;
    for (const QToolButton* arrow : bar->findChildren<const QToolButton*>())
        if (arrow->menu() == menu && arrow->objectName().endsWith(QLatin1String("_ext_button")))
            return true;
    return false;
}

// Where an action sits, for a key that its text alone does not make unique: the menus and tool
// bars that show it, by title ("menu bar" for a menu of the bar), "tool bar toggle" for the
// action a tool bar makes to show and hide itself, or else the class of what owns it.
QString placeOf(const QAction* action)
{
    QStringList places;
    for (const QWidget* widget : action->associatedWidgets()) {
        QString name;
        if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
            // The overflow menu of a menu bar too narrow for its menus shows the bar's own
            // actions: where they sit does not change with the window's width.
            if (isOverflowMenu(menu))
                continue;
            name = menu->title();
        } else if (const auto* bar = qobject_cast<const QToolBar*>(widget))
            name = bar->windowTitle();
        else if (qobject_cast<const QMenuBar*>(widget))
            name = QStringLiteral("menu bar");
        else
            continue;
        name.remove(QLatin1Char('&'));
        if (name.isEmpty())
            name = QLatin1String(widget->parent() ? widget->parent()->metaObject()->className()
                                                  : "context menu");
        if (!places.contains(name))
            places << name;
    }
    const auto* bar = qobject_cast<const QToolBar*>(action->parent());
    if (places.isEmpty() && bar && bar->toggleViewAction() == action)
        places << QStringLiteral("tool bar toggle");
    if (places.isEmpty() && action->parent())
        places << QLatin1String(action->parent()->metaObject()->className());
    places.sort();
    return places.join(QLatin1Char('/'));
}

// The group box that holds a widget, for buttons of one text in one dialog.
QString groupOf(const QWidget* widget)
{
    for (const QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (const auto* box = qobject_cast<const QGroupBox*>(w))
            return box->title().remove(QLatin1Char('&'));
    return widget->objectName();
}

} // namespace

QVector<QPair<QString, QAction*>> nyWindowSession::windowActions(QWidget& window)
{
    // The window's children, and the actions of the context menus made without a parent
    // (shown with exec), which are nobody's children.
    QList<QAction*> all = window.findChildren<QAction*>();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(top)) {
            all += menu->actions();
            all += menu->findChildren<QAction*>();
        }
    }
    QVector<QAction*> actions;
    QMap<QString, int> texts;
    bool recent = false;
    for (QAction* action : qAsConst(all)) {
        const QString key = actionKey(action);
        if (action->isSeparator() || key.isEmpty() || actions.contains(action))
            continue;
        if (key == QLatin1String("recent project")) {
            if (recent)
                continue;
            recent = true;
        }
        actions << action;
        ++texts[key];
    }
    QVector<QPair<QString, QAction*>> keyed;
    for (QAction* action : qAsConst(actions)) {
        const QString key = actionKey(action);
        keyed.append({texts.value(key) > 1 ? key + " (" + placeOf(action) + ")" : key, action});
    }
    return keyed;
}

QVector<QPair<QString, QPushButton*>> nyWindowSession::dialogButtons(QDialog& dialog)
{
    const QList<QPushButton*> buttons = dialog.findChildren<QPushButton*>();
    QStringList texts;
    for (const QPushButton* button : buttons)
        texts << button->text().remove('&');
    QVector<QPair<QString, QPushButton*>> keyed;
    for (QPushButton* button : buttons) {
        const QString text = button->text().remove('&');
        if (text.isEmpty())
            continue;
        // Buttons of one text are told apart by the group that holds each.
        keyed.append({dialog.windowTitle() + ": " + text +
                          (texts.count(text) > 1 ? " (" + groupOf(button) + ")" : QString()),
                      button});
    }
    return keyed;
}

QStringList nyWindowSession::windowActionKeys(nyWinMain& window)
{
    QStringList keys;
    for (const auto& action : windowActions(window))
        keys << action.first;
    // The buttons of the dialogs that act on the project themselves, by dialog and text.
    nyDialogRunner::install([&keys](QDialog& dialog) {
        for (const auto& button : dialogButtons(dialog))
            keys << button.first;
        return int(QDialog::Rejected);
    });
    window.onActionCustomize();
    nyDialogRunner::install(nullptr);
    keys.sort();
    return keys;
}

namespace {

// The keys that the lists below write twice (a map keeps one of the entries).
QStringList& keysWrittenTwice()
{
    static QStringList keys;
    return keys;
}

// A list keyed by action, noting a key written twice.
QMap<QString, QString> keyedList(std::initializer_list<std::pair<QString, QString>> entries)
{
    QMap<QString, QString> list;
    for (const auto& [key, value] : entries) {
        if (list.contains(key))
            keysWrittenTwice() << key;
        list.insert(key, value);
    }
    return list;
}

} // namespace

QStringList nyWindowSession::keysListedTwice()
{
    keysWrittenTwice().clear();
    drawnActions();
    unchangingActions();
    return keysWrittenTwice();
}

QMap<QString, QString> nyWindowSession::drawnActions()
{
    return keyedList({
        {"Open project", "open cancelled"},
        {"Undo", "undo"},
        {"Redo", "redo"},
        {"Add Fastener", "add fastener"},
        {"Add Clamp", "add clamp"},
        {"Add Probe", "add probe"},
        {"Select single", "select and fill"},
        {"Create empty stage", "stage create"},
        {"Copy", "stage copy"},
        {"Rename", "stage rename"},
        {"Delete", "stage delete"},
        {"Remove fastenings", "remove fastenings"},
        {"Load fastenings", "load fastenings"},
        {"Run fastening command", "fastening command"},
        {"Arrange by number", "arrange by number"},
        {"Calculate forces", "calculate forces"},
        {"Customize", "test solvers"},
        {"Customize: Test solvers", "test solvers"},
        {"Load Init gap from bin file", "load gap"},
        {"Add Rivet", "add rivet"},
        {"Add Dril", "add drill"},
        {"Arrange by gap", "arrange by gap"},
        {"Change forces in fasteners", "change forces"},
        {"Load force by diameters", "forces by diameter"},
        {"Load gravity", "load gravity"},
        {"Customize: Move", "move holes"},
        {"Load Init gap from txt file", "load gap txt"},
        {"Reset stg template", "reset stencil"},
        {"Load Init gaps based on stg points", "load stg gaps"},
        {"Load statistics", "load statistics"},
        {"Interpolate initial gap", "interpolate gap"},
        {"Load coordinate grid", "load grid"},
        {"Arrange by probability", "arrange by probability"},
        {"Fastening library", "fastening library"},
        {"Default fasteners", "default fasteners"},
        {"Select All", "select all"},
        {"Unselect All", "select all"},
    });
}

QMap<QString, QString> nyWindowSession::unchangingActions()
{
    const QString view = "changes the view, not the project";
    const QString writes = "writes files of its own; the project stays as it is";
    const QString results = "calculates and shows results, which Save does not write";
    const QString menu = "opens its menu";
    const QString selects = "selects or deselects: Save writes no selection";
    const QString tool = "a tool run under the tool-run snapshot, which puts back the fixtures "
                         "and the initial gap unless it keeps its result as an undo step";
    const QString settings = "changes settings of the program, which are not the project's";
    QMap<QString, QString> reasons = keyedList({
        {"File", menu}, {"View", menu}, {"Gap", menu}, {"Fastening", menu}, {"Tools", menu},
        {"Help (menu bar)", menu}, {"View point", menu}, {"Control type", menu},
        {"Close project", "leaves the project after its own save question"},
        {"Save project", "writes the project as it is (check d of every segment)"},
        {"Save project as...", "writes the project as it is under another name"},
        {"recent project", "opens a project as Open project does, with the same question"},
        {"Exit", "closes the window after its own save question"},
        {"Help topics", "shows the manual"}, {"Help (Main Tool Bar)", "shows the manual"},
        {"About", "shows the about box"},
        {"Export net", writes}, {"Export model for cluster version", writes},
        {"Export contact zone", writes}, {"Report monitor results", writes},
        {"Save Init gap to bin file", writes}, {"Save Init gap to txt file", writes},
        {"Save current gap to txt file", writes}, {"Save cloud of current gaps", writes},
        {"Save stg template", writes}, {"Compare Init gaps", writes},
        {"Save current fastenings", writes}, {"Save SLV file", writes},
        {"Export fast data in Excel", writes}, {"Save screenshot", writes},
        {"Save list of screenshots", writes}, {"Export node indices for holes", writes},
        {"Add contact MPC to bdf file", writes}, {"Add contact forces to bdf file", writes},
        {"Export Init gaps for cluster version", tool},
        {"Generate tangential gap in holes", writes},
        {"Load tangential gap in holes", "reads the hole shifts for the solver's next run"},
        {"Calculate", results}, {"Calculate forces in nodes", results},
        {"Calculate pressure", results}, {"Load force results", results},
        {"Plot statistics", results}, {"Display info", results}, {"Monitor points", results},
        {"Point explore", results},
        {"Random gap generator", tool}, {"Random force generator", tool},
        {"Verify arrangement for gap cloud", tool}, {"Calculate forces for gap cloud", tool},
        {"Select identical", selects},
        {"Unselect identical", selects}, {"Unselect single", selects},
        {"Select quad", selects}, {"Unselect quad", selects}, {"Finish group", selects},
        {"FFE order mode", settings},
        {"Customize: OK", settings}, {"Customize: Cancel", settings},
        {"Customize: Default", settings}, {"Customize: Pick folder (Data storage)", settings},
        {"Customize: Pick folder (Temporary data storage)", settings},
        {"Load points", "projects named points onto the model for the view; Save writes no "
                        "points"},
        {"Run CFEM", writes},
    });
    for (const char* text :
         {"Workspace", "Status bar", "Range", "Main Tool Bar (nyWinMain)",
          "Main Tool Bar (tool bar toggle)", "View Tool Bar (nyWinMain)",
          "View Tool Bar (tool bar toggle)", "Solid/wire",
          "Light on/off", "Separate junction area", "Camera isometric", "Camera front",
          "Camera back", "Camera top", "Camera bottom", "Camera left", "Camera right",
          "Camera rotate", "Camera pan", "Camera save", "Camera load", "Calculate Tool Bar",
          "View Results Tool Bar",
          "Perspective/Orthogonal projection", "Camera Zoom to fit model", "No texture",
          "Texture rainbow", "Texture binary", "Rainbow balls", "Vectors on/off",
          "Global scale range", "Local scale range", "User scale range"}) {
        if (reasons.contains(text))
            keysWrittenTwice() << text;
        reasons.insert(text, view);
    }
    return reasons;
}

QStringList nyWindowSession::modelText(const nyNetScene* scene)
{
    QStringList lines;
    if (!scene)
        return {"no project"};
    lines << QString("current %1").arg(scene->m_currentStage);
    for (const nyOperationStage* stage : scene->m_stages) {
        QStringList parts;
        for (int p : stage->stageParts())
            parts << QString::number(p);
        // One substitution: a stage named "%1" stays as it is.
        lines << QString("stage [%1] current %2 parts %3 load %4")
                     .arg(stage->name(), QString::number(stage->isCurrent()), parts.join(","),
                          stage->gravityLoadFile());
        for (const nyThroughConnectionTerm* term : stage->terms())
            lines << "  " + termText(term);
    }
    // A hole's place on the nets as an opening derives it: the pivot, its net cell and the
    // stack of each net (the hole's text leaves them out below, with the fixtures' places).
    for (const nyHoleTerm* h : scene->m_holes) {
        QStringList stacks;
        for (int c : h->netComplexNodes)
            stacks << QString::number(c);
        lines << "hole " + writeHoleTermText(h, "Hole", false) +
                     (h->installedFixture ? " filled" : " empty") + " default [" +
                     h->defaultFastenerName + "]" +
                     QString(" pivot part %1 cell %2 at %3 %4 stacks %5")
                         .arg(h->pivotPartIndex)
                         .arg(h->pivotCellIndex)
                         .arg(double(h->uTexCoord), 0, 'g', 6)
                         .arg(double(h->vTexCoord), 0, 'g', 6)
                         .arg(stacks.join(","));
    }
    // The fixture library and the default fastener of each hole size, which Save writes too
    // (the links by size: a link made again for a hole put back comes last).
    for (const nyFixtureTerm* entry : scene->m_fixtureLibrary.entries())
        lines << "library " + termText(entry) + " colour " + QString::number(entry->color);
    QStringList links;
    for (const nyFastenerHoleLink& link : scene->m_fastenerHoleLinks)
        links << "default " + QString::number(double(link.size), 'g', 9) + " [" +
                     link.fastenerName + "]";
    links.sort();
    lines << links;
    // The position in the stage, the last result (of a hole: the gap the last solve found
    // there) and where on the net a fixture sits are worked out again, not kept.
    static const QRegularExpression worked("(?<![A-Za-z])(index|result|pivotPartIndex|"
                                           "pivotCellIndex|uTexCoord|vTexCoord): [^,)]*|"
                                           "(?<=Hole\\()gap: [^,)]*");
    for (QString& line : lines)
        line.replace(worked, "");
    return lines;
}

quint32 nyWindowSession::draw()
{
    m_state = m_state * 214013u + 2531011u;
    return (m_state >> 16) & 0x7fff;
}

int nyWindowSession::below(int n)
{
    return n <= 0 ? 0 : int(draw() % quint32(n));
}

nyNetScene* nyWindowSession::scene() const
{
    return m_window.view()->scene();
}

bool nyWindowSession::skipped(const QString& kind, const QString& check) const
{
    return m_knownOpen.contains(kind) || m_knownOpen.contains(kind + "/" + check);
}

QString nyWindowSession::loadScript(const QString& name, const QByteArray& text)
{
    const QString path = QFileInfo(m_project).absolutePath() + "/" + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return "cannot write " + path;
    file.close();
    m_dialogs.answer(path);
    m_window.workspace()->scriptRunner()->onButtonOpen();
    return QString();
}

QString nyWindowSession::runScript(const QString& name, const QByteArray& text)
{
    if (const QString failure = loadScript(name, text); !failure.isEmpty())
        return failure;
    nyDialogScript* runner = m_window.workspace()->scriptRunner();
    runner->onButtonRun();
    return runner->m_lineStatus->text();
}

QString nyWindowSession::folder() const
{
    return QFileInfo(m_project).absolutePath();
}

bool nyWindowSession::writeFile(const QString& name, const QByteArray& text) const
{
    QFile file(folder() + "/" + name);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text) == text.size();
}

void nyWindowSession::triggerAction(const QString& text)
{
    QAction* action = m_window.getHorToolBar()->action(text);
    if (!action)
        return;
    // As a person finds it once the state the session built enables it.
    action->setEnabled(true);
    action->trigger();
}

void nyWindowSession::singleSelection()
{
    nyNetScene* s = scene();
    if (s && s->m_selectionMode != SELECTION_MODE_SINGLE)
        m_window.getHorToolBar()->onActionSelectionMode(SELECTION_MODE_SINGLE);
}

QString nyWindowSession::prepareFiles()
{
    nyNetScene* s = scene();
    // A rivet and a drill of the fastener's diameter in the library, for Add Rivet and Add
    // Dril, saved with the project so that every opening has them.
    const nyFixtureTerm* fastener = nullptr;
    bool rivet = false, drill = false;
    for (const nyFixtureTerm* entry : s->m_fixtureLibrary.entries()) {
        if (entry->type == FIXTURE_FASTENER && !fastener)
            fastener = entry;
        rivet = rivet || entry->type == FIXTURE_RIVET;
        drill = drill || entry->type == FIXTURE_DRILL;
    }
    if (fastener && (!rivet || !drill)) {
        const float diameter = fastener->diameter;
        for (int type : {FIXTURE_RIVET, FIXTURE_DRILL}) {
            if (type == FIXTURE_RIVET ? rivet : drill)
                continue;
            nyFixtureTerm* entry = s->m_fixtureLibrary.addEntry(type);
            if (!entry)
                return "cannot add a library entry";
            entry->name = type == FIXTURE_RIVET ? "R-session" : "D-session";
            entry->diameter = diameter;
        }
        m_dialogs.answer(int(QMessageBox::Yes));
        m_window.onActionSaveProject();
        if (m_window.hasUnsavedChanges())
            return "cannot save the library";
    }
    // The project's fixtures as a fixture list, also as the solver test's only set.
    if (!s->saveInstalledFixtures(folder() + "/sessionSet.dat"))
        return "cannot write the fixture list";
    QDir().mkpath(folder() + "/fixinst");
    QFile::remove(folder() + "/fixinst/set.dat");
    if (!QFile::copy(folder() + "/sessionSet.dat", folder() + "/fixinst/set.dat"))
        return "cannot write the solver test's set";
    // Two gravity load files (a load without matrices).
    if (!writeFile("sessionGravity0.dat", "Value = 2\r\nDirection = 0 0 -1\r\n") ||
        !writeFile("sessionGravity1.dat", "Value = 3.5\r\nDirection = 1 0 0\r\n"))
        return "cannot write the gravity files";
    // Two initial gaps as bin files: one of its own, and the project's.
    nyGapField gaps;
    s->initialGapField(gaps);
    nyGapField changed = gaps;
    for (QVector<float>& entry : changed)
        for (float& value : entry)
            value += 0.05f;
    for (int i = 0; i < 2; ++i) {
        s->setInitialGapField(i == 0 ? changed : gaps);
        m_dialogs.answer(folder() + QString("/sessionGap%1.bin").arg(i));
        triggerAction("Save Init gap to bin file");
        if (!QFile::exists(folder() + QString("/sessionGap%1.bin").arg(i)))
            return "cannot write the gap file";
    }
    if (const QString failure = prepareGapFiles(); !failure.isEmpty())
        return failure;
    if (const QString failure = prepareProbabilityCloud(); !failure.isEmpty())
        return failure;
    return QString();
}

bool nyWindowSession::step(const QString& kind)
{
    nyNetScene* s = scene();
    QUndoStack* stack = m_window.undoStack();
    const int fixtures = s->stageFixtureCount();
    const bool haveStage = s->m_currentStage >= 0;
    // Holes, and the empty ones.
    QVector<int> empty;
    for (int h = 0; h < s->m_holes.size(); ++h)
        if (!s->m_holes[h]->installedFixture)
            empty << h;
    // Positions of the stage's rivets, fasteners and drills.
    QVector<int> holeKinds;
    for (int i = 0; i < fixtures; ++i)
        if (s->stageFixture(i)->isFastenerKind())
            holeKinds << i;
    auto someOf = [&](const QVector<int>& from) {
        QVector<int> picked;
        for (int v : from)
            if (below(2) == 0)
                picked << v;
        if (picked.isEmpty() && !from.isEmpty())
            picked << from[below(from.size())];
        return picked;
    };
    nyWinWork* work = m_window.workspace();
    nyWinTreeOperation* stages = work->operationTree();

    if (kind == "add fastener") {
        if (!haveStage || empty.isEmpty())
            return false;
        // The tool, then a click on an empty hole: the hole's default fastener goes in.
        singleSelection();
        QAction* tool = m_window.getHorToolBar()->action("Add Fastener");
        tool->setEnabled(true);
        if (!tool->isChecked())
            tool->trigger();
        m_window.onSelectHole(empty[below(empty.size())]);
        tool->trigger(); // the tool off again
    } else if (kind == "add clamp" || kind == "add probe") {
        if (!haveStage)
            return false;
        stack->push(new nyCommandAddClampProbe(kind == "add clamp" ? FIXTURE_CLAMP : FIXTURE_PROBE,
                                               0, below(12)));
    } else if (kind == "select and fill") {
        if (!haveStage || empty.isEmpty())
            return false;
        stack->push(new nyCommandSelectSet(someOf(empty), SELECTION_MODE_HOLE_GROUP, true));
        stack->push(new nyCommandAddFFEToSelected(nullptr));
    } else if (kind == "delete fixture") {
        if (fixtures == 0)
            return false;
        // A click on the fixture, and Remove in its edit dialog.
        singleSelection();
        const int position = below(fixtures);
        nyDialogRunner::install([](QDialog& dialog) {
            if (auto* ffe = qobject_cast<nyWinDialogFFEUpdate*>(&dialog))
                ffe->onPressedRemove();
            else if (auto* clamp = qobject_cast<nyWinDialogClampUpdate*>(&dialog))
                clamp->onPressedRemove();
            else if (auto* probe = qobject_cast<nyWinDialogProbeUpdate*>(&dialog))
                probe->onPressedRemove();
            return dialog.result();
        });
        m_window.editFixture(nyGlScene::FIXTURE_PICK_BASE + position);
        nyDialogRunner::install(nullptr);
    } else if (kind == "edit fixture") {
        if (holeKinds.isEmpty())
            return false;
        // The fixture dialog: a new name and force along the fixture's normal, then OK.
        singleSelection();
        const int position = holeKinds[below(holeKinds.size())];
        const QString force = QString::number(10 * below(50));
        nyDialogRunner::install([force](QDialog& dialog) {
            auto* ffe = qobject_cast<nyWinDialogFFEUpdate*>(&dialog);
            if (!ffe)
                return 0;
            ffe->m_name->setText(ffe->m_name->text() + "x");
            ffe->m_forceNormal->setText(force);
            emit ffe->m_forceNormal->editingFinished();
            ffe->onPressedOK();
            return dialog.result();
        });
        m_window.editFixture(nyGlScene::FIXTURE_PICK_BASE + position);
        nyDialogRunner::install(nullptr);
    } else if (kind == "move fixture") {
        // No dialog moves a fixture: the command a ModifyFixture line gives, the fixture put
        // into another empty hole.
        if (holeKinds.isEmpty() || empty.isEmpty())
            return false;
        const int position = holeKinds[below(holeKinds.size())];
        std::unique_ptr<nyThroughConnectionTerm> copy(s->stageFixture(position)->clone());
        auto* fixture = dynamic_cast<nyFixtureTerm*>(copy.get());
        fixture->holeIndex = empty[below(empty.size())];
        stack->push(new nyCommandModFixture(position, copy.get()));
    } else if (kind == "edit set") {
        if (holeKinds.isEmpty())
            return false;
        // The group dialog of the rivets, fasteners and drills: a normal force entered, then
        // OK. (Its check boxes are the labels shown: they set the fixtures' label flags at
        // once, outside the undo history, and are left alone here.)
        const QString force = QString::number(10 * below(50));
        QList<nyThroughConnectionTerm*> terms;
        for (int position : someOf(holeKinds))
            terms << s->stageFixture(position);
        // The group dialog is of the first one's kind: the set is of that kind only.
        const int type = terms.first()->type;
        terms.erase(std::remove_if(terms.begin(), terms.end(),
                                   [type](const nyThroughConnectionTerm* t) {
                                       return t->type != type;
                                   }),
                    terms.end());
        nyDialogRunner::install([force](QDialog& dialog) {
            auto* ffe = qobject_cast<nyWinDialogFFEUpdate*>(&dialog);
            if (!ffe)
                return 0;
            ffe->m_forceNormal->setText(force);
            emit ffe->m_forceNormal->editingFinished();
            ffe->onPressedOK();
            return dialog.result();
        });
        m_window.editTermSet(terms);
        nyDialogRunner::install(nullptr);
    } else if (kind == "edit hole set") {
        // The hole group dialog: a new diameter for every hole of one size, or for a few
        // holes, then Update.
        if (s->m_holes.isEmpty())
            return false;
        QList<nyThroughConnectionTerm*> terms;
        if (below(2) == 0) {
            const float size = s->m_holes[below(s->m_holes.size())]->size;
            for (nyHoleTerm* h : qAsConst(s->m_holes))
                if (h->size == size)
                    terms << h;
        } else {
            QVector<int> all;
            for (int h = 0; h < s->m_holes.size(); ++h)
                all << h;
            for (int h : someOf(all))
                terms << s->m_holes[h];
        }
        const QString diameter = QString::number(3.2 + 0.8 * below(3));
        nyDialogRunner::install([diameter](QDialog& dialog) {
            auto* hole = qobject_cast<nyWinDialogHoleUpdate*>(&dialog);
            if (!hole)
                return 0;
            hole->findChild<QLineEdit*>("m_D")->setText(diameter);
            hole->onPressedUpdate();
            return dialog.result();
        });
        m_window.editTermSet(terms);
        nyDialogRunner::install(nullptr);
    } else if (kind == "change kind") {
        // The type combo box of a fixture's own dialog, or of the group dialog of fixtures of
        // its kind, set to another kind, at times with a force typed, then OK.
        if (holeKinds.isEmpty())
            return false;
        const int position = holeKinds[below(holeKinds.size())];
        const int type = s->stageFixture(position)->type;
        const bool group = below(2) == 0;
        const int item = below(3);
        const QString force = below(2) == 0 ? QString::number(10 * below(50)) : QString();
        nyDialogRunner::install([item, force](QDialog& dialog) {
            auto* ffe = qobject_cast<nyWinDialogFFEUpdate*>(&dialog);
            if (!ffe)
                return 0;
            ffe->findChild<QComboBox*>("m_comboType")->setCurrentIndex(item);
            if (!force.isEmpty()) {
                ffe->m_forceNormal->setText(force);
                emit ffe->m_forceNormal->editingFinished();
            }
            ffe->onPressedOK();
            return dialog.result();
        });
        if (group) {
            QList<nyThroughConnectionTerm*> terms;
            for (int p : someOf(holeKinds))
                if (s->stageFixture(p)->type == type)
                    terms << s->stageFixture(p);
            if (terms.isEmpty())
                terms << s->stageFixture(position);
            m_window.editTermSet(terms);
        } else {
            singleSelection();
            m_window.editFixture(nyGlScene::FIXTURE_PICK_BASE + position);
        }
        nyDialogRunner::install(nullptr);
    } else if (kind == "load list twice") {
        // The stage's fixtures saved as a list and loaded back twice: equal clamps and probes
        // side by side, which later steps edit and delete one by one.
        if (!haveStage || fixtures == 0)
            return false;
        m_dialogs.answer(folder() + "/sessionTwice.dat");
        triggerAction("Save current fastenings");
        for (int i = 0; i < 2; ++i) {
            m_dialogs.answer(folder() + "/sessionTwice.dat");
            triggerAction("Load fastenings");
        }
    } else if (kind == "delete set") {
        QVector<int> all;
        for (int i = 0; i < fixtures; ++i)
            all << i;
        if (all.isEmpty())
            return false;
        // The group dialog of the first one's kind, and Remove.
        QList<nyThroughConnectionTerm*> terms;
        for (int position : someOf(all))
            terms << s->stageFixture(position);
        const int type = terms.first()->type;
        terms.erase(std::remove_if(terms.begin(), terms.end(),
                                   [type](const nyThroughConnectionTerm* t) {
                                       return t->type != type;
                                   }),
                    terms.end());
        nyDialogRunner::install([](QDialog& dialog) {
            if (auto* ffe = qobject_cast<nyWinDialogFFEUpdate*>(&dialog))
                ffe->onPressedRemove();
            else if (auto* clamp = qobject_cast<nyWinDialogClampUpdate*>(&dialog))
                clamp->onPressedRemove();
            else if (auto* probe = qobject_cast<nyWinDialogProbeUpdate*>(&dialog))
                probe->onPressedRemove();
            return dialog.result();
        });
        m_window.editTermSet(terms);
        nyDialogRunner::install(nullptr);
    } else if (kind == "clear holes" || kind == "delete hole") {
        QVector<int> filled;
        for (int h = 0; h < s->m_holes.size(); ++h)
            if (s->m_holes[h]->installedFixture)
                filled << h;
        const bool clear = kind == "clear holes";
        // Never the last few: the holes carry the rest of the session.
        if (clear ? filled.isEmpty() : empty.isEmpty() || s->m_holes.size() <= 4)
            return false;
        // The hole group dialog: Clear, or Remove.
        QList<nyThroughConnectionTerm*> terms;
        if (clear) {
            for (int h : someOf(filled))
                terms << s->m_holes[h];
        } else {
            terms << s->m_holes[empty[below(empty.size())]];
        }
        nyDialogRunner::install([clear](QDialog& dialog) {
            auto* hole = qobject_cast<nyWinDialogHoleUpdate*>(&dialog);
            if (!hole)
                return 0;
            if (clear)
                hole->onPressedClear();
            else
                hole->onPressedRemove();
            return dialog.result();
        });
        m_window.editTermSet(terms);
        nyDialogRunner::install(nullptr);
    } else if (kind == "undo" || kind == "redo") {
        QAction* action = m_window.getHorToolBar()->action(kind == "undo" ? "Undo" : "Redo");
        if (kind == "undo" ? !stack->canUndo() || stack->index() <= m_indices.first()
                           : !stack->canRedo())
            return false;
        action->setEnabled(true);
        action->trigger();
    } else if (kind == "remove fastenings") {
        if (fixtures == 0)
            return false;
        triggerAction("Remove fastenings");
    } else if (kind == "load fastenings") {
        if (!haveStage)
            return false;
        m_dialogs.answer(folder() + "/sessionSet.dat");
        triggerAction("Load fastenings");
    } else if (kind == "fastening command") {
        if (!haveStage || s->m_holes.size() < 2)
            return false;
        // Install the first library fastener into, or ream, a few holes of the first part.
        const nyFixtureTerm* fastener = nullptr;
        for (const nyFixtureTerm* entry : s->m_fixtureLibrary.entries())
            if (entry->type == FIXTURE_FASTENER && !fastener)
                fastener = entry;
        if (!fastener)
            return false;
        QByteArray text = "partName = " + s->partName(0).toLatin1() + "\r\nfixtName = " +
                          (below(3) == 0 ? QByteArray("reaming") : fastener->name.toLatin1()) +
                          "\r\n";
        QVector<int> holes;
        for (int h = 0; h < s->m_holes.size(); ++h)
            holes << h;
        for (int h : someOf(holes))
            text += s->m_holes[h]->name.toLatin1() + "\r\n";
        if (!writeFile("sessionCommand.dat", text))
            return false;
        m_dialogs.answer(QStringList{folder() + "/sessionCommand.dat"});
        triggerAction("Run fastening command");
    } else if (kind == "arrange by number") {
        if (!haveStage || empty.isEmpty())
            return false;
        const int count = 1 + below(2);
        nyDialogRunner::install([count](QDialog& dialog) {
            auto* arrange = qobject_cast<nyWinDialogArrangeNumber*>(&dialog);
            if (!arrange)
                return 0;
            arrange->m_form.m_spinNumFasteners->setValue(count);
            arrange->m_form.m_buttonArrange->click();
            return arrange->result();
        });
        triggerAction("Arrange by number");
        nyDialogRunner::install(nullptr);
    } else if (kind == "calculate forces") {
        // Ok in the warning, then the gap.
        bool fastener = false;
        for (int i = 0; i < fixtures; ++i)
            fastener = fastener || s->stageFixture(i)->type == FIXTURE_FASTENER;
        if (!fastener)
            return false;
        m_dialogs.answer(int(QMessageBox::Ok));
        m_dialogs.answer(0.01 * below(5));
        triggerAction("Calculate forces");
    } else if (kind == "test solvers") {
        if (!haveStage)
            return false;
        // Customize, the solver-test page's Test solvers over the project's fixinst folder,
        // then Cancel.
        nyDialogRunner::install([](QDialog& dialog) {
            if (auto* page = dialog.findChild<nyCustomizeTestSolversMode*>())
                page->m_testButton->click();
            dialog.reject();
            return dialog.result();
        });
        triggerAction("Customize");
        nyDialogRunner::install(nullptr);
    } else if (kind == "load gap") {
        // A gap of its own, then the one the project opened with.
        m_gapFile = (m_gapFile + 1) % 2;
        m_dialogs.answer(folder() + QString("/sessionGap%1.bin").arg(m_gapFile));
        triggerAction("Load Init gap from bin file");
    } else if (kind == "add rivet" || kind == "add drill") {
        if (!haveStage || empty.isEmpty())
            return false;
        // The tool, a click on an empty hole, and the library entry the selection dialog
        // offers first for the hole.
        singleSelection();
        QAction* tool = m_window.getHorToolBar()->action(kind == "add rivet" ? "Add Rivet"
                                                                               : "Add Dril");
        tool->setEnabled(true);
        if (!tool->isChecked())
            tool->trigger();
        nyDialogRunner::install([](QDialog& dialog) {
            if (dialog.metaObject()->className() == QByteArray("nyWinDialogFixtureSelect"))
                QMetaObject::invokeMethod(&dialog, "onPressedSelect");
            return dialog.result();
        });
        m_window.onSelectHole(empty[below(empty.size())]);
        nyDialogRunner::install(nullptr);
        tool->trigger(); // the tool off again
    } else if (kind == "arrange by gap") {
        if (!haveStage || empty.isEmpty())
            return false;
        const double gap = 0.05 * (1 + below(6));
        nyDialogRunner::install([gap](QDialog& dialog) {
            auto* arrange = qobject_cast<nyWinDialogArrangeGap*>(&dialog);
            if (!arrange)
                return 0;
            arrange->m_form.m_spinGap->setValue(gap);
            arrange->m_form.m_buttonArrange->click();
            return arrange->result();
        });
        triggerAction("Arrange by gap");
        nyDialogRunner::install(nullptr);
    } else if (kind == "change forces" || kind == "forces by diameter") {
        // A force file, Yes to the question: one force per hole, or forces by the diameters
        // of the holes that hold fasteners.
        QByteArray text;
        if (kind == "change forces") {
            for (int h = 0; h < s->m_holes.size(); ++h)
                text += QByteArray::number(10 * below(100)) + " ";
        } else {
            QVector<float> sizes;
            for (int i = 0; i < fixtures; ++i) {
                const auto* f = dynamic_cast<const nyFixtureTerm*>(s->stageFixture(i));
                const nyHoleTerm* h = f && f->type == FIXTURE_FASTENER ? s->hole(f->holeIndex)
                                                                       : nullptr;
                if (h && !sizes.contains(h->size) && below(3) != 0)
                    sizes << h->size;
            }
            if (sizes.isEmpty())
                return false;
            QByteArray forces;
            for (float size : sizes) {
                text += QByteArray::number(double(size), 'g', 9) + " ";
                forces += QByteArray::number(10 * below(100)) + " ";
            }
            text += "\n" + forces;
        }
        bool rivetOrFastener = false;
        for (int i : holeKinds)
            rivetOrFastener = rivetOrFastener || s->stageFixture(i)->type != FIXTURE_DRILL;
        if (!rivetOrFastener || !writeFile("sessionForces.txt", text + "\n"))
            return false;
        m_dialogs.answer(folder() + "/sessionForces.txt");
        m_dialogs.answer(int(QMessageBox::Yes));
        triggerAction(kind == "change forces" ? "Change forces in fasteners"
                                              : "Load force by diameters");
    } else if (kind == "load gravity") {
        if (!haveStage)
            return false;
        m_dialogs.answer(folder() + QString("/sessionGravity%1.dat").arg(below(2)));
        triggerAction("Load gravity");
    } else if (kind == "move holes") {
        // Holes selected, then Customize > Holes: a part, a shift, Move; then Cancel.
        QVector<int> holes;
        for (int h = 0; h < s->m_holes.size(); ++h)
            holes << h;
        QVector<int> select;
        if (s->selectedHoles().isEmpty() || below(3) == 0)
            select = someOf(holes);
        QList<const nyHoleTerm*> moving;
        for (int h = 0; h < s->m_holes.size(); ++h)
            if (s->m_holes[h]->selected || select.contains(h))
                moving << s->m_holes[h];
        const int part = below(s->m_project.partCount);
        // The session's plates lie at z = 0 with the holes' normals along z; a hole moved
        // further than the nets' tolerance (1) off its plate finds no net on the next opening,
        // so each selected hole stays within 0.6 of it. The page takes one decimal.
        int low = -6, high = 6;
        for (const nyHoleTerm* h : moving) {
            const int b = h->partIndices.indexOf(part);
            if (b < 0 || b >= h->posStart.size())
                continue;
            const int at = int(std::lround(h->posStart[b].z * 10.0f));
            low = std::max(low, -6 - at);
            high = std::min(high, 6 - at);
        }
        QVector<int> choices;
        for (int t = low; t <= high; ++t)
            if (t != 0)
                choices << t;
        if (choices.isEmpty())
            return false;
        const double shift = choices[below(choices.size())] / 10.0;
        if (!select.isEmpty())
            stack->push(new nyCommandSelectSet(select, SELECTION_MODE_HOLE_GROUP, true));
        nyDialogRunner::install([part, shift](QDialog& dialog) {
            if (auto* page = dialog.findChild<nyCustomizeHoles*>()) {
                page->m_comboPart->setCurrentIndex(part);
                page->m_spinShift->setValue(shift);
                page->m_buttonMove->click();
            }
            dialog.reject();
            return dialog.result();
        });
        triggerAction("Customize");
        nyDialogRunner::install(nullptr);
    } else if (kind == "arrange by probability") {
        return stepArrangeByProbability();
    } else if (stepGaps(kind)) {
    } else if (kind == "fastening library" || kind == "default fasteners") {
        return stepLibrary(kind);
    } else if (kind == "edit only hole" || kind == "rename only hole" ||
               kind == "remove only hole" || kind == "fill mixed defaults" ||
               kind == "move hole by dialog") {
        return stepHoles(kind);
    } else if (kind == "stage switch") {
        if (s->m_stages.size() < 2)
            return false;
        int target = below(s->m_stages.size());
        if (target == s->m_currentStage)
            target = (target + 1) % s->m_stages.size();
        work->fillStageTree();
        QTreeWidgetItem* item = stages->topLevelItem(target);
        stages->clearSelection();
        item->setSelected(true);
        work->onItemClickOperations(item, 0);
    } else if (kind == "select all") {
        // Select All or Unselect All in a group mode: at once, one undo step over every hole
        // or over the stage's fixtures of the group's kind.
        nyToolBar* bar = m_window.getHorToolBar();
        bar->selectionModeCombo()->setCurrentIndex(below(2) == 0 ? SELECTION_MODE_HOLE_GROUP
                                                                 : SELECTION_MODE_FFE_GROUP);
        QAction* action = bar->action(below(2) == 0 ? "Select All" : "Unselect All");
        if (!action || !action->isEnabled())
            return false;
        action->trigger();
    } else if (kind == "stage create") {
        if (s->m_stages.size() >= 5)
            return false;
        QAction* create = m_window.getHorToolBar()->action("Create empty stage");
        create->setEnabled(true);
        create->trigger();
    } else if (kind == "stage copy") {
        if (s->m_stages.isEmpty() || s->m_stages.size() >= 5)
            return false;
        stages->m_menuStage = below(s->m_stages.size());
        stages->m_actionCopy->trigger();
    } else if (kind == "stage rename") {
        if (s->m_stages.isEmpty())
            return false;
        const QString name = kStageNames[below(kStageNames.size())];
        if (name == s->m_stages.value(0)->name())
            return false;
        nyDialogRunner::install([name](QDialog& dialog) {
            auto* edit = dialog.findChild<QLineEdit*>("m_name");
            edit->setText(name);
            emit edit->editingFinished();
            return dialog.result();
        });
        stages->m_menuStage = below(s->m_stages.size());
        stages->m_actionRename->trigger();
        nyDialogRunner::install(nullptr);
    } else if (kind == "stage delete") {
        if (s->m_stages.size() < 2)
            return false;
        stages->m_menuStage = below(s->m_stages.size());
        m_dialogs.answer(int(QMessageBox::Yes));
        stages->m_actionDelete->trigger();
    } else if (kind == "script line") {
        if (!haveStage)
            return false;
        // Lines as a user types them: single commands, two on one line, a loop, stage commands
        // and a refused one.
        const QByteArray hole = QByteArray::number(empty.value(0, 0));
        const QByteArray stage = QByteArray::number(below(s->m_stages.size()));
        QByteArray line;
        switch (below(6)) {
        case 0:
            if (fixtures == 0)
                return false;
            line = "DeleteFFE(" + QByteArray::number(below(fixtures)) + ");";
            break;
        case 1:
            line = "AddFFEToSet(\"HoleIndices(" + hole + ")\");";
            break;
        case 2:
            if (fixtures < 2)
                return false;
            line = "for (var k = 0; k < 2; ++k) DeleteFFE(0);";
            break;
        case 3:
            line = "AddFFEToSet(\"HoleIndices(" + hole + ")\"); SetCurrentStage(" + stage + ");";
            break;
        case 4:
            if (s->m_stages.size() >= 5)
                return false;
            line = below(2) == 0 ? "CopyStage(" + stage + ");"
                                 : "RenameStage(" + stage + ", \"Script \\\"S\\\", 2\");";
            break;
        default:
            line = "DeleteStage(99);"; // refused: no such stage
            break;
        }
        runScript("step.js", line + "\r\n");
    } else if (kind == "open cancelled") {
        // File > Open with changes unsaved, the save question closed with Escape: the project
        // stays open with its changes and its undo history.
        if (!m_window.hasUnsavedChanges())
            return false;
        const QStringList model = modelText(s);
        const int count = stack->count(), index = stack->index();
        m_dialogs.answer(m_project); // the file; the question takes Escape (no answer queued)
        m_window.onActionOpenProject();
        if (modelText(scene()) != model || !m_window.hasUnsavedChanges() ||
            stack->count() != count || stack->index() != index)
            m_stepFailure = "check open: Escape in the save question did not keep the project";
    } else if (kind == "open during script") {
        // File > Open (not saving) while a script runs: the script ends, and the project opens
        // as saved. The script waits for the opening, then would delete a fixture.
        nyKLDScriptManager* manager = nyKLDScriptManager::instance();
        if (fixtures == 0 || !manager)
            return false;
        manager->engine()->globalObject().setProperty("sessionOpened", false);
        QTimer::singleShot(0, [this, manager] {
            m_dialogs.answer(m_project);
            if (m_window.hasUnsavedChanges())
                m_dialogs.answer(int(QMessageBox::No));
            m_window.onActionOpenProject();
            manager->engine()->globalObject().setProperty("sessionOpened", true);
        });
        runScript("long.js",
                  "var n = 0; while (!sessionOpened && n < 100000000) ++n; DeleteFFE(0);\r\n");
        m_opened = true;
        if (modelText(scene()) != m_saved || m_window.hasUnsavedChanges())
            m_stepFailure = "check open: the script went on over the project opened during it "
                            "(steps " + m_stepKinds.join(", ") + "), " +
                            difference(m_saved, modelText(scene()));
    } else if (kind == "tool bar button") {
        // A person clicks what the window shows: the button must be on its bar at the window's
        // size, not behind the bar's overflow arrow.
        // Shown, and laid out as the event loop leaves it between two clicks.
        if (!m_window.isVisible())
            m_window.show();
        QApplication::processEvents();
        const QList<QToolBar*> bars = m_window.findChildren<QToolBar*>();
        QToolBar* bar = bars.value(below(bars.size()));
        if (!bar || !bar->isVisible())
            return false;
        const QStringList hidden = hiddenButtons(bar);
        if (!hidden.isEmpty())
            m_stepFailure = QString("check reach: window %1 x %2, bar %3 x %4, hidden on %5: %6")
                                .arg(m_window.width())
                                .arg(m_window.height())
                                .arg(bar->width())
                                .arg(bar->height())
                                .arg(bar->objectName(), hidden.join(", "));
    } else {
        return false;
    }
    return true;
}

QStringList nyWindowSession::hiddenButtons(QToolBar* bar)
{
    QStringList hidden;
    if (QWidget* arrow = bar->findChild<QWidget*>("qt_toolbar_ext_button");
        arrow && arrow->isVisible())
        hidden << "overflow arrow of " + bar->objectName();
    for (QAction* a : bar->actions()) {
        if (a->isSeparator() || !a->isVisible())
            continue;
        QWidget* widget = bar->widgetForAction(a);
        const QString name = widget && !widget->toolTip().isEmpty() ? widget->toolTip() : a->text();
        if (!widget || !widget->isVisible() || !bar->rect().contains(widget->geometry()))
            hidden << name;
    }
    return hidden;
}

QString nyWindowSession::prepare(bool make)
{
    if (!scene())
        return "no project open";
    if (make)
        if (const QString failure = prepareFiles(); !failure.isEmpty())
            return failure;
    m_prepared = true;
    m_models = {modelText(scene())};
    m_indices = {m_window.undoStack()->index()};
    m_stepKinds = QStringList{"open"};
    return QString();
}

bool nyWindowSession::takeStep(const QString& kind, QString* failure)
{
    if (!scene())
        return false;
    if (!m_prepared) {
        const QString prepared = prepare();
        if (!prepared.isEmpty()) {
            if (failure)
                *failure = prepared;
            return false;
        }
    }
    const bool taken = step(kind);
    // An answer the step queued for a box that did not come must not answer a later one.
    m_dialogs.m_answers.clear();
    if (failure && !m_stepFailure.isEmpty())
        *failure = m_stepFailure;
    return taken;
}

QString nyWindowSession::run(int steps)
{
    const QString start = QString("seed %1 ").arg(m_seed);
    if (!scene())
        return start + "no project open";
    if (const QString failure = prepareFiles(); !failure.isEmpty())
        return start + failure;
    m_saved = modelText(scene());
    m_savedOutside = nyWinMain::outsideHistoryImage(scene());
    m_savedOutsideText = outsideText(scene());
    m_models = {m_saved};
    m_indices = {m_window.undoStack()->index()};
    m_stepKinds = QStringList{"open"};
    m_trace->clear();
    const QStringList all = kinds();
    QString last;
    while (m_step < steps) {
        // Redo is open only until the next edit, and the interpolation only while the parts
        // have stencils, which a reopening may drop: each is drawn more often after the step
        // that opens it.
        static const QMap<QString, QString> followers = {{"undo", "redo"},
                                                         {"reset stencil", "interpolate gap"}};
        const QString kind = followers.contains(last) && below(3) == 0
                                 ? followers.value(last)
                                 : all[below(all.size())];
        // A kind named alone is known to leave a wrong model behind, which later segments
        // would meet: it is not taken.
        if (m_knownOpen.contains(kind))
            continue;
        // A step whose segment checks are known to fail would hide every other step's faults
        // from them: such kinds are taken only in every other segment.
        const bool open = skipped(kind, "b") || skipped(kind, "c") || skipped(kind, "d");
        if (open && (m_step / m_segment) % 2 == 0)
            continue;
        const QStringList before = modelText(scene());
        const QByteArray outsideBefore = nyWinMain::outsideHistoryImage(scene());
        const QString selectedBefore = selection(scene());
        const int countBefore = m_window.undoStack()->count();
        const int indexBefore = m_window.undoStack()->index();
        m_stepFailure.clear();
        m_opened = false;
        const bool taken = step(kind);
        // An answer a step queued for a box that did not come must not answer a later one.
        m_dialogs.m_answers.clear();
        if (!taken)
            continue;
        ++m_step;
        ++m_taken[kind];
        last = kind;
        const QStringList after = modelText(scene());
        // An opening starts a new log: the lines counted are those written since.
        if (m_opened)
            m_trace->clear();
        m_trace->m_models[m_trace->m_lines] = after;
        const QString at = start + QString("step %1 (%2) ").arg(m_step).arg(kind);
        if (!m_stepFailure.isEmpty())
            return at + m_stepFailure;
        // a: a change counts as unsaved.
        const bool outsideChanged = nyWinMain::outsideHistoryImage(scene()) != m_savedOutside;
        // An undo or redo gives back the model of an earlier step: that step's known faults
        // count.
        bool skipA = skipped(kind, "a");
        if (kind == "undo" || kind == "redo")
            for (const QString& earlier : qAsConst(m_stepKinds))
                skipA = skipA || skipped(earlier, "a");
        if ((after != m_saved || outsideChanged) && !m_window.hasUnsavedChanges() && !skipA)
            return at + QString("check a: the change is not counted as unsaved (%1; steps %2), ")
                            .arg(after != m_saved ? "the model" : "outside the undo history",
                                 m_stepKinds.join(", ")) +
                   (after != m_saved ? difference(m_saved, after)
                                     : difference(m_savedOutsideText, outsideText(scene())));
        QUndoStack* stack = m_window.undoStack();
        if (kind == "undo" || kind == "redo") {
            // b, at once: the model recorded at the index the step went to.
            int k = m_indices.size() - 1;
            while (k >= 0 && m_indices[k] != stack->index())
                --k;
            bool skipB = skipped(kind, "b");
            for (const QString& earlier : qAsConst(m_stepKinds))
                skipB = skipB || skipped(earlier, "b");
            if (k >= 0 && after != m_models[k] && !skipB)
                return at + QString("check b: %1 to after step %2 of the segment (%3; steps %4): %5")
                                .arg(kind)
                                .arg(k)
                                .arg(m_stepKinds[k], m_stepKinds.join(", "),
                                     difference(m_models[k], after));
            m_models << after;
            m_indices << stack->index();
            m_stepKinds << kind;
            if (m_step % m_segment == 0 || m_step == steps) {
                const QString failure = checkSegment();
                if (!failure.isEmpty())
                    return at + failure;
            }
            continue;
        }
        // A script line empties the undo stack on purpose (its steps would no longer fit the
        // model): undo reaches back only to the state after it.
        // An opening starts a new history (and a new log).
        const bool scriptRestart = (kind == "script line" && stack->count() == 0) || m_opened;
        // b, at once: a change that left the undo stack as it was cannot be undone.
        if (after != before && stack->count() == countBefore && stack->index() == indexBefore &&
            !scriptRestart && !skipped(kind, "b"))
            return at + "check b: the change is no undo step";
        // e, at once: an edit that changed nothing is no undo step (which would count as a
        // change to save).
        if (after == before && nyWinMain::outsideHistoryImage(scene()) == outsideBefore &&
            selection(scene()) == selectedBefore && !m_opened && !scriptRestart &&
            stack->index() != indexBefore && !skipped(kind, "e"))
            return at + "check e: a step that changed nothing is an undo step (" +
                   stack->text(stack->index() - 1) + ")";
        if ((stack->count() < countBefore && stack->count() == 0) || scriptRestart) {
            // A step that emptied the stack starts the undo history afresh.
            m_models = {after};
            m_indices = {0};
            m_stepKinds = QStringList{kind};
        } else {
            // A step after undo branches the history: the models recorded above the index it
            // started from belong to steps the stack has dropped (a step may push several
            // commands, so its own new index is no bound).
            if (stack->index() != indexBefore)
                for (int k = m_indices.size() - 1; k > 0; --k)
                    if (m_indices[k] > indexBefore) {
                        m_models.remove(k);
                        m_indices.remove(k);
                        m_stepKinds.removeAt(k);
                    }
            m_models << after;
            m_indices << stack->index();
            m_stepKinds << kind;
        }
        if (m_step % m_segment == 0 || m_step == steps) {
            const QString failure = checkSegment();
            if (!failure.isEmpty())
                return at + failure;
        }
    }
    return QString();
}

QString nyWindowSession::checkSegment()
{
    QUndoStack* stack = m_window.undoStack();
    const QStringList final = modelText(scene());
    bool skipB = false, skipC = false, skipD = false;
    for (const QString& kind : qAsConst(m_stepKinds)) {
        skipB = skipB || skipped(kind, "b");
        skipC = skipC || skipped(kind, "c");
        skipD = skipD || skipped(kind, "d");
    }
    // b: undo to every earlier step, then redo to the end. Where several steps share an index
    // (steps that pushed nothing), the last of them is the model at that index.
    if (!skipB) {
        auto modelAt = [&](int index) -> int {
            for (int k = m_indices.size() - 1; k >= 0; --k)
                if (m_indices[k] == index)
                    return k;
            return -1;
        };
        // The model after an undo or redo against the one recorded at that stack index.
        const auto compare = [&](const char* direction) {
            m_trace->m_models[m_trace->m_lines] = modelText(scene());
            const int k = modelAt(stack->index());
            if (k < 0 || modelText(scene()) == m_models[k])
                return QString();
            return QString("check b: %1 to after step %2 of the segment (%3; steps %4): %5")
                .arg(QLatin1String(direction))
                .arg(k)
                .arg(m_stepKinds[k], m_stepKinds.join(", "),
                     difference(m_models[k], modelText(scene())));
        };
        const int top = stack->index();
        while (stack->canUndo() && stack->index() > m_indices.first()) {
            m_window.onActionUndo();
            if (const QString failure = compare("undo"); !failure.isEmpty())
                return failure;
        }
        while (stack->index() < top) {
            m_window.onActionRedo();
            if (const QString failure = compare("redo"); !failure.isEmpty())
                return failure;
        }
    }
    // The log and what the steps wrote, before an opening starts a new log.
    const QByteArray log = fileBytes(m_window.scriptLog().path());
    const int lines = m_trace->m_lines;
    const QMap<int, QStringList> models = m_trace->m_models;
    // d: Save, open again, while the window holds what the user made, outside the undo
    // history too. The project's files as the segment began are kept aside for c, and the
    // saved ones for the session to go on from.
    const QString segmentStart = folder() + "/sessionSegmentStart";
    const QString saved = folder() + "/sessionSaved";
    if (!skipD) {
        if (!copyProjectFiles(folder(), segmentStart))
            return "check d: cannot keep the project's files aside";
        QStringList outside = outsideText(scene());
        m_dialogs.answer(int(QMessageBox::Yes));
        m_window.onActionSaveProject();
        if (m_window.hasUnsavedChanges())
            return "check d: the saved project still counts as unsaved";
        // Save names a stencil file for stencils the project had no file for.
        if (const int unnamed = outside.indexOf("stencil file "); unnamed >= 0)
            outside[unnamed] = outsideText(scene()).value(unnamed);
        m_window.onActionOpenProject(m_project);
        const QStringList reopened = modelText(scene());
        if (reopened != final)
            return "check d: the reopened model differs (steps " + m_stepKinds.join(", ") +
                   "), " + difference(final, reopened);
        const QStringList reopenedOutside = outsideText(scene());
        if (reopenedOutside != outside)
            return "check d: what lives outside the undo history differs on reopening (steps " +
                   m_stepKinds.join(", ") + "), " + difference(outside, reopenedOutside);
        if (!skipC && (!copyProjectFiles(folder(), saved) ||
                       !copyProjectFiles(segmentStart, folder())))
            return "check d: cannot put the project's files back";
    }
    // c: the log run on the project opened afresh.
    if (!skipC) {
        m_window.onActionOpenProject(m_project);
        const QString status = runScript("replay.js", log);
        if (status != "Script executed successfully") {
            const nyDialogScript* runner = m_window.workspace()->scriptRunner();
            return "check c: the replay ends with \"" + status + "\" at line " +
                   runner->lines().value(runner->currentRow());
        }
        const QStringList replayed = modelText(scene());
        if (replayed != final)
            return "check c: the replayed model differs (steps " + m_stepKinds.join(", ") + "), " +
                   difference(final, replayed) + "; " +
                   firstReplayDifference(log, lines, models);
    }
    if (!skipD) {
        // The session goes on from the project as saved.
        if (!skipC) {
            if (!copyProjectFiles(saved, folder()))
                return "check d: cannot put the saved project's files back";
            m_window.onActionOpenProject(m_project);
        }
    } else {
        // The session goes on from the project as saved and opened again: save it anyway.
        m_dialogs.answer(int(QMessageBox::Yes));
        m_window.onActionSaveProject();
        m_window.onActionOpenProject(m_project);
    }
    m_saved = modelText(scene());
    m_savedOutside = nyWinMain::outsideHistoryImage(scene());
    m_savedOutsideText = outsideText(scene());
    m_models = {m_saved};
    m_indices = {stack->index()};
    m_stepKinds = QStringList{"open"};
    m_trace->clear();
    return QString();
}

bool nyWindowSession::copyProjectFiles(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    // The folder's own files: the project file and every side file Save writes beside it.
    for (const QString& name : QDir(from).entryList(QDir::Files)) {
        QFile::remove(to + "/" + name);
        if (!QFile::copy(from + "/" + name, to + "/" + name))
            return false;
    }
    return true;
}
