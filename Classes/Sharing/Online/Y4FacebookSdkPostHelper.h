/*
 * Pairs one delegate interface per kind of post with a single helper that drives them. A caller
 * gets the helper from the factory, starts one post and holds on to the helper until the delegate
 * hears that it finished, failed or was canceled; letting go sooner cancels the request without a
 * word. The post methods share the connection and the throttle time, while each sets just its own
 * delegate.
 */
#pragma once
// Publishes one post to the user's timeline through the social network's client library (signed
// with the session's token): a feed post with an optional link, a photo or a video. One post at a
// time; its delegate (not owned) hears throttled progress on the main queue and one end. A
// cancelled post reports only the cancel. Held by a flow for one publish; main thread.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Error.h"

class Y4FacebookSdkSessionManager;
namespace pf {
class GraphRequestConnection;
}

// Success here means that the request brought no error; the answer is not searched for an id.
class Y4FacebookSdkPostHelperTextDelegate {
public:
    virtual ~Y4FacebookSdkPostHelperTextDelegate() = default;
    // A fraction of the upload, where 1 means that all bytes are sent, not that the post was
    // accepted.
    virtual void facebookPostTextProgress(float progress) = 0;
    virtual void facebookPostTextCanceled() = 0;
    virtual void facebookPostTextFinished() = 0;
    virtual void facebookPostTextFailed(const pf::Error& error) = 0;
};

// Finished is reported when the answer carries an id, though the id itself is not passed on.
class Y4FacebookSdkPostHelperImageDelegate {
public:
    virtual ~Y4FacebookSdkPostHelperImageDelegate() = default;
    virtual void facebookPostImageProgress(float progress) = 0;
    virtual void facebookPostImageCanceled() = 0;
    virtual void facebookPostImageFinished() = 0;
    virtual void facebookPostImageFailed(const pf::Error& error) = 0;
};

class Y4FacebookSdkPostHelperVideoDelegate {
public:
    virtual ~Y4FacebookSdkPostHelperVideoDelegate() = default;
    virtual void facebookPostVideoProgress(float progress) = 0;
    virtual void facebookPostVideoCanceled() = 0;
    // The link comes from videoLinkForId() with the id in the answer.
    virtual void facebookPostVideoFinished(const std::string& videoUrl) = 0;
    virtual void facebookPostVideoFailed(const pf::Error& error) = 0;
};

// Has to be held by a shared_ptr, since the callbacks and cancelPosting() get their pointers from
// the object itself; the factory sees to that.
class Y4FacebookSdkPostHelper : public std::enable_shared_from_this<Y4FacebookSdkPostHelper> {
public:
    // Error domain for failures found on this side: an unreadable file or an answer without an id.
    // Errors from the request keep their own.
    static constexpr const char* kUnknownDomain = "UNKNOWN";

    static std::shared_ptr<Y4FacebookSdkPostHelper>
    initWithFacebookSdkSessionHelper(std::shared_ptr<Y4FacebookSdkSessionManager> manager);
    ~Y4FacebookSdkPostHelper();

    void postTextWithLinkLinkNameLinkDescriptionLinkPictureUrlAndDelegate(
        const std::string& message, const std::optional<std::string>& link, const std::optional<std::string>& linkName,
        const std::optional<std::string>& linkDescription, const std::optional<std::string>& linkPictureUrl,
        std::weak_ptr<Y4FacebookSdkPostHelperTextDelegate> delegate);
    // Photo and video posts read the whole file into memory on the calling thread before the
    // upload starts.
    void postImageWithMessageAndDelegate(const std::string& imagePath, const std::optional<std::string>& message,
                                         std::weak_ptr<Y4FacebookSdkPostHelperImageDelegate> delegate);
    void postVideoWithTitleDescriptionAndDelegate(const std::string& videoPath, const std::string& title,
                                                  const std::string& description,
                                                  std::weak_ptr<Y4FacebookSdkPostHelperVideoDelegate> delegate);
    // The connection's upload progress (any thread).
    void requestConnectionDidSendBodyData(long long bytesWritten, long long totalBytesWritten,
                                          long long totalBytesExpectedToWrite);
    // Tells at most one delegate, looking for video, then image, then text; with no delegate set
    // it just clears up.
    void cancelPosting();

    const std::shared_ptr<Y4FacebookSdkSessionManager>& facebookSdkSessionManager() const {
        return m_facebookSdkSessionManager;
    }
    void setFacebookSdkSessionManager(std::shared_ptr<Y4FacebookSdkSessionManager> v) {
        m_facebookSdkSessionManager = std::move(v);
    }
    const std::shared_ptr<pf::GraphRequestConnection>& requestConnection() const { return m_requestConnection; }
    // Replaces the pointer only; a request already running is not cancelled by this.
    void setRequestConnection(std::shared_ptr<pf::GraphRequestConnection> v) { m_requestConnection = std::move(v); }
    // Null when no delegate is set or when it has been destroyed; the same holds for the other
    // two.
    std::shared_ptr<Y4FacebookSdkPostHelperTextDelegate> textPostDelegate() const { return m_textPostDelegate.lock(); }
    void setTextPostDelegate(std::weak_ptr<Y4FacebookSdkPostHelperTextDelegate> v) {
        m_textPostDelegate = std::move(v);
    }
    std::shared_ptr<Y4FacebookSdkPostHelperImageDelegate> imagePostDelegate() const {
        return m_imagePostDelegate.lock();
    }
    void setImagePostDelegate(std::weak_ptr<Y4FacebookSdkPostHelperImageDelegate> v) {
        m_imagePostDelegate = std::move(v);
    }
    std::shared_ptr<Y4FacebookSdkPostHelperVideoDelegate> videoPostDelegate() const {
        return m_videoPostDelegate.lock();
    }
    void setVideoPostDelegate(std::weak_ptr<Y4FacebookSdkPostHelperVideoDelegate> v) {
        m_videoPostDelegate = std::move(v);
    }
    double lastTimeProgressUpdated() const { return m_lastTimeProgressUpdated; }
    void setLastTimeProgressUpdated(double v) { m_lastTimeProgressUpdated = v; }
    // The video link for an id.
    static std::string videoLinkForId(const std::string& id);

private:
    Y4FacebookSdkPostHelper() = default;
    // Forgets the delegates and the connection without telling anyone, so the outcome must be
    // reported first.
    void endPost();

    std::shared_ptr<Y4FacebookSdkSessionManager> m_facebookSdkSessionManager;
    // Set while a request runs. It stays null for a post whose file could not be read, as no
    // request is started then.
    std::shared_ptr<pf::GraphRequestConnection> m_requestConnection;
    std::weak_ptr<Y4FacebookSdkPostHelperTextDelegate> m_textPostDelegate;
    std::weak_ptr<Y4FacebookSdkPostHelperImageDelegate> m_imagePostDelegate;
    std::weak_ptr<Y4FacebookSdkPostHelperVideoDelegate> m_videoPostDelegate;
    // In seconds on the clock of pf::Date. It carries over from one post to the next, so the
    // throttle does too.
    double m_lastTimeProgressUpdated = 0;
};
