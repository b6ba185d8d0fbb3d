#include "arrange/nyToolRunSnapshot.h"

#include "commands/nyScriptText.h"
#include "commands/nyTermText.h"
#include "core/nyAppLog.h"
#include "scene/nyClampTerm.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyProbeTerm.h"
#include "scene/nyOperationStage.h"
#include "scene/nyThroughConnectionTerm.h"

#include <QBuffer>
#include <QHash>
#include <QUndoCommand>

#include <algorithm>
#include <functional>
#include <memory>

struct nyStageFixturesImage::Stage
{
    std::vector<std::unique_ptr<nyThroughConnectionTerm>> terms;
    QVector<nyHoleDisplacement> displacements;
    QVector<nyHoleClearance> clearances;
};

namespace {

const QStringList kToolRunTrees = {"fillStageTree", "fillFastenerTree", "fillProbeTree"};

void appendRecordBytes(QByteArray& bytes, const QVector<nyHoleDisplacement>& displacements,
                       const QVector<nyHoleClearance>& clearances)
{
    for (const nyHoleDisplacement& d : displacements) {
        bytes.append(reinterpret_cast<const char*>(&d.hole), sizeof d.hole);
        bytes.append(reinterpret_cast<const char*>(&d.tangent1), sizeof d.tangent1);
        bytes.append(reinterpret_cast<const char*>(&d.tangent2), sizeof d.tangent2);
    }
    bytes.append('|');
    for (const nyHoleClearance& c : clearances) {
        bytes.append(reinterpret_cast<const char*>(&c.hole), sizeof c.hole);
        bytes.append(reinterpret_cast<const char*>(&c.shift1), sizeof c.shift1);
        bytes.append(reinterpret_cast<const char*>(&c.shift2), sizeof c.shift2);
        bytes.append(reinterpret_cast<const char*>(&c.clearance), sizeof c.clearance);
        bytes.append(c.free ? '1' : '0');
    }
    bytes.append('#');
}

// The values of a term that its binary record leaves out and that are still the term's own,
// exactly: a fastener's normal force, the force vector and colour of a drill, the label flags,
// ... Without them two stages that differ only there would compare equal. Left out, as by
// termBytes: the place on the net the view finds for the term, and the window's own state of it
// (selection, highlight, the entry point drawn, the complex nodes of each net).
QByteArray unrecordedValues(const nyThroughConnectionTerm* term)
{
    QByteArray bytes;
    const auto add = [&bytes](const auto& value) {
        bytes.append(reinterpret_cast<const char*>(&value), int(sizeof value));
    };
    add(term->subAreaIndex);
    add(term->geometryType);
    add(term->fieldMask);
    if (const auto* fixture = dynamic_cast<const nyFixtureTerm*>(term)) {
        add(fixture->forceX);
        add(fixture->forceY);
        add(fixture->forceZ);
        add(fixture->forceN);
        add(fixture->forceT);
        add(fixture->forceAbs);
        add(fixture->rigidity);
        add(fixture->sliping);
        add(fixture->partIndex);
        add(fixture->color);
    }
    return bytes;
}

// One term by which the run's terms are known again in a stage: its binary form and its script
// text (which holds what the binary form leaves to be worked out, such as the normal force).
// What is worked out on the live terms outside the history is left out: the value the results
// view shows (a fastener's pressure, a clamp's or probe's result) and the place on the net the
// view finds for the term; the term stays the one the run put there.
QByteArray termBytes(const nyThroughConnectionTerm* term)
{
    const std::unique_ptr<nyThroughConnectionTerm> copy(term->clone());
    copy->pivotPartIndex = -1;
    copy->pivotCellIndex = -1;
    copy->uTexCoord = -1.0f;
    copy->vTexCoord = -1.0f;
    if (auto* fixture = dynamic_cast<nyFixtureTerm*>(copy.get()))
        fixture->pressure = 0.0f;
    else if (auto* clamp = dynamic_cast<nyClampTerm*>(copy.get()))
        clamp->result = nyClampTerm().result;
    else if (auto* probe = dynamic_cast<nyProbeTerm*>(copy.get()))
        probe->result = nyProbeTerm().result;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    copy->writeBinary(&buffer);
    const QList<nyThroughConnectionTerm*> one = {copy.get()};
    return bytes + writeTermListText(one, QStringLiteral("Terms"), QStringLiteral("Term")).toUtf8();
}

QVector<QByteArray> stageBytes(const QList<nyThroughConnectionTerm*>& terms)
{
    QVector<QByteArray> bytes;
    bytes.reserve(terms.size());
    for (const nyThroughConnectionTerm* term : terms)
        bytes << termBytes(term);
    return bytes;
}

// The script lines that give the current stage its terms as they are: the lines of a removal
// of every fixture and of its undo, which puts each back at its position with its name.
QStringList currentStageScriptLines(const QList<nyThroughConnectionTerm*>& terms)
{
    QStringList lines = {QStringLiteral("DeleteAllFixtures();")};
    if (terms.isEmpty())
        return lines;
    QVector<int> positions;
    for (int i = 0; i < terms.size(); ++i)
        positions << i;
    lines << QStringLiteral("RestoreAllFixtures(") +
                 writeFixtureTypeListText(terms, QStringLiteral("FixtureTypes")) +
                 QStringLiteral(", ") +
                 writeTermListText(terms, QStringLiteral("Fixtures"), QStringLiteral("Fixture")) +
                 QStringLiteral(", ") +
                 writeIntListText(positions, QStringLiteral("Indices"), true) +
                 QStringLiteral(");");
    return lines;
}

// The script lines that give each listed stage of scene its terms as they are now; a stage
// other than the current one is made current for its lines, and the current one again after.
QStringList stagesScriptLines(const nyNetScene& scene, const QVector<int>& stages)
{
    QStringList lines;
    const int current = scene.m_currentStage;
    bool switched = false;
    for (int s : stages) {
        if (s < 0 || s >= scene.m_stages.size() || !scene.m_stages[s])
            continue;
        if (s != current || switched) {
            lines << QStringLiteral("SetCurrentStage(%1);").arg(s);
            switched = s != current;
        }
        lines << currentStageScriptLines(scene.m_stages[s]->terms());
    }
    if (switched && current >= 0)
        lines << QStringLiteral("SetCurrentStage(%1);").arg(current);
    return lines;
}

// The model follows a change of fixtures made outside the commands.
void showFixturesChanged(nyNetScene* scene)
{
    scene->setNeedsComputation(true, false);
    nyUndoSteps::refresh(kToolRunTrees);
    nyUndoWindow::instance().redrawView();
}

// What a run did to one stage: the terms it took out, with their positions before the run,
// and the terms it put in, with their positions after it; the terms both images hold in the
// same order are the run's common part. Known by termBytes.
struct nyStageChange
{
    QVector<int> removedAt;
    QVector<QByteArray> removed;
    QVector<int> addedAt;
    QVector<QByteArray> added;
};

// The change from the terms before to the terms after: each term after is matched to the first
// equal term before that comes after the last match, so the matched terms keep their order.
nyStageChange stageChange(const QVector<QByteArray>& before, const QVector<QByteArray>& after)
{
    QHash<QByteArray, QVector<int>> where; // each term's positions before, ascending
    for (int i = 0; i < before.size(); ++i)
        where[before[i]] << i;
    QVector<bool> kept(before.size(), false);
    nyStageChange change;
    int last = -1;
    for (int j = 0; j < after.size(); ++j) {
        const QVector<int>& at = where.value(after[j]);
        const auto next = std::upper_bound(at.cbegin(), at.cend(), last);
        if (next != at.cend()) {
            last = *next;
            kept[last] = true;
        } else {
            change.addedAt << j;
            change.added << after[j];
        }
    }
    for (int i = 0; i < before.size(); ++i)
        if (!kept[i]) {
            change.removedAt << i;
            change.removed << before[i];
        }
    return change;
}

// A tool run whose result the fixtures of its stages hold. Undo takes back only the run's own
// change and redo makes it again: a stage that holds what the run left gets the image from
// before (or after) whole; a stage changed since (fasteners loaded from a file, ...) keeps that
// change, and only the terms the run put in go and the terms it took out come back at their
// places. The run left the model as after, so the push's redo changes nothing.
class nyCommandToolRun : public QUndoCommand
{
public:
    nyCommandToolRun(const QString& text, std::shared_ptr<nyStageFixturesImage> before,
                     std::shared_ptr<nyStageFixturesImage> after)
        : m_before(std::move(before)), m_after(std::move(after))
    {
        setText(text);
        const int count = qMin(m_before->stageCount(), m_after->stageCount());
        for (int s = 0; s < count; ++s)
            m_changes.push_back(stageChange(stageBytes(m_before->stageTerms(s)),
                                            stageBytes(m_after->stageTerms(s))));
    }
    void redo() override
    {
        if (m_applied) {
            m_applied = false;
            return;
        }
        put(*m_before, *m_after, false);
    }
    void undo() override { put(*m_after, *m_before, true); }

private:
    // Takes every stage from the side from to the side to of the run.
    void put(const nyStageFixturesImage& from, const nyStageFixturesImage& to, bool back)
    {
        nyNetScene* scene = nyUndoWindow::instance().scene();
        if (!scene)
            return;
        QVector<int> changed;
        const int count = qMin(int(m_changes.size()), scene->m_stages.size());
        for (int s = 0; s < count; ++s) {
            nyOperationStage* stage = scene->m_stages[s];
            if (!stage)
                continue;
            const QVector<QByteArray> now = stageBytes(stage->terms());
            if (now == stageBytes(from.stageTerms(s)))
                to.applyStage(*scene, s);
            else
                merge(*stage, s, back);
            if (stageBytes(stage->terms()) != now)
                changed << s;
        }
        scene->attachStageFixturesToHoles();
        showFixturesChanged(scene);
        for (const QString& line : stagesScriptLines(*scene, changed))
            nyUndoSteps::appendLog(line);
    }

    // The run's change taken back (back) or made again on a stage that holds more than the
    // run left: the terms the step puts out go where they are found, the terms it puts in come
    // at their positions, a rivet, fastener or drill only into a hole no term of the stage
    // holds.
    void merge(nyOperationStage& stage, int s, bool back)
    {
        const nyStageChange& change = m_changes[size_t(s)];
        const QVector<QByteArray>& out = back ? change.added : change.removed;
        const QVector<QByteArray>& in = back ? change.removed : change.added;
        const QVector<int>& inAt = back ? change.removedAt : change.addedAt;
        const nyStageFixturesImage& source = back ? *m_before : *m_after;
        const QList<nyThroughConnectionTerm*> sourceTerms = source.stageTerms(s);

        QVector<QByteArray> now = stageBytes(stage.terms());
        QVector<int> gone;
        for (const QByteArray& term : out) {
            for (int i = now.size() - 1; i >= 0; --i) {
                if (now[i] == term && !gone.contains(i)) {
                    gone << i;
                    break;
                }
            }
        }
        std::sort(gone.begin(), gone.end(), std::greater<int>());
        for (int i : gone)
            stage.removeFixture(i);

        for (int k = 0; k < in.size(); ++k) {
            const nyThroughConnectionTerm* term = sourceTerms.value(inAt[k], nullptr);
            if (!term || holeTaken(stage, term))
                continue;
            stage.insertTerm(qMin(inAt[k], stage.fixtureCount()), term->clone());
        }
    }

    // A rivet, fastener or drill whose hole a term of the stage holds already.
    static bool holeTaken(const nyOperationStage& stage, const nyThroughConnectionTerm* term)
    {
        const auto* fixture = dynamic_cast<const nyFixtureTerm*>(term);
        if (!fixture || !term->isFastenerKind())
            return false;
        for (const nyThroughConnectionTerm* other : stage.terms()) {
            const auto* placed = dynamic_cast<const nyFixtureTerm*>(other);
            if (placed && other->isFastenerKind() && placed->holeIndex == fixture->holeIndex)
                return true;
        }
        return false;
    }

    std::shared_ptr<nyStageFixturesImage> m_before;
    std::shared_ptr<nyStageFixturesImage> m_after;
    std::vector<nyStageChange> m_changes; // per stage of both images
    bool m_applied = true;
};

} // namespace

// --- nyStageFixturesImage ---

nyStageFixturesImage::nyStageFixturesImage() = default;
nyStageFixturesImage::~nyStageFixturesImage() = default;

nyStageFixturesImage::nyStageFixturesImage(const nyNetScene& scene)
{
    m_current = scene.m_currentStage;
    QBuffer buffer(&m_bytes);
    buffer.open(QIODevice::WriteOnly);
    for (const nyOperationStage* stage : scene.m_stages) {
        auto image = std::make_unique<Stage>();
        if (stage) {
            for (int i = 0; i < stage->fixtureCount(); ++i) {
                const nyThroughConnectionTerm* term = stage->fixture(i);
                image->terms.emplace_back(term->clone());
                term->writeBinary(&buffer);
                buffer.write(unrecordedValues(term));
            }
            for (const nyHoleDisplacement* d : stage->holeDisplacements())
                image->displacements << *d;
            for (const nyHoleClearance* c : stage->holeClearances())
                image->clearances << *c;
        }
        buffer.write("#");
        appendRecordBytes(m_recordBytes, image->displacements, image->clearances);
        m_stages.push_back(std::move(image));
    }
}

void nyStageFixturesImage::apply(nyNetScene& scene) const
{
    const int count = qMin(int(m_stages.size()), scene.m_stages.size());
    for (int s = 0; s < count; ++s)
        applyStage(scene, s);
    scene.attachStageFixturesToHoles();
}

void nyStageFixturesImage::applyStage(nyNetScene& scene, int s) const
{
    nyOperationStage* stage = scene.m_stages.value(s, nullptr);
    if (!stage || s < 0 || s >= stageCount())
        return;
    const Stage& image = *m_stages[size_t(s)];
    stage->clearFixtures();
    for (const auto& term : image.terms)
        stage->insertTerm(stage->fixtureCount(), term->clone());
    stage->setHoleRecords(image.displacements, image.clearances);
}

QList<nyThroughConnectionTerm*> nyStageFixturesImage::stageTerms(int s) const
{
    QList<nyThroughConnectionTerm*> terms;
    if (s < 0 || s >= stageCount())
        return terms;
    for (const auto& term : m_stages[size_t(s)]->terms)
        terms << term.get();
    return terms;
}

QList<nyThroughConnectionTerm*> nyStageFixturesImage::currentStageTerms() const
{
    return stageTerms(m_current);
}

// --- nyToolRunSnapshot ---

nyToolRunSnapshot::nyToolRunSnapshot(nyNetScene* scene)
    : m_scene(scene), m_previous(&nyUndoWindow::instance())
{
    if (m_scene) {
        m_before = std::make_shared<nyStageFixturesImage>(*m_scene);
        m_scene->initialGapField(m_initialGap);
    }
    install(this);
}

nyToolRunSnapshot::~nyToolRunSnapshot()
{
    if (m_released)
        return;
    if (m_scene)
        restore(*m_before);
    release();
}

void nyToolRunSnapshot::release()
{
    m_released = true;
    install(m_previous);
    // Undone from the last: a command may hold terms that an earlier one handed over.
    while (!m_commands.empty())
        m_commands.pop_back();
    m_lines.clear();
}

void nyToolRunSnapshot::restore(const nyStageFixturesImage& image)
{
    bool changed = false;
    const nyStageFixturesImage now(*m_scene);
    if (now != image || !now.sameRecords(image)) {
        image.apply(*m_scene);
        changed = true;
    }
    nyGapField gap;
    m_scene->initialGapField(gap);
    if (gap != m_initialGap) {
        m_scene->setInitialGapField(m_initialGap);
        changed = true;
    }
    if (changed)
        showFixturesChanged(m_scene);
}

bool nyToolRunSnapshot::keepFiles()
{
    return m_files.keep();
}

namespace {

// A step made of two commands: undo takes back the second first.
class nyCommandPair : public QUndoCommand
{
public:
    nyCommandPair(const QString& text, QUndoCommand* first, QUndoCommand* second)
        : m_first(first), m_second(second)
    {
        setText(text);
    }
    void redo() override
    {
        m_first->redo();
        m_second->redo();
    }
    void undo() override
    {
        m_second->undo();
        m_first->undo();
    }

private:
    std::unique_ptr<QUndoCommand> m_first;
    std::unique_ptr<QUndoCommand> m_second;
};

} // namespace

void nyToolRunSnapshot::commit(const QString& text)
{
    commit(text, nullptr);
}

void nyToolRunSnapshot::commit(const QString& text, QUndoCommand* command)
{
    std::unique_ptr<QUndoCommand> beside(command);
    // A file that cannot be renamed in its own folder is rare past every write: the result
    // stays, and the log names the file.
    if (!m_files.keep())
        nyAppLog::appendLine(QStringLiteral("Can't write ") + m_files.failedFile());
    if (m_released || !m_scene) {
        if (!m_released)
            release();
        return;
    }
    auto after = std::make_shared<nyStageFixturesImage>(*m_scene);
    if (*after == *m_before) {
        // No fixture changed: no step and no line of the run's own.
        restore(*m_before);
        release();
        if (beside)
            nyUndoWindow::instance().pushCommand(beside.release());
        return;
    }
    // The step puts the images in place, so that Undo gives back exactly the fixtures from
    // before (a command's own undo reinstalls copies, which is not always the same). The
    // script log gets the run's own lines when, run again from the fixtures before it, its
    // commands give the fixtures after it; otherwise the run changed fixtures outside them,
    // and the log gets the lines that put the fixtures after it in place.
    m_before->apply(*m_scene);
    m_lines.clear();
    for (const auto& command : m_commands)
        command->redo();
    QStringList lines = m_lines;
    const bool ownLines = !m_commands.empty() && nyStageFixturesImage(*m_scene) == *after;
    after->apply(*m_scene);
    if (!ownLines) {
        // Every stage the run changed, not only the current one (the library editor's Apply
        // reaches the fasteners of every stage).
        QVector<int> changed;
        for (int s = 0; s < after->stageCount() && s < m_before->stageCount(); ++s)
            if (stageBytes(after->stageTerms(s)) != stageBytes(m_before->stageTerms(s)))
                changed << s;
        lines = stagesScriptLines(*m_scene, changed);
    }
    QUndoCommand* step = new nyCommandToolRun(
        m_commands.size() == 1 ? m_commands.front()->text() : text, m_before, after);
    if (beside)
        step = new nyCommandPair(text, beside.release(), step);
    // The initial gap from before the run; the fixtures stay as the run left them.
    restore(*after);
    release();
    nyUndoWindow& window = nyUndoWindow::instance();
    window.pushCommand(step);
    for (const QString& line : qAsConst(lines))
        nyUndoSteps::appendLog(line);
    m_scene->setNeedsComputation(true, true);
    nyUndoSteps::refresh(kToolRunTrees);
}

nyNetScene* nyToolRunSnapshot::scene() const
{
    return m_previous->scene();
}

int nyToolRunSnapshot::appendScriptLine(const QString& line)
{
    m_lines << line;
    return 0;
}

void nyToolRunSnapshot::markUnsaved()
{
    // The run's end decides: a step counts as a change, a run put back does not.
}

void nyToolRunSnapshot::setSelectionMode(int mode)
{
    m_previous->setSelectionMode(mode);
}

void nyToolRunSnapshot::redrawView()
{
    m_previous->redrawView();
}

void nyToolRunSnapshot::pushCommand(QUndoCommand* command)
{
    if (!command)
        return;
    command->redo();
    m_commands.emplace_back(command);
}

void nyToolRunSnapshot::clearUndoStack()
{
    // The stack holds no command of the run, so nothing on it stops fitting the model.
}

void nyToolRunSnapshot::openProjectForScript(const QString& path)
{
    m_previous->openProjectForScript(path);
}
