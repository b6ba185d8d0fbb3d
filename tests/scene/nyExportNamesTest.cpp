// Names an engineer types (the same hard names as the project files' test) come back exactly
// from the files the program exports: the fastening table read as the spreadsheet reads it,
// the gravity load file a stage names, the monitor report.

#include "core/nyStoredName.h"
#include "nets/nyMonitorPointBase.h"
#include "nets/nyMonitorPointFile.h"
#include "nyHardNames.h"
#include "nyHoleSceneBuilder.h"
#include "scene/nyFasteningTable.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyHoleTerm.h"
#include "scene/nyOperationStage.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace nyHoleSceneBuilder;

namespace {

// The rows of a semicolon-separated UTF-8 text as a spreadsheet reads them: a field in double
// quotes may hold the separator, line ends and doubled quotes.
QList<QStringList> readTable(const QByteArray& bytes)
{
    const QString text = QString::fromUtf8(bytes);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text.at(i + 1) == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"' && field.isEmpty()) {
            quoted = true;
        } else if (c == ';') {
            row << field;
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text.at(i + 1) == '\n') {
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// Parts named after a hard name each; hole i, named after hard name i, holds a fastener of
// that name through part 0.
class ExportNames : public nyStageSceneTest
{
protected:
    void SetUp() override
    {
        m_scene.m_project.partCount = 2;
        m_scene.m_project.partNames[0] = QStringLiteral("Обшивка; \"skin\"");
        m_scene.m_project.partNames[1] = QStringLiteral("Frame");
        for (const nyHardName& hard : hardNames())
            m_scene.m_holes << makeHole(hard.name, {0, 1}, 2.0f);
        nyStageSceneTest::SetUp();
        for (int i = 0; i < hardNames().size(); ++i)
            placeInHole(m_scene, makeFixture<nyFastenerTerm>(hardNames().at(i).name, i));
    }
};

} // namespace

// Every fixture, hole and part name is one field of the table and reads back exactly, so two
// names never become one text and a ";" never adds a column.
TEST_F(ExportNames, TheFasteningTableHoldsEveryName)
{
    const QList<QStringList> rows = readTable(fasteningTableText(m_scene));
    QStringList fixtures;
    QStringList holes;
    QString part;
    for (const QStringList& row : rows) {
        if (row.value(0) == "Part:" && part.isEmpty())
            part = row.value(1);
        if (part != m_scene.m_project.partNames[0])
            continue;
        if (row.value(0) == "Fixture name:") {
            EXPECT_EQ(row.size(), 2) << row.join('|').toStdString();
            fixtures << row.value(1);
        } else if (row.value(0).isEmpty() && row.size() >= 2 && fixtures.size() > holes.size()) {
            EXPECT_EQ(row.size(), 2) << row.join('|').toStdString();
            holes << row.value(1);
        }
    }
    EXPECT_EQ(part, m_scene.m_project.partNames[0]);
    ASSERT_EQ(fixtures.size(), hardNames().size());
    ASSERT_EQ(holes.size(), hardNames().size());
    for (int i = 0; i < hardNames().size(); ++i) {
        SCOPED_TRACE(hardNames().at(i).label);
        EXPECT_EQ(fixtures.at(i), hardNames().at(i).name);
        EXPECT_EQ(holes.at(i), hardNames().at(i).name);
    }
}

// The gravity load file a stage names comes back from the stage record whatever its name
// holds; a Latin-1 path keeps the bytes it always had.
TEST_F(ExportNames, AStageKeepsItsGravityLoadFile)
{
    for (const nyHardName& hard : hardNames()) {
        SCOPED_TRACE(hard.label);
        const QString path = hard.name.isEmpty() ? QString() : "/data/loads/" + hard.name + ".txt";
        m_stage->setGravityLoadFile(path);
        QByteArray record;
        QBuffer out(&record);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(m_stage->writeBinary(&out));
        out.close();

        nyOperationStage copy;
        QBuffer in(&record);
        in.open(QIODevice::ReadOnly);
        ASSERT_TRUE(copy.readBinary(&in));
        EXPECT_EQ(copy.gravityLoadFile(), path);
    }
    m_stage->setGravityLoadFile(QStringLiteral("/data/Écrou load.txt"));
    QByteArray record;
    QBuffer out(&record);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(m_stage->writeBinary(&out));
    EXPECT_TRUE(record.contains(QStringLiteral("/data/Écrou load.txt").toLatin1()));
}

// The monitor report names each point so that its name reads back exactly: the text before the
// first two blanks, as a stored name. A name that is one Latin-1 word keeps its bytes.
TEST(MonitorReportNames, EveryPointNameReadsBack)
{
    for (const nyHardName& hard : hardNames()) {
        SCOPED_TRACE(hard.label);
        nyMonitorPointList points;
        ASSERT_EQ(appendMonitorPoint(points, 0), 0);
        points.last()->m_name = hard.name;
        const QByteArray line = monitorReportLine(*points.last(), {});
        deleteMonitorPoints(points);
        const QByteArray stored = line.left(line.indexOf("  "));
        EXPECT_EQ(nyStoredName::fromStored(stored), hard.name) << line.constData();
        EXPECT_FALSE(stored.contains('\r') || stored.contains('\n'));
    }
    nyMonitorPointList points;
    ASSERT_EQ(appendMonitorPoint(points, 0), 0);
    points.last()->m_name = QStringLiteral("Écrou-ß");
    EXPECT_TRUE(monitorReportLine(*points.last(), {}).startsWith("\xc9" "crou-\xdf  "));
    deleteMonitorPoints(points);
}
