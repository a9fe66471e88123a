#pragma once
// A small yes/no banner of the shared-video screens: YES opens its URL with the system, NO tells
// the delegate (not owned) to take the banner away. Nothing in the app shows it. Main thread.
#include <memory>
#include <string>

#include "Platform/UI/Button.h"
#include "Platform/UI/Label.h"
#include "Platform/UI/View.h"

class MediaGalleryAlertViewDelegate {
public:
    virtual ~MediaGalleryAlertViewDelegate() = default;
    virtual void closeMediaGalleryAlertView() {}
};

class MediaGalleryAlertView : public pf::View {
protected:
    friend class pf::View;
    MediaGalleryAlertView() = default;
    using pf::View::View;

public:
    static std::shared_ptr<MediaGalleryAlertView>
    initWithTitleUrlDelegate(const std::string& title, const std::string& url,
                             std::weak_ptr<MediaGalleryAlertViewDelegate> d);
    void openURL();

    const std::string& url() const { return m_url; }
    const std::shared_ptr<pf::Label>& titleLabel() const { return m_label; }
    const std::shared_ptr<pf::Button>& yesButton() const { return m_yes; }
    const std::shared_ptr<pf::Button>& noButton() const { return m_no; }

private:
    std::string m_url;
    std::weak_ptr<MediaGalleryAlertViewDelegate> m_delegate;
    std::shared_ptr<pf::Label> m_label;
    std::shared_ptr<pf::Button> m_yes, m_no;
};
