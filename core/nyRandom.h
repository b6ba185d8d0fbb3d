#pragma once

#include <QTime>
#include <QtGlobal>

#include <functional>

// The program's one source of random numbers: a linear congruential generator with 15-bit
// draws, so every formula that divides by 32767 sees the range it was written for.
class nyRandomGenerator
{
public:
    // The largest draw; draws run from 0 to maxDraw inclusive.
    static constexpr int maxDraw = 32767;

    explicit nyRandomGenerator(quint32 seed = 1) : m_state(seed) {}
    // Restarts the sequence from a seed.
    void seed(quint32 seed) { m_state = seed; }
    // The next draw, 0 to 32767: state = state * 214013 + 2531011 (mod 2^32),
    // draw = (state >> 16) & 0x7fff.
    int draw()
    {
        m_state = m_state * 214013u + 2531011u;
        return int((m_state >> 16) & 0x7fffu);
    }

private:
    quint32 m_state;
};

// The shared generator of the program (GUI thread only).
nyRandomGenerator& globalRandom();
// Seeds the shared generator.
void seedRandom(quint32 seed);
// The next draw of the shared generator, 0 to 32767.
int randomDraw();

// Seeds the shared generator with the milliseconds since local midnight modulo 32767 and
// returns that seed (0 to 32766).
int seedRandomFromTime();
// As above for a given local time of day.
int seedRandomFromTime(const QTime& now);
// Replaces the clock seedRandomFromTime() reads (tests fix the seed this way); an empty
// function restores the local time of day.
void setRandomSeedClock(std::function<QTime()> clock);

// One normally distributed sample from the sum of twelve uniform draws of the shared generator.
float gaussianRandom(float mean, float sigma);
// As above with the draws taken from draw (each 0 to 32767).
float gaussianRandom(float mean, float sigma, const std::function<int()>& draw);
