#include "core/nyRandom.h"

#include <QVector>
#include <gtest/gtest.h>

#include <cmath>

TEST(Random, GeneratorSequence)
{
    // state = state * 214013 + 2531011 (mod 2^32), draw = (state >> 16) & 0x7fff.
    nyRandomGenerator g(1);
    EXPECT_EQ(g.draw(), 41);
    EXPECT_EQ(g.draw(), 18467);
    EXPECT_EQ(g.draw(), 6334);
    EXPECT_EQ(g.draw(), 26500);

    // Reseeding restarts the sequence; the state wraps around 2^32 without harm.
    g.seed(0xffffffffu);
    const int a = g.draw();
    g.seed(0xffffffffu);
    EXPECT_EQ(g.draw(), a);
    EXPECT_EQ(a, int((((0xffffffffu * 214013u + 2531011u)) >> 16) & 0x7fffu));

    int low = 32767, high = 0;
    for (int i = 0; i < 200000; ++i) {
        const int r = g.draw();
        low = std::min(low, r);
        high = std::max(high, r);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, nyRandomGenerator::maxDraw);
}

TEST(Random, SeedFromTimeOfDay)
{
    const struct
    {
        QTime time;
        int seed;
    } table[] = {
        {QTime(0, 0, 0, 0), 0},
        {QTime(0, 0, 32, 766), 32766},
        {QTime(0, 0, 32, 767), 0},
        {QTime(0, 0, 32, 768), 1},
        {QTime(23, 59, 59, 999), 86399999 % 32767},
        {QTime(14, 5, 9, 250), 50709250 % 32767},
    };
    for (const auto& row : table) {
        EXPECT_EQ(seedRandomFromTime(row.time), row.seed) << qPrintable(row.time.toString());
        // The shared generator now runs from that seed.
        nyRandomGenerator reference(quint32(row.seed));
        EXPECT_EQ(randomDraw(), reference.draw());
        EXPECT_EQ(randomDraw(), reference.draw());
    }
    const int seed = seedRandomFromTime();
    EXPECT_GE(seed, 0);
    EXPECT_LT(seed, 32767);
}

TEST(Random, GaussianFromFixedDraws)
{
    auto constant = [](int value) { return [value]() { return value; }; };
    // Twelve draws of 1 give u = 0 each: s - 6 = -6.
    EXPECT_FLOAT_EQ(gaussianRandom(10.0f, 2.0f, constant(1)), 10.0f - 12.0f);
    // Twelve draws of 32768 would give u = 1 each; the largest draw 32767 gives 32766/32767.
    const float top = float(double(32766) / 32767.0);
    EXPECT_FLOAT_EQ(gaussianRandom(0.0f, 1.0f, constant(32767)), 12.0f * top - 6.0f);
    // Draws of 16384 centre the sum: u = 16383/32767 just below one half.
    const float mid = float(double(16383) / 32767.0);
    EXPECT_FLOAT_EQ(gaussianRandom(5.0f, 3.0f, constant(16384)),
                    (12.0f * mid - 6.0f) * 3.0f + 5.0f);

    // A sequence of draws is summed in order, each u rounded to single precision.
    const QVector<int> draws = {0, 32767, 100, 200, 3000, 4000, 50, 60, 70, 8000, 9000, 12345};
    int next = 0;
    float s = 0.0f;
    for (int r : draws)
        s += float(double(r - 1) / 32767.0);
    EXPECT_EQ(gaussianRandom(1.5f, 0.5f, [&]() { return draws[next++]; }),
              (s - 6.0f) * 0.5f + 1.5f);
    EXPECT_EQ(next, 12);
}

TEST(Random, GaussianFromSharedGeneratorHasMeanAndSigma)
{
    seedRandom(12345);
    const int n = 20000;
    double sum = 0, sumSq = 0;
    for (int i = 0; i < n; ++i) {
        const double v = gaussianRandom(3.0f, 2.0f);
        sum += v;
        sumSq += v * v;
    }
    const double mean = sum / n;
    const double sigma = std::sqrt(sumSq / n - mean * mean);
    EXPECT_NEAR(mean, 3.0, 0.06);
    EXPECT_NEAR(sigma, 2.0, 0.06);
    // Seeding again reproduces the samples.
    seedRandom(12345);
    const float first = gaussianRandom(0.0f, 1.0f);
    seedRandom(12345);
    EXPECT_EQ(gaussianRandom(0.0f, 1.0f), first);
}
