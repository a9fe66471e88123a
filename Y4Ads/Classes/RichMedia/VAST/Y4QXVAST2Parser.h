#pragma once
// Turns a VAST 2 response (bytes or a URL to fetch) into a model, following each wrapper's first
// VASTAdTagURI down to a fixed depth. Parsing and fetching run on a global queue, fetches block
// that worker; the completion runs on the main queue with the model (nothing after a failure) and
// a Y4QXVASTResultCode. One parser per parse; the queued work keeps the parser alive until its
// completion has run. Create and start it on the main thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTModel.h"

class Y4QXVAST2Parser : public std::enable_shared_from_this<Y4QXVAST2Parser> {
public:
    using Completion = std::function<void(std::shared_ptr<Y4QXVASTModel> model, int resultCode)>;

    static constexpr int kWrapperDepthLimit = 5;
    // The schema check: off as shipped; a tool or test may switch it on for the process.
    static bool schemaValidationEnabled();
    static void setSchemaValidationEnabled(bool enabled);
    // Wrapper targets are ad-supplied, so each fetch has a bound.
    static constexpr double kFetchTimeout = 20;

    static std::shared_ptr<Y4QXVAST2Parser> init();

    void parseWithUrlCompletion(const std::string& url, Completion completion);
    void parseWithDataCompletion(std::vector<std::uint8_t> data, Completion completion);

    // One document of the chain and, for a wrapper, the rest of it; blocks during fetches.
    int parseRecursivelyWithDataDepth(const std::optional<std::vector<std::uint8_t>>& data, int depth);
    static std::optional<std::string> content(const nlohmann::json& node);

    const std::shared_ptr<Y4QXVASTModel>& vastModel() const { return m_vastModel; }

    // The whole body at the URL: nothing for a URL that is not http or https, a failed read or an
    // error status.
    static std::optional<std::vector<std::uint8_t>> fetchData(const std::string& url);

private:
    Y4QXVAST2Parser() = default;
    void run(std::function<int()> work, Completion completion);

    std::shared_ptr<Y4QXVASTModel> m_vastModel = std::make_shared<Y4QXVASTModel>();
};

// The IAB's published VAST 2.0.1 schema, "vast_2.0.1.xsd" of the bundle; empty when the bundle lacks
// it (every document then fails the check). Used only while the parser's schema switch is on.
std::vector<std::uint8_t> vastSchemaData();
