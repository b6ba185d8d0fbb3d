#include "arrange/nyRandomGapField.h"

#include "core/nyRandom.h"
#include "nyLogCapture.h"
#include "nyTestDir.h"
#include "tests/nets/nyNetTestModel.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cmath>

namespace {

QVector<nyV3d> scatteredPoints()
{
    QVector<nyV3d> points;
    for (int i = 0; i < 7; ++i)
        points.append(nyV3d{3.0f * i - 5.0f, 1.7f * i * i - 4.0f, 0.25f * i});
    return points;
}

TEST(RandomGapField, ZeroWaveNumbersGiveAConstantFieldAndZIsIgnored)
{
    seedRandom(77);
    QVector<float> flat;
    randomGapField(nullptr, scatteredPoints(), 0.0f, 0.0f, 1.0f, flat);
    ASSERT_EQ(flat.size(), 7);
    EXPECT_NE(flat[0], 0.0f);
    for (const float v : flat)
        EXPECT_EQ(v, flat[0]);

    // Points stacked over each other along z share their value on a rough field.
    QVector<nyV3d> stacked;
    for (const float z : {-10.0f, 0.0f, 0.3f, 42.0f})
        stacked.append(nyV3d{12.5f, -3.0f, z});
    stacked.append(nyV3d{13.5f, -3.0f, 0.0f});
    QVector<float> values;
    randomGapField(nullptr, stacked, 0.4f, 0.9f, 2.0f, values);
    ASSERT_EQ(values.size(), 5);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(values[i], values[0]);
    EXPECT_NE(values[4], values[0]);
}

TEST(RandomGapField, SameSeedRepeatsTheFieldAndTheAmplitudeScalesIt)
{
    const QVector<nyV3d> points = scatteredPoints();
    QVector<float> unit, twice, next, zero;
    seedRandom(4242);
    randomGapField(nullptr, points, 0.3f, 0.1f, 1.0f, unit);
    randomGapField(nullptr, points, 0.3f, 0.1f, 1.0f, next);
    seedRandom(4242);
    randomGapField(nullptr, points, 0.3f, 0.1f, 2.5f, twice);
    seedRandom(4242);
    randomGapField(nullptr, points, 0.3f, 0.1f, 0.0f, zero);

    ASSERT_EQ(unit.size(), points.size());
    bool differs = false;
    for (int i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(twice[i], 2.5f * unit[i], 1e-5f * std::fabs(twice[i]) + 1e-7f) << i;
        EXPECT_EQ(zero[i], 0.0f) << i;
        differs = differs || next[i] != unit[i];
    }
    EXPECT_TRUE(differs);
    // The field varies over the points.
    EXPECT_NE(unit[0], unit[1]);
}

TEST(RandomGapField, ConsumesTwentySixDrawsPerHarmonicWhateverThePoints)
{
    for (const int count : {0, 1, 7}) {
        seedRandom(9001);
        QVector<float> values{1.0f, 2.0f};
        randomGapField(nullptr, scatteredPoints().mid(0, count), 0.5f, 0.5f, 1.0f, values);
        EXPECT_EQ(values.size(), count);

        nyRandomGenerator reference(9001);
        for (int i = 0; i < 5200; ++i)
            reference.draw();
        EXPECT_EQ(randomDraw(), reference.draw()) << count;
    }
}

TEST(RandomGapField, DrawsComeInTheFixedOrder)
{
    // Harmonic 0 only matters here: sign from draw 1, amplitude from draw 2, kx from draws
    // 3-14 and ky from draws 15-26. With alpha = beta = 0 the field is
    // f * sum of the amplitudes, so a sign draw of 32767 (+) and an amplitude draw of
    // 1 + 32767 / e (u2 = 1/e, a = 1) in every harmonic give f * 200.
    const int amplitudeDraw = 1 + int(std::lround(32767.0 / std::exp(1.0)));
    int position = 0;
    auto draw = [&]() {
        const int k = position++ % 26;
        return k == 0 ? 32767 : k == 1 ? amplitudeDraw : 16384;
    };
    QVector<float> values;
    randomGapField({nyV3d{1, 2, 3}}, 0.0f, 0.0f, 1.0f, values, draw);
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(position, RANDOM_GAP_DRAWS);
    const float f = float(0.3882) / std::sqrt(200.0f);
    EXPECT_NEAR(values[0], f * 200.0f, 1e-3f);
}

TEST(RandomGapField, AZeroAmplitudeDrawMakesTheFieldNanAndItsGapFileBad)
{
    // A 0 where harmonic 5 draws its amplitude: u2 stays negative, the logarithm is NaN.
    nyRandomGenerator generator(31);
    int position = 0;
    auto draw = [&]() {
        const int k = position++;
        const int r = generator.draw();
        return k == 5 * 26 + 1 ? 0 : r;
    };
    QVector<float> values;
    randomGapField(scatteredPoints().mid(0, 2), 0.2f, 0.2f, 1.0f, values, draw);
    ASSERT_EQ(values.size(), 2);
    EXPECT_TRUE(std::isnan(values[0]));
    EXPECT_TRUE(std::isnan(values[1]));

    // Written as the initial gaps of a model, the field's file is kept as ".bad".
    nyNetTestModel model;
    nyCalcNet* net = model.net(0);
    for (int i = 0; i < 2; ++i) {
        const int a = model.addNode(net, 0, 10 + i);
        const int b = model.addNode(net, 1, 20 + i);
        model.addStack(net, {a, b}, {-1.0f}, {values[i]});
    }
    nyTestDir dir;
    nyLogCapture log;
    EXPECT_FALSE(model.saveRandomGapToBinFile(dir.file("cloud_7.bin"), true));
    EXPECT_FALSE(QFile::exists(dir.file("cloud_7.bin")));
    EXPECT_TRUE(QFile::exists(dir.file("cloud_7.bad")));
    EXPECT_FALSE(log.lines().isEmpty());
}

} // namespace
