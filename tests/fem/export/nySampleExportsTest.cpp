/*
 * Runs the exports the way a user would on a reduced lap-joint sample. It writes the sample, opens
 * and solves it, counts the closed contact stacks, exports the contact zone, its companion file
 * and the nets, and then checks their text. The recording services and scripted dialogs must exist
 * before the scene opens, and no dialog may have been shown by the end of the solve. Files are
 * read back with CR removed and empty lines dropped.
 */
#include "core/nyAppLog.h"
#include "nets/nyComplexNode.h"
#include "nets/nyMultinet.h"
#include "nyRecordingServices.h"
#include "nySampleProject.h"
#include "nySampleWriter.h"
#include "nyScriptedDialogs.h"
#include "nyTestDir.h"
#include "scene/nyNetScene.h"

#include <QFile>
#include <QRegularExpression>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// The exports as a user runs them: the sample lap joint (reduced) opened, calculated, and the
// contact zone and the nets exported; the files read back as text.
TEST(SampleExports, ContactZoneAndNetsAfterACalculation)
{
    nyTestDir dir;
    QWidget window;
    nyRecordingServices services;
    nyScriptedDialogs dialogs;
    services.m_mainWindow = &window;
    services.m_dataPath = dir.file("sample");
    services.m_projectFileName = "lapjoint.nyr";
    nyAppLog::setFileName(dir.file("app.log"));
    nySampleLayout layout;
    layout.columns = 20;
    layout.rows = 5;
    layout.endMargin = 3;
    layout.holePitch = 5;
    const QString path = writeSampleProject(dir.file("sample"), layout);
    auto scene = std::make_unique<nyNetScene>(nullptr);
    ASSERT_EQ(scene->openProject(path), 0);
    scene->m_needsComputation = true;
    ASSERT_TRUE(scene->m_multinet->solveAllNets());
    EXPECT_TRUE(dialogs.m_shown.isEmpty());

    // Each comparison adds 0 or 1. closed counts gaps strictly below 1e-5 and closedInclusive
    // counts gaps at or below it, because the zone file is sized by the first and the companion
    // file by the second.
    int closed = 0, closedInclusive = 0;
    for (const nyComplexNode& c : scene->m_complexNodes) {
        closed += std::fabs(c.m_pairs[0].gap) < 1e-5f;
        closedInclusive += std::fabs(c.m_pairs[0].gap) <= 1e-5f;
    }
    ASSERT_GT(closed, 0); // the fasteners close the joint around their holes
    ASSERT_LT(closed, scene->m_complexNodes.size());

    const QString chosen = dir.file("export/lapjoint.jac");
    QDir(dir.path()).mkpath("export");
    ASSERT_TRUE(scene->exportContactZone(chosen));
    ASSERT_TRUE(scene->exportContactCompanionFile(chosen));
    auto read = [](const QString& name) {
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
        return QString::fromLatin1(file.readAll()).remove('\r').split('\n', Qt::SkipEmptyParts);
    };

    // One block per closed stack: its header and the two touching nodes, grid ids as in the
    // model, six-decimal positions and five-decimal normals.
    const QStringList zone = read(chosen);
    // Two header lines plus three lines per closed stack, so for example 4 closed stacks give 14
    // lines.
    ASSERT_EQ(zone.size(), 2 + 3 * closed);
    // The pattern captures the grid id, then matches three positions with six decimals, three
    // normals with five decimals and one final token without spaces.
    const QRegularExpression nodeLine(
        "^\t (\\d+)      (-?\\d\\.\\d{6}e[+-]\\d\\d, ){2}-?\\d\\.\\d{6}e[+-]\\d\\d   "
        "(-?\\d\\.\\d{5}e[+-]\\d\\d, ){2}-?\\d\\.\\d{5}e[+-]\\d\\d   \\S+$");
    for (int b = 0; b < closed; ++b) {
        EXPECT_TRUE(zone[2 + 3 * b].startsWith(" cNodeInd = ")) << qPrintable(zone[2 + 3 * b]);
        for (int k = 1; k <= 2; ++k) {
            const QRegularExpressionMatch m = nodeLine.match(zone[2 + 3 * b + k]);
            ASSERT_TRUE(m.hasMatch()) << qPrintable(zone[2 + 3 * b + k]);
            EXPECT_GE(scene->findNetNodeById(m.captured(1).toInt()), 0);
        }
    }

    const QStringList companion = read(dir.file("export/lapjoint.ntc"));
    // Eight lines plus four per stack. The last line's first field is m_nextEntityId +
    // closedInclusive - 1, so a next id of 500 with 3 stacks gives 502.
    ASSERT_EQ(companion.size(), 8 + 4 * closedInclusive);
    EXPECT_EQ(companion[6], QStringLiteral("lastIndexMPC = %1").arg(closedInclusive));
    EXPECT_EQ(companion.last().section("   ", 0, 0).toInt(),
              scene->m_nextEntityId + closedInclusive - 1);

    ASSERT_TRUE(scene->exportNets(dir.file("export/lapjoint.net")));
    for (int p = 0; p < 2; ++p) {
        const QStringList net =
            read(dir.file("export/lapjoint_") + scene->partName(p) + QStringLiteral(".net"));
        ASSERT_GT(net.size(), 4);
        // Index 3 holds NumNodes because read dropped the blank line after NumNets. Here it is 20
        // × 5 = 100 nodes.
        EXPECT_EQ(net[3], QStringLiteral("NumNodes = %1").arg(layout.columns * layout.rows));
    }
    // Clearing the name stops the log from pointing into the test folder, which is removed when
    // dir goes out of scope.
    nyAppLog::setFileName(QString());
}
