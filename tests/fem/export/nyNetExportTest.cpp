/*
 * Tests how an nyNetScene exports its nets, after a generated test project has been opened into
 * it. Each part gets its own CRLF text file, named from the chosen name and the part name, holding
 * a header, the nodes and the quadrangles. The tests also cover which nodes and quadrangles of an
 * inactive further net still count, part names that would lead out of the folder, and full-disk
 * failures that must leave older files as they were. Each test calls open before it uses scene,
 * and it reads files back with lines.
 */
#include "scene/nyNetScene.h"

#include "core/nyErrorTexts.h"
#include "nets/nyCalcNet.h"
#include "nets/nyMultinet.h"
#include "nets/nyNetQuadrangle.h"

#include "nyChildProcess.h"
#include "nyTestDir.h"
#include "nyTestProject.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

struct NetExport : ::testing::Test
{
    // A fatal assertion in here returns only from open and not from the test, so a test body can
    // go on with a null or half-opened scene.
    void open(int parts, int nets)
    {
        nyTestProjectLayout layout;
        layout.partCount = parts;
        layout.netCount = nets;
        const nyTestProject project = writeTestProject(dir.file("p"), layout);
        ASSERT_FALSE(project.projectFile.isEmpty());
        scene = std::make_unique<nyNetScene>(nullptr);
        ASSERT_EQ(scene->openProject(project.projectFile), 0);
    }
    // A file that cannot be opened gives an empty list. The expectation only catches a file that
    // has line feeds but no CRLF at all. Because the split is on CRLF, a final CRLF leaves one
    // empty entry at the end.
    QStringList lines(const QString& name) const
    {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        EXPECT_FALSE(bytes.contains("\n") && !bytes.contains("\r\n"));
        return QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    }
    nyTestDir dir;
    std::unique_ptr<nyNetScene> scene;
};

} // namespace

TEST_F(NetExport, OneFilePerPartWithNodesAndQuadrangles)
{
    // Two parts and one net give one file per part, each with nine nodes.
    open(2, 1);
    const QString chosen = dir.file("out.net");
    ASSERT_TRUE(scene->exportNets(chosen));
    for (int p = 0; p < 2; ++p) {
        const QString name = dir.file("out_") + scene->m_groups[p]->name() + ".net";
        const QStringList text = lines(name);
        ASSERT_GE(text.size(), 8) << qPrintable(name);
        EXPECT_EQ(text[0], "offset = 0.0   0.0   0.0");
        EXPECT_EQ(text[1], "scale = 1");
        EXPECT_EQ(text[2], "NumNets = 1");
        EXPECT_EQ(text[3], "");
        EXPECT_EQ(text[4], "NumNodes = 9");
        EXPECT_EQ(text[5], "  NodeCoordinates and properties:");
        EXPECT_EQ(text[6], "x y z  +   Ux Uy Uz /  Fx Fy Fz  +   Rx Ry Rz");
        const QStringList first = text[7].split(QStringLiteral("   "));
        ASSERT_EQ(first.size(), 12) << qPrintable(text[7]);
        EXPECT_EQ(first[0], "0");
        EXPECT_EQ(first[6], "0.0000000e+00");
        const int polys = text.indexOf(QRegExp(" NumPolys  \\d+"));
        ASSERT_GT(polys, 0);
        // mid(11) skips " NumPolys  ", which is one space, eight letters and two spaces, leaving
        // only the count.
        const int count = text[polys].mid(11).toInt();
        EXPECT_GT(count, 0);
        // Each quadrangle: the two counts, then red x blue local numbers, each in 0..8.
        int at = polys + 1;
        for (int q = 0; q < count; ++q) {
            ASSERT_TRUE(text[at].startsWith(" NumNodesRed  "));
            ASSERT_TRUE(text[at + 1].startsWith(" NumNodesBlue  "));
            // mid(14) and mid(15) skip the red and blue labels with their spaces. For example, 3
            // red and 3 blue give 9 lines of local numbers to check.
            const int n = text[at].mid(14).toInt() * text[at + 1].mid(15).toInt();
            for (int j = 0; j < n; ++j) {
                const int local = text[at + 2 + j].toInt();
                EXPECT_GE(local, 0);
                EXPECT_LT(local, 9);
            }
            at += 2 + n;
        }
        // After the last quadrangle only the empty entry from the final CRLF may remain.
        EXPECT_EQ(text[at], "");
        EXPECT_EQ(at + 1, text.size());
    }
}

TEST_F(NetExport, NodesOnlyOnInactiveFurtherNetsAreLeftOut)
{
    open(2, 2);
    nyMultinet* multinet = scene->m_multinet;
    ASSERT_TRUE(multinet && multinet->m_nets.size() == 1);
    nyCalcNet* further = multinet->m_nets[0];
    further->m_active = false;
    // The same part's node list is taken with the further net switched off and then on, so the
    // nodes found only on that net make the difference.
    const QVector<qint32> inactive = scene->partNetNodes(0);
    further->m_active = true;
    const QVector<qint32> active = scene->partNetNodes(0);
    EXPECT_LT(inactive.size(), active.size());
    EXPECT_EQ(active.size(), 18);
    EXPECT_TRUE(std::is_sorted(active.begin(), active.end()));

    // An active further net's quadrangle is found by id; an inactive one's is not.
    ASSERT_FALSE(further->m_quadrangles.isEmpty());
    const int id = further->m_quadrangles[0]->m_id;
    EXPECT_EQ(scene->findNetQuadrangle(id), further->m_quadrangles[0]);
    further->m_active = false;
    // Lookup by id skips an inactive net only while m_computeAllNets is false. Turning it back on
    // finds the quadrangle again.
    scene->m_computeAllNets = false;
    EXPECT_EQ(scene->findNetQuadrangle(id), nullptr);
    scene->m_computeAllNets = true;
    EXPECT_EQ(scene->findNetQuadrangle(id), further->m_quadrangles[0]);
}

TEST_F(NetExport, PartNamesCannotLeaveTheFolder)
{
    open(2, 1);
    // A slash in a part name becomes an underscore, so "wing/rib" writes out_wing_rib.net inside
    // the folder.
    scene->m_groups[0]->m_name = QStringLiteral("wing/rib");
    ASSERT_TRUE(scene->exportNets(dir.file("out.net")));
    EXPECT_TRUE(QFile::exists(dir.file("out_wing_rib.net")));
    scene->m_groups[1]->m_name = QStringLiteral("../up");
    // A name that climbs out of the folder makes the export fail. currentFileName still names the
    // file being written under the chosen stem, and no up.net appears in either folder.
    EXPECT_FALSE(scene->exportNets(dir.file("two.net")));
    EXPECT_TRUE(currentFileName.startsWith(dir.file("two_")));
    EXPECT_FALSE(QFile::exists(dir.file("up.net")));
    EXPECT_FALSE(QFile::exists(dir.path() + "/../up.net"));
}

// On a full disk the export fails, names the file, and every older net file survives whole.
TEST_F(NetExport, FullDiskKeepsTheOldFilesAndFails)
{
    open(2, 1);
    const QString chosen = dir.file("out.net");
    QStringList names;
    for (int p = 0; p < 2; ++p) {
        names << dir.file("out_") + scene->m_groups[p]->name() + ".net";
        ASSERT_TRUE(dir.write(QFileInfo(names[p]).fileName(), "old net file\r\n"));
    }
    // Room for the header and a little more, less than a part's nodes and quadrangles.
    EXPECT_EQ(runWithFileSizeLimit(120,
                                   [&] {
                                       const bool ok = scene->exportNets(chosen);
                                       // The lambda returns 0 only when the export fails on the
                                       // first part's file, 1 on success and 2 for a failure on
                                       // another file, so the expected 0 pins down where it
                                       // stopped.
                                       return ok ? 1 : currentFileName == names[0] ? 0 : 2;
                                   }),
              0);
    // Both older files must still hold their earlier text, including the second part's, which the
    // failed run never reached.
    for (const QString& name : names)
        EXPECT_EQ(dir.read(QFileInfo(name).fileName()), QByteArray("old net file\r\n"));

    // Without the limit both files are replaced, each longer than the limit.
    ASSERT_TRUE(scene->exportNets(chosen));
    for (const QString& name : names)
        EXPECT_GT(QFileInfo(name).size(), 120);
}

// Appending to a file checks the flush: a full disk is a failure, not a half-written success.
TEST_F(NetExport, AppendOnAFullDiskFails)
{
    open(1, 1);
    const QString name = dir.file("append.net");
    ASSERT_TRUE(dir.write("append.net", "header\r\n"));
    // Under a 64-byte limit the append must report failure. Without the limit it succeeds, and the
    // appended text begins with a blank line and then the NumNodes line after the existing header.
    EXPECT_EQ(runWithFileSizeLimit(64, [&] { return scene->writeNetFile(name, 0) ? 1 : 0; }), 0);
    EXPECT_TRUE(scene->writeNetFile(name, 0));
    EXPECT_TRUE(dir.read("append.net").startsWith("header\r\n\r\nNumNodes = "));
}

// The files are named after the whole chosen name, in the chosen folder: only a ".net" (any
// case) gives way to the part names.
TEST_F(NetExport, FilesAreNamedAfterTheWholeChosenName)
{
    open(2, 1);
    ASSERT_TRUE(QDir().mkpath(dir.file("out")));
    // Each case pairs a chosen name with the stem of the files it should produce. Only a ".net"
    // ending is dropped, and ".NET" counts too, while ".dat" stays part of the name.
    const struct
    {
        const char* chosen;
        const char* stem; // of the files written, in the test folder
    } cases[] = {
        {"out/ab", "out/ab_"},
        {"out/run.dat", "out/run.dat_"},
        {"out/run.NET", "out/run_"},
        {"out/n", "out/n_"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        // The listing covers only the top test folder, so any file written there instead of into
        // "out" shows up as a difference.
        const QStringList before = QDir(dir.path()).entryList(QDir::Files);
        ASSERT_TRUE(scene->exportNets(dir.file(c.chosen)));
        for (int p = 0; p < 2; ++p) {
            const QString name = dir.file(c.stem) + scene->m_groups[p]->name() + ".net";
            EXPECT_TRUE(QFileInfo(name).isFile()) << qPrintable(name);
            EXPECT_EQ(lines(name).value(2), "NumNets = 1");
        }
        // Nothing beside the chosen folder.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
    }
}
