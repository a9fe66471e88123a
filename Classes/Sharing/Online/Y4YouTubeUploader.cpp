/*
 * Carries a video through two requests in turn: the first posts the metadata and receives an
 * upload address in its Location header, the second puts the file's bytes there. Both are kept in
 * m_request, so cancel reaches whichever is current, and each installs its own feedback, whose
 * blocks pass the outcome on to the delegate. Endings go through endWith, which drops the feedback
 * afterwards. The last answer yields the watch and thumbnail links, which the XML callbacks can
 * also fill from a feed entry.
 */
#include "Classes/Sharing/Online/Y4YouTubeUploader.h"

#include <any>
#include <filesystem>
#include <functional>

#include <nlohmann/json.hpp>

#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Classes/Sharing/Online/Y4YouTubeSessionData.h"
#include "Classes/Sharing/Online/Y4YouTubeVideoGaeReporter.h"
#include "Platform/Core/BoundedJson.h"
#include "Platform/Core/FileUtils.h"
#include "Y4Marketing/Classes/Utils/task/Y4BlockProgressTaskFeedback.h"

namespace {
std::shared_ptr<pf::HttpFormRequest> requestOf(const std::any& result) {
    // The pointer form of any_cast gives null instead of throwing when the result holds another
    // type, so callers get a null request to test for.
    const auto* r = std::any_cast<std::shared_ptr<pf::HttpFormRequest>>(&result);
    return r ? *r : nullptr;
}
} // namespace

std::shared_ptr<Y4YouTubeUploader> Y4YouTubeUploader::create() {
    return std::shared_ptr<Y4YouTubeUploader>(new Y4YouTubeUploader());
}

std::vector<std::string> Y4YouTubeUploader::splitKeywords(const std::string& keywords) {
    std::vector<std::string> tags;
    std::size_t start = 0;
    for (;;) {
        // For "surf, sun" the separator is found at 4, giving "surf"; the search resumes at 6 and
        // the rest, "sun", is the last tag. "surf,sun" has no blank after the comma and stays one
        // tag, and an empty text gives one empty tag.
        const auto at = keywords.find(", ", start);
        tags.push_back(keywords.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return tags;
        start = at + 2;
    }
}

std::string Y4YouTubeUploader::metadataJson(const std::string& title, const std::string& description,
                                            const std::string& keywords, const std::string& category) {
    nlohmann::ordered_json body;
    body["snippet"] = {
        {"title", title}, {"description", description}, {"tags", splitKeywords(keywords)}, {"category", category}};
    // The service reads "embeddable" as the text "True", not as a JSON boolean.
    body["status"] = {{"privacyStatus", "public"}, {"embeddable", "True"}, {"license", "youtube"}};
    return body.dump();
}

// Keeps the ending feedback alive through its call, then lets it go: the feedback's blocks hold
// this uploader and the delegate, and dropping it breaks that cycle.
void Y4YouTubeUploader::endWith(const std::function<void()>& tell) {
    auto hold = feedback();
    // The delegate may release the uploader's last outside reference during tell, and setFeedback
    // still has to run on it afterwards.
    auto self = std::static_pointer_cast<Y4YouTubeUploader>(shared_from_this());
    tell();
    // This clears whatever feedback is installed by now, so a delegate must not start another
    // upload on the same uploader from inside its ending call.
    setFeedback(nullptr);
}

void Y4YouTubeUploader::uploadVideoWithTitleDescriptionKeywordsCategoryAndDelegate(
    const std::string& path, const std::string& title, const std::string& description, const std::string& keywords,
    const std::string& category, const std::shared_ptr<Y4YouTubeUploaderDelegate>& delegate) {
    m_request = pf::HttpFormRequest::requestWithURL(Y4SharingConfig::youTubeUploadUrl() +
                                                    "/upload/youtube/v3/videos?uploadType=resumable&part=snippet,"
                                                    "status,contentDetails");
    m_request->setTimeOutSeconds(kTimeout);
    m_request->setNumberOfTimesToRetryOnTimeout(kRetries);
    std::error_code ec;
    // The error_code overload does not throw. When the size cannot be read, the header below
    // announces 0 and the request still goes out; the file itself is opened later.
    const auto size = std::filesystem::file_size(path, ec);
    const std::string body = metadataJson(title, description, keywords, category);
    m_request->addRequestHeader("Authorization", "Bearer " + Y4YouTubeSessionData::instance().accessToken());
    m_request->addRequestHeader("Content-Type", "application/json; charset=UTF-8");
    m_request->addRequestHeader("X-Upload-Content-Length", std::to_string(ec ? 0 : static_cast<long>(size)));
    m_request->addRequestHeader("x-upload-content-type", "video/*");
    m_request->setRequestMethod("POST");
    m_request->setPostBody(body);
    attachTo(*m_request);

    auto self = std::static_pointer_cast<Y4YouTubeUploader>(shared_from_this());
    // The uploader holds its feedback, so a strong reference in the blocks would make the two keep
    // each other alive. The delegate is held strongly until the feedback is dropped.
    std::weak_ptr<Y4YouTubeUploader> weak = self;
    // The start and progress blocks are empty because this request carries just the metadata; the
    // delegate hears of both from the byte request.
    setFeedback(std::make_shared<Y4BlockProgressTaskFeedback>(
        [] {}, [](float) {},
        [weak, delegate] {
            if (auto me = weak.lock())
                me->endWith([&] { delegate->youTubeUploadCanceled(); });
        },
        [weak, delegate, path](const std::any& result) {
            auto me = weak.lock();
            auto request = requestOf(result);
            // With the uploader gone or a result of another type there is nothing to continue, and
            // the delegate is not told.
            if (!me || !request)
                return;
            const int status = request->responseStatusCode();
            if (status < 200 || status > 299) {
                // Every refusal carries an error object, so the user is told why.
                me->endWith([&] {
                    delegate->youTubeUploadError(
                        pf::Error{kUploadErrorDomain, status,
                                  "The video service refused the upload (HTTP " + std::to_string(status) + ")"});
                });
                return;
            }
            // The address for the bytes comes from this header, not from the body; a 2xx answer
            // without it ends the upload with code 3.
            const auto location = request->responseHeaders().get("Location");
            if (!location || location->empty()) {
                me->endWith([&] {
                    delegate->youTubeUploadError(
                        pf::Error{kUploadErrorDomain, 3, "The video service gave no upload address"});
                });
                return;
            }
            // The whole file is loaded into memory, up to the configured limit, and not before the
            // service has granted an address, so a refused upload never reads it.
            auto bytes = pf::readFileBytes(path, Y4SharingConfig::kMaxVideoFileBytes);
            if (!bytes) {
                me->endWith([&] {
                    delegate->youTubeUploadError(pf::Error{kUploadErrorDomain, 4, "Cannot read the video file"});
                });
                return;
            }
            // The byte request's feedback replaces this one without an ending call.
            me->uploadVideoDataToUrlAndDelegate(std::string(bytes->begin(), bytes->end()), *location, delegate);
        },
        [weak, delegate](const pf::Error& error) {
            if (auto me = weak.lock())
                me->endWith([&] { delegate->youTubeUploadError(error); });
        }));
    m_request->startAsynchronous();
}

void Y4YouTubeUploader::uploadVideoDataToUrlAndDelegate(std::string data, const std::string& url,
                                                        const std::shared_ptr<Y4YouTubeUploaderDelegate>& delegate) {
    // Replacing m_request makes cancel act on the byte upload from here on. The opening request
    // survives its own finish block through the local pointer held there.
    m_request = pf::HttpFormRequest::requestWithURL(url);
    m_request->setTimeOutSeconds(kTimeout);
    m_request->setNumberOfTimesToRetryOnTimeout(kRetries);
    m_request->setRequestMethod("PUT");
    m_request->addRequestHeader("Authorization", "Bearer " + Y4YouTubeSessionData::instance().accessToken());
    // The size has to be taken before setPostBody moves the data away below.
    m_request->addRequestHeader("Content-Length", std::to_string(data.size()));
    m_request->addRequestHeader("Content-Type", "video/*");
    m_request->setPostBody(std::move(data));
    attachTo(*m_request);

    std::weak_ptr<Y4YouTubeUploader> weak = std::static_pointer_cast<Y4YouTubeUploader>(shared_from_this());
    setFeedback(std::make_shared<Y4BlockProgressTaskFeedback>(
        [delegate] { delegate->youTubeUploadStarted(); },
        [delegate](float progress) { delegate->youTubeUploadProgress(progress); },
        [weak, delegate] {
            if (auto me = weak.lock())
                me->endWith([&] { delegate->youTubeUploadCanceled(); });
        },
        [weak, delegate](const std::any& result) {
            auto me = weak.lock();
            auto request = requestOf(result);
            if (me && request)
                me->endWith([&] { me->afterRequestFinishedDelegate(*request, delegate); });
        },
        [weak, delegate](const pf::Error& error) {
            if (auto me = weak.lock())
                me->endWith([&] { delegate->youTubeUploadError(error); });
        }));
    m_request->startAsynchronous();
}

void Y4YouTubeUploader::afterRequestFinishedDelegate(pf::HttpFormRequest& request,
                                                     const std::shared_ptr<Y4YouTubeUploaderDelegate>& delegate) {
    const std::string text = request.responseString();
    // A body that does not parse becomes a null document. That is harmless for a refusal, which
    // needs just the status, and fails the id check for a 2xx answer.
    const auto doc = pf::parseBoundedJson(text).value_or(nlohmann::json());
    const int status = request.responseStatusCode();
    if (status < 200 || status > 299) {
        delegate->youTubeUploadError(pf::Error{
            kUploadErrorDomain, 2, "The video service refused the video (HTTP " + std::to_string(status) + ")"});
        return;
    }
    if (!doc.is_object() || !doc.contains("id") || !(doc["id"].is_string() || doc["id"].is_number())) {
        delegate->youTubeUploadError(pf::Error{kNoVideoUrlDomain, 1, kNoVideoUrlDomain});
        return;
    }
    // A numeric id is written out as digits, so 42 gives a link ending in "/watch?v=42"; a string
    // id is used without its JSON quotes.
    const std::string id = doc["id"].is_string() ? doc["id"].get<std::string>() : doc["id"].dump();
    m_videoUrl = Y4SharingConfig::youTubeWebUrl() + "/watch?v=" + id;
    // The thumbnail is optional: a link left from earlier is cleared, and an answer without one
    // still counts as finished.
    m_videoThumbnailUrl.reset();
    const auto ptr = nlohmann::json::json_pointer("/snippet/thumbnails/default/url");
    // The contains check must come first, because reading a missing key of a const document is not
    // allowed.
    if (doc.contains(ptr) && doc[ptr].is_string())
        m_videoThumbnailUrl = doc[ptr].get<std::string>();
    // The reporter is optional; it gets the answer's text as received, not the parsed document.
    if (m_gaeReporter)
        m_gaeReporter->reportSuccessfulUploadToGaeWithResponseBody(*m_videoUrl, text);
    delegate->youTubeUploadFinishedThumbnailUrl(*m_videoUrl, m_videoThumbnailUrl);
}

// Does not tell the delegate itself; youTubeUploadCanceled comes from the installed feedback's
// cancel block. Without a request it does nothing.
void Y4YouTubeUploader::cancel() {
    if (m_request)
        m_request->cancel();
}

void Y4YouTubeUploader::parserDidStartDocument(pf::XmlParser& /*parser*/) {
    m_videoUrl.reset();
}

void Y4YouTubeUploader::parserDidStartElementNamespaceURIQualifiedNameAttributes(
    pf::XmlParser& /*parser*/, const std::string& elementName, const std::string& /*namespaceURI*/,
    const std::string& /*qualifiedName*/, const std::map<std::string, std::string>& attributes) {
    // Returns null for a missing attribute, which keeps it distinct from one that is present but
    // empty.
    auto attribute = [&](const char* name) -> const std::string* {
        const auto it = attributes.find(name);
        return it == attributes.end() ? nullptr : &it->second;
    };
    if (elementName == "link") {
        const std::string *rel = attribute("rel"), *type = attribute("type"), *href = attribute("href");
        // A later matching link in the same document replaces an earlier one.
        if (rel && type && href && *rel == "alternate" && *type == "text/html")
            m_videoUrl = *href;
    } else if (elementName == "media:thumbnail") {
        const std::string *name = attribute("yt:name"), *url = attribute("url");
        // A default thumbnail without a url clears the stored link instead of leaving the previous
        // one.
        if (name && *name == "default")
            m_videoThumbnailUrl = url ? std::optional<std::string>(*url) : std::nullopt;
    }
}
