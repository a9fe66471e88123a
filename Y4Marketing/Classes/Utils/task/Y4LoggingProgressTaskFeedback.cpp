/*
 * Passes the block-based base class one block for each kind of call, and each block writes a
 * single info line. Every block keeps its own copy of the task name, so the string given to the
 * constructor need not outlive it.
 */
#include "Y4Marketing/Classes/Utils/task/Y4LoggingProgressTaskFeedback.h"

#include <cstdio>

#include "Platform/Core/Log.h"

Y4LoggingProgressTaskFeedback::Y4LoggingProgressTaskFeedback(const std::string& taskName)
    : Y4BlockProgressTaskFeedback(
          [taskName] { pf::Log::info("Task '" + taskName + "' started"); },
          [taskName](float progress) {
              // Three decimals are kept, so 0.5 is logged as "0.500"; snprintf cuts a longer text
              // to fit the buffer instead of overrunning it.
              char value[32];
              std::snprintf(value, sizeof value, "%.3f", static_cast<double>(progress));
              pf::Log::info("Task '" + taskName + "' progress changed to " + value);
          },
          [taskName] { pf::Log::info("Task '" + taskName + "' canceled"); },
          [taskName](const std::any& result) {
              pf::Log::info("Task '" + taskName + "' finished with result: " + describe(result));
          },
          [taskName](const pf::Error& error) {
              pf::Log::info("Task '" + taskName + "' failed with error: " + error.description());
          }) {}

// The pointer form of any_cast yields null on a mismatch instead of throwing, and it matches the
// exact type only: a long or a float ends as "<object>".
std::string Y4LoggingProgressTaskFeedback::describe(const std::any& result) {
    if (!result.has_value())
        return "(null)";
    if (const auto* s = std::any_cast<std::string>(&result))
        return *s;
    if (const auto* c = std::any_cast<const char*>(&result))
        return *c ? *c : "(null)";
    if (const auto* e = std::any_cast<pf::Error>(&result))
        return e->description();
    if (const auto* i = std::any_cast<int>(&result))
        return std::to_string(*i);
    if (const auto* d = std::any_cast<double>(&result))
        return std::to_string(*d);
    return "<object>";
}
