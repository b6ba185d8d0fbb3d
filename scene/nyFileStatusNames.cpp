/*
 * Maps the file-error codes to their short texts; fileStatusName checks the index, so any
 * out-of-range code yields an empty string.
 */
#include "scene/nyFileStatusNames.h"

const char* const fileStatusNames[fileStatusNameCount] = {
    "OK",
    "Cannot open file",
    "No memory",
    "Format error",
    "Corrupted file",
    "Number of files is not enough",
    "File doesn't exist",
    "Node doesn't exist",
};

const char* fileStatusName(int code)
{
    return code >= 0 && code < fileStatusNameCount ? fileStatusNames[code] : "";
}
