/*
 * Fetches and parses a chain of VAST documents away from the main thread. Both entry points give
 * run() a job that calls parseRecursivelyWithDataDepth() at depth 0; each pass checks one
 * document, adds it to m_vastModel and, if it holds a VASTAdTagURI, fetches that target and calls
 * itself one level deeper. A failure drops the model and returns its code, and run() posts model
 * and code to the main loop. The worker changes m_vastModel without a lock, so other threads must
 * leave it alone until the completion runs.
 */
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVAST2Parser.h"

#include <atomic>

#include <nlohmann/json.hpp>

#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Net/BlockingFetch.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTResultCode.h"
#include "Y4Ads/Classes/RichMedia/VAST/Y4QXVASTXMLUtil.h"
#include "Y4Ads/Classes/RichMedia/Y4QXLogger.h"

namespace {
constexpr const char* kVAST2ParserTag = "VAST-Parser";
}

std::shared_ptr<Y4QXVAST2Parser> Y4QXVAST2Parser::init() {
    return std::shared_ptr<Y4QXVAST2Parser>(new Y4QXVAST2Parser());
}

std::optional<std::vector<std::uint8_t>> Y4QXVAST2Parser::fetchData(const std::string& url) {
    pf::BlockingFetchOptions options;
    options.timeout = kFetchTimeout;
    pf::BlockingFetchResult result = pf::fetchBlocking(url, options);
    if (!result.isSuccess())
        return std::nullopt;
    return std::vector<std::uint8_t>(result.body.begin(), result.body.end());
}

void Y4QXVAST2Parser::run(std::function<int()> work, Completion completion) {
    auto self = shared_from_this();
    pf::DispatchQueue::global(pf::QueuePriority::Default)
        .async([self, work = std::move(work), completion = std::move(completion)]() mutable {
            const int code = work();
            // Read only after work() has returned, because a failed parse resets the model and the
            // completion must then get null.
            auto model = self->m_vastModel;
            pf::RunLoop::main().post([self, model, code, completion = std::move(completion)] {
                if (completion)
                    completion(model, code);
            });
        });
}

void Y4QXVAST2Parser::parseWithUrlCompletion(const std::string& url, Completion completion) {
    auto self = shared_from_this();
    run([self, url] { return self->parseRecursivelyWithDataDepth(fetchData(url), 0); }, std::move(completion));
}

void Y4QXVAST2Parser::parseWithDataCompletion(std::vector<std::uint8_t> data, Completion completion) {
    auto self = shared_from_this();
    run([self, data = std::move(data)] { return self->parseRecursivelyWithDataDepth(data, 0); }, std::move(completion));
}

// The node's own text wins if it is not empty; otherwise the first child's text is taken, whatever
// kind of node that child is.
std::optional<std::string> Y4QXVAST2Parser::content(const nlohmann::json& node) {
    auto own = node.find("nodeContent");
    if (own != node.end() && own->is_string() && !own->get<std::string>().empty())
        return own->get<std::string>();
    auto children = node.find("nodeChildArray");
    if (children != node.end() && children->is_array() && !children->empty()) {
        auto first = children->front().find("nodeContent");
        if (first != children->front().end() && first->is_string())
            return first->get<std::string>();
    }
    return std::nullopt;
}

namespace {
// Read on the parsing queues, set from anywhere.
std::atomic<bool> s_vastSchemaValidationEnabled{false};
} // namespace

bool Y4QXVAST2Parser::schemaValidationEnabled() {
    return s_vastSchemaValidationEnabled.load();
}

void Y4QXVAST2Parser::setSchemaValidationEnabled(bool enabled) {
    s_vastSchemaValidationEnabled.store(enabled);
}

int Y4QXVAST2Parser::parseRecursivelyWithDataDepth(const std::optional<std::vector<std::uint8_t>>& data, int depth) {
    // With a limit of 5, depths 0 to 4 are parsed. A VASTAdTagURI in the fifth document still
    // causes a fetch, but its result is turned down here unread.
    if (depth >= kWrapperDepthLimit) {
        m_vastModel.reset();
        return vastResultWrapperDepthExceeded;
    }
    if (Y4QXLogger::logLevel() >= Y4QXLogger::kLevelDebug)
        Y4QXLogger::debugWithMessage(kVAST2ParserTag,
                                     "VAST file\n" + (data ? std::string(data->begin(), data->end()) : ""));
    // One parse serves the well-formedness check, the model and the wrapper's target.
    std::shared_ptr<_xmlDoc> parsed = data ? vastXmlParseDocument(*data) : nullptr;
    // Missing data also ends here, so a failed fetch gives the same code as malformed XML.
    if (!parsed) {
        m_vastModel.reset();
        return vastResultNotWellFormed;
    }
    if (schemaValidationEnabled()) {
        Y4QXLogger::debugWithMessage(kVAST2ParserTag, "Validating against schema");
        if (!vastXmlValidateAgainstSchema(*data, vastSchemaData())) {
            m_vastModel.reset();
            return vastResultSchemaInvalid;
        }
    }
    Y4QXVASTModel::Elements ownElements;
    const Y4QXVASTModel::Elements* elements = nullptr;
    if (m_vastModel) {
        m_vastModel->addVASTDocument(*data, parsed);
        // This points into the model's own list and goes stale when the next document is added, so
        // it is used up before the recursion.
        elements = m_vastModel->lastDocumentElements();
    } else {
        // Reached when an earlier failure on this parser has dropped the model: the chain is still
        // followed, but there is no model to fill.
        ownElements = Y4QXVASTModel::elementsOf(parsed.get());
        elements = &ownElements;
    }
    if (!elements || elements->vastAdTagUris.empty())
        return vastResultOK;
    // The first child whatever it is, unlike the model's reading.
    const _xmlNode* tagUri = elements->vastAdTagUris.front();
    std::optional<std::string> text = vastXmlNodeContent(tagUri);
    if (!text || text->empty())
        text = vastXmlFirstChildContent(tagUri, false);
    std::optional<std::vector<std::uint8_t>> next;
    // If the text is not an acceptable URL, next stays empty and the next pass reports it as not
    // well formed.
    if (auto url = vastUrlWithString(text))
        next = fetchData(*url);
    // Lets go of this tree before the rest of the chain is fetched; only the model may still hold
    // it. tagUri points into the tree and must not be used from here on.
    parsed.reset();
    return parseRecursivelyWithDataDepth(next, depth + 1);
}
