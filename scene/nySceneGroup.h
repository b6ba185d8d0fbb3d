#pragma once

#include <QString>
#include <QVector>

enum nySceneGroupKind : int {
    GROUP_UNDEFINED = -1, // not yet given a kind
    GROUP_PART = 0,
    GROUP_ASSEMBLY = 1, // parts that move as one body
    GROUP_SUBAREA = 2,  // parts that meet in one contact zone
};

// One group of parts of the project model: a part, an assembly or a sub-area.
class nySceneGroup
{
public:
    // Kind undefined, empty lists and mode, no edge lines.
    explicit nySceneGroup(const QString& name);
    // Leaves the record marked "empty" with no kind and no lists.
    ~nySceneGroup();
    nySceneGroup(const nySceneGroup&) = delete;
    nySceneGroup& operator=(const nySceneGroup&) = delete;

    // A copy of the name.
    QString name() const { return m_name; }
    // A copy of the mode.
    QString mode() const { return m_mode; }

    // Part, assembly or sub-area name.
    QString m_name;
    nySceneGroupKind m_kind = GROUP_UNDEFINED;
    // Assembly or sub-area: its member parts (part index = group index of the part). Part: the
    // group indices of the assemblies that contain it.
    QVector<qint32> m_members;
    // Part: the group indices of the sub-areas that contain it; empty otherwise.
    QVector<qint32> m_subAreaGroups;
    // Part index, assembly number or sub-area number; -1 until set.
    qint32 m_indexInKind = -1;
    // Part: empty, "Free" or "Rigid"; empty otherwise.
    QString m_mode;
    // Part: its project-file line names an edge-line twin (".lef").
    bool m_hasEdgeLines = false;
};
