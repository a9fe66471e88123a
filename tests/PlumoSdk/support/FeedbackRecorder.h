#pragma once
// A task feedback that records what it heard ("start", "cancel", "results", "finish", "error <code>")
// and keeps the last results, result and error, for tests of the SDK's asynchronous operations.
#include <any>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlumoSdk/Common/Task/PlumoTaskFeedback.h"

namespace plumo::test {

struct FeedbackRecorder : PlumoTaskFeedback {
    std::vector<std::string> calls;
    std::any results;
    std::any result;
    std::optional<pf::Error> error;

    void onStart() override { calls.push_back("start"); }
    void onCancel() override { calls.push_back("cancel"); }
    void onResults(const std::any& r) override {
        results = r;
        calls.push_back("results");
    }
    void onFinish(const std::any& r) override {
        result = r;
        calls.push_back("finish");
    }
    void onError(const pf::Error& e) override {
        error = e;
        calls.push_back("error " + std::to_string(e.code));
    }
    bool ended() const {
        for (const auto& c : calls)
            if (c == "cancel" || c == "finish" || c.rfind("error", 0) == 0)
                return true;
        return false;
    }
    std::string last() const { return calls.empty() ? std::string() : calls.back(); }
    template <class T> T resultAs() const { return std::any_cast<T>(result); }
};

inline std::shared_ptr<FeedbackRecorder> recorder() {
    return std::make_shared<FeedbackRecorder>();
}

} // namespace plumo::test
