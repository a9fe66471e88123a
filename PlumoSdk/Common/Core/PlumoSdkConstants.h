#pragma once
// Names shared by the whole SDK: its version, the reverse-domain prefix of its error domains and
// exception names, and the exception it raises on misuse. Header only.
#include <stdexcept>
#include <string>

#include "Platform/Core/Error.h"

namespace plumo {

inline constexpr const char* kSdkVersion = "2.14.8";
inline constexpr const char* kDomainPrefix = "com.plumo.sdk.";

inline std::string errorDomain(const char* kind) {
    return std::string(kDomainPrefix) + kind;
}
inline pf::Error makeError(const char* kind, int code, std::string message = {}) {
    return pf::Error{errorDomain(kind), code, std::move(message)};
}
inline bool isErrorOfKind(const pf::Error& e, const char* kind) {
    return e.domain == errorDomain(kind);
}

// The platform's internal-inconsistency exception name, for "Not implemented" and thread checks.
inline constexpr const char* kInternalInconsistencyException = "pf.InternalInconsistencyException";

} // namespace plumo

// Misuse of the SDK: an exception with a name (reverse-domain, e.g. ...NotEnabledException) and a
// reason text ("Must not be started"); what() is the reason.
class PlumoException : public std::runtime_error {
public:
    PlumoException(std::string name, const std::string& reason) : std::runtime_error(reason), m_name(std::move(name)) {}
    const std::string& name() const { return m_name; }
    std::string reason() const { return what(); }

private:
    std::string m_name;
};
