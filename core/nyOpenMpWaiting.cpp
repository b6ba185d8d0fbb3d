#include "core/nyOpenMpWaiting.h"

#include <cstdlib>
#include <unistd.h>

bool nyUsePassiveOpenMpWaiting(char** argv, const char* program)
{
    const char* chosen = std::getenv("OMP_WAIT_POLICY");
    if (chosen && *chosen)
        return true;
    if (setenv("OMP_WAIT_POLICY", nyDefaultOpenMpWaitPolicy, 1) != 0)
        return false;
    // The new image sees the variable set, so it does not restart again.
    execv(program, argv);
    return false;
}
