/*
 * Tests that read project-file text into the model of an nyNetScene and write that model back out.
 * Each test writes bytes into a temporary folder, reads them into a fresh scene and records the
 * error boxes the scripted dialogs would have shown. modelSummary turns everything a read fills
 * into text lines, so two reads can be compared as lists. The cases cover writing byte for byte,
 * separators that count alike, read-write-read round trips, odd tokens, the return code of each
 * failure, files cut short, damaged settings and failed writes.
 */
#include "core/nyErrorTexts.h"
#include "nyRecordingServices.h"
#include "nyScriptedDialogs.h"
#include "nyTestData.h"
#include "nyTestDir.h"
#include "scene/nyNetScene.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A scene read from a project file written into a temporary folder, with the error boxes
// recorded.
class ProjectFileTest : public ::testing::Test
{
protected:
    // Points the recording services at a window the fixture owns. m_window is declared before
    // m_services, so it is built first and destroyed after them.
    ProjectFileTest() { m_services.m_mainWindow = &m_window; }

    // Writes text as name in the folder, with a line end after it as every written project
    // file has, and reads it into a fresh scene; the read's result.
    int read(const QByteArray& text, const QString& name = "wing.nyr")
    {
        // Text that already ends in LF or CR is passed on unchanged; any other text gets CRLF. For
        // example "NumParts 0" becomes "NumParts 0\r\n", while kTwoParts stays as it is. This
        // matters because a file that stops inside a line is refused with code 4, as
        // AFileCutShortInsideALineIsAFormatError shows.
        const bool ended = text.endsWith('\n') || text.endsWith('\r');
        return readAsIs(ended ? text : text + "\r\n", name);
    }
    // The same with the bytes of text only.
    int readAsIs(const QByteArray& text, const QString& name = "wing.nyr")
    {
        // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions
        // returning void. A failed write is reported, and the read still goes ahead.
        EXPECT_TRUE(m_dir.write(name, text));
        // Each read gets a new scene, so nothing from an earlier case carries over. The defaults
        // that later tests check (tolerance 10 10 1, stiffness 0) come from this fresh object.
        m_scene = std::make_unique<nyNetScene>(nullptr);
        // Returns readProjectFile's code unchanged: 0 on success, or the failure code that
        // EachFailureGivesItsCodeAndReport expects.
        return m_scene->readProjectFile(m_dir.file(name));
    }

    // Writes the scene as name with the side files sideFileNames gives for it.
    QByteArray write(const QString& name = "out.nyr")
    {
        const QString path = m_dir.file(name);
        // The side-file names come from the same path as the project file, so writing under
        // "wing.nyr" yields the same wing_ names that the test texts hold.
        EXPECT_EQ(m_scene->writeProjectFile(path, nyGlScene::sideFileNames(path)), 0);
        return m_dir.read(name);
    }

    // The error boxes shown so far.
    QStringList boxes() const
    {
        // Each box becomes "kind: title: text". Most tests only check that the list is empty;
        // ReadWriteReadKeepsTheModel prints it when a read fails.
        QStringList shown;
        for (const nyScriptedDialogs::Shown& s : m_dialogs.m_shown)
            shown << s.kind + ": " + s.title + ": " + s.text;
        return shown;
    }

    // Ends in "/" because the reader prefixes every file name with the project's folder. Keys that
    // are never named are left as this folder alone.
    QString folder() const { return m_dir.path() + "/"; }

    nyTestDir m_dir;
    QWidget m_window;
    nyRecordingServices m_services;
    nyScriptedDialogs m_dialogs;
    std::unique_ptr<nyNetScene> m_scene;
};

// Everything the project file fills, as text, for comparing two models.
QStringList modelSummary(const nyNetScene& s)
{
    // Lines are built in a fixed order and compared as whole lists, so one changed field or a
    // reordering shows up as a difference.
    const nyProjectDescription& p = s.m_project;
    QStringList out;
    // The part count comes first, then one "name | file" line for each part, using the full paths
    // the reader built.
    out << QString("parts %1").arg(p.partCount);
    for (int i = 0; i < p.partCount; ++i)
        out << p.partNames[i] + " | " + p.partFiles[i];
    out << QString("assemblies %1 subAreas %2 absolute %3 nets %4")
               .arg(p.assemblyCount)
               .arg(p.subAreaCount)
               .arg(p.absoluteDisplacement)
               .arg(p.netCount);
    // Each group in the scene's order, with its kind, index within its kind, member indices,
    // sub-area group indices, mode and edge-line flag.
    for (const nySceneGroup* g : s.m_groups) {
        QStringList members, subAreas;
        for (int m : g->m_members)
            members << QString::number(m);
        for (int m : g->m_subAreaGroups)
            subAreas << QString::number(m);
        out << QString("group %1 kind %2 index %3 members [%4] subAreas [%5] mode %6 edges %7")
                   .arg(g->m_name)
                   .arg(g->m_kind)
                   .arg(g->m_indexInKind)
                   .arg(members.join(','))
                   .arg(subAreas.join(','))
                   .arg(g->m_mode)
                   .arg(g->m_hasEdgeLines);
    }
    // Every matrix list is joined with commas, so both the file names and their count are
    // compared.
    out << "structures " + p.calcNetStructures.join(',');
    out << "rigidity " + p.rigidityMatrices.join(',');
    out << "rigidity3D " + p.rigidityMatrices3D.join(',');
    out << "relative " + p.relativeMatrices.join(',');
    out << "netFlex " + p.netFlexMatrices.join(',');
    out << "initialGaps " + p.initialGaps.join(',');
    out << "monitor " + p.monitorMatrices.join(',');
    out << "gravity " + p.gravityMatrices.join(',');
    // Matrix counts per net and the indices of fixed parts, both read from the scene itself rather
    // than from the description.
    QStringList counts, fixed;
    for (int c : s.m_matrixCounts)
        counts << QString::number(c);
    for (int f : s.m_fixedParts)
        fixed << QString::number(f);
    out << "matrixCounts " + counts.join(',') << "fixed " + fixed.join(',');
    out << QString("freePart %1 nextId %2").arg(s.m_freePart).arg(s.m_nextEntityId);
    // The single-file keys; each one is either a full path, the bare folder, or empty when no
    // value was given.
    out << "grid " + p.coordinateGrid << "map " + p.fasteningMap
        << "installed " + p.fixtureInstalled << "fictitious " + p.fictitiousFixations
        << "links " + p.fastenerHoleLinks << "stencil " + p.initGapStencil
        << "stages " + p.operationStages;
    // The three tolerance values and the stiffness, which reads that fail must leave at their
    // defaults.
    out << QString("tolerance %1 %2 %3 stiffness %4")
               .arg(s.m_quadTolerance[0])
               .arg(s.m_quadTolerance[1])
               .arg(s.m_quadTolerance[2])
               .arg(s.m_stiffness);
    return out;
}

// Written in the writer's canonical form, so the output must match it byte for byte. The second
// number after NumParts is the next entity id. "Skin.lef" gives Skin edge lines. The read yields
// three groups: Skin, Frame and the sub-area Zone.
const QByteArray kTwoParts = "NumParts = 2, 5550000\r\n"
                             "Skin Skin.stl Skin.lef\r\n"
                             "Frame Frame.stl\r\n"
                             "\r\n"
                             "AssemblyNumber = 0\r\n"
                             "SubAreaNumber = 1\r\n"
                             "Zone\r\n"
                             "NumPartsInSubArea = 2\r\n"
                             "Skin, Frame, \r\n"
                             "DispCalc = Absolute\r\n"
                             "NetNumber = 1\r\n"
                             "CalcNetStructure = net0.txt\r\n"
                             "NumMatrices = 2\r\n"
                             "RigidityMatrix1 = RigSkin_0.bnr\r\n"
                             "RigidityMatrix2 = RigFrame_0.bnr\r\n"
                             "InitialGap = wing_initgap0.dat\r\n"
                             "FasteningMap = wing_fastmap.dat\r\n"
                             "FixtureInstalled = wing_fixinst.dat\r\n"
                             "FastenerHoleLinks = wing_fasthole.dat\r\n"
                             "OperationStages = wing_stages.bin\r\n"
                             "QuadTolerance = 10 10 1\r\n";

} // namespace

TEST_F(ProjectFileTest, ReadsATwoPartProjectIntoTheModel)
{
    ASSERT_EQ(read(kTwoParts), 0);
    const nyNetScene& s = *m_scene;
    const nyProjectDescription& p = s.m_project;
    const QString f = folder();
    EXPECT_EQ(p.partCount, 2);
    EXPECT_EQ(p.partNames[1], "Frame");
    EXPECT_EQ(p.partFiles[0], f + "Skin.stl");
    // One group for each part, then one for each sub-area: groups 0 and 1 are Skin and Frame, and
    // group 2 is Zone.
    ASSERT_EQ(s.m_groups.size(), 3);
    EXPECT_TRUE(s.m_groups[0]->m_hasEdgeLines);
    EXPECT_FALSE(s.m_groups[1]->m_hasEdgeLines);
    EXPECT_EQ(s.m_groups[2]->m_kind, GROUP_SUBAREA);
    EXPECT_EQ(s.m_groups[2]->m_members, (QVector<qint32>{0, 1}));
    // Skin's group lists the group index of the sub-area that holds it, 2, not the sub-area's own
    // index 0.
    EXPECT_EQ(s.m_groups[0]->m_subAreaGroups, (QVector<qint32>{2}));
    EXPECT_EQ(s.subAreaParts(0), (QVector<qint32>{0, 1}));
    EXPECT_TRUE(p.absoluteDisplacement);
    EXPECT_EQ(p.netCount, 1);
    EXPECT_EQ(p.calcNetStructures, QStringList{f + "net0.txt"});
    EXPECT_EQ(p.rigidityMatrices, (QStringList{f + "RigSkin_0.bnr", f + "RigFrame_0.bnr"}));
    EXPECT_EQ(s.m_matrixCounts, (QVector<qint32>{2}));
    EXPECT_EQ(p.initialGaps, QStringList{f + "wing_initgap0.dat"});
    EXPECT_EQ(p.fasteningMap, f + "wing_fastmap.dat");
    EXPECT_EQ(p.fixtureInstalled, f + "wing_fixinst.dat");
    EXPECT_EQ(p.fastenerHoleLinks, f + "wing_fasthole.dat");
    EXPECT_EQ(p.operationStages, f + "wing_stages.bin");
    EXPECT_EQ(p.coordinateGrid, f); // named nowhere: the folder itself
    EXPECT_EQ(p.fictitiousFixations, QString());
    EXPECT_EQ(p.initGapStencil, QString());
    // The 5550000 here is read from the NumParts line, not taken from a default.
    EXPECT_EQ(s.m_nextEntityId, 5550000);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(ProjectFileTest, WritesTheCanonicalTwoPartProjectByteForByte)
{
    ASSERT_EQ(read(kTwoParts), 0);
    // Written under the same base name it was read from, so every derived side-file name matches
    // its line in kTwoParts.
    EXPECT_EQ(write("wing.nyr"), kTwoParts);
}

TEST_F(ProjectFileTest, EqualsSignsCommasBlanksAndLineBreaksSeparateAlike)
{
    ASSERT_EQ(read(kTwoParts), 0);
    const QStringList reference = modelSummary(*m_scene);
    QByteArray blanks = kTwoParts;
    // Every "=" and "," becomes a blank. For example "Skin, Frame, " becomes "Skin  Frame  ".
    blanks.replace("=", " ").replace(",", " ");
    QByteArray oneTokenPerLine = kTwoParts;
    // The replacements run in order: " = " becomes LF, ", " becomes CR, and each remaining blank
    // becomes tab plus LF. So "NumParts = 2, 5550000" becomes "NumParts\n2\r5550000", with every
    // token on its own line.
    oneTokenPerLine.replace(" = ", "\n").replace(", ", "\r").replace(" ", "\t\n");
    for (const QByteArray& text : {blanks, oneTokenPerLine}) {
        // Prints the whole variant text if a check fails.
        SCOPED_TRACE(text.constData());
        ASSERT_EQ(read(text), 0);
        EXPECT_EQ(modelSummary(*m_scene), reference);
    }
}

// Each project is read, written under the same base name and read again: both models agree.
TEST_F(ProjectFileTest, ReadWriteReadKeepsTheModel)
{
    // Four parts carrying Free and Rigid marks, one assembly, two overlapping sub-areas, and two
    // nets with 3-D, flex, monitor and gravity matrices and fixed-part entries. It also holds
    // every single-file key, plus two keys whose values the reader skips.
    const QByteArray everyKey =
        "NumParts = 4, 777\r\n"
        "Skin Skin.stl Skin.lef Free\r\n"
        "Frame_A Frame_A.stl Rigid\r\n"
        "Clip Clip.stl Clip.lef Free Rigid\r\n"
        "Shim Shim.stl\r\n"
        "AssemblyNumber = 1\r\nBody\r\nNumPartsInAssembly = 2\r\nClip, Shim, \r\n"
        "SubAreaNumber = 2\r\n"
        "Upper\r\nNumPartsInSubArea = 2\r\nSkin, Frame_A, \r\n"
        "Lower\r\nNumPartsInSubArea = 3\r\nFrame_A, Clip, Shim, \r\n"
        "MappingInfo = ignored\r\n"
        "DispCalc = Absolute\r\n"
        "BaseNetStructure = ignored\r\n"
        "NetNumber = 2\r\n"
        "CalcNetStructure = net0.txt\r\n"
        "NumMatrices = 6\r\n"
        "RigidityMatrix1 = RigSkin_0.bnr\r\n"
        "RigidityMatrix2 = RigBody_0.bnr\r\n"
        "RigidityMatrix3 = FixedPartFrame_A_0\r\n"
        "RigidityMatrix1 = RigSkin_3D_0.bnr\r\n"
        "RigidityMatrix2 = RigBody_3D_0.bnr\r\n"
        "RigidityMatrix3 = FixedPartFrame_A_0\r\n"
        "NetFlex1 = FlexSkin_0.bnr\r\n"
        "NetFlex2 = FlexBody_0.bnr\r\n"
        "NetFlex3 = FixedPartFrame_A_0\r\n"
        "InitialGap = wing_initgap0.dat\r\n"
        "MonitorMatrix = Mon_0.bnr\r\n"
        "GravityMatrix = GravSkin_0.bnr\r\n"
        "GravityMatrix = GravBody_0.bnr\r\n"
        "CalcNetStructure = net1.txt\r\n"
        "RigidityMatrix1 = RigSkin_1.bnr\r\n"
        "RigidityMatrix2 = RigBody_1.bnr\r\n"
        "RigidityMatrix3 = FixedPartFrame_A_1\r\n"
        "RigidityMatrix1 = RigSkin_3D_1.bnr\r\n"
        "RigidityMatrix2 = RigBody_3D_1.bnr\r\n"
        "RigidityMatrix3 = FixedPartFrame_A_1\r\n"
        "InitialGap = wing_initgap1.dat\r\n"
        "MonitorMatrix = Mon_1.bnr\r\n"
        "GravityMatrix = GravSkin_1.bnr\r\n"
        "FictitiousFixations = fict.dat\r\n"
        "FasteningMap = wing_fastmap.dat\r\n"
        "FixtureInstalled = wing_fixinst.dat\r\n"
        "FastenerHoleLinks = wing_fasthole.dat\r\n"
        "InitGapStencil = stencil.bin\r\n"
        "OperationStages = wing_stages.bin\r\n"
        "CoordinateGrid = grid.txt\r\n"
        "Stiffness = 2.5\r\n"
        "QuadTolerance = 12.5 8 0.25\r\n";
    // Relative displacement with three rigidity lines per net under NumMatrices 2, no .lef files,
    // and a tolerance with one value.
    const QByteArray relative = "NumParts = 2, 5550000\r\nSkin Skin.stl\r\nFrame Frame.stl\r\n"
                                "AssemblyNumber = 0\r\nSubAreaNumber = 1\r\n"
                                "Zone\r\nNumPartsInSubArea = 2\r\nSkin, Frame, \r\n"
                                "DispCalc = Relative\r\nNetNumber = 2\r\n"
                                "CalcNetStructure = net0.txt\r\nNumMatrices = 2\r\n"
                                "RigidityMatrix1 = Rel0a.bnr\r\nRigidityMatrix2 = Rel0b.bnr\r\n"
                                "RigidityMatrix3 = Rig0.bnr\r\n"
                                "InitialGap = wing_initgap0.dat\r\n"
                                "CalcNetStructure = net1.txt\r\n"
                                "RigidityMatrix1 = Rel1a.bnr\r\nRigidityMatrix2 = Rel1b.bnr\r\n"
                                "RigidityMatrix3 = Rig1.bnr\r\n"
                                "InitialGap = wing_initgap1.dat\r\n"
                                "FasteningMap = wing_fastmap.dat\r\n"
                                "FixtureInstalled = wing_fixinst.dat\r\n"
                                "FastenerHoleLinks = wing_fasthole.dat\r\n"
                                "OperationStages = wing_stages.bin\r\n"
                                "QuadTolerance = 10\r\n";
    // Everything on one line with blanks only: no groups and no nets. No entity-id number follows
    // the count, and read() supplies the final line end.
    const QByteArray noGroupsNoNets = "NumParts 1 Solo Solo.stl AssemblyNumber 0 SubAreaNumber 0 "
                                      "DispCalc Absolute NetNumber 0 "
                                      "FasteningMap wing_fastmap.dat "
                                      "FixtureInstalled wing_fixinst.dat "
                                      "FastenerHoleLinks wing_fasthole.dat "
                                      "OperationStages wing_stages.bin";
    // Only the first 60 bytes name the case in the trace. The written text is printed when the
    // reread or the comparison fails.
    for (const QByteArray& text : {everyKey, relative, noGroupsNoNets}) {
        SCOPED_TRACE(text.left(60).constData());
        ASSERT_EQ(read(text), 0) << boxes().join('\n').toStdString();
        const QStringList first = modelSummary(*m_scene);
        const QByteArray written = write("wing.nyr");
        // The reread must succeed, which shows the writer only emits what the reader accepts.
        ASSERT_EQ(read(written), 0) << written.constData();
        EXPECT_EQ(modelSummary(*m_scene), first) << written.constData();
    }
}

TEST_F(ProjectFileTest, EveryKeyOfTheRichProjectReachesTheModel)
{
    // Skin and Clip are both marked Free, Clip also Rigid, and "Nobody" names no part. One
    // rigidity line lacks "_3D", and monitor and gravity keys carry a number suffix.
    ASSERT_EQ(read("NumParts = 3\r\n"
                   "Skin Skin.stl Skin.lef Free\r\n"
                   "My_Part My_Part.stl Rigid\r\n"
                   "Clip Clip.stl Free Rigid\r\n"
                   "AssemblyNumber = 1\r\nBody\r\nNumPartsInAssembly = 3\r\n"
                   "Skin, Nobody, Clip, \r\n"
                   "SubAreaNumber = 0\r\n"
                   "DispCalc = Absolute\r\n"
                   "NetNumber = 1\r\n"
                   "CalcNetStructure = net0.txt\r\n"
                   "NumMatrices = 3\r\n"
                   "RigidityMatrix1 = RigBody.bnr\r\n"
                   "RigidityMatrix2 = FixedPartMy_Part_0\r\n"
                   "RigidityMatrix1 = Rig3d.bnr\r\n" // no "_3D": a 2-D file
                   "NetFlex1 = FlexBody.bnr\r\n"
                   "InitialGap = gap0.dat\r\n"
                   "MonitorMatrix1 = Mon.bnr\r\n"
                   "GravityMatrix1 = Grav.bnr\r\n"
                   "Stiffness = 4\r\n"
                   "QuadTolerance = 3 4 5\r\n"),
              0);
    const nyNetScene& s = *m_scene;
    const QString f = folder();
    EXPECT_EQ(s.m_nextEntityId, 5550000); // "Skin" is no number
    EXPECT_EQ(s.m_groups[0]->m_mode, "Free");
    EXPECT_EQ(s.m_groups[1]->m_mode, "Rigid");
    EXPECT_EQ(s.m_groups[2]->m_mode, "Rigid");
    // Part 2, Clip, ends as the free part, even though Skin is marked Free too.
    EXPECT_EQ(s.m_freePart, 2);
    EXPECT_EQ(s.m_groups[3]->m_members, (QVector<qint32>{0, 2})); // "Nobody" is skipped
    EXPECT_EQ(s.m_groups[2]->m_members, (QVector<qint32>{3}));
    // The fixed part's own name holds "_" and is still found.
    EXPECT_EQ(s.m_fixedParts, (QVector<qint32>{1}));
    // Both rigidity files land in the 2-D list, and the count for the one net is 2. The fixed-part
    // entry is not counted as a file.
    EXPECT_EQ(s.m_project.rigidityMatrices, (QStringList{f + "RigBody.bnr", f + "Rig3d.bnr"}));
    EXPECT_EQ(s.m_matrixCounts, (QVector<qint32>{2}));
    EXPECT_EQ(s.m_project.netFlexMatrices, QStringList{f + "FlexBody.bnr"});
    EXPECT_EQ(s.m_project.monitorMatrices, QStringList{f + "Mon.bnr"});
    EXPECT_EQ(s.m_project.gravityMatrices, QStringList{f + "Grav.bnr"});
    EXPECT_EQ(s.m_stiffness, 4.0f);
    EXPECT_EQ(s.m_quadTolerance[2], 5.0f);
    // FasteningMap and FixtureInstalled are absent here, so both are left as the folder alone.
    EXPECT_EQ(s.m_project.fasteningMap, f);
    EXPECT_EQ(s.m_project.fixtureInstalled, f);
}

TEST_F(ProjectFileTest, TokenEdgeCases)
{
    // The shortest run of required keys after the parts, appended so that each case only varies
    // what comes before or after it.
    const QByteArray tail = " AssemblyNumber 0 SubAreaNumber 0 DispCalc Absolute NetNumber 0";
    struct Case
    {
        const char* what;
        QByteArray text;
        std::function<void(const nyNetScene&)> check;
    };
    // Each case checks the scene with its own lambda. The last lambda captures this so it can call
    // folder().
    const Case cases[] = {
        {"a number after the part count is the next entity id", "NumParts 1 42 123 p.stl" + tail,
         [](const nyNetScene& s) {
             // A number right after the count is taken as the id, so "123" becomes the part name
             // and p.stl its file.
             EXPECT_EQ(s.m_nextEntityId, 42);
             EXPECT_EQ(s.m_project.partNames[0], "123");
         }},
        {"Rigid before Free leaves Free as the next part's name",
         "NumParts 2 A a.stl Rigid Free f.stl" + tail,
         [](const nyNetScene& s) {
             // Free is only taken as a mark before Rigid. Here it is read as part B's name, and no
             // part is free, so m_freePart is -1.
             EXPECT_EQ(s.m_groups[0]->m_mode, "Rigid");
             EXPECT_EQ(s.m_project.partNames[1], "Free");
             EXPECT_EQ(s.m_freePart, -1);
         }},
        {"a single tolerance value at the end", "NumParts 0" + tail + " QuadTolerance 7",
         [](const nyNetScene& s) {
             // With one value given, y and z keep their defaults 10 and 1.
             EXPECT_EQ(s.m_quadTolerance[0], 7.0f);
             EXPECT_EQ(s.m_quadTolerance[1], 10.0f);
             EXPECT_EQ(s.m_quadTolerance[2], 1.0f);
         }},
        {"Stiffness after a single tolerance value is taken as y and z",
         "NumParts 0" + tail + " QuadTolerance 7 Stiffness 3",
         [](const nyNetScene& s) {
             // The reader takes the word "Stiffness" as y, giving 0, and 3 as z. The stiffness
             // itself stays 0.
             EXPECT_EQ(s.m_quadTolerance[1], 0.0f);
             EXPECT_EQ(s.m_quadTolerance[2], 3.0f);
             EXPECT_EQ(s.m_stiffness, 0.0f);
         }},
        {"unknown trailing tokens are skipped",
         "NumParts 0" + tail + " Comment here OperationStages st.bin",
         [this](const nyNetScene& s) {
             // Comment and here are passed over until a known key follows.
             EXPECT_EQ(s.m_project.operationStages, folder() + "st.bin");
         }},
    };
    // Every case starts from a new scene, because read() replaces m_scene.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(read(c.text), 0);
        c.check(*m_scene);
    }
}

TEST_F(ProjectFileTest, EachFailureGivesItsCodeAndReport)
{
    // A valid start up to DispCalc; the net prefix adds one net with one matrix. Each failure case
    // breaks exactly one step after these prefixes.
    const QByteArray head = "NumParts 1 A a.stl AssemblyNumber 0 SubAreaNumber 0 ";
    // Used by cases that need to reach the matrix lines of a single net.
    const QByteArray net = "DispCalc Absolute NetNumber 1 CalcNetStructure n.txt NumMatrices 1 ";
    struct Case
    {
        const char* what;
        QByteArray text;
        int code;
    };
    // Code 1 for text holding no token, 3 for a net with too few rigidity files, and 4 for every
    // other format fault.
    const Case cases[] = {
        {"only blanks and line ends", " \r\n\t \n", 1},
        {"first token is not NumParts", "Parts 1 A a.stl", 4},
        {"AssemblyNumber missing", "NumParts 1 A a.stl SubAreaNumber 0", 4},
        {"NumPartsInAssembly missing", "NumParts 1 A a.stl AssemblyNumber 1 Asm A", 4},
        {"SubAreaNumber missing", "NumParts 1 A a.stl AssemblyNumber 0 DispCalc Absolute", 4},
        {"NumPartsInSubArea missing", "NumParts 1 A a.stl AssemblyNumber 0 SubAreaNumber 1 S 1", 4},
        {"DispCalc missing", head + "NetNumber 0", 4},
        {"DispCalc neither Absolute nor Relative", head + "DispCalc Both NetNumber 0", 4},
        {"NetNumber missing", head + "DispCalc Absolute", 4},
        {"CalcNetStructure missing", head + "DispCalc Absolute NetNumber 1 InitialGap g.dat", 4},
        {"another key among the matrix lines", head + net + "Matrix1 r.bnr InitialGap g.dat", 4},
        {"InitialGap missing", head + net + "RigidityMatrix1 r.bnr RigidityMatrix2 s.bnr Gap g.dat",
         4},
        {"a net needs more rigidity files than listed", head + net + "InitialGap g.dat", 3},
        {"the file ends where a net's initial gap belongs",
         head + "DispCalc Relative NetNumber 2 CalcNetStructure n.txt NumMatrices 1 R1 a.bnr R2 "
                "b.bnr InitialGap g.dat CalcNetStructure m.txt R1 c.bnr R2 d.bnr",
         4},
        {"the file ends inside a part entry", "NumParts 2 A a.stl B", 4},
        {"a trailing key without its value", head + "DispCalc Absolute NetNumber 0 OperationStages",
         4},
        {"more parts than the description holds", "NumParts 51", 4},
        {"a negative count", "NumParts -1 AssemblyNumber 0", 4},
        {"a file name with a folder", "NumParts 1 A ../a.stl" + head.mid(18), 4},
        {"a file name with a backslash", head + net + "RigidityMatrix1 sub\\r.bnr", 4},
        {"a file name that is the parent folder",
         head + "DispCalc Absolute NetNumber 0 FasteningMap ..", 4},
    };
    // currentFileName is reset to "untouched" before each case, so the check after the read proves
    // that the failing read set it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        currentFileName = "untouched";
        // The recorded boxes are cleared so each case is judged on its own dialogs.
        m_dialogs.m_shown.clear();
        // In the folder case, head.mid(18) starts at the blank after "a.stl", so the text becomes
        // "NumParts 1 A ../a.stl AssemblyNumber 0 SubAreaNumber 0 ".
        EXPECT_EQ(read(c.text), c.code);
        // Every failure names the project file; the caller's message is the only one shown.
        EXPECT_EQ(currentFileName, m_dir.file("wing.nyr"));
        EXPECT_TRUE(boxes().isEmpty());
    }
}

TEST_F(ProjectFileTest, AFileCutShortInsideALineIsAFormatError)
{
    // Cut inside the links key, inside its value and inside the last line: without the refusal
    // the project would open without its stages, and the next save would write them away.
    const int links = kTwoParts.indexOf("FastenerHoleLinks");
    const int tolerance = kTwoParts.indexOf("QuadTolerance");
    // readAsIs is used so no line end is added to the cut text.
    for (const int end : {links + 8, links + 25, tolerance + 18, int(kTwoParts.size()) - 2}) {
        SCOPED_TRACE(kTwoParts.mid(end - 10, 10).constData());
        currentFileName = "untouched";
        m_dialogs.m_shown.clear();
        EXPECT_EQ(readAsIs(kTwoParts.left(end)), 4);
        EXPECT_EQ(currentFileName, m_dir.file("wing.nyr"));
        EXPECT_TRUE(boxes().isEmpty());
    }
    // Cut at a line end, the file holds whole keys only and reads; blanks after the last line
    // end, or a lone CR or LF as the end, are no cut.
    const int stages = kTwoParts.indexOf("OperationStages");
    // Cut just before OperationStages, the text ends in CRLF and reads with code 0. The stages key
    // is then simply empty.
    EXPECT_EQ(readAsIs(kTwoParts.left(stages)), 0);
    EXPECT_EQ(m_scene->m_project.operationStages, QString());
    // chop(2) removes the final CRLF. Each ending then gives a whole last line: CRLF followed by
    // blanks, a lone LF, or a lone CR.
    for (const QByteArray& ending : {QByteArray("\r\n \t"), QByteArray("\n"), QByteArray("\r")}) {
        QByteArray text = kTwoParts;
        text.chop(2);
        EXPECT_EQ(readAsIs(text + ending), 0);
        EXPECT_EQ(m_scene->m_project.operationStages, m_dir.file("wing_stages.bin"));
    }
}

TEST_F(ProjectFileTest, DamagedSettingsAreFormatErrorsThatNameTheFile)
{
    // Committed reproducers: nan as a tolerance, inf as the stiffness, and a zero byte that
    // once cut the file short silently. None of them changes the model's settings.
    for (const char* name :
         {"project_nan_tolerance.nyr", "project_inf_stiffness.nyr", "project_zero_byte.nyr"}) {
        // Each damaged file is read from the test data and written as wing.nyr. read() adds a line
        // end only if the file lacks one.
        SCOPED_TRACE(name);
        currentFileName = "untouched";
        m_dialogs.m_shown.clear();
        EXPECT_EQ(read(nyTestData::bytes(name)), 4);
        EXPECT_EQ(currentFileName, m_dir.file("wing.nyr"));
        EXPECT_TRUE(boxes().isEmpty());
        // The defaults 10 and 1 and a stiffness of 0 show the failed read set none of the damaged
        // values.
        EXPECT_EQ(m_scene->m_quadTolerance[0], 10.0f);
        EXPECT_EQ(m_scene->m_quadTolerance[2], 1.0f);
        EXPECT_EQ(m_scene->m_stiffness, 0.0f);
    }
}

TEST_F(ProjectFileTest, AMissingFileCannotBeOpened)
{
    // A scene of its own, since the fixture's scene is only made by read().
    nyNetScene scene(nullptr);
    // A file that cannot be opened gives code 1 and shows no box, the same code as text with no
    // tokens.
    EXPECT_EQ(scene.readProjectFile(m_dir.file("missing.nyr")), 1);
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_F(ProjectFileTest, AFailedWriteKeepsTheOldFile)
{
    // The model must be read first, so the write has parts and nets to emit.
    ASSERT_EQ(read(kTwoParts), 0);
    const QString path = m_dir.file("none/wing.nyr");
    // The folder "none" does not exist, so the file cannot be created and the write returns 1.
    EXPECT_EQ(m_scene->writeProjectFile(path, nyGlScene::sideFileNames(path)), 1);
    // A folder in the way of the new file: the write fails and the folder stays.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("taken.nyr"));
    const QString taken = m_dir.file("taken.nyr");
    // A directory holds the target name, so the write returns 1 and the directory is still there
    // afterwards.
    EXPECT_EQ(m_scene->writeProjectFile(taken, nyGlScene::sideFileNames(taken)), 1);
    EXPECT_TRUE(QFileInfo(taken).isDir());
}

TEST_F(ProjectFileTest, WriterKeepsTheReaderInStepWithOddModels)
{
    ASSERT_EQ(read(kTwoParts), 0);
    // A part with edge lines whose mesh file has no ".stl", a grid named by the folder only
    // and a side-file list without links and stages.
    m_scene->m_project.partFiles[1] = folder() + "Frame.mesh";
    m_scene->m_groups[1]->m_hasEdgeLines = true;
    m_scene->m_project.coordinateGrid = folder();
    const QString path = m_dir.file("short.nyr");
    // Only the first three side-file names are passed on; the expectations below show the links
    // and stages keys are then left out.
    const QStringList sideFiles = nyGlScene::sideFileNames(path).mid(0, 3);
    ASSERT_EQ(m_scene->writeProjectFile(path, sideFiles), 0);
    const QByteArray written = m_dir.read("short.nyr");
    // With no ".stl" to replace, the edge-line file name is the mesh file name with ".lef"
    // appended.
    EXPECT_TRUE(written.contains("Frame Frame.mesh Frame.mesh.lef\r\n"));
    // A grid equal to the bare folder is left out, and rereading gives back the folder, since an
    // absent key means the folder.
    EXPECT_FALSE(written.contains("CoordinateGrid"));
    EXPECT_FALSE(written.contains("FastenerHoleLinks"));
    EXPECT_FALSE(written.contains("OperationStages"));
    // Reread under the name it was written as, so the side-file names match.
    ASSERT_EQ(read(written, "short.nyr"), 0);
    EXPECT_EQ(m_scene->m_project.partCount, 2);
    EXPECT_TRUE(m_scene->m_groups[1]->m_hasEdgeLines);
    EXPECT_EQ(m_scene->m_project.partFiles[1], folder() + "Frame.mesh");
}
