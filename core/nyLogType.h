#pragma once

// Kind of a log message that the finite-element model loader sends through the view.
enum nyLogType : int {
    LOG_TYPE_STAGE = 1,        // a loading stage starts
    LOG_TYPE_NODE_COUNT = 2,   // the number of nodes read
    LOG_TYPE_BAD_FIELDS = 3,   // a property record with bad fields
    LOG_TYPE_FILE_ERROR = 128, // a file that cannot be read
};
