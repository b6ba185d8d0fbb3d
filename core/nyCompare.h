#pragma once

// Ascending comparator of two ints for the C library's qsort: -1 when *a < *b, 1 when
// *a > *b, else 0.
int compareInts(const void* a, const void* b);
