#include "core/nyResources.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names a global function, so it must be used outside any namespace.
static void registerLibraryResources()
{
    Q_INIT_RESOURCE(glyphs);
}

void nyInitResources()
{
    static const bool registered = (registerLibraryResources(), true);
    Q_UNUSED(registered);
}
