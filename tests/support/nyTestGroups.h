#pragma once

#include "scene/nySceneGroup.h"

#include <QString>
#include <QVector>

// A scene group of that kind and number in its kind, with its members and (for a part or an
// assembly) the sub-area groups it belongs to. The caller owns the result.
inline nySceneGroup* nyMakeTestGroup(const QString& name, nySceneGroupKind kind, int indexInKind,
                                     const QVector<qint32>& members = {},
                                     const QVector<qint32>& subAreaGroups = {})
{
    nySceneGroup* g = new nySceneGroup(name);
    g->m_kind = kind;
    g->m_indexInKind = indexInKind;
    g->m_members = members;
    g->m_subAreaGroups = subAreaGroups;
    return g;
}

// Sub-area number "S<number>" of the member groups. The caller owns the result.
inline nySceneGroup* nyMakeTestSubArea(int number, const QVector<qint32>& members)
{
    return nyMakeTestGroup(QString("S%1").arg(number), GROUP_SUBAREA, number, members);
}
