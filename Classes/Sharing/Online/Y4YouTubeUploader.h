#pragma once
// Uploads one exported video to the video service with its resumable upload: a JSON request opens
// the upload and answers its URL, then one PUT sends the whole file there. The delegate hears the
// start of the byte upload (once, whatever the time-out retries), its progress, and exactly one
// end: cancelled, finished (watch link and thumbnail link) or an error. A successful upload is
// reported to the backend before the delegate hears of it. It also reads the watch and thumbnail
// links of an Atom entry of the service's older data interface, as an XML parser's delegate (no
// upload answers in that form now). One uploader per upload; the flow owns it and is its delegate;
// main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Classes/Sharing/Online/Y4TaskFeedbackHttpRequestDelegate.h"
#include "Platform/Core/Error.h"
#include "Platform/Core/XmlParser.h"

class Y4YouTubeVideoGaeReporter;

class Y4YouTubeUploaderDelegate {
public:
    virtual ~Y4YouTubeUploaderDelegate() = default;
    virtual void youTubeUploadStarted() = 0;
    virtual void youTubeUploadProgress(float progress) = 0;
    virtual void youTubeUploadCanceled() = 0;
    virtual void youTubeUploadFinishedThumbnailUrl(const std::string& videoUrl,
                                                   const std::optional<std::string>& thumbnailUrl) = 0;
    virtual void youTubeUploadError(const pf::Error& error) = 0;
};

class Y4YouTubeUploader : public Y4TaskFeedbackHttpRequestDelegate, public pf::XmlParserDelegate {
public:
    static constexpr const char* kUploadErrorDomain = "Upload error";
    static constexpr const char* kNoVideoUrlDomain = "video URL not found in response";
    static constexpr double kTimeout = 15;
    static constexpr int kRetries = 3;

    static std::shared_ptr<Y4YouTubeUploader> create();

    void uploadVideoWithTitleDescriptionKeywordsCategoryAndDelegate(
        const std::string& path, const std::string& title, const std::string& description, const std::string& keywords,
        const std::string& category, const std::shared_ptr<Y4YouTubeUploaderDelegate>& delegate);
    void uploadVideoDataToUrlAndDelegate(std::string data, const std::string& url,
                                         const std::shared_ptr<Y4YouTubeUploaderDelegate>& delegate);
    void afterRequestFinishedDelegate(pf::HttpFormRequest& request,
                                      const std::shared_ptr<Y4YouTubeUploaderDelegate>& delegate);
    void cancel();

    const std::shared_ptr<Y4YouTubeVideoGaeReporter>& gaeReporter() const { return m_gaeReporter; }
    void setGaeReporter(std::shared_ptr<Y4YouTubeVideoGaeReporter> r) { m_gaeReporter = std::move(r); }
    const std::shared_ptr<pf::HttpFormRequest>& request() const { return m_request; }
    const std::optional<std::string>& videoUrl() const { return m_videoUrl; }
    void setRequest(std::shared_ptr<pf::HttpFormRequest> v) { m_request = std::move(v); }
    void setVideoUrl(std::optional<std::string> v) { m_videoUrl = std::move(v); }
    const std::optional<std::string>& videoThumbnailUrl() const { return m_videoThumbnailUrl; }
    void setVideoThumbnailUrl(std::optional<std::string> v) { m_videoThumbnailUrl = std::move(v); }

    // An Atom entry: a new document clears the watch link; the "text/html" alternate link becomes
    // it, the thumbnail named "default" the thumbnail link.
    void parserDidStartDocument(pf::XmlParser& parser) override;
    void parserDidStartElementNamespaceURIQualifiedNameAttributes(
        pf::XmlParser& parser, const std::string& elementName, const std::string& namespaceURI,
        const std::string& qualifiedName, const std::map<std::string, std::string>& attributes) override;

    // The opening request's JSON body.
    static std::string metadataJson(const std::string& title, const std::string& description,
                                    const std::string& keywords, const std::string& category);
    // The tags of a keywords text: split at every ", ".
    static std::vector<std::string> splitKeywords(const std::string& keywords);

private:
    Y4YouTubeUploader() = default;
    void endWith(const std::function<void()>& tell);

    std::shared_ptr<Y4YouTubeVideoGaeReporter> m_gaeReporter;
    std::shared_ptr<pf::HttpFormRequest> m_request;
    std::optional<std::string> m_videoUrl;
    std::optional<std::string> m_videoThumbnailUrl;
};
