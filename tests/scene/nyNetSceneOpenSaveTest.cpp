#include "core/nyAppLog.h"
#include "core/nyAtomicFile.h"
#include "core/nyErrorTexts.h"
#include "core/nyFileTransaction.h"
#include "gaps/nyStencilFile.h"
#include "nets/nyCalcNet.h"
#include "nets/nyComplexNode.h"
#include "nets/nyMonitorPointBase.h"
#include "nets/nyMultinet.h"
#include "nyChildProcess.h"
#include "nyHardNames.h"
#include "nyNodeResults.h"
#include "nyNumberFormatScope.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "nyTestProject.h"
#include "nyTestTerms.h"
#include "scene/nyFixtureList.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyFixtureType.h"
#include "scene/nyGlGeoLine.h"
#include "scene/nyGlStl.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyNetScene.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProjectFileFields.h"
#include "tests/gaps/nyStencilTestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <random>
#include <thread>
#include <unistd.h>

namespace {

// A binary STL of the given triangles (model coordinates, three points each).
QByteArray binaryStl(const QVector<nyV3d>& corners)
{
    QByteArray bytes = QByteArray("STL part").leftJustified(80, ' ');
    const quint32 count = quint32(corners.size() / 3);
    bytes.append(reinterpret_cast<const char*>(&count), 4);
    for (int t = 0; t < int(count); ++t) {
        const float normal[3] = {0.0f, 0.0f, 1.0f};
        bytes.append(reinterpret_cast<const char*>(normal), 12);
        for (int k = 0; k < 3; ++k) {
            const nyV3d& p = corners[3 * t + k];
            const float xyz[3] = {p.x, p.y, p.z};
            bytes.append(reinterpret_cast<const char*>(xyz), 12);
        }
        bytes.append(2, '\0');
    }
    return bytes;
}

// A ".lef" file: six floats per segment, in the display frame.
QByteArray edgeLines(const QVector<nyV3d>& ends)
{
    QByteArray bytes;
    for (const nyV3d& p : ends) {
        const float xyz[3] = {p.x, p.y, p.z};
        bytes.append(reinterpret_cast<const char*>(xyz), 12);
    }
    return bytes;
}

// What a small project folder holds besides its parts.
struct ProjectOptions
{
    bool edgeLineTwin = true; // Skin.lef exists
    bool stagesKey = true;    // the project file names a stages file
    bool linksKey = true;     // the project file names a links file
    QByteArray stagesBytes;   // empty: two good stages
    QByteArray fasteningMap;  // empty: two holes through both parts
    bool writeFasteningMap = true;
    // Every file field the reader takes in absolute mode is named, with a file of its kind:
    // 3-D stiffness, flexibility, monitor and gravity matrices, the coordinate grid, the
    // fictitious fixations and the initial-gap stencil, and a gravity load of the current stage.
    bool everyFileField = false;
};

const QByteArray kFasteningMap = "HoleScale=0.6\r\n"
                                 "FastScale=1.8\r\n"
                                 "   X    Y    Z    HoleSize\r\n"
                                 "  PivotSubAreaId = 0\r\n"
                                 "  PivotPartId = 0\r\n"
                                 "0  10  10  0  3.2\r\n"
                                 "1  20  10  0  4.8  Corner\r\n"
                                 "\r\n"
                                 "  PivotSubAreaId = 0\r\n"
                                 "  PivotPartId = 1\r\n"
                                 "0  10  10  0  3.2\r\n"
                                 "1  20  10  0  4.8  Corner\r\n"
                                 "\r\n";

// A gravity matrix file of one block for a node the nets do not have.
QByteArray gravityMatrix()
{
    QByteArray bytes;
    const auto int32 = [&bytes](qint32 v) { bytes.append(reinterpret_cast<const char*>(&v), 4); };
    int32(4);
    bytes.append("GRAV", 5);
    for (const qint32 v : {1, 0, 0, 1, 99999})
        int32(v);
    const float value = 0.5f;
    bytes.append(reinterpret_cast<const char*>(&value), 4);
    return bytes;
}

// Two stages, the second current with a fastener in hole 1 (and the gravity load of that file,
// when one is given).
QByteArray twoStages(const QString& gravityLoadFile = QString())
{
    nyTestDir dir;
    nyNetScene scene(nullptr);
    nyOperationStage* tacking = new nyOperationStage;
    tacking->setName("Tacking");
    tacking->setStageParts({0, 1});
    nyOperationStage* riveting = new nyOperationStage;
    riveting->setName("Riveting");
    riveting->setCurrent(true);
    riveting->setStageParts({0, 1});
    riveting->setGravityLoadFile(gravityLoadFile);
    riveting->addFixture(throughBothParts<nyFastenerTerm>(1, "F1"));
    scene.m_stages << tacking << riveting;
    EXPECT_TRUE(scene.saveStages(dir.file("s.bin")));
    return dir.read("s.bin");
}

// Writes the project "wing.nyr" with parts Skin (edge lines) and Frame and one net of 3 x 3
// nodes over x, y in [0, 20] into folder.
QString writeProject(const nyTestDir& dir, const ProjectOptions& o = ProjectOptions())
{
    // The net files of a generated project; its project file gives the net entries.
    nyTestProjectLayout layout;
    layout.baseName = "wing";
    layout.gapSlope = 0.01;
    layout.threeD = o.everyFileField;
    layout.flexibilityFiles = o.everyFileField;
    layout.monitorPoints = o.everyFileField;
    const nyTestProject generated = writeTestProject(dir.path(), layout);
    EXPECT_FALSE(generated.projectFile.isEmpty());
    const QByteArray generatedText = dir.read("wing.nyr");
    const int netsAt = generatedText.indexOf("DispCalc");
    QByteArray nets = generatedText.mid(netsAt, generatedText.indexOf("FasteningMap") - netsAt);
    if (o.everyFileField)
        nets += "GravityMatrix1 = GravMatrSkin_0.bnr\r\nGravityMatrix2 = GravMatrFrame_0.bnr\r\n";

    QByteArray project = "NumParts = 2, 5550000\r\n"
                         "Skin Skin.stl Skin.lef\r\n"
                         "Frame Frame.stl\r\n"
                         "\r\n"
                         "AssemblyNumber = 0\r\n"
                         "SubAreaNumber = 1\r\n"
                         "Zone\r\n"
                         "NumPartsInSubArea = 2\r\n"
                         "Skin, Frame, \r\n" +
                         nets +
                         "FasteningMap = wing_fastmap.dat\r\n"
                         "FixtureInstalled = wing_fixinst.dat\r\n";
    if (o.linksKey)
        project += "FastenerHoleLinks = wing_fasthole.dat\r\n";
    if (o.stagesKey)
        project += "OperationStages = wing_stages.bin\r\n";
    if (o.everyFileField)
        project += "CoordinateGrid = wing_grid.txt\r\n"
                   "FictitiousFixations = wing_fictitious.dat\r\n"
                   "InitGapStencil = wing_initGapStencil.bin\r\n";
    project += "QuadTolerance = 10 10 1\r\n";
    EXPECT_TRUE(dir.write("wing.nyr", project));
    if (o.everyFileField) {
        EXPECT_TRUE(dir.write("GravMatrSkin_0.bnr", gravityMatrix()));
        EXPECT_TRUE(dir.write("GravMatrFrame_0.bnr", gravityMatrix()));
        EXPECT_TRUE(dir.write("wing_grid.txt", "NumLines 1\r\na 0 0 0\r\na 10 0 0\r\n"));
        EXPECT_TRUE(dir.write("wing_fictitious.dat", "Fictitious fixations of the wing\r\n"));
        EXPECT_TRUE(dir.write("wing_gravity.dat", "Value = 9.81\r\nDirection = 0 0 -1\r\n"));
        nyGapStencil stencil;
        fillStencil(stencil,
                    {stgPoint(0, 0, 0, "P1", 0.1f, 0), stgPoint(10, 0, 0, "P2", 0.2f, 1),
                     stgPoint(5, 5, 0, "P3", 0.0f)},
                    {true, true, false});
        EXPECT_TRUE(saveInitGapStencil(dir.file("wing_initGapStencil.bin"), {&stencil}));
    }

    // Model points; the meshes hold them at (y, z, x).
    EXPECT_TRUE(dir.write("Skin.stl", binaryStl({{0, 0, 0}, {100, 0, 0}, {0, 50, 0}})));
    EXPECT_TRUE(dir.write("Frame.stl", binaryStl({{0, 0, -2}, {100, 0, -2}, {0, 50, -2}})));
    if (o.edgeLineTwin) {
        EXPECT_TRUE(
            dir.write("Skin.lef", edgeLines({{0, 0, 0}, {0, 0, 100}, {-300, 5, 7}, {50, 0, 0}})));
    }
    if (o.writeFasteningMap)
        EXPECT_TRUE(dir.write("wing_fastmap.dat",
                              o.fasteningMap.isEmpty() ? kFasteningMap : o.fasteningMap));
    else
        EXPECT_TRUE(QFile::remove(dir.file("wing_fastmap.dat")));
    EXPECT_TRUE(
        dir.write("wing_stages.bin",
                  !o.stagesBytes.isEmpty() ? o.stagesBytes
                  : o.everyFileField       ? twoStages(dir.file("wing_gravity.dat"))
                                           : twoStages()));
    EXPECT_TRUE(dir.write("wing_fasthole.dat",
                          "numLinks=1\r\nHole diameter  / Fastener name\r\n3.2 HL10\r\n"));

    // One fastener in hole 0 for the initial stage.
    QBuffer installed;
    installed.open(QIODevice::WriteOnly);
    std::unique_ptr<nyFastenerTerm> fastener(throughBothParts<nyFastenerTerm>(0, "Installed"));
    writeFixtureList(&installed, {fastener.get()});
    EXPECT_TRUE(dir.write("wing_fixinst.dat", installed.data()));
    return dir.file("wing.nyr");
}

QString v3(const nyV3d& p)
{
    return QString("(%1 %2 %3)").arg(p.x).arg(p.y).arg(p.z);
}

QString box(const nyBoundingBox& b)
{
    return QString("[%1 %2 %3 .. %4 %5 %6]")
        .arg(b.minX)
        .arg(b.minY)
        .arg(b.minZ)
        .arg(b.maxX)
        .arg(b.maxY)
        .arg(b.maxZ);
}

QString fileNamesOf(const QStringList& paths)
{
    QStringList names;
    for (const QString& p : paths)
        names << QFileInfo(p).fileName();
    return names.join(',');
}

// Everything opening fills, with paths reduced to file names, for comparing two models.
QStringList modelSummary(const nyNetScene& s)
{
    const nyProjectDescription& p = s.m_project;
    QStringList out;
    out << QString("parts %1 subAreas %2 nets %3 absolute %4")
               .arg(p.partCount)
               .arg(p.subAreaCount)
               .arg(p.netCount)
               .arg(p.absoluteDisplacement);
    for (int i = 0; i < p.partCount; ++i) {
        const nyGlStl* mesh = s.m_partMeshes[i];
        out << QString("part %1 %2 visible %3 mesh %4 %5 %6")
                   .arg(p.partNames[i])
                   .arg(QFileInfo(p.partFiles[i]).fileName())
                   .arg(s.m_partVisible[i])
                   .arg(mesh ? mesh->m_vertexCount : -1)
                   .arg(mesh ? mesh->m_triangleCount : -1)
                   .arg(mesh ? box(mesh->m_box) : QString());
    }
    for (const nySceneGroup* g : s.m_groups)
        out << QString("group %1 kind %2 edges %3")
                   .arg(g->m_name)
                   .arg(g->m_kind)
                   .arg(g->m_hasEdgeLines);
    for (const nyPartLine& l : s.m_partLines)
        out << QString("line %1 %2 %3 length %4")
                   .arg(l.part)
                   .arg(v3(l.line->m_start))
                   .arg(v3(l.line->m_end))
                   .arg(l.line->m_line.m_length);
    out << "box " + box(s.m_sceneBox);
    out << "nets " + fileNamesOf(p.calcNetStructures) + " rigidity " +
               fileNamesOf(p.rigidityMatrices) + " monitor " + fileNamesOf(p.monitorMatrices);
    out << QString("scales %1 %2").arg(s.m_glyphSize).arg(s.m_fastScale);
    for (const nyHoleTerm* h : s.m_holes) {
        QStringList parts, points;
        for (int k = 0; k < h->partIndices.size(); ++k)
            parts << QString::number(h->partIndices[k]);
        for (const nyV3d& q : h->posStart)
            points << v3(q);
        out << QString("hole %1 size %2 code %3 subArea %4 index %5 parts [%6] at %7 holds %8")
                   .arg(h->name)
                   .arg(h->size)
                   .arg(h->geometryType)
                   .arg(h->subAreaIndex)
                   .arg(h->index)
                   .arg(parts.join(','))
                   .arg(points.join(' '))
                   .arg(h->installedFixture ? h->installedFixture->name : QString("-"));
    }
    out << QString("current %1").arg(s.m_currentStage);
    for (const nyOperationStage* st : s.m_stages) {
        QStringList fixtures;
        for (int k = 0; k < st->fixtureCount(); ++k) {
            const auto* f = dynamic_cast<const nyFixtureTerm*>(st->fixture(k));
            fixtures << st->fixture(k)->typeName() + " " + st->fixture(k)->name + " in " +
                            QString::number(f ? f->holeIndex : -1);
        }
        out << QString("stage %1 current %2 fixtures [%3]")
                   .arg(st->name())
                   .arg(st->isCurrent())
                   .arg(fixtures.join(", "));
    }
    return out;
}

// A project opened from a folder written by the test, with recorded services, dialogs and log.
class OpenSaveTest : public ::testing::Test
{
protected:
    OpenSaveTest()
    {
        m_services.m_mainWindow = &m_window;
        m_services.m_dataPath = m_dir.path();
        m_services.m_projectFileName = "wing.nyr";
        nyAppLog::setFileName(m_dir.file("app.log"));
    }
    ~OpenSaveTest() override { nyAppLog::setFileName(QString()); }

    int open(const QString& path)
    {
        m_scene = std::make_unique<nyNetScene>(nullptr);
        return m_scene->openProject(path);
    }

    QStringList boxes() const
    {
        QStringList shown;
        for (const nyScriptedDialogs::Shown& s : m_dialogs.m_shown)
            shown << s.kind + ": " + s.title + ": " + s.text;
        return shown;
    }

    QStringList logLines() const
    {
        return QString::fromLatin1(m_dir.read("app.log")).split("\r\n");
    }

    nyTestDir m_dir;
    QWidget m_window;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    std::unique_ptr<nyNetScene> m_scene;
};

} // namespace

TEST_F(OpenSaveTest, OpensAProjectFolderIntoTheModel)
{
    const QString path = writeProject(m_dir);
    ASSERT_EQ(open(path), 0);
    const nyNetScene& s = *m_scene;

    // Meshes with the part colours, flat textures and no culling.
    for (int j = 0; j < 2; ++j) {
        const nyGlStl* mesh = s.m_partMeshes[j];
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->m_triangleCount, 1);
        EXPECT_TRUE(mesh->isTextured());
        EXPECT_EQ(mesh->m_texture.m_wrapMode, 1);
        EXPECT_EQ(mesh->m_texture.m_width, 512);
        // No GL context without a view: the pixels wait for the first draw.
        EXPECT_EQ(mesh->m_texture.m_name, -1);
        const QRgb c = s.m_partColors[j];
        EXPECT_EQ(mesh->m_texture.m_pixels[4 * 1000 + 0], qRed(c));
        EXPECT_EQ(mesh->m_texture.m_pixels[4 * 1000 + 1], qGreen(c));
        EXPECT_EQ(mesh->m_texture.m_pixels[4 * 1000 + 2], qBlue(c));
        EXPECT_EQ(mesh->m_texture.m_pixels[4 * 1000 + 3], 255);
        EXPECT_FLOAT_EQ(mesh->m_ambientDiffuse[0], qRed(c) / 255.0f);
        EXPECT_FLOAT_EQ(mesh->m_specular[0], 127 / 255.0f);
        EXPECT_EQ(mesh->m_cullMode, 1);
        EXPECT_TRUE(mesh->hasPickCache());
        EXPECT_TRUE(s.m_partVisible[j]);
    }

    // Skin's two edge segments, in the grid colour, 10 grid scales wide.
    ASSERT_EQ(s.m_partLines.size(), 2);
    EXPECT_EQ(s.m_partLines[0].part, 0);
    const nyGlGeoLine* line = s.m_partLines[0].line;
    EXPECT_EQ(line->m_end, (nyV3d{0, 0, 100}));
    EXPECT_FLOAT_EQ(line->m_line.m_length, 100.0f);
    EXPECT_FLOAT_EQ(line->m_line.m_startRadius, 10.0f * s.m_gridScale);
    EXPECT_EQ(line->m_line.m_vertexCount, 16);
    EXPECT_EQ(line->m_color, s.m_gridColor);
    EXPECT_EQ(s.m_partLines[1].line->m_start, (nyV3d{-300, 5, 7}));

    // The box covers both meshes (display frame (y, z, x)) and every edge-line end.
    EXPECT_EQ(box(s.m_sceneBox), box(nyBoundingBox{-300, -2, 0, 50, 5, 100}));

    // The holes of the fastening map, the stages of the stages file.
    ASSERT_EQ(s.m_holes.size(), 2);
    EXPECT_EQ(s.m_holes[0]->name, "Hole00");
    EXPECT_EQ(s.m_holes[1]->name, "Corner");
    EXPECT_EQ(s.m_holes[1]->partIndices, (QVector<qint32>{0, 1}));
    ASSERT_EQ(s.m_stages.size(), 2);
    EXPECT_EQ(s.m_currentStage, 1);
    EXPECT_EQ(s.m_holes[0]->installedFixture, nullptr);
    EXPECT_EQ(s.m_holes[1]->installedFixture, s.m_stages[1]->fixture(0));

    // The meshes report one progress value per part (the contact model reports its own after
    // them); the trees are rebuilt last.
    QStringList calls = m_services.m_calls;
    calls.removeAll("calcState 1");
    EXPECT_EQ(calls.mid(0, 4), (QStringList{"loadingProgress 0 0", "loadingProgress 2 0",
                                            "loadingProgress 2 127", "loadingProgress 1 0"}));
    EXPECT_EQ(calls.mid(calls.size() - 2),
              (QStringList{"tree fillStageTree", "tree fillFastenerTree"}));
    EXPECT_TRUE(boxes().isEmpty());
    const QStringList log = logLines();
    EXPECT_EQ(log.first(), "Start reading the project " + path);
    EXPECT_TRUE(log.contains("The project " + path + " is successfully imported"));
}

TEST_F(OpenSaveTest, EdgeLinesOnlyWhereTheProjectNamesThemAndTheFileHoldsWholeRecords)
{
    // Without the twin the part has no edge lines, and the user is told.
    ASSERT_EQ(open(writeProject(m_dir, ProjectOptions{false})), 0);
    EXPECT_TRUE(m_scene->m_partLines.isEmpty());
    EXPECT_EQ(box(m_scene->m_sceneBox), box(nyBoundingBox{0, -2, 0, 50, 0, 100}));
    const QString unread =
        m_dir.file("Skin.lef") + ": the part Skin is shown without edge lines";
    ASSERT_EQ(m_scene->m_unreadFiles.size(), 1);
    EXPECT_EQ(m_scene->m_unreadFiles[0].path + ": " + m_scene->m_unreadFiles[0].instead, unread);

    // A partial last record, an empty file and a value that is no number make the file
    // damaged: no line of it is shown, and it is named.
    const QByteArray bytes = edgeLines({{1, 2, 3}, {4, 5, 6}});
    QByteArray notANumber = bytes;
    const float nan = std::nanf("");
    std::memcpy(notANumber.data() + 16, &nan, 4);
    for (const QByteArray& damaged : {bytes + bytes.left(20), QByteArray(), notANumber}) {
        ASSERT_TRUE(m_dir.write("Skin.lef", damaged));
        ASSERT_EQ(open(m_dir.file("wing.nyr")), 0);
        EXPECT_TRUE(m_scene->m_partLines.isEmpty());
        ASSERT_EQ(m_scene->m_unreadFiles.size(), 1);
        EXPECT_EQ(m_scene->m_unreadFiles[0].path + ": " + m_scene->m_unreadFiles[0].instead,
                  unread);
    }
    ASSERT_TRUE(m_dir.write("Skin.lef", bytes));
    ASSERT_EQ(open(m_dir.file("wing.nyr")), 0);
    ASSERT_EQ(m_scene->m_partLines.size(), 1);
    EXPECT_EQ(m_scene->m_partLines[0].line->m_end, (nyV3d{4, 5, 6}));
    EXPECT_TRUE(m_scene->m_unreadFiles.isEmpty());
}

TEST_F(OpenSaveTest, FailingStepsReturnTheirCodes)
{
    const QString path = writeProject(m_dir);

    // A project file that cannot be opened.
    EXPECT_EQ(open(m_dir.file("none.nyr")), 1);
    EXPECT_TRUE(m_services.callsStartingWith("loadingProgress").isEmpty());

    // A missing part mesh: the meshes so far stay, progress stops, nothing is shown.
    ASSERT_TRUE(QFile::remove(m_dir.file("Frame.stl")));
    m_services.m_calls.clear();
    EXPECT_EQ(open(path), 1);
    EXPECT_EQ(currentFileName, m_dir.file("Frame.stl"));
    EXPECT_NE(m_scene->m_partMeshes[0], nullptr);
    EXPECT_NE(m_scene->m_partMeshes[1], nullptr);
    EXPECT_EQ(m_services.callsStartingWith("loadingProgress"),
              (QStringList{"loadingProgress 0 0", "loadingProgress 2 0", "loadingProgress 2 127",
                           "loadingProgress 1 0"}));
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_TRUE(m_scene->m_stages.isEmpty());
}

TEST_F(OpenSaveTest, AMissingOrMalformedFasteningMapIsNamedAndFailsWithNine)
{
    struct Case
    {
        const char* what;
        bool write;
        QByteArray map;
        const char* title;
        int holes;
    };
    const QByteArray malformed = "  PivotSubAreaId = 0\r\n  PivotPartId = 0\r\n"
                                 "0  10  20  0  3.2\r\n0  10  x  0  3.2\r\n";
    const Case cases[] = {
        {"missing", false, QByteArray(), "Cannot open file", 0},
        {"malformed", true, malformed, "Format error", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nyTestDir dir;
        ProjectOptions options;
        options.writeFasteningMap = c.write;
        options.fasteningMap = c.map;
        const QString path = writeProject(dir, options);
        m_dialogs.m_shown.clear();
        m_services.m_calls.clear();
        nyAppLog::setFileName(dir.file("app.log"));
        EXPECT_EQ(open(path), 9);
        const QString map = dir.file("wing_fastmap.dat");
        // The caller's message names the map; here it is only logged, with what failed.
        EXPECT_TRUE(boxes().isEmpty());
        EXPECT_TRUE(QString::fromLatin1(dir.read("app.log"))
                        .contains(QString(c.title) + ": Junction map file has a wrong format " +
                                  map + "\r\n"));
        nyAppLog::setFileName(m_dir.file("app.log"));
        EXPECT_EQ(currentFileName, map);
        EXPECT_EQ(fileErrorMessage(9), "Junction map file has a wrong format " + map);
        // Every mesh was loaded; the holes before the bad line stay; progress stopped once.
        EXPECT_NE(m_scene->m_partMeshes[1], nullptr);
        EXPECT_EQ(m_scene->m_holes.size(), c.holes);
        EXPECT_EQ(m_services.callsStartingWith("loadingProgress 1"),
                  QStringList{"loadingProgress 1 0"});
        EXPECT_TRUE(m_services.callsStartingWith("tree").isEmpty());
    }
}

TEST_F(OpenSaveTest, WithoutAUsableStagesFileThereIsOneInitialStage)
{
    // A stages file whose second record is cut short: the first (current, holding a fastener in
    // hole 1) was read, and is dropped with it.
    nyOperationStage first;
    first.setName("Read before");
    first.setCurrent(true);
    first.addFixture(throughBothParts<nyFastenerTerm>(1, "Dropped"));
    QBuffer stages;
    stages.open(QIODevice::WriteOnly);
    const qint32 count = 2;
    stages.write(reinterpret_cast<const char*>(&count), 4);
    ASSERT_TRUE(first.writeBinary(&stages));
    stages.write("\x05\x00", 2);

    struct Case
    {
        const char* what;
        ProjectOptions options;
    };
    ProjectOptions noKey;
    noKey.stagesKey = false;
    ProjectOptions cutShort;
    cutShort.stagesBytes = stages.data();
    for (const Case& c : {Case{"no stages key", noKey}, Case{"cut short", cutShort}}) {
        SCOPED_TRACE(c.what);
        nyTestDir dir;
        ASSERT_EQ(open(writeProject(dir, c.options)), 0);
        const nyNetScene& s = *m_scene;
        ASSERT_EQ(s.m_stages.size(), 1);
        EXPECT_EQ(s.m_stages[0]->name(), "Initial stage");
        EXPECT_EQ(s.m_currentStage, 0);
        EXPECT_TRUE(s.m_stages[0]->isCurrent());
        EXPECT_EQ(s.m_stages[0]->stageParts(), (QVector<int>{0, 1}));
        // It holds the installed fixtures, and the holes show them.
        ASSERT_EQ(s.m_stages[0]->fixtureCount(), 1);
        EXPECT_EQ(s.m_stages[0]->fixture(0)->name, "Installed");
        EXPECT_EQ(s.m_holes[0]->installedFixture, s.m_stages[0]->fixture(0));
        EXPECT_EQ(s.m_holes[1]->installedFixture, nullptr);
    }
}

TEST_F(OpenSaveTest, AStagesFileWithoutACurrentStageLeavesNoneCurrent)
{
    nyOperationStage a;
    a.setName("A");
    a.addFixture(throughBothParts<nyFastenerTerm>(0, "F0"));
    nyOperationStage b;
    b.setName("B");
    QBuffer stages;
    stages.open(QIODevice::WriteOnly);
    const qint32 count = 2;
    stages.write(reinterpret_cast<const char*>(&count), 4);
    ASSERT_TRUE(a.writeBinary(&stages) && b.writeBinary(&stages));
    ProjectOptions options;
    options.stagesBytes = stages.data();
    ASSERT_EQ(open(writeProject(m_dir, options)), 0);
    EXPECT_EQ(m_scene->m_stages.size(), 2);
    EXPECT_EQ(m_scene->m_currentStage, -1);
    for (const nyHoleTerm* h : m_scene->m_holes)
        EXPECT_EQ(h->installedFixture, nullptr);
}

TEST_F(OpenSaveTest, SaveAsWritesACopyThatOpensToTheSameModel)
{
    const QString path = writeProject(m_dir);
    ASSERT_EQ(open(path), 0);
    const QStringList original = modelSummary(*m_scene);
    const QString copyFolder = m_dir.file("copy");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("copy"));
    const QString copy = copyFolder + "/plane.nyr";

    EXPECT_EQ(m_scene->saveProject(copy, 1), 0);
    // The parts now name the copies; the other paths of the description stay.
    EXPECT_EQ(m_scene->m_project.partFiles[0], copyFolder + "/Skin.stl");
    EXPECT_EQ(m_scene->m_project.fasteningMap, m_dir.file("wing_fastmap.dat"));
    EXPECT_EQ(m_scene->m_project.operationStages, m_dir.file("wing_stages.bin"));
    for (const char* name :
         {"plane.nyr", "plane_fixinst.dat", "plane_fastmap.dat", "plane_fasthole.dat",
          "plane_stages.bin", "fixlib.dat", "Skin.stl", "Skin.lef", "Frame.stl"})
        EXPECT_TRUE(QFile::exists(copyFolder + "/" + name)) << name;
    EXPECT_FALSE(QFile::exists(copyFolder + "/Frame.lef"));
    const QByteArray project = folderBytes(copyFolder).value("plane.nyr");
    EXPECT_TRUE(project.contains("Skin Skin.stl Skin.lef\r\n"));
    EXPECT_TRUE(project.contains("OperationStages = plane_stages.bin\r\n"));

    // Opening the copy gives the model that was saved, field by field.
    nyNetScene reopened(nullptr);
    ASSERT_EQ(reopened.openProject(copy), 0);
    EXPECT_EQ(modelSummary(reopened), original);
}

TEST_F(OpenSaveTest, SaveAsAsksBeforeItReplacesFilesOfTheSameNameInTheFolder)
{
    ASSERT_EQ(open(writeProject(m_dir)), 0);
    const int triangles = m_scene->m_partMeshes[1]->m_triangleCount;
    ASSERT_NE(triangles, 2);
    const QByteArray frame = m_dir.read("Frame.stl");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("copy"));
    // Files of another project left in the folder under the names the copy uses; the Skin mesh
    // is the same file as this project's, which the two share.
    const QByteArray stale =
        binaryStl({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    ASSERT_TRUE(m_dir.write("copy/Frame.stl", stale));
    ASSERT_TRUE(m_dir.write("copy/Skin.lef", "stale edge lines"));
    ASSERT_TRUE(m_dir.write("copy/Skin.stl", m_dir.read("Skin.stl")));
    const QString net = QFileInfo(m_scene->m_project.calcNetStructures.value(0)).fileName();
    ASSERT_FALSE(net.isEmpty());
    ASSERT_TRUE(m_dir.write("copy/" + net, "a stale net"));
    const QMap<QString, QByteArray> before = folderBytes(m_dir.file("copy"));

    // One question names the files that hold other bytes; Cancel (or Escape) writes nothing.
    for (const QVariant& answer : {QVariant(1), QVariant()}) {
        m_dialogs.m_shown.clear();
        if (answer.isValid())
            m_dialogs.answer(answer);
        EXPECT_EQ(m_scene->saveProject(m_dir.file("copy/plane.nyr"), 1),
                  nyNetScene::saveCancelled);
        ASSERT_EQ(m_dialogs.m_shown.size(), 1);
        EXPECT_EQ(m_dialogs.m_shown[0].kind, "buttons");
        EXPECT_EQ(m_dialogs.m_shown[0].title, "Save Project File As...");
        EXPECT_EQ(m_dialogs.m_shown[0].buttonTexts, (QStringList{"Replace", "Cancel"}));
        const QString text = m_dialogs.m_shown[0].text;
        EXPECT_TRUE(text.startsWith(m_dir.file("copy") + " already holds files")) << text.toStdString();
        for (const QString& name : {QString("Frame.stl"), QString("Skin.lef"), net})
            EXPECT_TRUE(text.contains("\n" + name + "\n")) << name.toStdString();
        EXPECT_FALSE(text.contains("Skin.stl")) << text.toStdString();
        EXPECT_EQ(folderBytes(m_dir.file("copy")), before);
        EXPECT_EQ(m_scene->m_project.partFiles[1], m_dir.file("Frame.stl"));
    }

    // Replace writes the copy over them.
    m_dialogs.answer(0);
    EXPECT_EQ(m_scene->saveProject(m_dir.file("copy/plane.nyr"), 1), 0);
    EXPECT_EQ(m_dir.read("copy/Frame.stl"), frame);
    EXPECT_EQ(m_dir.read("copy/Skin.lef"), m_dir.read("Skin.lef"));
    EXPECT_EQ(m_dir.read("copy/" + net), m_dir.read(net));
    EXPECT_EQ(m_scene->m_project.partFiles[1], m_dir.file("copy/Frame.stl"));

    nyNetScene reopened(nullptr);
    ASSERT_EQ(reopened.openProject(m_dir.file("copy/plane.nyr")), 0);
    EXPECT_EQ(reopened.m_partMeshes[1]->m_triangleCount, triangles);

    // What this model wrote there it replaces again without a question, also after a change.
    m_dialogs.m_shown.clear();
    m_scene->m_fixtureLibrary.addEntry(FIXTURE_FASTENER)->name = "AddedLater";
    m_scene->m_stages[0]->setName("Later");
    EXPECT_EQ(m_scene->saveProject(m_dir.file("copy/plane.nyr"), 1), 0);
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty());
    EXPECT_TRUE(m_dir.read("copy/fixlib.dat").contains("AddedLater"));
    // Unless someone changed it since.
    ASSERT_TRUE(m_dir.write("copy/fixlib.dat", "numFixtures=0\r\n"));
    EXPECT_EQ(m_scene->saveProject(m_dir.file("copy/plane.nyr"), 1), nyNetScene::saveCancelled);
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_TRUE(m_dialogs.m_shown[0].text.contains("\nfixlib.dat\n"));
}

TEST_F(OpenSaveTest, SaveAsIntoTheProjectsOwnFolderLeavesItsFilesAsTheyAre)
{
    const QString path = writeProject(m_dir);
    ASSERT_EQ(open(path), 0);
    const QByteArray frame = m_dir.read("Frame.stl");
    EXPECT_EQ(m_scene->saveProject(m_dir.file("again.nyr"), 1), 0);
    EXPECT_EQ(m_dir.read("Frame.stl"), frame);
    nyNetScene reopened(nullptr);
    EXPECT_EQ(reopened.openProject(m_dir.file("again.nyr")), 0);
}

TEST_F(OpenSaveTest, AHoleDeletedBeforeASaveLeavesEveryStageInItsHoles)
{
    // Both stages fasten "Corner", hole 1: the current one from the file, the other here.
    const QString path = writeProject(m_dir);
    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(m_scene->m_stages.size(), 2);
    ASSERT_EQ(m_scene->m_currentStage, 1);
    m_scene->m_stages[0]->addFixture(throughBothParts<nyFastenerTerm>(1, "Tack"));

    ASSERT_TRUE(m_scene->deleteHole(m_scene->m_holes[0]));
    ASSERT_EQ(m_scene->saveProject(path, 0), 0);
    nyNetScene reopened(nullptr);
    ASSERT_EQ(reopened.openProject(path), 0);
    ASSERT_EQ(reopened.m_holes.size(), 1);
    ASSERT_EQ(reopened.m_stages.size(), 2);
    for (const nyOperationStage* stage : qAsConst(reopened.m_stages)) {
        SCOPED_TRACE(stage->name().toStdString());
        ASSERT_EQ(stage->fixtureCount(), 1);
        const nyHoleTerm* h =
            reopened.hole(static_cast<const nyFixtureTerm*>(stage->fixture(0))->holeIndex);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->name, "Corner");
    }
}

TEST_F(OpenSaveTest, SaveRewritesTheOpenProjectAndNamesMissingSideFiles)
{
    ProjectOptions options;
    options.linksKey = false;
    options.stagesKey = false;
    const QString path = writeProject(m_dir, options);
    ASSERT_EQ(open(path), 0);
    m_scene->m_stages[0]->setName("Renamed");
    m_scene->m_glyphSize = 0.25f;

    EXPECT_EQ(m_scene->saveProject(path, 0), 0);
    // The links file is named after the project, the stages file after the window's project.
    EXPECT_EQ(m_scene->m_project.fastenerHoleLinks, m_dir.file("wing_fastHole.dat"));
    EXPECT_EQ(m_scene->m_project.operationStages, m_dir.file("wing_stages.bin"));
    const QByteArray project = m_dir.read("wing.nyr");
    EXPECT_TRUE(project.contains("FastenerHoleLinks = wing_fastHole.dat\r\n"));
    EXPECT_TRUE(project.contains("OperationStages = wing_stages.bin\r\n"));
    EXPECT_TRUE(QFile::exists(m_dir.file("fixlib.dat")));
    EXPECT_TRUE(m_dir.read("wing_fastmap.dat").startsWith("HoleScale=0.25\r\n"));

    nyNetScene reopened(nullptr);
    ASSERT_EQ(reopened.openProject(path), 0);
    ASSERT_EQ(reopened.m_stages.size(), 1);
    EXPECT_EQ(reopened.m_stages[0]->name(), "Renamed");
}

// A stencil read into a project that names no stencil file is written by Save and by Save As,
// and the project reopens with it.
TEST_F(OpenSaveTest, StencilsOfAProjectWithoutAStencilFileAreSavedAndReopen)
{
    const auto stencilText = [](const nyNetScene& s) {
        QStringList out;
        for (const nyGapStencil* st : s.m_stencils) {
            out << QString("parts %1 %2 masters %3")
                       .arg(st->m_part1)
                       .arg(st->m_part2)
                       .arg(st->m_masterPoints.size());
            for (const nyStgPoint& p : st->m_points)
                out << QString("%1 %2 %3 %4 %5").arg(p.name).arg(p.x).arg(p.y).arg(p.z).arg(p.gap);
        }
        return out;
    };
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        nyTestDir dir;
        nyTestProjectLayout layout;
        layout.holes = {QPoint(0, 0)};
        const nyTestProject project = writeTestProject(dir.file("p"), layout);
        ASSERT_EQ(open(project.projectFile), 0);
        ASSERT_TRUE(m_scene->m_project.initGapStencil.isEmpty());
        ASSERT_TRUE(m_scene->m_stencils.isEmpty());
        m_scene->addStencil(fourCornerStencil());
        m_scene->addStencilFlag();
        const QStringList held = stencilText(*m_scene);

        ASSERT_TRUE(QDir(dir.path()).mkpath("p/copy"));
        const QString target = mode == 0 ? project.projectFile : dir.file("p/copy/again.nyr");
        ASSERT_EQ(m_scene->saveProject(target, mode), 0);
        const QString stencilFile =
            QFileInfo(target).absolutePath() + "/" + QFileInfo(target).completeBaseName() +
            "_initGapStencil.bin";
        EXPECT_TRUE(QFile::exists(stencilFile));
        nyNetScene reopened(nullptr);
        ASSERT_EQ(reopened.openProject(target), 0);
        EXPECT_EQ(stencilText(reopened).join('\n').toStdString(), held.join('\n').toStdString());
        EXPECT_EQ(QFileInfo(reopened.m_project.initGapStencil).fileName().toStdString(),
                  QFileInfo(stencilFile).fileName().toStdString());
    }
}

TEST_F(OpenSaveTest, AfterSaveAsSaveWritesTheOpenedProjectAgain)
{
    const QString path = writeProject(m_dir);
    ASSERT_EQ(open(path), 0);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("copy"));
    ASSERT_EQ(m_scene->saveProject(m_dir.file("copy/plane.nyr"), 1), 0);
    m_scene->m_stages[0]->setName("Later");
    ASSERT_EQ(m_scene->saveProject(path, 0), 0);

    nyNetScene original(nullptr);
    ASSERT_EQ(original.openProject(path), 0);
    EXPECT_EQ(original.m_stages[0]->name(), "Later");
    // The project file names its parts by file name, so they are those of its own folder.
    EXPECT_EQ(original.m_project.partFiles[0], m_dir.file("Skin.stl"));
    nyNetScene copy(nullptr);
    ASSERT_EQ(copy.openProject(m_dir.file("copy/plane.nyr")), 0);
    EXPECT_EQ(copy.m_stages[0]->name(), "Tacking");
}

TEST_F(OpenSaveTest, FailingSideFilesAreLoggedInOrderAndTheSaveChangesNoFile)
{
    const QString path = writeProject(m_dir);
    ASSERT_EQ(open(path), 0);
    // Side files that cannot be replaced: folders stand where they are.
    for (const char* name : {"wing_fixinst.dat", "wing_fastmap.dat", "fixlib.dat"}) {
        QFile::remove(m_dir.file(name));
        ASSERT_TRUE(QDir(m_dir.path()).mkdir(name));
    }
    m_scene->m_stages[0]->setName("Not saved");
    QMap<QString, QByteArray> before = folderBytes(m_dir.path());
    before.remove("app.log");

    // The save failed, naming the first file it could not write, and logged each in order.
    EXPECT_EQ(m_scene->saveProject(path, 0), 12);
    EXPECT_EQ(currentFileName, m_dir.file("wing_fixinst.dat"));
    const QStringList log = logLines();
    int previous = -1;
    for (const char* message : {"An error occurred during writing installed fixtures",
                                "An error occurred during writing fastener map",
                                "An error occurred during writing fixture library"}) {
        const int at = log.indexOf(message);
        ASSERT_GT(at, previous) << message;
        EXPECT_EQ(log.value(at + 1), QString()) << message;
        previous = at;
    }
    // The files it could write are not put in place either: stages written without the
    // fastening map they go with would give the project a mixed state.
    QMap<QString, QByteArray> after = folderBytes(m_dir.path());
    after.remove("app.log");
    EXPECT_EQ(after, before);
    nyNetScene reopened(nullptr);
    reopened.m_project.fasteningMap.clear();
    ASSERT_EQ(reopened.readProjectFile(path), 0);
    ASSERT_EQ(reopened.loadStages(reopened.m_project.operationStages), 0);
    EXPECT_EQ(reopened.m_stages[0]->name(), "Tacking");
}

TEST_F(OpenSaveTest, AFailedSideFileLibraryOrProjectFileIsAFailedSaveThatChangesNoFile)
{
    for (const char* blocked : {"wing_stages.bin", "wing.nyr", "wing_fasthole.dat",
                                "wing_fastmap.dat", "wing_fixinst.dat", "fixlib.dat"}) {
        SCOPED_TRACE(blocked);
        nyTestDir dir;
        nyTestDir logDir;
        nyAppLog::setFileName(logDir.file("app.log"));
        const QString path = writeProject(dir);
        ASSERT_EQ(open(path), 0);
        m_scene->m_stages[0]->setName("Not saved");
        ASSERT_TRUE(QFile::remove(dir.file(blocked)));
        ASSERT_TRUE(QDir(dir.path()).mkdir(blocked));
        const QMap<QString, QByteArray> before = folderBytes(dir.path());

        EXPECT_EQ(m_scene->saveProject(path, 0), 12);
        EXPECT_EQ(currentFileName, dir.file(blocked));
        // Every other file keeps its bytes, and no temporary is left.
        EXPECT_EQ(folderBytes(dir.path()), before);
    }
    nyAppLog::setFileName(m_dir.file("app.log"));
}

TEST_F(OpenSaveTest, ASaveIntoAReadOnlyFolderFailsAndKeepsTheOldFiles)
{
    const QString path = writeProject(m_dir);
    ASSERT_EQ(open(path), 0);
    m_scene->m_stages[0]->setName("Not saved");
    // The log goes elsewhere; the project folder becomes read-only for everyone.
    nyTestDir logDir;
    nyAppLog::setFileName(logDir.file("app.log"));
    QMap<QString, QByteArray> before = folderBytes(m_dir.path());
    before.remove("app.log");
    QFile(m_dir.path())
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                        QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);

    const int save = runUnprivileged([&] { return m_scene->saveProject(path, 0); });
    const int saveAs =
        runUnprivileged([&] { return m_scene->saveProject(m_dir.file("b.nyr"), 1); });
    QFile(m_dir.path())
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(save, 12);
    EXPECT_EQ(saveAs, 12);
    QMap<QString, QByteArray> after = folderBytes(m_dir.path());
    after.remove("app.log");
    EXPECT_EQ(after, before);
    EXPECT_FALSE(QFile::exists(m_dir.file("b.nyr")));
}

TEST_F(OpenSaveTest, SaveAsCountsEveryFileItCouldNotWrite)
{
    struct Case
    {
        const char* blocked; // in the copy's folder
        const char* named;   // the file the result names
        const char* logged;  // the log line, or empty
    };
    const Case cases[] = {
        {"b_fastmap.dat", "copy/b_fastmap.dat", "An error occurred during writing fastener map"},
        {"b_fixinst.dat", "copy/b_fixinst.dat",
         "An error occurred during writing installed fixtures"},
        {"b_initgap0.dat", "copy/b_initgap0.dat",
         "An error occurred during writing gap fields for all nets"},
        // Save As has no log line for the library; the failure still counts.
        {"fixlib.dat", "copy/fixlib.dat", ""},
        // A part or net file that cannot be copied over what is there.
        {"Frame.stl", "copy/Frame.stl", "An error occurred during copying part and net files"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.blocked);
        nyTestDir dir;
        nyAppLog::setFileName(dir.file("app.log"));
        const QString path = writeProject(dir);
        ASSERT_EQ(open(path), 0);
        ASSERT_TRUE(QDir(dir.path()).mkpath("copy/" + QString(c.blocked)));

        EXPECT_EQ(m_scene->saveProject(dir.file("copy/b.nyr"), 1), 12);
        EXPECT_EQ(currentFileName, dir.file(c.named));
        // No file of the copy is put in place, and no temporary is left; the open project's
        // parts still name its own files.
        EXPECT_EQ(QDir(dir.file("copy")).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_EQ(m_scene->m_project.partFiles[1], dir.file("Frame.stl"));
        const QString log = QString::fromLatin1(dir.read("app.log"));
        if (*c.logged)
            EXPECT_TRUE(log.contains(c.logged)) << log.toStdString();
        else
            EXPECT_FALSE(log.contains("An error occurred")) << log.toStdString();
    }
    nyAppLog::setFileName(m_dir.file("app.log"));
}

TEST_F(OpenSaveTest, ASaveThatCannotReplaceTheFasteningMapOrLibraryKeepsTheirBytes)
{
    const QByteArray old = "old bytes that must survive\r\n";
    struct Case
    {
        int mode;
        const char* blocked; // read-only for the saving user
    };
    for (const Case& c : {Case{0, "wing_fastmap.dat"}, Case{0, "fixlib.dat"},
                          Case{1, "copy/b_fastmap.dat"}, Case{1, "copy/fixlib.dat"}}) {
        SCOPED_TRACE(c.blocked);
        nyTestDir dir;
        nyAppLog::setFileName(dir.file("app.log"));
        const QString path = writeProject(dir);
        ASSERT_EQ(open(path), 0);
        ASSERT_TRUE(QDir(dir.path()).mkdir("copy"));
        ASSERT_TRUE(dir.write(c.blocked, old));
        // Everything belongs to the saving user but the blocked file, which nobody may write.
        ASSERT_TRUE(handOverToUnprivileged(dir.path()));
        ASSERT_TRUE(QFile(dir.file(c.blocked))
                        .setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther));
        const QString target = c.mode == 1 ? dir.file("copy/b.nyr") : path;

        const QByteArray stages = dir.read("wing_stages.bin");
        EXPECT_EQ(runUnprivileged([&] { return m_scene->saveProject(target, c.mode); }), 12);
        EXPECT_EQ(dir.read(c.blocked), old);
        // The other files of the save were not put in place without it.
        EXPECT_EQ(dir.read("wing_stages.bin"), stages);
        EXPECT_FALSE(QFile::exists(dir.file("copy/b_stages.bin")));
    }
    nyAppLog::setFileName(m_dir.file("app.log"));
}

TEST_F(OpenSaveTest, ASaveOnAFullDiskFailsAndKeepsEveryFile)
{
    const QString path = writeProject(m_dir);
    ASSERT_EQ(open(path), 0);
    m_scene->m_stages[0]->setName("Not saved");
    nyTestDir logDir;
    nyAppLog::setFileName(logDir.file("app.log"));
    QMap<QString, QByteArray> before = folderBytes(m_dir.path());
    before.remove("app.log");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("copy"));

    // Every file of the project is longer than the limit.
    const qint64 limit = 8;
    EXPECT_EQ(runWithFileSizeLimit(limit, [&] { return m_scene->saveProject(path, 0); }), 12);
    EXPECT_EQ(runWithFileSizeLimit(
                  limit, [&] { return m_scene->saveProject(m_dir.file("copy/b.nyr"), 1); }),
              12);
    QMap<QString, QByteArray> after = folderBytes(m_dir.path());
    after.remove("app.log");
    EXPECT_EQ(after, before);
    EXPECT_FALSE(QFile::exists(m_dir.file("copy/b.nyr")));
    nyAppLog::setFileName(m_dir.file("app.log"));
}

TEST_F(OpenSaveTest, SaveAsOfAProjectWithNetsReopensWithTheSameNetsAndGaps)
{
    nyTestProjectLayout layout;
    layout.baseName = "lap";
    layout.netCount = 2;
    layout.gapSlope = 0.05;
    layout.holes = {QPoint(0, 0), QPoint(2, 1)};
    layout.fastenedHoles = {1};
    layout.monitorPoints = true;
    const nyTestProject project = writeTestProject(m_dir.file("lap"), layout);
    ASSERT_FALSE(project.projectFile.isEmpty());
    ASSERT_EQ(open(project.projectFile), 0);

    // Net data as text: every stack's initial gaps, and the net files by name.
    const auto nets = [](const nyNetScene& s) {
        QStringList out = modelSummary(s);
        out << QString("netNodes %1").arg(s.m_netNodes.size());
        for (int c = 0; c < s.m_complexNodes.size(); ++c) {
            QStringList gaps;
            for (const nyNodePairGap& pair : s.m_complexNodes.at(c).m_pairs)
                gaps << QString::number(pair.initialGap);
            out << QString("stack %1 [%2]").arg(c).arg(gaps.join(','));
        }
        // The initial-gap files are renamed; they are compared by their gaps.
        out.erase(std::remove_if(out.begin(), out.end(),
                                 [](const QString& line) { return line.startsWith("nets "); }),
                  out.end());
        return out;
    };
    const QStringList original = nets(*m_scene);
    ASSERT_EQ(m_scene->m_complexNodes.size(), project.complexNodeCount);
    ASSERT_EQ(m_scene->m_holes.size(), 2);

    ASSERT_TRUE(QDir(m_dir.path()).mkdir("copy"));
    const QString copy = m_dir.file("copy/plane.nyr");
    EXPECT_EQ(m_scene->saveProject(copy, 1), 0);
    for (const QString& file : project.structureFiles + project.stiffnessFiles)
        EXPECT_TRUE(QFile::exists(m_dir.file("copy/" + QFileInfo(file).fileName())))
            << file.toStdString();
    EXPECT_TRUE(QFile::exists(m_dir.file("copy/plane_initgap0.dat")));
    EXPECT_TRUE(QFile::exists(m_dir.file("copy/plane_initgap1.dat")));
    // The monitor files are copied and the new project file lists them, so the copy keeps its
    // monitor points.
    ASSERT_EQ(m_scene->m_project.monitorMatrices.size(), 2);
    for (const QString& monitor : m_scene->m_project.monitorMatrices)
        EXPECT_TRUE(QFile::exists(m_dir.file("copy/" + QFileInfo(monitor).fileName())));
    EXPECT_TRUE(m_dir.read("copy/plane.nyr").contains("MonitorMatrix"));

    nyNetScene reopened(nullptr);
    ASSERT_EQ(reopened.openProject(copy), 0);
    EXPECT_EQ(nets(reopened), original);
    ASSERT_EQ(reopened.m_project.monitorMatrices.size(), 2);
    // Every file the copy names is in the copy's folder.
    const nyProjectDescription& q = reopened.m_project;
    for (const QStringList* files : {&q.monitorMatrices, &q.gravityMatrices, &q.netFlexMatrices,
                                     &q.rigidityMatrices, &q.calcNetStructures, &q.initialGaps})
        for (const QString& file : *files) {
            if (!QFileInfo(file).fileName().startsWith("FixedPart")) {
                EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
            }
        }
    EXPECT_EQ(fileNamesOf(reopened.m_project.initialGaps), "plane_initgap0.dat,plane_initgap1.dat");
}

TEST_F(OpenSaveTest, SaveAsCopiesTheGravityAndFixationFilesTheCopyNames)
{
    // The project file lists gravity and fictitious-fixation files, so a copy without them
    // would open without its gravity loads or fixations.
    m_dir.write("g0.dat", "gravity");
    m_dir.write("fix.dat", "fixations");
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("copy"));
    nyNetScene scene(nullptr);
    scene.m_project.gravityMatrices = QStringList{m_dir.file("g0.dat")};
    scene.m_project.fictitiousFixations = m_dir.file("fix.dat");
    scene.copyNetFiles(m_dir.file("copy") + "/");
    EXPECT_EQ(m_dir.read("copy/g0.dat"), QByteArray("gravity"));
    EXPECT_EQ(m_dir.read("copy/fix.dat"), QByteArray("fixations"));
}

namespace {

// What opening a project shows: the opening's result, the model, and every file of the
// project's folder with its bytes.
struct OpenedFolder
{
    int result = -1;
    QStringList model;
    QMap<QString, QByteArray> files;

    bool operator==(const OpenedFolder& o) const
    {
        return result == o.result && model == o.model && files == o.files;
    }
};

OpenedFolder openFolder(const QString& path)
{
    OpenedFolder opened;
    nyNetScene scene(nullptr);
    opened.result = scene.openProject(path);
    if (opened.result == 0)
        opened.model = modelSummary(scene);
    opened.files = folderBytes(QFileInfo(path).path());
    return opened;
}

// Makes the folder hold exactly the files.
void restoreFolder(const QString& folder, const QMap<QString, QByteArray>& files)
{
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        QFile::remove(folder + "/" + name);
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile f(folder + "/" + it.key());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(it.value()) == it.value().size());
    }
}

std::string describe(const OpenedFolder& opened)
{
    return QString("result %1\n%2\nfiles %3")
        .arg(opened.result)
        .arg(opened.model.join('\n'))
        .arg(QStringList(opened.files.keys()).join(' '))
        .toStdString();
}

} // namespace

TEST_F(OpenSaveTest, AProcessKilledWhileSavingLeavesTheOldOrTheNewProject)
{
    struct Case
    {
        const char* what;
        int mode;
        bool olderCopy; // Save As into a folder that holds an older copy of that name
    };
    const Case cases[] = {
        {"Save", 0, false},
        {"Save As over an older copy", 1, true},
        {"Save As into an empty folder", 1, false},
    };
    std::mt19937 random(12345);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nyTestDir dir;
        const QString path = writeProject(dir);
        ASSERT_TRUE(QDir(dir.path()).mkdir("copy"));
        const QString target = c.mode == 1 ? dir.file("copy/plane.nyr") : path;
        const QString folder = QFileInfo(target).path();
        ASSERT_EQ(open(path), 0);
        if (c.olderCopy)
            ASSERT_EQ(runInChild([&] { return m_scene->saveProject(target, 1); }), 0);

        // Since the last save hole 0 was deleted, so that the fastener in hole 1 is now in
        // hole 0: a new fastening map with the old stages puts it in a hole that is not there.
        ASSERT_TRUE(m_scene->deleteHole(m_scene->m_holes[0]));
        const OpenedFolder old = openFolder(target);
        ASSERT_EQ(old.result, c.olderCopy || c.mode == 0 ? 0 : 1);
        const auto save = [&] { return m_scene->saveProject(target, c.mode); };
        QElapsedTimer timer;
        timer.start();
        ASSERT_EQ(runInChild(save), 0);
        const qint64 saveMicroseconds = timer.nsecsElapsed() / 1000;
        const OpenedFolder saved = openFolder(target);
        ASSERT_EQ(saved.result, 0);
        ASSERT_EQ(saved.model.filter(QRegExp("^hole ")).size(), 1);

        // The save killed after each of its steps in turn, and then at random moments.
        bool completed = false;
        for (int k = 1; k < 200 && !completed; ++k) {
            SCOPED_TRACE(k);
            restoreFolder(folder, old.files);
            const int result = runInChild([&] {
                int steps = 0;
                nyFileTransaction::setStepHook([&steps, k] {
                    if (++steps == k)
                        raise(SIGKILL);
                });
                return save();
            });
            completed = result == 0;
            ASSERT_TRUE(completed || result == -1) << result;
            const OpenedFolder opened = openFolder(target);
            EXPECT_TRUE(opened == old || opened == saved) << describe(opened);
        }
        EXPECT_TRUE(completed);
        std::uniform_int_distribution<qint64> moment(0, saveMicroseconds);
        for (int trial = 0; trial < 12; ++trial) {
            const qint64 delay = moment(random);
            SCOPED_TRACE(delay);
            restoreFolder(folder, old.files);
            runKilledAfter(delay, save);
            const OpenedFolder opened = openFolder(target);
            EXPECT_TRUE(opened == old || opened == saved) << describe(opened);
        }
    }
}

TEST_F(OpenSaveTest, AJournalThatCannotBeFinishedMakesTheOpeningFail)
{
    const QString path = writeProject(m_dir);
    // A journal whose renames cannot be trusted: the files may be a mix of two saves.
    ASSERT_TRUE(m_dir.write(".wing.nyr.journal", "nyro file transaction 1\r\ntoken 0123\r\n"));
    EXPECT_EQ(open(path), 4);
    // The journal is named, not the project file, which is intact.
    EXPECT_EQ(currentFileName, m_dir.file(".wing.nyr.journal"));
    EXPECT_TRUE(logLines().contains("The interrupted save of the project cannot be completed: " +
                                    m_dir.file(".wing.nyr.journal")));
    // Saving over it is refused too, and changes nothing.
    ASSERT_TRUE(QFile::rename(m_dir.file(".wing.nyr.journal"), m_dir.file("journal.keep")));
    ASSERT_EQ(open(path), 0);
    ASSERT_TRUE(QFile::rename(m_dir.file("journal.keep"), m_dir.file(".wing.nyr.journal")));
    const QMap<QString, QByteArray> before = folderBytes(m_dir.path());
    EXPECT_EQ(m_scene->saveProject(path, 0), 12);
    QMap<QString, QByteArray> after = folderBytes(m_dir.path());
    after["app.log"] = before["app.log"];
    EXPECT_EQ(after, before);
}

TEST_F(OpenSaveTest, ASecondProcessOpeningOrSavingDuringASaveIsHeldOffAndTheSaveStaysWhole)
{
    struct Case
    {
        const char* what;
        int mode;
    };
    const Case cases[] = {{"Save", 0}, {"Save As over an older copy", 1}};
    const int wait = nyFileTransactionLock::wait();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        nyTestDir dir;
        const QString path = writeProject(dir);
        ASSERT_TRUE(QDir(dir.path()).mkdir("copy"));
        const QString target = c.mode == 1 ? dir.file("copy/plane.nyr") : path;
        const QString folder = QFileInfo(target).path();
        ASSERT_EQ(open(path), 0);
        if (c.mode == 1) {
            ASSERT_EQ(runInChild([&] { return m_scene->saveProject(target, 1); }), 0);
        }
        // The fastener of hole 1 moves to hole 0: a mix of old and new files shows it.
        ASSERT_TRUE(m_scene->deleteHole(m_scene->m_holes[0]));
        const OpenedFolder old = openFolder(target);
        const auto save = [&] { return m_scene->saveProject(target, c.mode); };
        ASSERT_EQ(runInChild(save), 0);
        const OpenedFolder saved = openFolder(target);
        ASSERT_EQ(saved.result, 0);
        // Another window's save of other changes.
        const auto saveOther = [&] {
            m_scene->m_stages[0]->setName("Other");
            return m_scene->saveProject(target, c.mode);
        };

        // The save pauses after its step k; an opening and a second save come in between.
        bool completed = false;
        for (int k = 1; k < 200 && !completed; ++k) {
            SCOPED_TRACE(k);
            restoreFolder(folder, old.files);
            nyPausingChild saver([&](const std::function<void()>& pause) {
                int steps = 0;
                nyFileTransaction::setStepHook([&] {
                    if (++steps == k)
                        pause();
                });
                return save();
            });
            if (!saver.waitUntilPaused()) {
                completed = saver.finish() == 0;
                EXPECT_TRUE(completed);
                break;
            }
            const QMap<QString, QByteArray> paused = folderBytes(folder);
            nyFileTransactionLock::setWait(0);
            nyNetScene opener(nullptr);
            EXPECT_EQ(opener.openProject(target), 1);
            EXPECT_EQ(currentFileName, target);
            EXPECT_TRUE(logLines().contains(
                "The project is being opened or saved by another program: " + target));
            EXPECT_EQ(runInChild(saveOther), 12);
            nyFileTransactionLock::setWait(wait);
            // Neither changed a file; the refused save left no temporary.
            EXPECT_EQ(folderBytes(folder), paused);

            // An opening that waits for the save reads it whole: the save goes on once the
            // opening found the lock held, and the opening waits as long as the save takes (the
            // bound only ends a hung test). (The opening stays in this process: the contact
            // model's parallel loops do not survive a fork.)
            int resumed = -1;
            nyLockTryWatch tries(nyFileTransactionLock::lockPath(target));
            std::thread goOn([&] {
                if (tries.waitForTry())
                    resumed = saver.resume();
                else
                    saver.kill();
            });
            nyFileTransactionLock::setWait(10 * 60 * 1000);
            const OpenedFolder opened = openFolder(target);
            nyFileTransactionLock::setWait(wait);
            goOn.join();
            EXPECT_EQ(resumed, 0);
            EXPECT_TRUE(opened == saved) << describe(opened);
        }
        EXPECT_TRUE(completed);
    }
}

TEST_F(OpenSaveTest, AnInterruptedSaveAsNeverReplacesTheLibraryOfALaterSave)
{
    const QString path = writeProject(m_dir);
    ASSERT_EQ(open(path), 0);
    // Save As into the project's own folder, killed right after it committed.
    const QString copy = m_dir.file("again.nyr");
    const QString journal = nyFileTransaction::journalPath(copy);
    ASSERT_EQ(runInChild([&] {
                  nyFileTransaction::setStepHook([&] {
                      if (m_dir.read(".again.nyr.journal").contains("state committed"))
                          raise(SIGKILL);
                  });
                  return m_scene->saveProject(copy, 1);
              }),
              -1);
    ASSERT_TRUE(QFile::exists(journal));
    // Then the project itself is saved with a changed library, which the copy shares.
    m_scene->m_fixtureLibrary.addEntry(FIXTURE_FASTENER)->name = "AddedLater";
    ASSERT_EQ(m_scene->saveProject(path, 0), 0);
    const QByteArray library = m_dir.read("fixlib.dat");
    ASSERT_TRUE(library.contains("AddedLater"));

    nyNetScene reopened(nullptr);
    EXPECT_EQ(reopened.openProject(copy), 0);
    EXPECT_EQ(m_dir.read("fixlib.dat"), library);
    EXPECT_TRUE(logLines().contains("A file changed since the interrupted save began is kept: " +
                                    m_dir.file("fixlib.dat")));
    EXPECT_TRUE(logLines().contains("An interrupted save was completed: " + journal));
    EXPECT_EQ(QDir(m_dir.path())
                  .entryList({"*.nysave", "*.journal", "*.lock"}, QDir::Files | QDir::Hidden),
              QStringList());
}

TEST_F(OpenSaveTest, AStencilFileThatCannotBeWrittenFailsTheSaveAndKeepsTheOlderStencil)
{
    const QString path = writeProject(m_dir);
    ASSERT_EQ(open(path), 0);
    // Stencils in memory whose file is far longer than any other file of the project.
    nyGapStencil* stencil = new nyGapStencil;
    QVector<nyStgPoint> points;
    QVector<bool> master;
    for (int i = 0; i < 4000; ++i) {
        points << stgPoint(float(i), 0, 0, QString("P%1").arg(i), 0.1f, i);
        master << (i % 2 == 0);
    }
    fillStencil(*stencil, points, master);
    m_scene->m_stencils.append(stencil);
    m_scene->m_project.initGapStencil = m_dir.file("wing_initGapStencil.bin");
    const QByteArray older = "an older stencil file";
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("copy"));
    ASSERT_TRUE(m_dir.write("wing_initGapStencil.bin", older));
    ASSERT_TRUE(m_dir.write("copy/wing_initGapStencil.bin", older));
    qint64 limit = 0;
    for (const QByteArray& bytes : folderBytes(m_dir.path()))
        limit = std::max<qint64>(limit, 2 * bytes.size());
    ASSERT_TRUE(saveInitGapStencil(m_dir.file("probe.bin"), m_scene->m_stencils));
    ASSERT_GT(QFileInfo(m_dir.file("probe.bin")).size(), limit);
    QFile::remove(m_dir.file("probe.bin"));

    nyTestDir logDir;
    nyAppLog::setFileName(logDir.file("app.log"));
    const QMap<QString, QByteArray> before = folderBytes(m_dir.path());
    EXPECT_EQ(runWithFileSizeLimit(limit, [&] { return m_scene->saveProject(path, 0); }), 12);
    EXPECT_EQ(folderBytes(m_dir.path()), before);
    // Save As writes no project into the folder, which would read the older stencil.
    EXPECT_EQ(runWithFileSizeLimit(
                  limit, [&] { return m_scene->saveProject(m_dir.file("copy/wing.nyr"), 1); }),
              12);
    EXPECT_EQ(folderBytes(m_dir.file("copy")).keys(), QStringList{"wing_initGapStencil.bin"});
    EXPECT_EQ(m_dir.read("copy/wing_initGapStencil.bin"), older);
    EXPECT_TRUE(QString::fromLatin1(logDir.read("app.log"))
                    .contains("An error occurred during writing gap fields for all nets"));

    // Without the limit both write the stencil file, and the project names it; the older file
    // in the copy's folder is replaced once the user agreed.
    m_dialogs.answer(0);
    EXPECT_EQ(m_scene->saveProject(m_dir.file("copy/wing.nyr"), 1), 0);
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_TRUE(m_dialogs.m_shown[0].text.contains("\nwing_initGapStencil.bin\n"));
    EXPECT_GT(m_dir.read("copy/wing_initGapStencil.bin").size(), limit);
    EXPECT_TRUE(m_dir.read("copy/wing.nyr").contains("InitGapStencil = wing_initGapStencil.bin"));
    nyAppLog::setFileName(m_dir.file("app.log"));
}

namespace {

// The file fields of the description that the damaged-file project leaves out, with the reason.
const QMap<QString, QString> kFieldsLeftOut = {
    {"relative matrices", "only a project in relative mode names them, and such a project builds "
                          "no contact problems: no opening reads them"},
};

// The file fields whose files no opening reads: a damaged one is not named, and saves leave it.
const QMap<QString, QString> kFieldsNotRead = {
    {"fictitious fixations", "the project file names it for other programs; this one never "
                             "reads it"},
};

// What a binary file of the project holds in garbage of its own size that its reader can take as
// data, with the reason: its damage is not named.
const QMap<QString, QString> kGarbageReadAsData = {
    {"edge lines", "floats with no count, size or structure to check: random finite floats are "
                   "edge lines, only a value that is not finite is damage"},
};

// A file that is not text: it holds a byte no text file of the project holds.
bool isBinary(const QByteArray& bytes)
{
    for (const char c : bytes) {
        const uchar u = uchar(c);
        if ((u < 0x20 && c != '\r' && c != '\n' && c != '\t') || u >= 0x7f)
            return true;
    }
    return false;
}

// Bytes as many as the file's that a fixed seed gives, the same on every run.
QByteArray randomBytes(int size, quint32 seed)
{
    std::mt19937 random(seed);
    QByteArray bytes(size, '\0');
    for (char& c : bytes)
        c = char(random() & 0xff);
    return bytes;
}

// The file with every real in it made a quiet NaN and the rest (counts, ids, names, markers)
// left: the damage its reader is most likely to take as data. A real is a double or a float of a
// magnitude no count or id reads as, at the 4-byte phase of the file that holds the most of them
// (a name of odd length shifts the words after it).
QByteArray realsMadeNaN(const QByteArray& bytes)
{
    const auto plausible = [](double v) {
        return std::isfinite(v) && std::fabs(v) >= 1e-12 && std::fabs(v) <= 1e12;
    };
    // Words of printable characters are text (a name, a path), never a real.
    const auto text = [](const char* word, int size) {
        return std::all_of(word, word + size, [](char c) { return c >= 0x20 && c < 0x7f; });
    };
    // A real off the 4-byte grid never starts inside a word of the grid that holds a count.
    const auto inCount = [&bytes](int i) {
        if (i % 4 == 0 || i - i % 4 + 4 > bytes.size())
            return false;
        qint32 word = 0;
        std::memcpy(&word, bytes.constData() + i - i % 4, 4);
        return word > 0 && word < (1 << 24);
    };
    QByteArray best = bytes;
    int mostFound = 0;
    for (int phase = 0; phase < 4; ++phase) {
        QByteArray out = bytes;
        int found = 0;
        for (int i = phase; i + 4 <= out.size();) {
            double d = 0;
            float f = 0;
            if (inCount(i)) {
                i += 4;
                continue;
            }
            if (i + 8 <= out.size() && !text(out.constData() + i, 8) &&
                (std::memcpy(&d, out.constData() + i, 8), plausible(d))) {
                d = std::numeric_limits<double>::quiet_NaN();
                std::memcpy(out.data() + i, &d, 8);
                i += 8;
                ++found;
                continue;
            }
            std::memcpy(&f, out.constData() + i, 4);
            if (plausible(f) && !text(out.constData() + i, 4)) {
                f = std::numeric_limits<float>::quiet_NaN();
                std::memcpy(out.data() + i, &f, 4);
                ++found;
            }
            i += 4;
        }
        if (found > mostFound) {
            mostFound = found;
            best = out;
        }
    }
    return best;
}

// Every file an opened project names, by what it is: the project file, the files of every file
// field of the description (the part meshes with their edge-line twins), the library of its
// folder and the current stage's gravity load.
QMap<QString, QString> filesOfTheProject(const nyNetScene& s, const QString& path)
{
    QMap<QString, QString> files{{path, "project file"}};
    const nyProjectDescription& p = s.m_project;
    for (const nyProjectFileField& field : projectFileFields())
        for (const QString& f : projectFieldFiles(p, field))
            files.insert(f, field.name);
    for (int i = 0; i < p.partCount; ++i)
        if (i < s.m_groups.size() && s.m_groups[i]->m_hasEdgeLines)
            files.insert(QString(p.partFiles[i]).replace(".stl", ".lef"), "edge lines");
    files.insert(QFileInfo(path).path() + "/fixlib.dat", "fixture library");
    if (const nyOperationStage* stage = s.m_stages.value(s.m_currentStage, nullptr))
        if (!stage->gravityLoadFile().isEmpty())
            files.insert(stage->gravityLoadFile(), "gravity load of the current stage");
    QMap<QString, QString> present;
    for (auto f = files.cbegin(); f != files.cend(); ++f)
        if (QFileInfo(f.key()).isFile())
            present.insert(f.key(), f.value());
    return present;
}

// A file, or a copy kept beside it, that holds bytes.
bool keptOnDisk(const QString& file, const QByteArray& bytes)
{
    const QFileInfo info(file);
    for (const QFileInfo& f : info.dir().entryInfoList({info.fileName() + "*"}, QDir::Files)) {
        QFile in(f.filePath());
        if (in.open(QIODevice::ReadOnly) && in.readAll() == bytes)
            return true;
    }
    return false;
}

} // namespace

TEST_F(OpenSaveTest, AFileThatCannotBeReadIsNamedAndNoSaveDestroysIt)
{
    ProjectOptions options;
    options.everyFileField = true;
    QMap<QString, QString> files; // file name: what it is
    QSet<QString> binary;         // what the binary files are
    {
        nyTestDir dir;
        const QString path = writeProject(dir, options);
        ASSERT_EQ(open(path), 0);
        // Whole, the project opens without a word.
        m_scene->reportUnreadFiles();
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
        const QMap<QString, QString> present = filesOfTheProject(*m_scene, path);
        for (auto f = present.cbegin(); f != present.cend(); ++f) {
            files.insert(QFileInfo(f.key()).fileName(), f.value());
            if (isBinary(dir.read(QFileInfo(f.key()).fileName())))
                binary.insert(f.value());
        }
        // What garbage of its size is left out for names a binary file of the project.
        for (const QString& what : kGarbageReadAsData.keys())
            EXPECT_TRUE(binary.contains(what)) << what.toStdString();
        // Every file field of the description has a file here, or is left out for a reason.
        for (const nyProjectFileField& field : projectFileFields()) {
            const bool named = !files.keys(field.name).isEmpty();
            EXPECT_NE(named, kFieldsLeftOut.contains(field.name)) << field.name;
        }
    }
    EXPECT_FALSE(files.keys("gravity load of the current stage").isEmpty());
    EXPECT_FALSE(files.keys("edge lines").isEmpty());

    // The last two, garbage of the file's own size, are for the binary files, whose size alone
    // might pass for a whole file.
    enum Damage { GARBAGE, FIRST_HALF, EMPTY, MISSING, FOLDER, RANDOM_BYTES, REALS_NAN };
    const char* damageNames[] = {"garbage",           "first half", "0 bytes",
                                 "missing",           "a folder",   "random bytes of its size",
                                 "its reals made NaN"};
    // Not a multiple of any record size of the binary files, and no line end at its end.
    const QByteArray garbage = "\x7f\x45 this is not a file of the project \xfe\xff 17 x 0.5 ;";
    for (auto entry = files.cbegin(); entry != files.cend(); ++entry) {
        const QString& name = entry.key();
        for (const Damage damage :
             {GARBAGE, FIRST_HALF, EMPTY, MISSING, FOLDER, RANDOM_BYTES, REALS_NAN}) {
            SCOPED_TRACE((name + " (" + entry.value() + "), " + damageNames[damage]).toStdString());
            // The edge-line file has no count: its first half holds whole records, which are a
            // shorter file of the same kind (and the save never rewrites it).
            if (name.endsWith(".lef") && damage == FIRST_HALF)
                continue;
            nyTestDir dir;
            const QString path = writeProject(dir, options);
            const QString file = dir.file(name);
            const QByteArray good = dir.read(name);
            ASSERT_TRUE(QFile::remove(file));
            QByteArray damaged;
            if (damage == GARBAGE)
                damaged = garbage;
            else if (damage == FIRST_HALF)
                damaged = good.left(good.size() / 2);
            if (damage == RANDOM_BYTES || damage == REALS_NAN) {
                if (!isBinary(good))
                    continue;
                if (damage == RANDOM_BYTES && kGarbageReadAsData.contains(entry.value()))
                    continue;
                damaged = damage == RANDOM_BYTES ? randomBytes(good.size(), quint32(qHash(name)))
                                                 : realsMadeNaN(good);
                // A binary file holding no reals has no second variant.
                if (damaged == good)
                    continue;
            }
            if (damage == FOLDER)
                ASSERT_TRUE(QDir(dir.path()).mkdir(name));
            else if (damage != MISSING)
                ASSERT_TRUE(dir.write(name, damaged));

            m_dialogs.m_shown.clear();
            setLastFailedFileName(QString());
            m_scene = std::make_unique<nyNetScene>(nullptr);
            int code = m_scene->openProject(path);
            if (code == 0 && !m_scene->loadFixtureLibrary(path))
                code = 20;
            if (code != 0) {
                // Refused: the message names the file that failed, and nothing else is shown.
                EXPECT_EQ(currentFileName, file);
                EXPECT_TRUE(fileErrorMessage(code).endsWith(file)) << fileErrorMessage(code).toStdString();
                EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
                continue;
            }
            m_scene->reportUnreadFiles();
            if (kFieldsNotRead.contains(entry.value())) {
                // Not read: nothing to name, and the save leaves the file as it is.
                EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
                m_scene->saveProject(path, 0);
                if (damage == FOLDER)
                    EXPECT_TRUE(QFileInfo(file).isDir());
                else if (damage != MISSING)
                    EXPECT_EQ(dir.read(name), damaged);
                continue;
            }
            // Opened: one box names the file and what was used instead.
            if (boxes().size() != 1) {
                ADD_FAILURE() << "opened with " << boxes().size() << " boxes: "
                              << boxes().join('\n').toStdString();
                continue;
            }
            EXPECT_TRUE(boxes()[0].contains(file + ": ")) << boxes()[0].toStdString();
            // A file read whole whose values that are not finite are named and read as 0: the
            // model holds them as 0, and a save writes the model.
            if (damage == REALS_NAN && boxes()[0].startsWith("warning: Values not finite")) {
                EXPECT_EQ(m_scene->saveProject(path, 0), 0);
                continue;
            }

            // A save does not take the file away: it stays, or a copy of it is kept.
            m_scene->saveProject(path, 0);
            if (damage == FOLDER)
                EXPECT_TRUE(QFileInfo(file).isDir());
            else if (damage != MISSING)
                EXPECT_TRUE(keptOnDisk(file, damaged));
        }
    }
}

// Opened from a working folder that holds a same-named copy of every file of the project, a
// project reads its own files only: whole, it opens as from its own folder; with any one of its
// files gone, the opening fails naming it or names it in its box, and never takes the working
// folder's. The current stage's load file is kept by the relative name a save gives a file
// inside the folder ("GA/load.dat"), and the working folder's file of that name holds another
// load.
TEST_F(OpenSaveTest, AMissingFileIsNamedAndNeverTakenFromTheWorkingFolder)
{
    ProjectOptions options;
    options.everyFileField = true;
    nyTestDir dir;
    const QString path = writeProject(dir, options);
    ASSERT_TRUE(QDir(dir.path()).mkpath("GA"));
    ASSERT_TRUE(dir.write("GA/load.dat", "Value = 3\r\nDirection = 0 0 -1\r\n"));
    const QString load = dir.file("GA/load.dat");
    ASSERT_EQ(open(path), 0);
    m_scene->m_stages[m_scene->m_currentStage]->setGravityLoadFile(load);
    ASSERT_EQ(m_scene->saveProject(path, 0), 0);
    const QByteArray stages = dir.read("wing_stages.bin");
    ASSERT_TRUE(stages.contains("GA/load.dat") && !stages.contains(dir.path().toUtf8()));
    ASSERT_EQ(open(path), 0);
    const QStringList expected = modelSummary(*m_scene);
    const QMap<QString, QString> files = filesOfTheProject(*m_scene, path);
    ASSERT_TRUE(files.contains(load));

    nyTestDir work;
    ASSERT_TRUE(copyFolderTree(dir.path(), work.path()));
    ASSERT_TRUE(work.write("GA/load.dat", "Value = 7\r\nDirection = 0 0 -1\r\n"));
    ASSERT_EQ(QDir::currentPath(), work.path());

    const auto stageLoad = [this] {
        const nyOperationStage* stage = m_scene->m_stages.value(m_scene->m_currentStage, nullptr);
        return stage ? stage->gravityLoadFile() + QString(" %1").arg(stage->gravity().z)
                     : QString("no current stage");
    };
    m_dialogs.m_shown.clear();
    ASSERT_EQ(open(path), 0);
    m_scene->reportUnreadFiles();
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
    EXPECT_EQ(modelSummary(*m_scene), expected);
    EXPECT_EQ(stageLoad().toStdString(), (load + " -3").toStdString());

    for (auto entry = files.cbegin(); entry != files.cend(); ++entry) {
        const QString& file = entry.key();
        const QString name = QDir(dir.path()).relativeFilePath(file);
        SCOPED_TRACE((name + " (" + entry.value() + ") missing").toStdString());
        ASSERT_TRUE(QFileInfo(work.file(name)).isFile());
        const QByteArray bytes = dir.read(name);
        ASSERT_TRUE(QFile::remove(file));
        m_dialogs.m_shown.clear();
        setLastFailedFileName(QString());
        m_scene = std::make_unique<nyNetScene>(nullptr);
        int code = m_scene->openProject(path);
        if (code == 0 && !m_scene->loadFixtureLibrary(path))
            code = 20;
        if (code != 0) {
            EXPECT_EQ(currentFileName, file);
            EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
        } else {
            m_scene->reportUnreadFiles();
            if (kFieldsNotRead.contains(entry.value()))
                EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
            else if (boxes().size() != 1)
                ADD_FAILURE() << "opened with " << boxes().size()
                              << " boxes: " << boxes().join('\n').toStdString()
                              << "; the current stage's load " << stageLoad().toStdString();
            else
                EXPECT_TRUE(boxes()[0].contains(file + ": ")) << boxes()[0].toStdString();
        }
        ASSERT_TRUE(dir.write(name, bytes));
    }
}

TEST_F(OpenSaveTest, AFixtureCountOutsideTheIntRangeIsADamagedListThatTheSaveKeeps)
{
    // A count that is negative or does not fit 32 bits is no empty list: the file is named, and
    // the save that rewrites it keeps the file as it was.
    for (const char* name : {"fixlib.dat", "wing_fixinst.dat"}) {
        for (const char* count : {"-4", "99999999999", "4x", ""}) {
            SCOPED_TRACE(std::string(name) + ", numFixtures=" + count);
            nyTestDir dir;
            m_services.m_dataPath = dir.path();
            const QString path = writeProject(dir);
            QByteArray bytes = dir.read(name);
            const int lineEnd = bytes.indexOf("\r\n");
            ASSERT_TRUE(bytes.startsWith("numFixtures=")) << bytes.left(40).toStdString();
            bytes.replace(0, lineEnd, QByteArray("numFixtures=") + count);
            ASSERT_TRUE(dir.write(name, bytes));

            m_dialogs.m_shown.clear();
            m_scene = std::make_unique<nyNetScene>(nullptr);
            ASSERT_EQ(m_scene->openProject(path), 0);
            ASSERT_TRUE(m_scene->loadFixtureLibrary(path));
            m_scene->reportUnreadFiles();
            if (boxes().size() != 1) {
                ADD_FAILURE() << "opened with " << boxes().size() << " boxes";
                continue;
            }
            EXPECT_TRUE(boxes()[0].contains(dir.file(name) + ": ")) << boxes()[0].toStdString();

            ASSERT_EQ(m_scene->saveProject(path, 0), 0);
            EXPECT_EQ(dir.read(QString(name) + ".unread"), bytes);
        }
    }
    m_services.m_dataPath = m_dir.path();
}

TEST_F(OpenSaveTest, AnUnreadFileIsKeptOnceAndTheProjectSavedAfterItOpensWhole)
{
    // A stages file cut short: the opening stands in the initial stage and says so.
    const QString path = writeProject(m_dir);
    const QByteArray stages = m_dir.read("wing_stages.bin");
    ASSERT_TRUE(m_dir.write("wing_stages.bin", stages.left(stages.size() - 3)));
    ASSERT_EQ(open(path), 0);
    ASSERT_EQ(m_scene->m_stages.size(), 1);
    EXPECT_EQ(m_scene->m_stages[0]->name(), "Initial stage");
    m_scene->reportUnreadFiles();
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    EXPECT_EQ(m_dialogs.m_shown[0].kind, "warning");
    EXPECT_TRUE(m_dialogs.m_shown[0].text.contains(m_dir.file("wing_stages.bin") +
                                                   ": the project has one stage, \"Initial "
                                                   "stage\", with the fixtures of " +
                                                   m_dir.file("wing_fixinst.dat")));

    // The first save keeps the file under another name; the second does not copy again.
    ASSERT_EQ(m_scene->saveProject(path, 0), 0);
    EXPECT_EQ(m_dir.read("wing_stages.bin.unread"), stages.left(stages.size() - 3));
    ASSERT_EQ(m_scene->saveProject(path, 0), 0);
    EXPECT_FALSE(QFile::exists(m_dir.file("wing_stages.bin.unread2")));
    EXPECT_TRUE(logLines().contains("The unread file " + m_dir.file("wing_stages.bin") +
                                    " is kept as " + m_dir.file("wing_stages.bin.unread")));

    // What was saved opens whole, without a box.
    m_dialogs.m_shown.clear();
    ASSERT_EQ(open(path), 0);
    m_scene->reportUnreadFiles();
    EXPECT_TRUE(boxes().isEmpty());
    EXPECT_EQ(m_scene->m_stages.size(), 1);
}

// Values that are not finite numbers, saved before every field refused them, keep the project
// opening: each reads as 0 and one box names it with its file; the next save writes 0.
TEST_F(OpenSaveTest, NonFiniteValuesOpenWithAMessageNamingThemAndSaveAsZero)
{
    const QString path = writeProject(m_dir, ProjectOptions());
    ASSERT_EQ(open(path), 0);
    ASSERT_FALSE(m_scene->m_holes.isEmpty());
    // The fixture is taken from the second stage: a stages file that was not read leaves one.
    ASSERT_GE(m_scene->m_stages.size(), 2);
    m_scene->m_holes[0]->size = std::numeric_limits<float>::quiet_NaN();
    m_scene->m_holes[0]->name = "H0";
    ASSERT_GT(m_scene->m_stages[1]->fixtureCount(), 0);
    auto* fixture = dynamic_cast<nyFixtureTerm*>(m_scene->m_stages[1]->fixture(0));
    ASSERT_NE(fixture, nullptr);
    fixture->name = "F0";
    fixture->forceX = std::numeric_limits<float>::infinity();
    ASSERT_EQ(m_scene->saveProject(path, 0), 0);
    const QString map = m_scene->m_project.fasteningMap;
    const QString stages = m_scene->m_project.operationStages;
    ASSERT_FALSE(stages.isEmpty());

    m_dialogs.m_shown.clear();
    ASSERT_EQ(open(path), 0);
    ASSERT_FALSE(m_scene->m_holes.isEmpty());
    EXPECT_EQ(m_scene->m_holes[0]->size, 0.0f);
    ASSERT_GE(m_scene->m_stages.size(), 2);
    ASSERT_GT(m_scene->m_stages[1]->fixtureCount(), 0);
    fixture = dynamic_cast<nyFixtureTerm*>(m_scene->m_stages[1]->fixture(0));
    ASSERT_NE(fixture, nullptr);
    EXPECT_EQ(fixture->forceX, 0.0f);
    ASSERT_EQ(boxes().size(), 1);
    EXPECT_EQ(boxes()[0].toStdString(),
              ("warning: Values not finite: The project holds values that are not finite "
               "numbers:\n\n" +
               map + ": hole \"H0\" diameter is not a finite number; it reads as 0\n" + stages +
               ": fixture \"F0\" force x is not a finite number; it reads as 0\n" + stages +
               ": fixture \"F0\" normal force is not a finite number; it reads as 0")
                  .toStdString());

    // Saved again, the project holds only finite values and opens without a word.
    ASSERT_EQ(m_scene->saveProject(path, 0), 0);
    EXPECT_FALSE(QString::fromLatin1(m_dir.read(QFileInfo(map).fileName())).contains("nan"));
    m_dialogs.m_shown.clear();
    ASSERT_EQ(open(path), 0);
    EXPECT_TRUE(boxes().isEmpty());
}

namespace {

// QLocale's default and LC_NUMERIC in German while it lives.
class GermanNumbers : public nyNumberFormatScope
{
public:
    GermanNumbers() : nyNumberFormatScope(german(), germanNumeric) {}
};

// The numbers the opening read into the net, the stages, the monitor points and the grid, in
// full precision.
QStringList readNumbers(const nyNetScene& s)
{
    const auto f = [](double v) { return QString::number(v, 'g', 17); };
    const auto v = [&f](const nyV3d& p) { return f(p.x) + " " + f(p.y) + " " + f(p.z); };
    QStringList out;
    for (const nyNetNode& n : s.m_netNodes.records()) {
        QStringList weights;
        for (const double w : n.m_areaWeights)
            weights << f(w);
        out << QString("node %1 %2 at %3 normal %4 tangent %5 moved %6 weights %7")
                   .arg(n.m_part)
                   .arg(n.m_id)
                   .arg(v(n.m_position), v(n.m_normal), v(n.m_tangent), v(n.m_displacement),
                        weights.join(','));
    }
    for (const nyComplexNode& c : s.m_complexNodes.records())
        for (const nyNodePairGap& p : c.m_pairs)
            out << QString("pair %1 %2 gap %3 initial %4")
                       .arg(p.nodeA)
                       .arg(p.nodeB)
                       .arg(f(p.gap), f(p.initialGap));
    for (const nyOperationStage* st : s.m_stages)
        out << "gravity " + st->name() + " " + v(st->gravity());
    for (const nyMonitorPointBase* m : s.m_monitorPoints) {
        QStringList params;
        for (const float p : m->m_params)
            params << f(p);
        out << "monitor " + m->m_name + " " + v(m->m_position) + " " + params.join(',');
    }
    for (const QVector<nyGlGeoLine*>& lines : s.m_gridLines)
        for (const nyGlGeoLine* l : lines)
            out << "grid " + v(l->m_start) + " " + v(l->m_end);
    return out;
}

// Writes the decimals of every text file of the folder with at least three digits ("3.2" as
// "3.200"), as hand-made files often give them: the same numbers in the C format, but a
// thousand times larger where '.' groups thousands. The number of files changed.
int padDecimals(const QString& folder)
{
    static const QRegularExpression decimal("(?<![\\w.])(-?\\d+\\.\\d{1,2})(?![\\w.])");
    int changed = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files)) {
        QFile file(info.filePath());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        file.close();
        if (bytes.contains('\0') || info.suffix() == "stl" || info.suffix() == "lef")
            continue;
        QString text = QString::fromLatin1(bytes);
        QString padded;
        int last = 0;
        for (auto it = decimal.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString number = m.captured(1);
            const int decimals = number.size() - number.indexOf('.') - 1;
            padded += text.mid(last, m.capturedStart(1) - last) + number +
                      QString(3 - decimals, QLatin1Char('0'));
            last = m.capturedEnd(1);
        }
        if (last == 0)
            continue;
        padded += text.mid(last);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(padded.toLatin1()) != padded.size())
            return -1;
        ++changed;
    }
    return changed;
}

} // namespace

// Every file the opening reads gives the same model under a German number format as under C:
// the project of every file field, its decimals written with three digits, is opened in both,
// and the model, what Save writes of it and the library are compared. A reader that took the
// user's format first would read "0.5" as no number and "3.200" as 3200.
TEST_F(OpenSaveTest, EveryFileOfTheProjectReadsUnderAGermanNumberFormatAsUnderC)
{
    ProjectOptions options;
    options.everyFileField = true;
    QStringList model[2];
    QMap<QString, QByteArray> saved[2];
    // One folder for both, as the project file names its files by their whole paths.
    nyTestDir dir;
    for (const bool german : {false, true}) {
        SCOPED_TRACE(german ? "German" : "C");
        ASSERT_TRUE(QDir(dir.path()).removeRecursively() && QDir().mkpath(dir.path()));
        const QString path = writeProject(dir, options);
        ASSERT_GT(padDecimals(dir.path()), 0);
        std::unique_ptr<GermanNumbers> numbers;
        if (german)
            numbers = std::make_unique<GermanNumbers>();
        m_dialogs.m_shown.clear();
        ASSERT_EQ(open(path), 0);
        ASSERT_TRUE(m_scene->loadFixtureLibrary(path));
        m_scene->reportUnreadFiles();
        EXPECT_TRUE(boxes().isEmpty()) << boxes().join('\n').toStdString();
        // The opening read a file of every file field (or the field is left out for its reason).
        const QMap<QString, QString> files = filesOfTheProject(*m_scene, path);
        for (const nyProjectFileField& field : projectFileFields())
            EXPECT_NE(!files.keys(field.name).isEmpty(), kFieldsLeftOut.contains(field.name))
                << field.name;
        EXPECT_FALSE(files.keys("gravity load of the current stage").isEmpty());
        model[german] = modelSummary(*m_scene) + readNumbers(*m_scene);
        ASSERT_EQ(m_scene->saveProject(path, 0), 0);
        saved[german] = folderBytes(dir.path());
    }
    EXPECT_EQ(model[1].join('\n').toStdString(), model[0].join('\n').toStdString());
    EXPECT_EQ(saved[1].keys(), saved[0].keys());
    QStringList differing;
    for (auto it = saved[0].cbegin(); it != saved[0].cend(); ++it)
        if (saved[1].value(it.key()) != it.value())
            differing << it.key();
    EXPECT_TRUE(differing.isEmpty()) << "saved otherwise under German: "
                                     << differing.join(", ").toStdString();
}

// Save As into a folder that holds other files under every name the copy takes. The names are
// those a Save As into an empty folder writes: the copied files of the file fields, the files
// the writers make under the new name (initial gaps, stencils, side files, the library) and the
// edge lines; the project file is left out, as the file dialog asks about it. The one question
// before the copy names each of them, and Cancel leaves every one as it was.
TEST_F(OpenSaveTest, SaveAsAsksBeforeItReplacesAnyFileItWrites)
{
    ProjectOptions options;
    options.everyFileField = true;
    ASSERT_EQ(open(writeProject(m_dir, options)), 0);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("first"));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("copy"));

    // What a Save As writes, into an empty folder and without a question.
    ASSERT_EQ(m_scene->saveProject(m_dir.file("first/plane.nyr"), 1), 0);
    EXPECT_TRUE(m_dialogs.m_shown.isEmpty()) << boxes().join('\n').toStdString();
    const QStringList written = QDir(m_dir.file("first")).entryList(QDir::Files);
    // Each file the copy names lies there, and each file field of the table names some.
    nyNetScene reopened(nullptr);
    ASSERT_EQ(reopened.openProject(m_dir.file("first/plane.nyr")), 0);
    const QMap<QString, QString> named = filesOfTheProject(reopened, m_dir.file("first/plane.nyr"));
    for (auto f = named.cbegin(); f != named.cend(); ++f) {
        // A stage names its gravity load by the path the user chose, which stays.
        if (f.value() == "gravity load of the current stage")
            continue;
        EXPECT_EQ(QFileInfo(f.key()).absolutePath(), m_dir.file("first")) << f.key().toStdString();
        EXPECT_TRUE(written.contains(QFileInfo(f.key()).fileName())) << f.key().toStdString();
    }
    for (const nyProjectFileField& field : projectFileFields())
        EXPECT_EQ(named.keys(field.name).isEmpty(), kFieldsLeftOut.contains(field.name))
            << field.name;
    ASSERT_TRUE(written.contains("plane_initgap0.dat")) << written.join(", ").toStdString();

    QStringList planted;
    for (const QString& name : written) {
        if (name == "plane.nyr")
            continue;
        ASSERT_TRUE(m_dir.write("copy/" + name, "another project's " + name.toLatin1()));
        planted << name;
    }
    const QMap<QString, QByteArray> before = folderBytes(m_dir.file("copy"));
    m_dialogs.m_shown.clear();
    m_dialogs.answer(1);
    EXPECT_EQ(m_scene->saveProject(m_dir.file("copy/plane.nyr"), 1), nyNetScene::saveCancelled);
    ASSERT_EQ(m_dialogs.m_shown.size(), 1);
    const QString text = m_dialogs.m_shown[0].text;
    for (const QString& name : planted)
        EXPECT_TRUE(text.contains("\n" + name + "\n")) << name.toStdString() << " is not asked for";
    EXPECT_EQ(folderBytes(m_dir.file("copy")), before);

    // Replace writes the copy over them, as into the empty folder.
    m_dialogs.m_shown.clear();
    m_dialogs.answer(0);
    EXPECT_EQ(m_scene->saveProject(m_dir.file("copy/plane.nyr"), 1), 0);
    EXPECT_EQ(folderBytes(m_dir.file("copy")), folderBytes(m_dir.file("first")));
}

namespace {

// The file fields the project file does not list by the names the description holds, with the
// reason.
const QMap<QString, QString> kFieldsNamedByTheWriter = {
    {"initial gaps", "listed under names made from the project's base name, which Save As "
                     "refuses when chosen (the Save As names tests)"},
};

// A file name of the field holding name: the 3-D matrices are known by "_3D", the others must
// not hold it.
QString fieldFileName(const nyProjectFileField& field, const QString& name, int k)
{
    const QString suffix = field.list == &nyProjectDescription::rigidityMatrices3D ? "_3D.bnr"
                           : field.list == &nyProjectDescription::gravityMatrices  ? ".bnr"
                                                                                   : ".dat";
    return name + QString("_%1").arg(k) + suffix;
}

// The file names (paths reduced to names) of a field of a description.
QStringList fieldFileNames(const nyProjectDescription& p, const nyProjectFileField& field)
{
    QStringList names;
    for (const QString& file : projectFieldFiles(p, field))
        names << QFileInfo(file).fileName();
    return names;
}

} // namespace

// Every file name the project file lists, whatever it holds (blanks, "=", ",", quotes, tabs,
// letters outside Latin-1, a very long name), reads back as it was written: a name its tokens
// cannot hold is written in the stored form, which reads back to it.
TEST_F(OpenSaveTest, EveryFileNameTheProjectFileListsReadsBackAsWritten)
{
    ProjectOptions options;
    options.everyFileField = true;
    const QString path = writeProject(m_dir, options);
    ASSERT_EQ(open(path), 0);
    const nyProjectDescription opened = m_scene->m_project;
    QList<nyHardName> names;
    for (const nyHardName& hard : hardNames() + controlCharacterNames())
        if (!hard.name.isEmpty() && !hard.name.contains('/') && !hard.name.contains(QChar(0)))
            names << hard;
    names.append({"Latin-1 with equals", QStringLiteral("Stück=2")});
    for (const nyProjectFileField& field : projectFileFields()) {
        SCOPED_TRACE(field.name);
        if (kFieldsNamedByTheWriter.contains(field.name))
            continue;
        for (const nyHardName& hard : qAsConst(names)) {
            SCOPED_TRACE(hard.label);
            nyProjectDescription& p = m_scene->m_project;
            p = opened;
            // Relative files are listed in relative mode only.
            const bool relative = field.list == &nyProjectDescription::relativeMatrices;
            if (relative) {
                p.absoluteDisplacement = false;
                p.relativeMatrices = p.rigidityMatrices;
            }
            if (!field.file && !field.list) {
                for (int i = 0; i < p.partCount; ++i)
                    p.partFiles[i] = m_dir.file(hard.name + QString("_%1.stl").arg(i));
            } else if (field.file) {
                p.*field.file = m_dir.file(fieldFileName(field, hard.name, 0));
            } else {
                QStringList& list = p.*field.list;
                for (int k = 0; k < list.size(); ++k)
                    list[k] = m_dir.file(fieldFileName(field, hard.name, k));
            }
            const QStringList written = fieldFileNames(p, field);
            ASSERT_FALSE(written.isEmpty());
            // The side files as Save lists them.
            const QStringList sideFiles{"names", p.fixtureInstalled, p.fasteningMap,
                                        p.fastenerHoleLinks, p.operationStages};
            const QString copy = m_dir.file("names.nyr");
            ASSERT_EQ(m_scene->writeProjectFile(copy, sideFiles), 0);
            nyNetScene read(nullptr);
            EXPECT_EQ(read.readProjectFile(copy), 0);
            EXPECT_EQ(fieldFileNames(read.m_project, field).join(" | ").toStdString(),
                      written.join(" | ").toStdString());
        }
    }
    // Project files written before keep opening: their names are read as they stand.
    m_scene->m_project = opened;
    nyNetScene again(nullptr);
    EXPECT_EQ(again.openProject(path), 0);
    EXPECT_EQ(fieldFileNames(again.m_project, projectFileFields()[0]),
              QStringList({"Skin.stl", "Frame.stl"}));
}

// A coordinate grid the user loads from a file whose name holds blanks, "=", ",", quotes or
// letters outside Latin-1 is the project's grid after Save and in the copy Save As makes.
TEST_F(OpenSaveTest, ACoordinateGridOfAnyNameIsTheGridOfTheSavedProjectAndItsCopy)
{
    ProjectOptions options;
    options.everyFileField = true;
    const QString path = writeProject(m_dir, options);
    const QByteArray grid = m_dir.read("wing_grid.txt");
    const QString names[] = {"my grid.dat",
                             "grid=2.dat",
                             "a,b.dat",
                             "\"g\" 'x'.dat",
                             QString::fromUtf8("сетка.dat"),
                             QString::fromUtf8("Стык-") + QString(150, 'g') + ".dat"};
    int copyNumber = 0;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(open(path), 0);
        ASSERT_TRUE(m_dir.write(name, grid));
        ASSERT_EQ(m_scene->readCoordinateGrid(m_dir.file(name)), 0);
        m_scene->m_project.coordinateGrid = m_dir.file(name);
        EXPECT_EQ(m_scene->saveProject(path, 0), 0);
        const QString copy = m_dir.file(QString("copy%1/b.nyr").arg(++copyNumber));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).path()));
        EXPECT_EQ(m_scene->saveProject(copy, 1), 0);
        for (const QString& saved : {path, copy}) {
            nyNetScene reopened(nullptr);
            EXPECT_EQ(reopened.openProject(saved), 0) << saved.toStdString();
            EXPECT_EQ(reopened.m_project.coordinateGrid.toStdString(),
                      (QFileInfo(saved).path() + "/" + name).toStdString());
        }
        EXPECT_EQ(QFileInfo(copy).dir().entryList({"*.dat"}).contains(name), true);
    }
}

// A stage's gravity load file inside the project's folder travels with the project: Save As
// copies it, with the matrices it names, to the same place in the copy's folder and the copy
// names its own; the project saved and then moved finds it in its new folder. A load file
// outside the folder keeps its path and is not copied.
TEST_F(OpenSaveTest, AStageGravityLoadFileInsideTheFolderTravelsWithTheProject)
{
    nyTestDir outside;
    ASSERT_TRUE(outside.write("far_gravity.dat", "Value = 2\r\nDirection = 0 0 -1\r\n"));
    const QByteArray load = "Value = 9.81\r\nDirection = 0 0 -1\r\n"
                            "GravityMatrix =GravMatrSkin_0.bnr\r\n";
    struct Case
    {
        const char* label;
        QString file; // the load file, under the project's folder when relative
        bool travels;
    };
    const Case cases[] = {
        {"beside the project", "grav.dat", true},
        {"in a sub-folder", QString::fromUtf8("loads/Нагрузка 1/grav.dat"), true},
        {"outside the folder", outside.file("far_gravity.dat"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        nyTestDir dir;
        nyTestDir project;
        nyAppLog::setFileName(dir.file("app.log"));
        const QString path = writeProject(project, ProjectOptions());
        const QString file = c.travels ? project.file(c.file) : c.file;
        if (c.travels) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
            ASSERT_TRUE(project.write(c.file, load));
            ASSERT_TRUE(
                project.write(QFileInfo(c.file).path() + "/GravMatrSkin_0.bnr", gravityMatrix()));
        }
        ASSERT_EQ(open(path), 0);
        ASSERT_GE(m_scene->m_stages.size(), 2);
        m_scene->m_stages[1]->setGravityLoadFile(file);
        ASSERT_EQ(m_scene->saveProject(path, 0), 0);

        // The copy holds its own load file and matrices, and names them.
        ASSERT_TRUE(QDir().mkpath(dir.file("copy")));
        ASSERT_EQ(m_scene->saveProject(dir.file("copy/b.nyr"), 1), 0);
        EXPECT_EQ(m_scene->m_stages[1]->gravityLoadFile(), file);
        const QString copied = c.travels ? dir.file("copy/" + c.file) : c.file;
        {
            nyNetScene copy(nullptr);
            ASSERT_EQ(copy.openProject(dir.file("copy/b.nyr")), 0);
            EXPECT_EQ(
                (copy.m_stages.value(1) ? copy.m_stages[1]->gravityLoadFile() : "-").toStdString(),
                copied.toStdString());
        }
        if (c.travels) {
            EXPECT_EQ(dir.read("copy/" + c.file), load);
            EXPECT_EQ(dir.read(QFileInfo("copy/" + c.file).path() + "/GravMatrSkin_0.bnr"),
                      gravityMatrix());
        }

        // The project folder moved elsewhere: the project saved there finds its own load file.
        ASSERT_TRUE(QDir().rename(project.path(), dir.file("moved")));
        {
            nyNetScene moved(nullptr);
            EXPECT_EQ(moved.openProject(dir.file("moved/wing.nyr")), 0);
            EXPECT_EQ((moved.m_stages.value(1) ? moved.m_stages[1]->gravityLoadFile() : "-")
                          .toStdString(),
                      (c.travels ? dir.file("moved/" + c.file) : c.file).toStdString());
        }
        ASSERT_TRUE(QDir().rename(dir.file("moved"), project.path()));
    }
    nyAppLog::setFileName(m_dir.file("app.log"));
}

// Every file of the project made unreadable (no read permission, for a user without root's
// rights) after the opening read it: Save keeps it or fails naming it; Save As fails naming the
// file that cannot be read, never its copy, when it copies it. A file the opening could not
// read (here damaged, then unreadable), which the project runs without, is passed over by
// Save As, which says so. (An opening of an unreadable file is tested with a folder in its
// place: the opening's solver threads do not run in the forked child of a test.)
TEST_F(OpenSaveTest, AFileThatCannotBeReadIsNamedBySaveAndSaveAs)
{
    ProjectOptions options;
    options.everyFileField = true;
    QMap<QString, QString> files; // file name: what it is
    {
        nyTestDir dir;
        const QString path = writeProject(dir, options);
        ASSERT_EQ(open(path), 0);
        const QMap<QString, QString> present = filesOfTheProject(*m_scene, path);
        for (auto f = present.cbegin(); f != present.cend(); ++f)
            files.insert(QFileInfo(f.key()).fileName(), f.value());
    }
    ASSERT_GT(files.size(), 15);
    int passedOver = 0;
    for (auto entry = files.cbegin(); entry != files.cend(); ++entry) {
        const QString& name = entry.key();
        SCOPED_TRACE((name + " (" + entry.value() + ")").toStdString());
        bool copied =
            entry.value() == "edge lines" || entry.value() == "gravity load of the current stage";
        for (const nyProjectFileField& field : projectFileFields())
            copied = copied || (field.copiedBySaveAs && entry.value() == field.name);
        for (const bool runsWithout : {false, true}) {
            // Save As reads only the files it copies.
            if (runsWithout && !copied)
                continue;
            SCOPED_TRACE(runsWithout ? "opened without it" : "opened with it");
            nyTestDir dir;
            const QString path = writeProject(dir, options);
            ASSERT_TRUE(QDir(dir.path()).mkdir("copy"));
            const QString file = dir.file(name);
            const QByteArray bytes = dir.read(name);
            if (runsWithout)
                ASSERT_TRUE(dir.write(name, "\x7f damaged ;"));
            nyNetScene scene(nullptr);
            const int opened = scene.openProject(path);
            const bool noted = std::any_of(
                scene.m_unreadFiles.cbegin(), scene.m_unreadFiles.cend(),
                [&](const nyGlScene::UnreadFile& unread) { return unread.path == file; });
            if (runsWithout && (opened != 0 || !noted))
                continue;
            ASSERT_EQ(opened, 0);
            ASSERT_TRUE(dir.write(name, bytes));
            ASSERT_TRUE(handOverToUnprivileged(dir.path()));
            ASSERT_TRUE(QFile(file).setPermissions(QFileDevice::WriteOwner));
            // What the unprivileged child found: Save As's result, the file named, whether it
            // is named as unread, and the files passed over; then Save's result and file.
            const QString report = dir.file("report.txt");
            const int child = runUnprivileged([&] {
                nyAppLog::setFileName(dir.file("app.log"));
                QStringList lines;
                setLastFailedFileName(QString());
                const int copy = scene.saveProject(dir.file("copy/b.nyr"), 1);
                lines << QString::number(copy) + " " + currentFileName + " " +
                             (!currentFileName.isEmpty() &&
                                      currentFileName == scene.m_copyUnreadSource
                                  ? "unread"
                                  : "-") +
                             " " + scene.m_copyPassedOver.join(',');
                setLastFailedFileName(QString());
                const int save = scene.saveProject(path, 0);
                lines << QString::number(save) + " " + currentFileName;
                return writeFileAtomically(report, lines.join('\n').toUtf8()) ? 0 : 1;
            });
            QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            ASSERT_EQ(child, 0);
            const QStringList lines = QString::fromUtf8(dir.read("report.txt")).split('\n');
            ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString();
            // Save As: the files it writes from the model it does not read.
            if (!copied)
                EXPECT_EQ(lines[0].toStdString(), "0  - ");
            else if (runsWithout)
                EXPECT_EQ(lines[0].toStdString(), ("0  - " + file).toStdString());
            else
                EXPECT_EQ(lines[0].toStdString(), ("12 " + file + " unread ").toStdString());
            passedOver += copied && runsWithout;
            // Save: done, refused naming the file, or (a file it rewrites, which it cannot
            // check is still the one it read) asked about and cancelled; its bytes are kept.
            EXPECT_TRUE(lines[1] == "0 " || lines[1] == "12 " + file ||
                        lines[1] == QString::number(nyNetScene::saveCancelled) + " ")
                << lines[1].toStdString();
            EXPECT_TRUE(keptOnDisk(file, bytes));
        }
    }
    // The grid, the matrices the solve does without and the edge lines are run without.
    EXPECT_GE(passedOver, 3);
}

// A further net whose stacks are all copies of the base net's has no pairs of its own: the gap
// files Save and Save As write for it, and the one "Save Init gap to txt file" exports, are
// read back by the opening and by the gap loader.
TEST_F(OpenSaveTest, AFurtherNetWithoutPairsOfItsOwnGetsGapFilesThatReadBack)
{
    const QByteArray header = "SubAreaId = 0\r\nPartId1 = 0\r\nPartId2 = 1\r\n";
    struct Case
    {
        const char* label;
        QByteArray furtherNetGaps;
    };
    const Case cases[] = {
        {"block header only", header + "\r\n"},
        {"rows of its copies of the base net's pairs",
         header + "1  10001  0.1\r\n5  10005  0.1\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        nyTestDir dir;
        nyAppLog::setFileName(dir.file("app.log"));
        nyTestProjectLayout layout;
        layout.baseName = "lap";
        layout.netCount = 2;
        const nyTestProject project = writeTestProject(dir.path(), layout);
        ASSERT_FALSE(project.projectFile.isEmpty());
        ASSERT_TRUE(dir.write(QFileInfo(project.initialGapFiles[1]).fileName(), c.furtherNetGaps));
        ASSERT_EQ(open(project.projectFile), 0);
        const nyMultinet* multinet = m_scene->multinet();
        ASSERT_TRUE(multinet && multinet->m_baseNet && multinet->m_nets.size() == 1);
        ASSERT_EQ(multinet->m_nets[0]->complexNodeCount(), multinet->m_baseNet->complexNodeCount());

        ASSERT_EQ(m_scene->saveProject(project.projectFile, 0), 0);
        ASSERT_TRUE(QDir(dir.path()).mkdir("copy"));
        ASSERT_EQ(m_scene->saveProject(dir.file("copy/b.nyr"), 1), 0);
        for (const QString& saved : {project.projectFile, dir.file("copy/b.nyr")}) {
            nyNetScene reopened(nullptr);
            EXPECT_EQ(reopened.openProject(saved), 0) << saved.toStdString();
        }

        // The export of every net, each loaded back into its net.
        ASSERT_TRUE(QDir(dir.path()).mkdir("export"));
        const QString base = dir.file("export/lap");
        QVector<const nyCalcNet*> nets{multinet->m_baseNet, multinet->m_nets[0]};
        for (const nyCalcNet* net : nets)
            ASSERT_TRUE(net->writeGapFile(base, true, true));
        nyNetScene loaded(nullptr);
        ASSERT_EQ(loaded.openProject(project.projectFile), 0);
        for (int i = 0; i < nets.size(); ++i)
            EXPECT_EQ(
                loaded.multinet()->net(i)->readInitialGap(nets[i]->gapFileName(base, true, true)),
                0)
                << i;
    }
    nyAppLog::setFileName(m_dir.file("app.log"));
}

namespace {

// The files every Save writes whose damage the opening does not go on without, with the reason:
// no save rewrites them over a file the opening could not read.
const QMap<QString, QString> kRewrittenNotRunWithout = {
    {"initial gaps", "a net's gap file that cannot be read refuses the opening (code 16)"},
    {"fastening map", "a fastening map that cannot be read refuses the opening (code 9)"},
};

} // namespace

// A file Save rewrites that the opening could not read (damaged), and that cannot be read at all
// when Save comes (no read permission, for a user without root's rights): its bytes cannot be
// copied, so Save keeps them by a second name of the same file, the ".unread" name, and goes on.
// The kept name holds the bytes the opening could not read, the file holds the save and the
// project opens again without it noted. The files are those the program's field table says every
// Save writes, and the library.
TEST_F(OpenSaveTest, AnUnreadFileThatCannotBeReadAtAllIsKeptByASecondNameAndSaved)
{
    ProjectOptions options;
    options.everyFileField = true;
    QMap<QString, QString> rewritten; // file name: what it is
    {
        nyTestDir dir;
        const QString path = writeProject(dir, options);
        ASSERT_EQ(open(path), 0);
        for (const nyProjectFileField& field : projectFileFields()) {
            if (!field.writtenBySave)
                continue;
            const QStringList files = projectFieldFiles(m_scene->m_project, field);
            EXPECT_FALSE(files.isEmpty()) << field.name;
            for (const QString& f : files)
                rewritten.insert(QFileInfo(f).fileName(), field.name);
        }
        rewritten.insert("fixlib.dat", "fixture library");
    }
    const QByteArray garbage = "\x7f\x45 this is not a file of the project \xfe\xff 17 x 0.5 ;";
    for (auto entry = rewritten.cbegin(); entry != rewritten.cend(); ++entry) {
        const QString& name = entry.key();
        SCOPED_TRACE((name + " (" + entry.value() + ")").toStdString());
        nyTestDir dir;
        const QString path = writeProject(dir, options);
        const QString file = dir.file(name);
        ASSERT_TRUE(dir.write(name, garbage));
        nyNetScene scene(nullptr);
        int opened = scene.openProject(path);
        if (opened == 0 && !scene.loadFixtureLibrary(path))
            opened = 20;
        const bool noted = std::any_of(scene.m_unreadFiles.cbegin(), scene.m_unreadFiles.cend(),
                                       [&](const nyGlScene::UnreadFile& unread) {
                                           return unread.path == file && unread.keepAside;
                                       });
        if (kRewrittenNotRunWithout.contains(entry.value())) {
            EXPECT_NE(opened, 0) << kRewrittenNotRunWithout.value(entry.value()).toStdString();
            continue;
        }
        if (opened != 0 || !noted) {
            ADD_FAILURE() << "opened: " << opened << " " << currentFileName.toStdString()
                          << "; neither a file the opening goes on without and a save keeps, nor "
                             "left out with its reason";
            continue;
        }

        ASSERT_TRUE(handOverToUnprivileged(dir.path()));
        ASSERT_TRUE(QFile(file).setPermissions(QFileDevice::WriteOwner));
        const int saved = runUnprivileged([&] {
            nyAppLog::setFileName(dir.file("app.log"));
            setLastFailedFileName(QString());
            const int r = scene.saveProject(path, 0);
            writeFileAtomically(dir.file("named.txt"), currentFileName.toUtf8());
            return r < 0 ? 200 : r;
        });
        const QString copy = file + ".unread";
        for (const QString& f : {file, copy})
            if (QFileInfo::exists(f))
                QFile(f).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(saved, 0) << "named: " << dir.read("named.txt").toStdString();
        EXPECT_EQ(dir.read(name + ".unread"), garbage);
        EXPECT_NE(dir.read(name), garbage);
        EXPECT_TRUE(QString::fromLatin1(dir.read("app.log"))
                        .contains("The unread file " + file + " is kept as " + copy));
        nyNetScene reopened(nullptr);
        EXPECT_EQ(reopened.openProject(path), 0);
        EXPECT_TRUE(reopened.loadFixtureLibrary(path));
        for (const nyGlScene::UnreadFile& unread : reopened.m_unreadFiles)
            EXPECT_NE(unread.path, file);
    }
}
