#pragma once
// A progress feedback that only writes each call to the process log, with the task's name.
// Ownership and threads as Y4BlockTaskFeedback.
#include <string>

#include "Y4Marketing/Classes/Utils/task/Y4BlockProgressTaskFeedback.h"

class Y4LoggingProgressTaskFeedback : public Y4BlockProgressTaskFeedback {
public:
    explicit Y4LoggingProgressTaskFeedback(const std::string& taskName);

    // The text a result is logged as: text for text, the description of an error, "(null)" for
    // no result, "<object>" for other objects.
    static std::string describe(const std::any& result);
};
