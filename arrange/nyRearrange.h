#pragma once

#include <QVector>

#include <memory>
#include <vector>

class nyNetScene;
class nyThroughConnectionTerm;
struct nyArrangeTask;

// The exceedance area of the solved model for the bound b: the trapezoidal sum, over five equal
// steps from 0 to b, of the percentage of complex nodes whose largest current gap is at least
// the step's threshold. About 100 times the mean of every node's largest gap clipped to [0, b].
float arrangeExceedanceArea(const nyNetScene* scene, float bound);

// The fixtures of the current stage that sit in a task's candidate holes, copied before a
// rearrangement replaces them in the live model. After the run they are put back where they
// were, so that the run's outcome reaches the model only through one undoable step that records
// their removal too.
class nyRearrangeOriginals
{
public:
    nyRearrangeOriginals(nyNetScene* scene, const nyArrangeTask& task);
    ~nyRearrangeOriginals();

    // Empties every candidate hole and puts each kept fixture back at its stage position.
    void restore();
    // The holes that held a kept fixture, ascending.
    const QVector<int>& holes() const { return m_holes; }

private:
    nyNetScene* m_scene;
    QVector<qint32> m_candidates;
    QVector<int> m_holes;
    QVector<int> m_positions; // ascending stage positions of the copies
    std::vector<std::unique_ptr<nyThroughConnectionTerm>> m_copies;
};
