#pragma once
// The error object of every failure: a domain string, an integer code, a readable message and, where a
// receiver reads details by key, a small user-info map of strings.
#include <map>
#include <string>

namespace pf {

struct Error {
    std::string domain;
    int code = 0;
    std::string message;
    std::map<std::string, std::string> userInfo{};

    std::string description() const { return domain + " " + std::to_string(code) + ": " + message; }
};

} // namespace pf
