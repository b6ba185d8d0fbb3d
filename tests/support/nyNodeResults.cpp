/*
 * Collects each net node's displacement and force from a scene, compares two such collections node
 * by node, and copies a folder tree, for tests that reopen a project and compare its results.
 */
#include "nyNodeResults.h"

#include "scene/nyNetScene.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

nyNodeResults nodeResults(const nyNetScene* scene)
{
    nyNodeResults results;
    for (int i = 0; i < scene->m_netNodes.size(); ++i) {
        results.displacements << scene->m_netNodes.at(i).m_displacement;
        results.forces << scene->m_netNodes.at(i).m_force;
    }
    return results;
}

QString firstNodeDifference(const nyNodeResults& expected, const nyNodeResults& actual,
                            float displacementTolerance, float forceTolerance)
{
    // Only displacement counts are compared; nodeResults fills both vectors together, so the force
    // counts match them.
    if (expected.displacements.size() != actual.displacements.size())
        return QString("%1 nodes, %2 expected")
            .arg(actual.displacements.size())
            .arg(expected.displacements.size());
    const auto text = [](const nyV3d& v) {
        return QString("(%1, %2, %3)").arg(double(v.x)).arg(double(v.y)).arg(double(v.z));
    };
    for (int i = 0; i < expected.displacements.size(); ++i) {
        const float d = length(expected.displacements[i] - actual.displacements[i]);
        const float f = length(expected.forces[i] - actual.forces[i]);
        // The force tolerance grows with the expected force: with forceTolerance 0.01 and an
        // expected force of length 100, a difference up to 1.01 passes.
        if (d > displacementTolerance || f > forceTolerance * (1.0f + length(expected.forces[i])))
            return QString("node %1: displacement %2, force %3; opened afresh %4, %5")
                .arg(i)
                .arg(text(actual.displacements[i]), text(actual.forces[i]),
                     text(expected.displacements[i]), text(expected.forces[i]));
    }
    return QString();
}

bool copyFolderTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The target keeps the path below from: from "/a" and file "/a/x/y" give to + "/x/y".
        const QString target = to + file.mid(from.size());
        QDir().mkpath(QFileInfo(target).absolutePath());
        // QFile::copy never replaces: a file left there would stay.
        QFile::remove(target);
        if (!QFile::copy(file, target))
            return false;
    }
    return true;
}
