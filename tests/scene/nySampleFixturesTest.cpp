/*
 * Checks that the sample writers produce files the program's own readers accept: a stages file
 * with two stages of fasteners and a probe, an installed-fixtures file and a fixture library.
 * Values read back are compared against the sample layout helpers, and writers aimed at a missing
 * folder must report failure.
 */
#include "nySampleFixtures.h"
#include "nyTestDir.h"
#include "scene/nyFixtureLibrary.h"
#include "scene/nyFixtureList.h"
#include "scene/nyFixtureTerm.h"
#include "scene/nyFixtureType.h"
#include "scene/nyOperationStage.h"
#include "scene/nyProbeTerm.h"

#include "core/nyBinaryIo.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The stages of a stages file, read with the program's record reader.
QList<nyOperationStage*> readStages(const QString& path, bool& ok)
{
    // Reads an int32 stage count and then that many stage records. Reading stops at the first
    // failure, and ok is also false if bytes remain after the last stage.
    QList<nyOperationStage*> stages;
    QFile file(path);
    qint32 count = 0;
    ok = file.open(QIODevice::ReadOnly) && nyBinaryIo::readInt32(&file, count);
    for (int i = 0; ok && i < count; ++i) {
        auto* stage = new nyOperationStage;
        ok = stage->readBinary(&file);
        // A stage whose read failed is still appended, so the caller can delete every stage it
        // got.
        stages << stage;
    }
    ok = ok && file.atEnd();
    return stages;
}

} // namespace

TEST(nySampleFixtures, stagesFileReadsBackWithFastenersAndProbe)
{
    nyTestDir dir;
    const nySampleLayout layout;
    ASSERT_TRUE(writeSampleStages(dir.file("s.bin"), layout, 1));
    bool ok = false;
    const QList<nyOperationStage*> stages = readStages(dir.file("s.bin"), ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(stages.size(), 2);
    EXPECT_EQ(stages[0]->name(), "Tacking");
    EXPECT_EQ(stages[1]->name(), "Fastening");
    EXPECT_FALSE(stages[0]->isCurrent());
    EXPECT_TRUE(stages[1]->isCurrent());

    const QVector<QPoint> holes = sampleHoles(layout);
    for (int s = 0; s < 2; ++s) {
        const QVector<int> fastened = sampleFastenedHoles(layout, s);
        // Only the second stage holds a probe, and it comes after all the fasteners.
        const int probes = s == 1 ? 1 : 0;
        ASSERT_EQ(stages[s]->fixtureCount(), fastened.size() + probes) << s;
        for (int i = 0; i < fastened.size(); ++i) {
            auto* f = dynamic_cast<nyFixtureTerm*>(stages[s]->fixture(i));
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->type, FIXTURE_FASTENER);
            EXPECT_EQ(f->name, "TF-48");
            EXPECT_EQ(f->holeIndex, fastened[i]);
            EXPECT_FLOAT_EQ(f->diameter, 4.8f);
            EXPECT_FLOAT_EQ(f->forceN, 140.0f);
            EXPECT_EQ(f->partIndices, QVector<int>({0, 1}));
            const QPoint at = holes[fastened[i]];
            // Positions are hole grid coordinates times the layout spacing.
            EXPECT_FLOAT_EQ(f->posStart[0].x, float(at.x() * layout.spacing));
            EXPECT_FLOAT_EQ(f->posStart[1].y, float(at.y() * layout.spacing));
        }
        // Each fastener got its hole records.
        EXPECT_EQ(stages[s]->holeClearances().size(), fastened.size());
    }
    auto* probe = dynamic_cast<nyProbeTerm*>(stages[1]->fixture(stages[1]->fixtureCount() - 1));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->name, "Probe01");
    EXPECT_FLOAT_EQ(probe->posStart[0].x, float(sampleProbe(layout).x() * layout.spacing));
    qDeleteAll(stages);
}

TEST(nySampleFixtures, installedFixturesAndLibraryReadBack)
{
    nyTestDir dir;
    const nySampleLayout layout;
    ASSERT_TRUE(writeSampleInstalledFixtures(dir.file("fixinst.dat"), layout, 0));
    QList<nyThroughConnectionTerm*> terms;
    ASSERT_TRUE(readFixtureListFile(dir.file("fixinst.dat"), terms));
    ASSERT_EQ(terms.size(), sampleFastenedHoles(layout, 0).size());
    for (int i = 0; i < terms.size(); ++i) {
        auto* f = dynamic_cast<nyFixtureTerm*>(terms[i]);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->holeIndex, sampleFastenedHoles(layout, 0)[i]);
        // The installed fixtures carry the 140 force in forceZ.
        EXPECT_FLOAT_EQ(f->forceZ, 140.0f);
    }
    qDeleteAll(terms);

    ASSERT_TRUE(writeSampleLibrary(dir.file("fixlib.dat")));
    nyFixtureLibrary library;
    ASSERT_TRUE(library.load(dir.file("fixlib.dat")));
    const QVector<nySampleFastener> expected = sampleFastenerLibrary();
    ASSERT_EQ(library.count(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(library.entry(i)->name, expected[i].name);
        EXPECT_FLOAT_EQ(library.entry(i)->diameter, float(expected[i].diameter));
        EXPECT_FLOAT_EQ(library.entry(i)->forceN, float(expected[i].force));
        EXPECT_EQ(library.entry(i)->type, FIXTURE_FASTENER);
    }

    // A folder that does not exist: the writers report the failure.
    EXPECT_FALSE(writeSampleStages(dir.file("no/such/s.bin"), layout, 1));
    EXPECT_FALSE(writeSampleLibrary(dir.file("no/such/fixlib.dat")));
}
