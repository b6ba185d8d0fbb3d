/*
 * Builds the sample project's stages, fasteners, probe and fastener library as program objects,
 * and writes them with the program's writers. sampleStages calls sampleFastener for each hole a
 * stage fastens and adds the probe to the last stage. Each write function builds its objects,
 * writes through an nyAtomicFile, deletes the objects and commits only when the writes checked
 * here succeeded, otherwise cancelling so that the old file stays. Every position comes from
 * nodePoint: node index times spacing in the plane z = 0.
 */
#include "nySampleFixtures.h"

#include "core/nyAtomicFile.h"
#include "core/nyBinaryIo.h"
#include "scene/nyFixtureLibrary.h"
#include "scene/nyFixtureList.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"

namespace {

nyV3d nodePoint(const nySampleLayout& layout, const QPoint& node)
{
    // For example, spacing 10 and node (3, 2) give (30, 20, 0).
    return {float(node.x() * layout.spacing), float(node.y() * layout.spacing), 0.0f};
}

// Both parts pierced at p, skin first.
void pierceStack(nyThroughConnectionTerm* term, const nyV3d& p)
{
    term->pivotPosition = p;
    term->pivotPartIndex = 0;
    term->normal = {0.0f, 0.0f, 1.0f};
    term->subAreaIndex = 0;
    // Start and end of both parts sit at p itself, so the stack has no extent along its axis.
    term->partIndices = {0, 1};
    term->posStart = {p, p};
    term->posEnd = {p, p};
}

void fillFromLibrary(nyFixtureTerm* term, const nySampleFastener& fastener)
{
    term->name = fastener.name;
    term->diameter = float(fastener.diameter);
    // Length, thickness and pressure are the same for every fastener; only name, diameter, colour
    // and force come from the library.
    term->length = 20.0f;
    term->thickness = 5.0f;
    term->pressure = 0.9f;
    term->color = nyArgb(fastener.red, fastener.green, fastener.blue);
    term->forceX = 0.0f;
    term->forceY = 0.0f;
    // The whole force lies along the hole axis (+z); updateNormalForce runs last, after all three
    // components are set.
    term->forceZ = float(fastener.force);
    term->updateNormalForce();
}

bool commitAll(nyAtomicFile& file, bool written)
{
    // A failed write cancels, leaving any previous file in place; otherwise the result is that of
    // the commit.
    if (!written) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

nyFixtureTerm* sampleFastener(const nySampleLayout& layout, const nySampleFastener& fastener,
                              int hole)
{
    nyFixtureTerm* term = new nyFastenerTerm;
    fillFromLibrary(term, fastener);
    // QVector::value gives QPoint(0, 0) for a hole index out of range, which places the fastener
    // at the origin.
    pierceStack(term, nodePoint(layout, sampleHoles(layout).value(hole)));
    term->holeIndex = hole;
    return term;
}

QList<nyOperationStage*> sampleStages(const nySampleLayout& layout, int current)
{
    const QVector<nySampleFastener> library = sampleFastenerLibrary();
    // -1 when the layout's hole diameter is not positive; the stages then hold no fasteners, only
    // the probe.
    const int choice = sampleFastenerFor(library, layout.holeDiameter);
    const QStringList names = sampleStageNames();
    QList<nyOperationStage*> stages;
    for (int s = 0; s < names.size(); ++s) {
        nyOperationStage* stage = new nyOperationStage;
        stage->setName(names[s]);
        stage->setCurrent(s == current);
        stage->setStageParts({0, 1});
        if (choice >= 0)
            for (int h : sampleFastenedHoles(layout, s)) {
                nyFixtureTerm* fastener = sampleFastener(layout, library[choice], h);
                // Each fixture's index is its position within its stage.
                fastener->index = stage->fixtureCount();
                stage->addFixture(fastener);
            }
        // The probe goes only into the last stage, after that stage's fasteners.
        if (s + 1 == names.size()) {
            nyProbeTerm* probe = new nyProbeTerm;
            probe->name = QStringLiteral("Probe01");
            pierceStack(probe, nodePoint(layout, sampleProbe(layout)));
            probe->index = stage->fixtureCount();
            stage->addFixture(probe);
        }
        stages << stage;
    }
    return stages;
}

QList<nyFixtureTerm*> sampleLibraryEntries()
{
    QList<nyFixtureTerm*> entries;
    for (const nySampleFastener& f : sampleFastenerLibrary()) {
        nyFixtureTerm* term = new nyFastenerTerm;
        fillFromLibrary(term, f);
        // A library entry stands for a single part at the origin.
        pierceStack(term, {0.0f, 0.0f, 0.0f});
        // Narrowed to one part after pierceStack, so the start and end lists hold one entry each.
        term->partIndices = {0};
        term->posStart = {term->pivotPosition};
        term->posEnd = {term->pivotPosition};
        term->holeIndex = 0;
        entries << term;
    }
    return entries;
}

bool writeSampleStages(const QString& path, const nySampleLayout& layout, int current)
{
    const QList<nyOperationStage*> stages = sampleStages(layout, current);
    nyAtomicFile file(path);
    // The stage count comes first; the && chain stops at the first failed write, and the stages
    // are deleted before the commit either way.
    bool written = file.open(QIODevice::WriteOnly) && nyBinaryIo::writeInt32(&file, stages.size());
    for (const nyOperationStage* stage : stages)
        written = written && stage->writeBinary(&file);
    qDeleteAll(stages);
    return commitAll(file, written);
}

bool writeSampleInstalledFixtures(const QString& path, const nySampleLayout& layout, int stage)
{
    const QList<nyOperationStage*> stages = sampleStages(layout, stage);
    QList<nyThroughConnectionTerm*> terms;
    // A stage out of range writes an empty fixture list.
    if (stage >= 0 && stage < stages.size())
        terms = stages[stage]->terms();
    nyAtomicFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written)
        writeFixtureList(&file, terms);
    qDeleteAll(stages);
    return commitAll(file, written);
}

bool writeSampleLibrary(const QString& path)
{
    const QList<nyFixtureTerm*> entries = sampleLibraryEntries();
    QList<nyThroughConnectionTerm*> terms;
    for (nyFixtureTerm* e : entries)
        terms << e;
    nyAtomicFile file(path);
    bool written = file.open(QIODevice::WriteOnly);
    if (written)
        writeFixtureList(&file, terms);
    qDeleteAll(entries);
    return commitAll(file, written);
}
