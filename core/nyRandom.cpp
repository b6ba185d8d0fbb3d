/*
 * Wraps one shared nyRandomGenerator in free functions for seeding, drawing and a Gaussian built
 * from twelve draws; seedRandomFromTime reads a replaceable clock, so tests can fix the seed.
 */
#include "core/nyRandom.h"

nyRandomGenerator& globalRandom()
{
    static nyRandomGenerator s_generator;
    return s_generator;
}

void seedRandom(quint32 seed)
{
    globalRandom().seed(seed);
}

int randomDraw()
{
    return globalRandom().draw();
}

namespace {

std::function<QTime()>& seedClock()
{
    static std::function<QTime()> s_clock;
    return s_clock;
}

} // namespace

void setRandomSeedClock(std::function<QTime()> clock)
{
    seedClock() = std::move(clock);
}

int seedRandomFromTime()
{
    const std::function<QTime()>& timeOfDay = seedClock();
    return seedRandomFromTime(timeOfDay ? timeOfDay() : QTime::currentTime());
}

int seedRandomFromTime(const QTime& now)
{
    // At 13:05:07.250, t = 47107250, and 47107250 % 32767 gives a seed of 21071; the largest t,
    // 86399999, fits in an int.
    const int t = ((now.hour() * 60 + now.minute()) * 60 + now.second()) * 1000 + now.msec();
    const int seed = t % nyRandomGenerator::maxDraw;
    seedRandom(quint32(seed));
    return seed;
}

float gaussianRandom(float mean, float sigma)
{
    return gaussianRandom(mean, sigma, randomDraw);
}

float gaussianRandom(float mean, float sigma, const std::function<int()>& draw)
{
    float s = 0.0f;
    for (int i = 0; i < 12; ++i) {
        // u = (r - 1) / 32767 lies in [-1/32767, 32766/32767]; the shift of the mean by
        // -12/32767 belongs to the formula the generators were tuned with.
        const float u = float(double(draw() - 1) / 32767.0);
        s += u;
    }
    // Each u has variance near 1/12, so the sum of twelve has variance near 1 and a mean near 6.
    return (s - 6.0f) * sigma + mean;
}
