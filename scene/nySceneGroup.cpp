/*
 * Constructs a named group and resets its fields when destroyed.
 */
#include "scene/nySceneGroup.h"

nySceneGroup::nySceneGroup(const QString& name) : m_name(name) {}

nySceneGroup::~nySceneGroup()
{
    m_name = QStringLiteral("empty");
    m_kind = GROUP_UNDEFINED;
    m_members.clear();
    m_subAreaGroups.clear();
}
