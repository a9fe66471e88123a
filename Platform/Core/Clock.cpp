/*
 * Turns the system clock's Unix time into seconds since the 2001 reference date.
 */
#include "Platform/Core/Clock.h"

#include <chrono>

#include "Platform/Core/Date.h"

namespace pf {

double SystemClock::now() const {
    using namespace std::chrono;
    const double unix = duration<double>(system_clock::now().time_since_epoch()).count();
    return unix - Date::kUnixOffset;
}

} // namespace pf
