#pragma once
// Tells the maker's backend about each finished video upload: a signed POST to the backend's
// register-upload path whose body is the video service's answer. Its answer is ignored and nothing
// is retried. Shared object; main thread.
#include <memory>
#include <string>

class Y4AsyncHttpRequest;

class Y4YouTubeVideoGaeReporter : public std::enable_shared_from_this<Y4YouTubeVideoGaeReporter> {
public:
    void reportSuccessfulUploadToGaeWithResponseBody(const std::string& videoUrl, const std::string& responseBody);
    void asyncGaeRequestFinished(Y4AsyncHttpRequest& request);
};
