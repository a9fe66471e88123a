#pragma once
// The main-thread precondition of the code that must run on the main run loop's thread (the
// sharing screen's state manager). Class operations only; any thread.
#include <stdexcept>

// The internal-inconsistency failure of a broken precondition.
class InternalInconsistencyException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class NSThread_Utils {
public:
    // Returns on the main thread; elsewhere throws InternalInconsistencyException with the reason
    // "Not running on main thread".
    static void ensureMainThread();
};
