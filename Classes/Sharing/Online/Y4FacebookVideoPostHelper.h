#pragma once
// Uploads a video to the social network without its client library: a multipart form post to
// the video upload host with the title, description and an access token the caller gives (the
// device account's), and the file as the "source" part. The caller's feedback hears the start,
// progress, and one end: the video's link, a cancel, or an error (the service's own message as
// the domain). One upload per helper; main thread.
#include <memory>
#include <string>
#include <variant>

#include "Classes/Sharing/Online/Y4TaskFeedbackHttpRequestDelegate.h"

class Y4FacebookVideoPostHelper : public Y4TaskFeedbackHttpRequestDelegate {
public:
    static constexpr double kTimeout = 15;
    static constexpr int kRetries = 3;

    static std::shared_ptr<Y4FacebookVideoPostHelper> create();

    void postVideoWithTitleDescriptionAccessTokenAndFeedback(const std::string& videoPath, const std::string& title,
                                                             const std::string& description,
                                                             const std::string& accessToken,
                                                             const std::shared_ptr<Y4TaskFeedback>& feedback);
    void cancel();
    const std::shared_ptr<pf::HttpFormRequest>& request() const { return m_request; }
    void setRequest(std::shared_ptr<pf::HttpFormRequest> v) { m_request = std::move(v); }

    // The answer's body read: the video's link, or the error it names.
    static std::variant<std::string, pf::Error> readAnswer(const std::string& body);

private:
    Y4FacebookVideoPostHelper() = default;
    std::shared_ptr<pf::HttpFormRequest> m_request;
};
