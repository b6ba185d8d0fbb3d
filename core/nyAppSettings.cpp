/*
 * A function-local static builds the one INI store on the first call, so names set after that call
 * never reach it.
 */
#include "core/nyAppSettings.h"

#include <QCoreApplication>
#include <QSettings>

QSettings& appSettings()
{
    static QSettings settings(QSettings::IniFormat, QSettings::UserScope,
                              QCoreApplication::organizationName(),
                              QCoreApplication::applicationName());
    return settings;
}
