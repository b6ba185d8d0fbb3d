#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>

class nyNetScene;

// Per contact point of the current net, over the solutions of a verification run: the share of
// solutions whose gap exceeds each of five thresholds, the mean and the largest gap. Saved as
// gap files in the cloud's "Verify in nodes" folder, so that each statistic can be loaded and
// shown on the model like an initial gap. A position is a pair of a complex node of the current
// net (net order, trial restriction applied), pairs in order. The scene is not owned.
class nyVerifyInNodesTable
{
public:
    // Creates cloudFolder + "/Verify in nodes/" when missing; the run number is the number of
    // files there whose name contains "Mean", raised past every number that a file there
    // already carries ("Ver<run> ..."), so that a run does not overwrite earlier ones.
    nyVerifyInNodesTable(nyNetScene* scene, const QString& cloudFolder);

    // Adds the current gaps of the positions; negative (and not-a-number) gaps are passed over.
    // The first accumulation that gathers values fixes the number of positions; later values
    // beyond it are passed over.
    void accumulate();
    // Turns the counts and sums into shares and means; nothing before the first accumulation.
    void finish();
    // Finishes (once) and writes the seven statistics as gap files "Ver<run><suffix> numFE=<n>
    // .bin", n the number of fixtures of the current stage, by putting each statistic into the
    // scene's initial gaps (0 at the nodes the trial restriction leaves out and at the stacks of
    // the other nets). The initial gaps are left holding the maximum; the caller restores them.
    // Writes nothing, and changes no gap, when nothing was accumulated. The name of the first file
    // that could not be written (the later ones are not tried); empty when every file was written.
    QString saveAsGapFiles();

    nyNetScene* m_scene = nullptr;
    // The cloud folder followed by "/Verify in nodes/".
    QString m_folder;
    bool m_finished = false;
    QVector<float> m_thresholds{0.05f, 0.1f, 0.2f, 0.3f, 0.4f};
    // Mean and maximum.
    qint32 m_extraStatistics = 2;
    qint32 m_thresholdCount = 5;
    qint32 m_runNumber = 0;
    qint32 m_accumulations = 0;
    // Per position: accumulations whose gap exceeded threshold k (after finishing: the share).
    QVector<float> m_above[5];
    // Per position: sum of the gaps (after finishing: the mean).
    QVector<float> m_sum;
    // Per position: the largest gap seen, from 0.
    QVector<float> m_max;

private:
    // The current gaps of the positions, in order.
    QVector<float> gatherGaps() const;
};
