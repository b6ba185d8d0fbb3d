#include "scene/nyGlScene.h"

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyAtomicFile.h"
#include "core/nyDialogs.h"
#include "core/nyErrorTexts.h"
#include "core/nyNumberText.h"
#include "core/nyTextFile.h"
#include "core/nyTokenizer.h"
#include "scene/nyFiniteValues.h"
#include "scene/nyFixtureList.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"
#include "scene/nyTermTextRecord.h"

#include <QFile>
#include <QFileInfo>

namespace {

nyOperationStage* currentStageOf(const nyGlScene& scene)
{
    const int i = scene.m_currentStage;
    return i >= 0 && i < scene.m_stages.size() ? scene.m_stages[i] : nullptr;
}

// The kinds an installed-fixtures file may hold: every fixture, never a hole.
bool isStageFixtureKind(int type)
{
    return type >= 0 && type < FIXTURE_TYPE_COUNT && type != FIXTURE_HOLE;
}

} // namespace

bool nyGlScene::saveInstalledFixtures(const QString& path)
{
    // Without a current stage (the last one deleted) no fixture is installed: the list is
    // empty, so that such a project is saved and opens again with no stage.
    const nyOperationStage* stage = currentStageOf(*this);
    nyAtomicFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setLastFailedFileName(path);
        return false;
    }
    writeFixtureList(&file, stage ? stage->terms() : QList<nyThroughConnectionTerm*>());
    if (!file.commit()) {
        setLastFailedFileName(path);
        return false;
    }
    return true;
}

bool nyGlScene::loadInstalledFixtures(const QString& path)
{
    nyOperationStage* stage = currentStageOf(*this);
    if (!stage)
        return false;
    // QByteArray keeps a terminating zero after the data, which ends the tokenizer's text; a
    // zero byte inside it would end the records silently, so such a file is refused.
    QByteArray text;
    const nyTextRead read = readTextFileBytes(path, text);
    if (read == nyTextRead::CannotOpen)
        setLastFailedFileName(path);
    if (read != nyTextRead::Done)
        return false;

    const char* cursor = text.constData();
    int count = 0;
    if (!readFixtureCount(cursor, count))
        return false;
    if (m_holes.isEmpty() && count != 0)
        return false;

    // The count is not trusted for allocation: each record must be found in the text.
    bool replaced = false;
    for (int i = 0; i < count; ++i) {
        const int type = readTermType(cursor);
        if (!isStageFixtureKind(type))
            return false;
        nyThroughConnectionTerm* term = createTerm(type);
        const char* next = cursor;
        if (!term || !term->readText(cursor, next)) {
            delete term;
            return false;
        }
        cursor = next;
        term->index = i;
        // The file numbers the holes as the fastening map lists them; holes deleted at load
        // moved the later ones down.
        nyFixtureTerm* fixture =
            term->isFastenerKind() ? static_cast<nyFixtureTerm*>(term) : nullptr;
        const int fileHole = fixture ? fixture->holeIndex : -1;
        if (fixture)
            fixture->holeIndex = holeIndexAfterLoad(fileHole);
        stage->addFixture(term);
        if (!fixture)
            continue;

        nyHoleTerm* target = hole(fixture->holeIndex);
        if (!target) {
            // A fixture for a hole this project does not have is dropped silently; one whose
            // hole was deleted at load is dropped with a line that says so.
            if (fileHole >= 0 && fixture->holeIndex < 0)
                nyAppLog::appendLine(QStringLiteral("%1 %2 is removed: its hole #%3 was deleted "
                                                    "from the model")
                                         .arg(fixtureDisplayName(fixture->type), fixture->name)
                                         .arg(fileHole));
            const int position = stage->fixtureCount() - 1;
            fixtureLeavingStage(position);
            stage->removeFixture(position);
            continue;
        }
        if (target->installedFixture) {
            removeStageFixture(stageFixtureIndex(target->installedFixture), false);
            nyAppLog::appendLine(
                QStringLiteral("Hole #%1 already had FFE. It is replaced by file data.")
                    .arg(fixture->holeIndex));
            replaced = true;
        }
        target->installedFixture = fixture;
        fixture->subAreaIndex = target->subAreaIndex;
    }

    if (replaced) {
        nyDialogs::warning(nyAppServices::instance().mainWindow(), QStringLiteral("Warning"),
                           QStringLiteral("Some FFE were replaced. See log file for details."));
    }
    return true;
}

bool nyGlScene::installedFixturesReadable(const QString& path)
{
    QList<nyThroughConnectionTerm*> terms;
    const bool read = readFixtureListFile(path, terms, isStageFixtureKind);
    qDeleteAll(terms);
    return read;
}

bool nyGlScene::loadFixtureLibrary(const QString& projectPath)
{
    m_pickingReady = true;
    // An empty box (nothing loaded) has no size rather than an infinite one.
    float diagonal = 0.0f;
    if (m_sceneBox.minX <= m_sceneBox.maxX) {
        diagonal =
            length(nyV3d{m_sceneBox.maxX - m_sceneBox.minX, m_sceneBox.maxY - m_sceneBox.minY,
                         m_sceneBox.maxZ - m_sceneBox.minZ});
    }
    if (!loadFixtureGlyphs(m_glyphs, diagonal * 0.01f * m_glyphSize))
        return false;
    buildHoleGlyphs(m_glyphSize);

    const QString folder = projectPath.left(projectPath.lastIndexOf(QLatin1Char('/')) + 1);
    const QString path = folder + QStringLiteral("fixlib.dat");
    // The library loads after the project's own files: values it reads as 0 because they are
    // not finite numbers get their own box, as the project's have theirs.
    takeNonFiniteReads();
    if (m_fixtureLibrary.load(path)) {
        reportNonFiniteValues(nonFiniteReadLines(path, takeNonFiniteReads()));
        return true;
    }
    // A library that is not read has no values to name: the box of the files not read names it.
    takeNonFiniteReads();
    // The built-in library stands in; the user is told, and the next save, which writes the
    // library, first keeps a project library that could not be read.
    if (!m_fixtureLibrary.load(QString::fromLatin1(nyFixtureLibrary::builtInPath)))
        return false;
    noteUnreadFile(path, QStringLiteral("the built-in fixture library is used"), true);
    return true;
}
