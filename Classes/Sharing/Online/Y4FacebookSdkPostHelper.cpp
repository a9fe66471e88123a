/*
 * Sends a text, photo or video post as a graph request and turns the outcome into a call on the
 * matching delegate. A post method stores its delegate, starts the request with a handler that
 * holds the helper weakly, and then hooks up progress, which is throttled and passed on through
 * the main queue. The handler and cancelPosting() both finish in endPost(), which drops the
 * delegates and the connection, so progress still queued by then finds nobody to tell.
 */
#include "Classes/Sharing/Online/Y4FacebookSdkPostHelper.h"

#include <cctype>

#include "Classes/Sharing/Online/Y4SharingConfig.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Services/SocialGraph.h"

namespace {
bool facebookSdkPostHelperHasText(const std::string& s) {
    // The bytes are read as unsigned because std::isspace is undefined for negative values, which
    // the bytes of non-ASCII UTF-8 text would be where char is signed.
    for (unsigned char c : s)
        if (!std::isspace(c))
            return true;
    return false;
}

std::optional<std::string> idOf(const nlohmann::json& result) {
    if (!result.is_object() || !result.contains("id"))
        return std::nullopt;
    const auto& id = result["id"];
    // A numeric id is written out as its digits, so 1234 becomes "1234"; a string id is taken
    // without its JSON quotes.
    return id.is_string() ? id.get<std::string>() : id.dump();
}

std::optional<std::string> fileText(const std::string& path) {
    const auto bytes = pf::readFileBytes(path);
    return bytes ? std::optional<std::string>(std::string(bytes->begin(), bytes->end())) : std::nullopt;
}

// Code 3 sets a failed read apart from an answer without an id, which is 1 for a video and 2 for a
// photo. The text names just the file, not its folder.
pf::Error unreadable(const std::string& path) {
    return pf::Error{Y4FacebookSdkPostHelper::kUnknownDomain, 3, "Cannot read " + pf::lastPathComponent(path)};
}
} // namespace

std::shared_ptr<Y4FacebookSdkPostHelper>
Y4FacebookSdkPostHelper::initWithFacebookSdkSessionHelper(std::shared_ptr<Y4FacebookSdkSessionManager> manager) {
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<Y4FacebookSdkPostHelper> helper(new Y4FacebookSdkPostHelper());
    helper->m_facebookSdkSessionManager = std::move(manager);
    return helper;
}

Y4FacebookSdkPostHelper::~Y4FacebookSdkPostHelper() {
    // The handlers hold the helper weakly, so after this the delegate hears nothing more, not even
    // a cancel.
    if (m_requestConnection)
        m_requestConnection->cancel();
}

std::string Y4FacebookSdkPostHelper::videoLinkForId(const std::string& id) {
    return Y4SharingConfig::facebookWebUrl() + "/photo.php?v=" + id;
}

void Y4FacebookSdkPostHelper::endPost() {
    m_textPostDelegate.reset();
    m_imagePostDelegate.reset();
    m_videoPostDelegate.reset();
    // The callback is taken off before the connection is let go, since another holder may keep the
    // connection alive.
    if (m_requestConnection)
        m_requestConnection->setUploadProgress(nullptr);
    m_requestConnection.reset();
}

namespace {
// The connection's progress goes through the helper's throttle.
void watchProgress(const std::shared_ptr<pf::GraphRequestConnection>& c, std::weak_ptr<Y4FacebookSdkPostHelper> weak) {
    // The helper owns the connection and the connection keeps this callback, so a strong pointer
    // here would make a cycle that keeps both alive.
    c->setUploadProgress([weak](std::int64_t sent, std::int64_t written, std::int64_t expected) {
        if (auto me = weak.lock())
            me->requestConnectionDidSendBodyData(sent, written, expected);
    });
}
} // namespace

void Y4FacebookSdkPostHelper::postTextWithLinkLinkNameLinkDescriptionLinkPictureUrlAndDelegate(
    const std::string& message, const std::optional<std::string>& link, const std::optional<std::string>& linkName,
    const std::optional<std::string>& linkDescription, const std::optional<std::string>& linkPictureUrl,
    std::weak_ptr<Y4FacebookSdkPostHelperTextDelegate> delegate) {
    std::vector<pf::GraphParameter> params;
    // A message of nothing but white space is left out of the request.
    if (facebookSdkPostHelperHasText(message))
        params.push_back(pf::GraphParameter::value("message", message));
    // Picture, name and description describe the link, so without a link they are dropped even
    // when given.
    if (link) {
        params.push_back(pf::GraphParameter::value("link", *link));
        if (linkPictureUrl)
            params.push_back(pf::GraphParameter::value("picture", *linkPictureUrl));
        if (linkName)
            params.push_back(pf::GraphParameter::value("name", *linkName));
        if (linkDescription)
            params.push_back(pf::GraphParameter::value("description", *linkDescription));
    }
    // Stored before the request starts, because the handler looks the delegate up in the helper.
    m_textPostDelegate = std::move(delegate);
    std::weak_ptr<Y4FacebookSdkPostHelper> weak = weak_from_this();
    m_requestConnection = pf::SocialGraph::startGraphRequest(
        "me/feed", params, "POST",
        [weak](pf::GraphRequestConnection&, const nlohmann::json&, const std::optional<pf::Error>& error) {
            auto me = weak.lock();
            // The locked pointer also keeps the helper alive through endPost(), even if the
            // delegate lets go of it in its callback.
            if (!me)
                return;
            if (auto d = me->m_textPostDelegate.lock()) {
                if (error)
                    d->facebookPostTextFailed(*error);
                else
                    d->facebookPostTextFinished();
            }
            me->endPost();
        });
    watchProgress(m_requestConnection, weak);
}

void Y4FacebookSdkPostHelper::postImageWithMessageAndDelegate(
    const std::string& imagePath, const std::optional<std::string>& message,
    std::weak_ptr<Y4FacebookSdkPostHelperImageDelegate> delegate) {
    m_imagePostDelegate = std::move(delegate);
    std::weak_ptr<Y4FacebookSdkPostHelper> weak = weak_from_this();
    auto bytes = fileText(imagePath);
    // The failure is queued rather than reported here, so the delegate hears it from the main
    // queue after this method has returned.
    if (!bytes) {
        // An empty photo would be posted as if it were the picture; the delegate hears why not.
        pf::DispatchQueue::main().async([weak, e = unreadable(imagePath)] {
            auto me = weak.lock();
            if (!me)
                return;
            if (auto d = me->m_imagePostDelegate.lock())
                d->facebookPostImageFailed(e);
            me->endPost();
        });
        return;
    }
    std::vector<pf::GraphParameter> params;
    params.push_back(pf::GraphParameter::file("source", std::move(*bytes), pf::lastPathComponent(imagePath)));
    // Unlike a feed post, a photo sends its message even when there is none, as an empty string.
    params.push_back(pf::GraphParameter::value("message", message.value_or(std::string())));
    m_requestConnection = pf::SocialGraph::startGraphRequest(
        "me/photos", params, "POST",
        [weak](pf::GraphRequestConnection&, const nlohmann::json& result, const std::optional<pf::Error>& error) {
            auto me = weak.lock();
            if (!me)
                return;
            if (auto d = me->m_imagePostDelegate.lock()) {
                if (error)
                    d->facebookPostImageFailed(*error);
                else if (idOf(result))
                    d->facebookPostImageFinished();
                else
                    d->facebookPostImageFailed(pf::Error{kUnknownDomain, 2, "The photo got no id"});
            }
            me->endPost();
        });
    watchProgress(m_requestConnection, weak);
}

void Y4FacebookSdkPostHelper::postVideoWithTitleDescriptionAndDelegate(
    const std::string& videoPath, const std::string& title, const std::string& description,
    std::weak_ptr<Y4FacebookSdkPostHelperVideoDelegate> delegate) {
    m_videoPostDelegate = std::move(delegate);
    std::weak_ptr<Y4FacebookSdkPostHelper> weak = weak_from_this();
    auto bytes = fileText(videoPath);
    if (!bytes) {
        pf::DispatchQueue::main().async([weak, e = unreadable(videoPath)] {
            auto me = weak.lock();
            if (!me)
                return;
            if (auto d = me->m_videoPostDelegate.lock())
                d->facebookPostVideoFailed(e);
            me->endPost();
        });
        return;
    }
    const std::string name = pf::lastPathComponent(videoPath);
    std::vector<pf::GraphParameter> params;
    // The form field is named after the file itself, so clip.mp4 goes in a field called
    // "clip.mp4", while a photo uses "source".
    params.push_back(pf::GraphParameter::file(name, std::move(*bytes), name));
    params.push_back(pf::GraphParameter::value("title", title));
    params.push_back(pf::GraphParameter::value("description", description));
    m_requestConnection = pf::SocialGraph::startGraphRequest(
        "me/videos", params, "POST",
        [weak](pf::GraphRequestConnection&, const nlohmann::json& result, const std::optional<pf::Error>& error) {
            auto me = weak.lock();
            if (!me)
                return;
            if (auto d = me->m_videoPostDelegate.lock()) {
                if (error)
                    d->facebookPostVideoFailed(*error);
                else if (const auto id = idOf(result))
                    d->facebookPostVideoFinished(videoLinkForId(*id));
                else
                    d->facebookPostVideoFailed(pf::Error{kUnknownDomain, 1, "The video got no id"});
            }
            me->endPost();
        });
    watchProgress(m_requestConnection, weak);
}

void Y4FacebookSdkPostHelper::requestConnectionDidSendBodyData(long long, long long totalBytesWritten,
                                                               long long totalBytesExpectedToWrite) {
    // Without a positive total there is no fraction to work out, and zero would be a division by
    // zero.
    if (totalBytesExpectedToWrite <= 0)
        return;
    // Divided as doubles and narrowed afterwards, since a float cannot hold large byte counts
    // exactly.
    const float fraction =
        static_cast<float>(static_cast<double>(totalBytesWritten) / static_cast<double>(totalBytesExpectedToWrite));
    // Reports below 1 must be more than 0.1 s apart, but a complete one skips the check. If 40%
    // passes at 10.00 s, 60% at 10.05 s is dropped and 100% at 10.06 s still goes out.
    if (fraction < 1.0f) {
        const double now = pf::Date::now().secondsSinceReference;
        if (now - m_lastTimeProgressUpdated <= 0.1)
            return;
        m_lastTimeProgressUpdated = now;
    }
    // Delegates are told on the main queue, whatever thread the connection reports on.
    pf::DispatchQueue::main().async([weak = weak_from_this(), fraction] {
        // The post may have ended while this block was queued, so helper and delegates are looked
        // up again here.
        auto me = weak.lock();
        if (!me)
            return;
        if (auto d = me->m_textPostDelegate.lock())
            d->facebookPostTextProgress(fraction);
        if (auto d = me->m_imagePostDelegate.lock())
            d->facebookPostImageProgress(fraction);
        if (auto d = me->m_videoPostDelegate.lock())
            d->facebookPostVideoProgress(fraction);
    });
}

void Y4FacebookSdkPostHelper::cancelPosting() {
    // The delegate may drop the last outside pointer to the helper in its callback, and endPost()
    // still has to run after that.
    auto self = shared_from_this();
    if (m_requestConnection)
        m_requestConnection->cancel();
    if (auto d = m_videoPostDelegate.lock()) {
        // Cleared before the call, so neither a late answer nor a second cancel from inside the
        // callback can reach this delegate again.
        m_videoPostDelegate.reset();
        d->facebookPostVideoCanceled();
    } else if (auto d = m_imagePostDelegate.lock()) {
        m_imagePostDelegate.reset();
        d->facebookPostImageCanceled();
    } else if (auto d = m_textPostDelegate.lock()) {
        m_textPostDelegate.reset();
        d->facebookPostTextCanceled();
    }
    endPost();
}
