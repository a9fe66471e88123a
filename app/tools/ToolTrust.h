#pragma once
// Why a tool's https peer was refused, when it is the peer's certificate: the players and the fetches
// check every https peer against the system's certificates or the one file CORVO_CA_FILE names, and a
// failure there otherwise reads as a plain failure to load or play.
#include <cstdlib>
#include <string>
#include <thread>

#include "Platform/Net/BlockingFetch.h"

namespace corvo::tools {

// What a user can do about a certificate refused, in words.
inline std::string certificateAdvice() {
    const char* trusted = std::getenv("CORVO_CA_FILE");
    if (trusted && *trusted)
        return std::string("CORVO_CA_FILE names ") + trusted + ", which does not vouch for it";
    return "name the certificate to trust in CORVO_CA_FILE";
}

// For a fetch's own complaint: the advice, when the complaint is about a certificate; empty otherwise.
inline std::string certificateAdviceFor(const std::string& complaint) {
    return complaint.find("certificate") == std::string::npos ? std::string() : certificateAdvice();
}

// Asks the address once more, as the app's transfers do, and says whether the peer's certificate is
// what fails ("the certificate check of URL failed (...): ..."); empty when it is not https or the
// certificate passes. A few seconds at most; the body is never read.
inline std::string certificateProblem(const std::string& url) {
    if (url.rfind("https://", 0) != 0)
        return {};
    pf::BlockingFetchOptions options;
    options.timeout = 10;
    options.maxBody = 1;
    pf::BlockingFetchResult result;
    // A transfer that blocks belongs on a thread of its own.
    std::thread([&] { result = pf::fetchBlocking(url, options); }).join();
    if (!result.error || certificateAdviceFor(result.error->message).empty())
        return {};
    return "the certificate check of " + url + " failed (" + result.error->message + "): " + certificateAdvice();
}

} // namespace corvo::tools
