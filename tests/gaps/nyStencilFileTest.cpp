/*
 * Tests the binary stencil file. `loadInitGapStencil` hands each stencil it reads to an adder
 * callback and returns one of three statuses: loaded, not opened or damaged. `saveInitGapStencil`
 * writes a list of stencils behind a leading record count. `Loaded` takes ownership of whatever
 * the adder receives, and `makeStencil` builds a small stencil with one slave point to save and
 * load back. The cases cover empty lists, order and preparation after loading, missing or
 * unwritable paths, and truncated, miscounted or non-finite content; a damaged file must add no
 * stencil and log exactly one line.
 */
#include "gaps/nyStencilFile.h"
#include "tests/gaps/nyStencilTestSupport.h"

#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace {

// Receives loaded stencils in order and owns them.
struct Loaded
{
    // Each raw pointer the adder receives is wrapped here, so these stencils are deleted with the
    // `Loaded` object.
    std::vector<std::unique_ptr<nyGapStencil>> stencils;
    std::function<void(nyGapStencil*)> adder()
    {
        // Captures `this`, so the `Loaded` object must outlive the returned function.
        return [this](nyGapStencil* s) { stencils.emplace_back(s); };
    }
};

// A stencil of the pair: masters "A1" (0,0) and "C2" (10,0) with gap 1, "B1" (0,10) and "D2"
// (10,10) with gap 5 on nodes 10 to 13, one cell over them, and a slave "S" at (20,10) whose
// stored gap (-100) is stale, corner of a second, degenerate quadrangle 2 5 5 4.
std::unique_ptr<nyGapStencil> makeStencil(int part1, int part2)
{
    auto s = std::make_unique<nyGapStencil>();
    s->m_part1 = part1;
    s->m_part2 = part2;
    fillStencil(*s,
                {stgPoint(0, 0, 0, "A1", 1, 10), stgPoint(10, 0, 0, "C2", 1, 11),
                 stgPoint(0, 10, 0, "B1", 5, 12), stgPoint(10, 10, 0, "D2", 5, 13),
                 stgPoint(20, 10, 0, "S", -100)},
                {true, true, true, true, false});
    // Corners 1 2 4 3 run round the square, because point 3 is B1 at (0,10) and point 4 is D2 at
    // (10,10).
    s->addQuadrangle(stgQuadrangle(*s, 1, 2, 4, 3, 0));
    s->addQuadrangle(stgQuadrangle(*s, 2, 5, 5, 4, 1));
    return s;
}

QByteArray int32Bytes(qint32 value)
{
    // Four zero bytes overwritten in little-endian order, the layout of the file's leading record
    // count that the damaged cases patch at offset 0.
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(value, bytes.data());
    return bytes;
}

} // namespace

TEST(nyStencilFile, FileWithoutStencilsLoadsNothing)
{
    nyTestDir dir;
    // A count of zero with nothing after it is a well-formed file.
    ASSERT_TRUE(dir.write("none.bin", int32Bytes(0)));
    Loaded loaded;
    EXPECT_EQ(loadInitGapStencil(dir.file("none.bin"), loaded.adder(), nullptr),
              nyStencilFileLoaded);
    EXPECT_TRUE(loaded.stencils.empty());

    // Saving an empty list writes the same four bytes.
    ASSERT_TRUE(saveInitGapStencil(dir.file("saved.bin"), {}));
    EXPECT_EQ(dir.read("saved.bin"), int32Bytes(0));
}

TEST(nyStencilFile, SavedStencilsLoadBackInOrderAndPrepared)
{
    nyTestDir dir;
    std::unique_ptr<nyGapStencil> first = makeStencil(1, 2);
    std::unique_ptr<nyGapStencil> second = makeStencil(4, 3);
    ASSERT_TRUE(saveInitGapStencil(dir.file("stencils.bin"), {first.get(), second.get()}));

    nyStgInterpolationSettings settings;
    // Type 2 with grid factor 4 builds side curves; each side has two masters, so each curve gets
    // 2 * 4 + 1 = 9 samples.
    settings.interpolationType = 2;
    settings.splineGridFactor = 4;
    Loaded loaded;
    ASSERT_EQ(loadInitGapStencil(dir.file("stencils.bin"), loaded.adder(), &settings),
              nyStencilFileLoaded);
    ASSERT_EQ(loaded.stencils.size(), 2u);
    EXPECT_EQ(loaded.stencils[0]->m_part1, 1);
    EXPECT_EQ(loaded.stencils[1]->m_part1, 4);
    EXPECT_EQ(loaded.stencils[1]->m_part2, 3);
    for (const auto& s : loaded.stencils) {
        EXPECT_EQ(s->m_pointCount, 5);
        EXPECT_EQ(s->point(3).node, 13);
        EXPECT_EQ(s->point(3).name, "D2");
        // Masters and slaves are listed by 1-based point number: the first four flags are true, so
        // the slave is point 5.
        EXPECT_EQ(s->m_masterPoints, QVector<int>({1, 2, 3, 4}));
        EXPECT_EQ(s->m_slavePoints, QVector<int>({5}));
        ASSERT_EQ(s->m_quadrangles.size(), 2);
        EXPECT_EQ(s->quadrangle(1).tag, 1);
        // Of the degenerate quadrangle 2 5 5 4, only the masters 2 and 4 count as known corners.
        EXPECT_EQ(s->quadrangle(1).known, QVector<int>({2, 4}));
        // Prepared: the slave recovered on the line through its two known corners, and the
        // side curves of the spline type built.
        EXPECT_NEAR(s->point(4).gap, 5.0f, 1e-5);
        ASSERT_TRUE(s->m_sideCurves && s->m_sideCurves->hasCurves());
        EXPECT_EQ(s->m_sideCurves->first->samples.size(), 9);
    }

    // Without a current scene only the slave values are recovered.
    Loaded bare;
    ASSERT_EQ(loadInitGapStencil(dir.file("stencils.bin"), bare.adder(), nullptr),
              nyStencilFileLoaded);
    EXPECT_NEAR(bare.stencils[0]->point(4).gap, 5.0f, 1e-5);
    EXPECT_FALSE(bare.stencils[0]->m_sideCurves);
}

TEST(nyStencilFile, MissingFileIsReportedAndUnwritableFileChangesNothing)
{
    nyTestDir dir;
    Loaded loaded;
    EXPECT_EQ(loadInitGapStencil(dir.file("missing.bin"), loaded.adder(), nullptr),
              nyStencilFileNotOpened);
    EXPECT_TRUE(loaded.stencils.empty());

    std::unique_ptr<nyGapStencil> s = makeStencil(1, 2);
    EXPECT_FALSE(saveInitGapStencil(dir.file("no/such/folder/x.bin"), {s.get()}));
    // An empty path fails the same way as a path into a missing folder.
    EXPECT_FALSE(saveInitGapStencil(QString(), {s.get()}));
    // Neither failed save leaves a file behind in the test folder.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

TEST(nyStencilFile, DamagedFileAddsNoStencil)
{
    nyTestDir dir;
    std::unique_ptr<nyGapStencil> a = makeStencil(1, 2);
    std::unique_ptr<nyGapStencil> b = makeStencil(2, 3);
    ASSERT_TRUE(saveInitGapStencil(dir.file("good.bin"), {a.get(), b.get()}));
    const QByteArray good = dir.read("good.bin");

    QByteArray moreThanThere = good;
    // The count is raised to 3, while only two records follow it.
    qToLittleEndian<qint32>(3, moreThanThere.data());
    QByteArray hugeCount = good;
    // The largest qint32, far more records than the file could hold.
    qToLittleEndian<qint32>(0x7fffffff, hugeCount.data());
    QByteArray negativeCount = good;
    qToLittleEndian<qint32>(-1, negativeCount.data());
    const struct
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty file", QByteArray()},
        {"cut inside the count", good.left(2)},
        {"cut inside the second record", good.left(good.size() - 3)},
        {"more records than the file holds", moreThanThere},
        {"huge count", hugeCount},
        {"negative count", negativeCount},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case, so the single expected log line is counted per file.
        nyLogCapture log;
        ASSERT_TRUE(dir.write("damaged.bin", c.bytes));
        Loaded loaded;
        EXPECT_EQ(loadInitGapStencil(dir.file("damaged.bin"), loaded.adder(), nullptr),
                  nyStencilFileDamaged)
            << c.what;
        EXPECT_TRUE(loaded.stencils.empty()) << c.what;
        EXPECT_EQ(log.lines().size(), 1) << c.what;
    }
}

// A stencil point whose gap or position is not a finite number would spread through the
// interpolation into the net's initial gaps: the file is refused as damaged, named in the log.
TEST(nyStencilFile, ANonFiniteGapOrPositionIsRefusedNamingTheFile)
{
    nyTestDir dir;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* what;
        int point;
        // A pointer to a float member lets one case table change either the gap or the x
        // coordinate.
        float nyStgPoint::*field;
        float value;
    } cases[] = {
        {"nan gap", 1, &nyStgPoint::gap, nan},
        {"inf gap of the slave", 4, &nyStgPoint::gap, inf},
        {"-inf gap", 0, &nyStgPoint::gap, -inf},
        {"nan x", 2, &nyStgPoint::x, nan},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<nyGapStencil> a = makeStencil(1, 2);
        std::unique_ptr<nyGapStencil> b = makeStencil(2, 3);
        // The point is copied, changed and written back to the stencil's point list.
        nyStgPoint p = b->m_points[c.point];
        p.*c.field = c.value;
        b->m_points[c.point] = p;
        ASSERT_TRUE(saveInitGapStencil(dir.file("nan.bin"), {a.get(), b.get()}));
        nyLogCapture log;
        Loaded loaded;
        EXPECT_EQ(loadInitGapStencil(dir.file("nan.bin"), loaded.adder(), nullptr),
                  nyStencilFileDamaged);
        EXPECT_TRUE(loaded.stencils.empty());
        ASSERT_EQ(log.lines().size(), 1);
        // The log line carries the full path of the refused file.
        EXPECT_TRUE(log.lines()[0].contains(dir.file("nan.bin")));
        EXPECT_TRUE(log.lines()[0].contains("not a finite number"));
    }
}
