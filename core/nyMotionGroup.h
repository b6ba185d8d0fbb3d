#pragma once

#include <QString>
#include <QVector>

// A named set of sub-areas whose contact nodes move together in the free-parts mode. The project
// model makes one for each part group that has a mode; the free-parts problem keeps copies and
// tests a node's sub-area number against the members. Copies share the member list until either
// side changes it (Qt's implicit sharing), so copying is cheap.
struct nyMotionGroup
{
    // Name of the part group the record was made from.
    QString name = QStringLiteral("empty");
    // Sub-area numbers: indices of sub-areas among the sub-areas of the project.
    QVector<int> members;
    // Mode text of the part group: "Free", "Rigid" or empty.
    QString mode;
};
