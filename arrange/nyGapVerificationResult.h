#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

class nyComplexNode;
class nyNetScene;

// Counts gaps against ascending bounds into cumulative bins: counts is resized to the number of
// bounds + 1 and zeroed; bin k counts the gaps at or below bound k, the last bin the gaps above
// the last bound. A not-a-number gap is counted nowhere, a negative one under every bound.
// Then every bin is added to totals (grown with zeros when shorter).
void countGapsBelowBounds(QVector<float> gaps, QVector<float> bounds, QVector<qint32>& counts,
                          QVector<qint32>& totals);

// The verification statistics of one slot (the contact between two parts named by fragments of
// their names) or of all slots together: per gap bound of the scene's m_boundGaps, the share of
// the computed gaps of the current net (trial restriction applied) that do not exceed it,
// optionally also at the empty holes. A plain value type; the scene is not owned.
class nyGapVerificationResult
{
public:
    // An empty result (no bins): updating and writing it do nothing.
    nyGapVerificationResult() = default;
    // A slot result: the pairs between a part whose name contains firstWord and one whose name
    // contains secondWord (either order, case-insensitive). The bins are sized from the scene's
    // bounds now; they must not change during the run.
    nyGapVerificationResult(const nyNetScene* scene, const QString& firstWord,
                            const QString& secondWord, bool perHole);
    // The all-slots result.
    nyGapVerificationResult(const nyNetScene* scene, bool perHole);

    // Refills m_gaps with the current gaps of the current net's pairs that the result takes.
    void collectNetGaps();
    // Refills m_holeGaps with the current gaps of the pairs at the complex nodes of the empty
    // holes on the current net, logging " Hole" and the index of every hole looked at.
    void collectHoleGaps();
    // One verification step: gathers and counts the gaps (and the hole gaps with the per-hole
    // flag) into the step counts and totals.
    void update();
    // Appends the line of the totals' percentages per bound (and the holes' line with the
    // per-hole flag) to a text file; false when that write failed (true with nothing to write).
    bool writeTableLine(const QString& fileName) const;
    // Appends the caption, label and count of the last step, and a line of its percentages, to
    // a text file; false when that write failed (true with nothing to write).
    bool writeShortLine(const QString& fileName, const QString& caption) const;

    // "first/second" for a slot, "All_slots" for all slots.
    QString label() const;

    const nyNetScene* m_scene = nullptr;
    bool m_allSlots = false;
    QString m_firstWord;
    QString m_secondWord;
    // Counts of the last update and their sums over all updates, one per bin.
    QVector<qint32> m_stepCounts;
    QVector<qint32> m_totals;
    // Number of bounds at construction + 1.
    qint32 m_binCount = 0;
    // Gaps gathered by the last update.
    QVector<float> m_gaps;
    bool m_perHole = false;
    QVector<float> m_holeGaps;
    QVector<qint32> m_holeStepCounts;
    QVector<qint32> m_holeTotals;

private:
    // Appends the pair gaps of the stack that the result takes.
    void appendPairGaps(const nyComplexNode& stack, QVector<float>& gaps) const;
};
