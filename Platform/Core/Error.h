#pragma once
// The error object of every failure: a domain string, an integer code and a readable message.
#include <string>

namespace pf {

struct Error {
    std::string domain;
    int code = 0;
    std::string message;

    std::string description() const { return domain + " " + std::to_string(code) + ": " + message; }
};

} // namespace pf
