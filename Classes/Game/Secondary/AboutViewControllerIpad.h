#pragma once
// The older tablet about screen: the bundle's about text on black; a touch that ends anywhere closes
// it through its delegate, the game screen. Nothing in the app's start path opens it. Main thread.
#include <memory>

#include "Platform/UI/ViewController.h"

namespace pf {
class ImageView;
class TextView;
} // namespace pf

class AboutViewControllerIpadDelegate {
public:
    virtual ~AboutViewControllerIpadDelegate() = default;
    virtual void closeAbout() {}
};

class AboutViewControllerIpad : public pf::ViewController {
protected:
    friend class pf::ViewController;
    AboutViewControllerIpad() = default;

public:
    // The maker's website, opened by openAboutUrl.
    static constexpr const char* kMakerWebsite = "https://www.y4vontal.example/";

    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override { return kMaskAll; }
    bool shouldAutorotateToInterfaceOrientation(int) const override { return true; }
    void touchesBegan(const pf::TouchSet&, const pf::Event*) override {}
    void touchesMoved(const pf::TouchSet&, const pf::Event*) override {}
    void touchesEnded(const pf::TouchSet& touches, const pf::Event* event) override;
    void touchesCancelled(const pf::TouchSet&, const pf::Event*) override {}

    void closeAbout();
    void openAboutUrl();

    void setDelegate(std::weak_ptr<AboutViewControllerIpadDelegate> d) { m_delegate = std::move(d); }
    const std::shared_ptr<pf::TextView>& aboutText() const { return m_aboutText; }

private:
    std::shared_ptr<pf::TextView> m_aboutText;
    std::shared_ptr<pf::ImageView> m_imgView;
    std::weak_ptr<AboutViewControllerIpadDelegate> m_delegate;
};
