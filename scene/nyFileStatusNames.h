#pragma once

// Short status texts of the file-error codes 0 to 7, the titles of file-warning boxes.
constexpr int fileStatusNameCount = 8;
extern const char* const fileStatusNames[fileStatusNameCount];

// fileStatusNames[code]; empty for a code outside 0 to 7.
const char* fileStatusName(int code);
