#include "arrange/nyToolRunSnapshot.h"

#include "commands/nyTermText.h"
#include "core/nyAppLog.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyThroughConnectionTerm.h"

#include <QBuffer>
#include <QUndoCommand>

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

// The script lines that give the current stage the terms of image: the lines the commands of
// a removal of every fixture and of its undo write.
QStringList imageScriptLines(const nyStageFixturesImage& image)
{
    QStringList lines = {QStringLiteral("DeleteAllFixtures();")};
    const QList<nyThroughConnectionTerm*> terms = image.currentStageTerms();
    if (!terms.isEmpty())
        lines << QStringLiteral("RestoreAllFixtures(") +
                     writeFixtureTypeListText(terms, QStringLiteral("FixtureTypes")) +
                     QStringLiteral(", ") +
                     writeTermListText(terms, QStringLiteral("Fixtures"), QStringLiteral("Fixture")) +
                     QStringLiteral(");");
    return lines;
}

// The model follows a change of fixtures made outside the commands.
void showFixturesChanged(nyNetScene* scene)
{
    scene->setNeedsComputation(true, false);
    nyUndoSteps::refresh(kToolRunTrees);
    nyUndoWindow::instance().redrawView();
}

// A tool run whose result the fixtures of every stage hold: undo and redo put the images from
// before and after the run in place. The run left the model as after, so the push's redo
// changes nothing.
class nyCommandToolRun : public QUndoCommand
{
public:
    nyCommandToolRun(const QString& text, std::shared_ptr<nyStageFixturesImage> before,
                     std::shared_ptr<nyStageFixturesImage> after)
        : m_before(std::move(before)), m_after(std::move(after))
    {
        setText(text);
    }
    void redo() override
    {
        if (m_applied) {
            m_applied = false;
            return;
        }
        put(*m_after);
    }
    void undo() override { put(*m_before); }

private:
    static void put(const nyStageFixturesImage& image)
    {
        nyNetScene* scene = nyUndoWindow::instance().scene();
        if (!scene)
            return;
        image.apply(*scene);
        showFixturesChanged(scene);
        for (const QString& line : imageScriptLines(image))
            nyUndoSteps::appendLog(line);
    }

    std::shared_ptr<nyStageFixturesImage> m_before;
    std::shared_ptr<nyStageFixturesImage> m_after;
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
    for (int s = 0; s < count; ++s) {
        nyOperationStage* stage = scene.m_stages[s];
        if (!stage)
            continue;
        const Stage& image = *m_stages[size_t(s)];
        stage->clearFixtures();
        for (const auto& term : image.terms)
            stage->insertTerm(stage->fixtureCount(), term->clone());
        stage->setHoleRecords(image.displacements, image.clearances);
    }
    scene.attachStageFixturesToHoles();
}

QList<nyThroughConnectionTerm*> nyStageFixturesImage::currentStageTerms() const
{
    QList<nyThroughConnectionTerm*> terms;
    if (m_current < 0 || m_current >= int(m_stages.size()))
        return terms;
    for (const auto& term : m_stages[size_t(m_current)]->terms)
        terms << term.get();
    return terms;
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

void nyToolRunSnapshot::commit(const QString& text)
{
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
        // Nothing of the project changed: no step, no line.
        restore(*m_before);
        release();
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
    if (m_commands.empty() || nyStageFixturesImage(*m_scene) != *after)
        lines = imageScriptLines(*after);
    after->apply(*m_scene);
    QUndoCommand* step = new nyCommandToolRun(
        m_commands.size() == 1 ? m_commands.front()->text() : text, m_before, after);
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
