#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// One parameter set of a batch of random gap clouds: amplitude G (mm) and roughness Alpha.
struct nyGapParamSet
{
    float g = 0.0f;
    float alpha = 0.0f;
};

inline bool operator==(const nyGapParamSet& a, const nyGapParamSet& b)
{
    return a.g == b.g && a.alpha == b.alpha;
}

// Most parameter sets one list may give. Each set is a whole gap cloud (or its verification),
// so a list beyond it is a mistaken file, and building its product alone would take gigabytes.
constexpr qint64 maxGapParamSets = 100000;

// The parameter sets of a (G, Alpha) list file and the number of tests it names.
struct nyGapParamList
{
    // Empty when the list asks for more than maxGapParamSets.
    QVector<nyGapParamSet> sets;
    // Number of sets the list asks for, counted before any is built.
    qint64 requested = 0;
    // From the last "numTest" line whose second token is an integer (read only for the
    // verification); 0 without one.
    int numTests = 0;
    // True when the lists are combined as a product (the last line was a "G" or "alpha" line).
    bool product = false;
};

// Parses a list file's bytes (up to the first zero byte). Lines end at every line feed, and
// for the verification also at every carriage return; empty lines count. Tokens are split at
// '=', ' ', ';', ',' and tab. A line holding "numTest" names the number of tests (verification
// only); one holding "alpha" or "G" replaces the Alpha or G list with its numeric tokens after
// the first and switches to product mode; any other line of two tokens or more appends its
// first and second tokens, when numeric, to G and Alpha and switches to pairs mode. Product
// mode gives every G with every Alpha (G outer); pairs mode pairs them by position up to the
// shorter list. A list asking for more than maxGapParamSets builds no set.
nyGapParamList parseGapParamList(const QByteArray& text, bool verification);

// Name of the cloud folder the verification of a list looks for: "randGap_al=<alpha %.5f>_g=
// <g %.2f>_n=<tests / 100 as %g>" with zeros before "_" trimmed and a decimal comma, e.g.
// "randGap_al=0,0025_g=0,5_n=2".
QString paramListVerificationFolderName(float alpha, float g, int numTests);
