#include "arrange/nyRandomGapField.h"

#include "core/nyRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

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

TEST(RandomGapField, AnAmplitudeDrawOfZeroIsDrawnAgain)
{
    // A 0 where harmonic 5 draws its amplitude would leave u2 negative and the field NaN: it
    // is passed over, and the field is the one of the same stream without that 0.
    nyRandomGenerator withZero(31);
    int position = 0;
    auto zeroAt = [&]() { return position++ == 5 * 26 + 1 ? 0 : withZero.draw(); };
    nyRandomGenerator plain(31);
    const QVector<nyV3d> points = scatteredPoints().mid(0, 3);
    QVector<float> redrawn, expected;
    randomGapField(points, 0.2f, 0.2f, 1.0f, redrawn, zeroAt);
    randomGapField(points, 0.2f, 0.2f, 1.0f, expected, [&] { return plain.draw(); });
    EXPECT_EQ(position, RANDOM_GAP_DRAWS + 1);
    ASSERT_EQ(redrawn.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(redrawn[i])) << i;
        EXPECT_EQ(redrawn[i], expected[i]) << i;
    }

    // A draw of 1 gives u2 = 0, nudged to 1e-8: kept, not drawn again.
    position = 0;
    auto oneEach = [&]() { return position++ % 26 == 1 ? 1 : 16384; };
    QVector<float> small;
    randomGapField(points, 0.2f, 0.2f, 1.0f, small, oneEach);
    EXPECT_EQ(position, RANDOM_GAP_DRAWS);
    EXPECT_TRUE(std::isfinite(small[0]));
}

// FNV-1a over the bit patterns of the values.
quint64 bitHash(const QVector<float>& values, quint64 hash)
{
    for (const float v : values) {
        quint32 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        for (int b = 0; b < 4; ++b) {
            hash ^= (bits >> (8 * b)) & 0xffu;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

TEST(RandomGapField, SeedsThatGaveANanFieldNowGiveFiniteOnesAndOtherSeedsKeepTheirFields)
{
    // Seeds whose third, first and second field drew a 0 amplitude (and was NaN) before
    // such draws were drawn again.
    for (const int seed : {96, 102, 110}) {
        seedRandom(quint32(seed));
        for (int f = 0; f < 5; ++f) {
            QVector<float> values;
            randomGapField(nullptr, scatteredPoints(), 0.2f, 0.2f, 1.0f, values);
            ASSERT_EQ(values.size(), 7);
            for (const float v : values)
                EXPECT_TRUE(std::isfinite(v)) << seed << " field " << f;
        }
    }

    // Five fields in a row from seeds that never drew such a 0 are bit for bit those computed
    // before the change (hashes recorded from that code).
    struct Case
    {
        int seed;
        quint64 hash;
    };
    for (const Case& c : {Case{1, 0x3e43db8c22b2b3acull}, Case{7, 0x001c4c76b1e887b4ull},
                          Case{4242, 0x11fabe3973032c4full}, Case{9001, 0xe43c34a3d15c034dull}}) {
        seedRandom(quint32(c.seed));
        quint64 hash = 1469598103934665603ull;
        for (int f = 0; f < 5; ++f) {
            QVector<float> values;
            randomGapField(nullptr, scatteredPoints(), 0.3f, 0.1f, 1.5f, values);
            hash = bitHash(values, hash);
        }
        EXPECT_EQ(hash, c.hash) << c.seed;
    }
}

} // namespace
