// Every action that writes a file the user chose says so when the file cannot be written,
// with "Can't write " and the file under the action's name.

#include "app/nyWinMain.h"
#include "gaps/nyGapStencil.h"
#include "scene/nyNetScene.h"

#include "nyScriptedDialogs.h"
#include "nyWindowTest.h"

#include <QDir>
#include <QStringList>
#include <QVariant>

#include <gtest/gtest.h>

namespace {

class WindowUnwritableTest : public nyWindowTest
{
protected:
    void SetUp() override
    {
        nyWindowTest::SetUp();
        openWindow(writeSample(8, 4));
        scriptDialogs();
    }
};

} // namespace

TEST_F(WindowUnwritableTest, ActionsReportTheFileTheyCannotWrite)
{
    nyNetScene* scene = this->scene();
    ASSERT_NE(scene, nullptr);
    // A stencil to save, and a folder of one gap file for the cloud.
    auto* stencil = new nyGapStencil;
    stencil->m_part1 = 0;
    stencil->m_part2 = 1;
    scene->m_stencils.append(stencil);
    ASSERT_TRUE(QDir(m_dir.path()).mkdir("gaps"));
    ASSERT_TRUE(scene->saveRandomGapToBinFile(m_dir.file("gaps/g.bin"), true));
    // A file stands where the cloud's output folder would be made.
    ASSERT_TRUE(m_dir.write("plain", "a file"));

    const QString missing = m_dir.file("missing/");
    const struct
    {
        const char* action;
        QVariantList answers;
        QString unwritten;
    } cases[] = {
        {"Save SLV file", {missing + "holes"}, missing + "holes.slv"},
        {"Save current fastenings", {missing + "fix.dat"}, missing + "fix.dat"},
        {"Export node indices for holes", {missing + "ids.txt"}, missing + "ids.txt"},
        {"Export fast data in Excel", {missing + "table.csv"}, missing + "table.csv"},
        {"Save stg template", {missing + "gap.stg"}, missing + "gap_0_1.stg"},
        {"Report monitor results", {missing + "report.txt"}, missing + "report.txt"},
        {"Save cloud of current gaps",
         {m_dir.file("gaps"), m_dir.file("plain/out")},
         m_dir.file("plain/out/g_gap0.bin")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        m_dialogs->m_shown.clear();
        for (const QVariant& answer : c.answers)
            m_dialogs->answer(answer);
        trigger(c.action);
        ASSERT_FALSE(m_dialogs->m_shown.isEmpty());
        const nyScriptedDialogs::Shown& last = m_dialogs->m_shown.last();
        EXPECT_EQ(last.kind, QStringLiteral("warning"));
        EXPECT_EQ(last.title, QString::fromLatin1(c.action));
        EXPECT_EQ(last.text, "Can't write " + c.unwritten);
        EXPECT_EQ(m_dialogs->m_shown.size(), c.answers.size() + 1);
    }
}
