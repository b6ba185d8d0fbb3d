/*
 * Compares by tests instead of subtraction, so INT_MIN against 1 cannot overflow.
 */
#include "core/nyCompare.h"

int compareInts(const void* a, const void* b)
{
    const int x = *static_cast<const int*>(a);
    const int y = *static_cast<const int*>(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}
