#include "nets/nyExcludedPart.h"

#include "core/nyDialogs.h"
#include "scene/nyNetScene.h"

#include <QStringList>

int chooseExcludedPart(const nyNetScene* scene, QWidget* parent)
{
    if (!scene)
        return -1;
    const int partCount = scene->netPartCount();
    // With two parts, leaving one out leaves no contact to analyse.
    if (partCount <= 2)
        return -1;
    if (nyDialogs::question(parent, QStringLiteral("Parameters"),
                            QStringLiteral("Do you want to EXCLUDE some part from analysis?"),
                            QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return -1;

    QStringList names;
    for (int i = 0; i < partCount; ++i)
        names << scene->partName(i);
    bool ok = false;
    const QString chosen =
        nyDialogs::getItem(parent, QStringLiteral("Exclude one part from analysis"),
                           QStringLiteral("Choose part:"), names, 0, false, &ok);
    if (!ok || chosen.isEmpty())
        return -1;
    // Parts may share a name; the last one bearing it is meant.
    return names.lastIndexOf(chosen);
}
