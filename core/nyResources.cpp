#include "core/nyResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
void nyInitResources()
{
    static bool done = false;
    if (done)
        return;
    Q_INIT_RESOURCE(fixlib);
    Q_INIT_RESOURCE(glyphs);
    Q_INIT_RESOURCE(icons);
    Q_INIT_RESOURCE(script);
    done = true;
}
