#pragma once
// One destination of the sharing screen (photo library, mail, an online service) for one kind of
// content (an image, the recorded video or a link). The screen's states ask the flow step by step
// whether it converts, edits a message, signs in and shows a publishing page, and hand it task
// feedbacks for the long steps. Flows are shared objects owned by the main view's flow list; main
// thread only (a video flow exports on a worker thread and reports on the main thread).
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/Core/PropertyList.h"

class Y4TaskFeedback;
class Y4ViewController;

// Characters (code points) of UTF-8 text, as the sharing texts' length limits count them.
inline std::size_t y4CharacterCount(const std::string& text) {
    std::size_t n = 0;
    for (unsigned char c : text)
        n += (c & 0xC0) != 0x80;
    return n;
}

enum Y4ShareType : unsigned { Y4ShareTypeImage = 0, Y4ShareTypeVideo = 1, Y4ShareTypeLink = 2 };

// Raised by an operation the flow does not support (no reason).
class Y4SharingFlowUnsupportedOperationException : public std::logic_error {
public:
    Y4SharingFlowUnsupportedOperationException() : std::logic_error("Y4SharingFlowUnsupportedOperationException") {}
};

// Declares a flow class's name and its place under its base (the arguments after the name).
#define Y4_SHARING_FLOW_CLASS(Name, ...)                                                                               \
    std::string className() const override {                                                                           \
        return #Name;                                                                                                  \
    }                                                                                                                  \
    bool isKindOfClass(const std::string& name) const override {                                                       \
        return name == #Name || __VA_ARGS__::isKindOfClass(name);                                                      \
    }

class Y4SharingFlow {
public:
    virtual ~Y4SharingFlow() = default;

    // The name its saved keys start with ("Y4MailVideoSharingFlow").
    virtual std::string className() const = 0;
    // Whether the flow is of the named class or of a class derived from it (every video flow is a
    // "Y4AbstractVideoSharingFlow"). A class declared with Y4_SHARING_FLOW_CLASS adds its own name.
    virtual bool isKindOfClass(const std::string& name) const { return name == className(); }
    virtual void saveDataToDictionary(pf::PlistDict& dictionary) const = 0;
    virtual void restoreDataFromDictionary(const pf::PlistDict& dictionary) = 0;
    // The keys (after "<class name>.") a saved record of this flow holds whenever it was saved
    // whole; a record without one of them is not restored.
    virtual std::vector<std::string> requiredDataKeys() const { return {}; }
    virtual const std::string& id() const = 0;
    virtual void setId(const std::string& id) = 0;
    virtual unsigned shareType() const = 0;
    virtual bool isAvailable() const = 0;
    virtual bool shouldConvert() const = 0;
    virtual void convertWithFeedback(const std::shared_ptr<Y4TaskFeedback>& feedback) = 0;
    virtual void cancelConverting() = 0;
    virtual bool shouldAuthorize() const = 0;
    virtual bool shouldSaveData() const = 0;
    virtual bool shouldShowAuthorizingView() const = 0;
    virtual void authorizeWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                                        const std::shared_ptr<Y4ViewController>& controller) = 0;
    virtual bool canCancelAuthorization() const = 0;
    virtual void cancelAuthorizing() = 0;
    virtual void setShareFile(const std::string& path) = 0;
    virtual bool shouldEditMessage() const = 0;
    virtual const std::string& message() const = 0;
    virtual void setMessage(const std::string& message) = 0;
    virtual bool shouldShowPublishingView() const = 0;
    virtual void publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                                      const std::shared_ptr<Y4ViewController>& controller) = 0;
    virtual bool canCancelPublishing() const = 0;
    virtual void cancelPublishing() = 0;
    virtual bool shouldOpenLinkSharing() const = 0;
    virtual std::optional<std::string> shareLink() const = 0;

    // Optional answers some flows give: the editor's placeholder, the title of a video and the
    // picture of a published video.
    virtual std::optional<std::string> messagePlaceholder() const { return std::nullopt; }
    // Whether the flow has a placeholder of its own (possibly none); the editor keeps the one it
    // shows for flows that have not.
    virtual bool answersMessagePlaceholder() const { return false; }
    virtual std::optional<std::string> videoTitle() const { return std::nullopt; }
    // Only video flows keep a title.
    virtual void setVideoTitle(const std::string& /*title*/) {}
    virtual std::optional<std::string> videoThumbnailUrl() const { return std::nullopt; }
};
