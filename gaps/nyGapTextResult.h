#pragma once

// Results of the text readers of the initial-gap field (best-fit, pattern and stencil text
// files). A failure inside a file gives the 0-based index of the offending line among the
// file's non-empty lines; a failure on the first line would then read as success, so it gives
// nyTextReadFirstLineFailed instead, which callers report as line 0.

// The whole file was read.
constexpr int nyTextReadDone = 0;
// The file cannot be opened.
constexpr int nyTextReadNotOpened = -1;
// The file or the model holds no usable data.
constexpr int nyTextReadNoData = -2;
// The first line (index 0) is malformed.
constexpr int nyTextReadFirstLineFailed = -3;

// The result of a failure at a 0-based line index.
inline int textReadFailureAt(int lineIndex)
{
    return lineIndex == 0 ? nyTextReadFirstLineFailed : lineIndex;
}

// The line index that a reader's result names: 0 for nyTextReadFirstLineFailed, the result
// itself for a positive result; -1 for the other results.
inline int textReadFailedLine(int result)
{
    return result == nyTextReadFirstLineFailed ? 0 : (result > 0 ? result : -1);
}
