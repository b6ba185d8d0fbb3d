// Opening a project: the project file, the part meshes with their edge lines, the fastening map,
// the contact model and the stages, in that order.

#include "core/nyAppLog.h"
#include "core/nyAppServices.h"
#include "core/nyBinaryIo.h"
#include "core/nyErrorTexts.h"
#include "core/nyFileTransaction.h"
#include "core/nyNumberText.h"
#include "core/nyTextFile.h"
#include "scene/nyFiniteValues.h"
#include "scene/nyGlGeoLine.h"
#include "scene/nyGlStl.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyProjectFileFields.h"
#include "scene/nyOperationStage.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <vector>

namespace {

// Phases of the loading progress.
constexpr int PROGRESS_START = 0;
constexpr int PROGRESS_STOP = 1;
constexpr int PROGRESS_VALUE = 2;

// Result of a failed mesh load and of a failed fastening map.
constexpr int MESH_FAILED = 1;
constexpr int FASTENING_MAP_FAILED = 9;
// Result of a project whose files cannot be told apart from a mix of two saves.
constexpr int PROJECT_DAMAGED = 4;
// Result of a project that another process holds ("Cannot open file").
constexpr int PROJECT_IN_USE = 1;

// Side of the flat part texture in pixels.
constexpr int PART_TEXTURE_SIZE = 512;

// One edge segment of a ".lef" file: six floats.
constexpr qint64 EDGE_RECORD_BYTES = 24;
// Sides of an edge tube; it has twice as many vertices and triangles.
constexpr int EDGE_TUBE_SEGMENTS = 8;
// Edge tubes are this many times as wide as the coordinate-grid scale.
constexpr float EDGE_WIDTH_FACTOR = 10.0f;

void reportLoadingProgress(int phase, int value)
{
    nyAppServices::instance().loadingProgress(phase, value);
}

// The ".lef" twin of a part's mesh file.
QString edgeLineFileOf(const QString& meshFile)
{
    QString name = meshFile;
    return name.replace(QLatin1String(".stl"), QLatin1String(".lef"), Qt::CaseSensitive);
}

// The ends of one edge segment; false at the end of the file or at a partial last record.
bool readEdgeRecord(QIODevice* file, nyV3d& start, nyV3d& end)
{
    if (!nyBinaryIo::fits(file, 1, EDGE_RECORD_BYTES))
        return false;
    return nyBinaryIo::readV3d(file, start) && nyBinaryIo::readV3d(file, end);
}

} // namespace

int nyNetScene::openProject(const QString& path)
{
    nyAppLog::appendLine(QStringLiteral("Start reading the project ") + path);
    // A step that fails without naming a file of its own fails on the project file.
    setLastFailedFileName(path);

    // A save that was interrupted is completed (or undone) first, so that the files read below
    // all belong to one save; the lock keeps another process from saving while they are read.
    const nyFileTransactionLock lock(path);
    if (lock.state() == nyFileTransactionLock::Busy) {
        nyAppLog::appendLine(QStringLiteral("The project is being opened or saved by another "
                                            "program: ") +
                             path);
        setLastFailedFileName(path);
        return PROJECT_IN_USE;
    }
    if (nyFileTransaction::recoverLocked(path) == nyFileTransaction::Recovery::Failed) {
        const QString journal = nyFileTransaction::journalPath(path);
        nyAppLog::appendLine(QStringLiteral("The interrupted save of the project cannot be "
                                            "completed: ") +
                             journal);
        setLastFailedFileName(journal);
        return PROJECT_DAMAGED;
    }

    // Record values that were not finite numbers, read as 0, named by the file they came from.
    QStringList notFinite;
    const auto noteReads = [&notFinite](const QString& file) {
        notFinite << nonFiniteReadLines(file, takeNonFiniteReads());
    };
    takeNonFiniteReads();

    int result = readProjectFile(path);
    if (result != 0)
        return result;
    result = loadPartMeshes();
    if (result != 0)
        return result;
    noteReads(path);
    // Part groups come first, so the group index is the part index; a twin that cannot be read
    // leaves its part without edge lines and is named to the user.
    for (int i = 0; i < m_groups.size(); ++i)
        if (m_groups[i]->m_hasEdgeLines)
            loadPartEdgeLines(i);
    result = loadContactModel();
    if (result != 0)
        return result;
    noteReads(path);

    // Stages: the stages file, or one initial stage with the installed fixtures. A stages file
    // the project names but that cannot be read is named to the user, and kept by the next
    // save, which rewrites it.
    const QString stagesFile = m_project.operationStages;
    const bool stagesRead = !stagesFile.isEmpty() && loadStages(stagesFile) == 0;
    noteReads(stagesFile);
    if (!stagesFile.isEmpty() && !stagesRead)
        noteUnreadFile(stagesFile,
                       QStringLiteral("the project has one stage, \"Initial stage\", with the "
                                      "fixtures of ") +
                           m_project.fixtureInstalled,
                       true);
    if (stagesRead) {
        // Not needed while the stages file holds the fixtures, but rewritten by the next save.
        if (!installedFixturesReadable(m_project.fixtureInstalled))
            noteUnreadFile(m_project.fixtureInstalled,
                           QStringLiteral("not needed, as the stages file holds the fixtures; "
                                          "the next save writes it from the current stage"),
                           true);
    } else {
        // Stages read before a bad record are dropped, so that the fallback stage is the only
        // one and the current index and flag agree. The holes may point into them.
        for (nyHoleTerm* hole : qAsConst(m_holes))
            hole->installedFixture = nullptr;
        qDeleteAll(m_stages);
        m_stages.clear();
        m_currentStage = -1;

        createStage(QStringLiteral("Initial stage"));
        m_currentStage = 0;
        // Whatever the file held before a failure stays installed.
        const bool installedRead = loadInstalledFixtures(m_project.fixtureInstalled);
        noteReads(m_project.fixtureInstalled);
        if (!installedRead)
            noteUnreadFile(m_project.fixtureInstalled,
                           QStringLiteral("the initial stage holds the %1 fixtures read before "
                                          "the failure")
                               .arg(m_stages[0]->fixtureCount()),
                           true);
        attachStageFixturesToHoles();
    }

    // Later fixture files are written in the present hole numbering.
    m_loadedHoleIndices.clear();

    // Values no field may hold, from files saved before the fields refused them: the project
    // opens with them read as 0, and the user is told which they were.
    reportNonFiniteValues(notFinite + repairNonFiniteValues(*this));

    // Gaps and displacements read from the gap files are no result to show as current: the
    // files hold no contact forces, fixture loads or monitor values, and a save keeps whatever
    // was in memory, computed or not, for whichever stage was current then. The model is
    // calculated for the stage it opens in.
    setNeedsComputation(true, false);

    // The files a Save As copies, as the opening found them: a copy without one that is gone
    // since would not open to this model.
    m_openedFiles.clear();
    m_partMeshSources.clear();
    for (int i = 0; i < m_project.partCount; ++i)
        m_partMeshSources << m_project.partFiles[i];
    QStringList copied;
    for (const nyProjectFileField& field : projectFileFields())
        if (field.copiedBySaveAs)
            copied += projectFieldFiles(m_project, field);
    for (int i = 0; i < m_project.partCount && i < m_groups.size(); ++i)
        if (m_groups[i]->m_kind == GROUP_PART && m_groups[i]->m_hasEdgeLines)
            copied << QString(m_project.partFiles[i])
                          .replace(QLatin1String(".stl"), QLatin1String(".lef"), Qt::CaseSensitive);
    for (const QString& file : qAsConst(copied))
        if (QFileInfo(file).isFile())
            m_openedFiles.insert(QFileInfo(file).absoluteFilePath());
    // The lock still keeps another save of this project out: the files are as they were read.
    noteFilesAsRead(path);

    nyAppServices::instance().refreshTree(QStringLiteral("fillStageTree"));
    nyAppServices::instance().refreshTree(QStringLiteral("fillFastenerTree"));
    nyAppLog::appendLine(QStringLiteral("The project ") + path +
                         QStringLiteral(" is successfully imported"));
    return 0;
}

int nyNetScene::loadPartMeshes()
{
    reportLoadingProgress(PROGRESS_START, 0);
    m_sceneBox.setEmpty();
    // The part textures belong to the view's context; without a view they wait for a draw.
    nyAppServices::instance().makeViewContextCurrent();

    const int n = m_project.partCount;
    for (int j = 0; j < n; ++j) {
        reportLoadingProgress(PROGRESS_VALUE, 255 * j / n);
        nyGlStl* mesh = new nyGlStl;
        m_partMeshes[j] = mesh;

        // A flat texture of the part colour, so that result textures can replace it later.
        const QRgb rgb = m_partColors[j];
        const QColor color(qRed(rgb), qGreen(rgb), qBlue(rgb), 255);
        std::vector<unsigned char> pixels;
        bool loaded = false;
        try {
            pixels.resize(size_t(PART_TEXTURE_SIZE) * PART_TEXTURE_SIZE * 4);
            for (size_t k = 0; k < pixels.size(); k += 4) {
                pixels[k + 0] = static_cast<unsigned char>(qRed(rgb));
                pixels[k + 1] = static_cast<unsigned char>(qGreen(rgb));
                pixels[k + 2] = static_cast<unsigned char>(qBlue(rgb));
                pixels[k + 3] = 255;
            }
            mesh->m_texture.m_wrapMode = 1;
            loaded = mesh->load(m_project.partFiles[j]) &&
                     makeFlatTexture(mesh->m_texture, pixels.data());
        } catch (const std::bad_alloc&) {
            loaded = false;
        }
        pixels.clear();
        pixels.shrink_to_fit();
        if (!loaded) {
            setLastFailedFileName(m_project.partFiles[j]);
            reportLoadingProgress(PROGRESS_STOP, 0);
            return MESH_FAILED;
        }

        mesh->buildPickCache();
        mesh->setColor(color);
        mesh->setVertexColors(color);
        // The junction area shows the part colour until results are painted on it.
        mesh->setSecondSurfaceColor(color);
        mesh->setSpecular(QColor(127, 127, 127, 255));
        mesh->m_cullMode = 1;
        m_sceneBox.extend(nyV3d{mesh->m_box.minX, mesh->m_box.minY, mesh->m_box.minZ});
        m_sceneBox.extend(nyV3d{mesh->m_box.maxX, mesh->m_box.maxY, mesh->m_box.maxZ});
        m_partVisible[j] = true;
    }

    const int r = loadFasteningMap(m_project.fasteningMap, n, m_project.subAreaCount);
    if (r == 0) {
        reportLoadingProgress(PROGRESS_STOP, 0);
        return 0;
    }
    // The caller's message names the map; a box of its own here would say it twice.
    setLastFailedFileName(m_project.fasteningMap);
    nyAppLog::appendLine(gapTextResultText(r) + QStringLiteral(": ") +
                         fileErrorMessage(FASTENING_MAP_FAILED));
    reportLoadingProgress(PROGRESS_STOP, 0);
    return FASTENING_MAP_FAILED;
}

int nyNetScene::loadPartEdgeLines(int i)
{
    if (i < 0 || i >= m_project.partCount)
        return 0;
    const QString path = edgeLineFileOf(m_project.partFiles[i]);
    const QString instead = QStringLiteral("the part ") + m_project.partNames[i] +
                            QStringLiteral(" is shown without edge lines");
    QFile file(path);
    if (!openRegularFile(file)) {
        noteUnreadFile(path, instead, false);
        return 0;
    }

    // Whole records of finite values only: an empty file, a partial last record or a value
    // that is no number is a damaged file, whose lines are not shown at all.
    QVector<nyV3d> ends;
    nyV3d start;
    nyV3d end;
    bool damaged = file.size() == 0 || file.size() % EDGE_RECORD_BYTES != 0;
    while (!damaged && readEdgeRecord(&file, start, end)) {
        damaged = !std::isfinite(start.x) || !std::isfinite(start.y) ||
                  !std::isfinite(start.z) || !std::isfinite(end.x) || !std::isfinite(end.y) ||
                  !std::isfinite(end.z);
        ends << start << end;
    }
    if (damaged || !file.atEnd()) {
        noteUnreadFile(path, instead, false);
        return 0;
    }

    const float width = EDGE_WIDTH_FACTOR * m_gridScale;
    for (int k = 0; k + 1 < ends.size(); k += 2) {
        start = ends[k];
        end = ends[k + 1];
        nyGlGeoLine* line = new nyGlGeoLine;
        line->m_blueDefault = 1;
        line->buildTube(start, end, width, EDGE_TUBE_SEGMENTS);
        line->recolor(m_gridColor);

        m_partLines.append(nyPartLine{i, line});
        m_sceneBox.extend(start);
        m_sceneBox.extend(end);
    }
    return 0;
}
