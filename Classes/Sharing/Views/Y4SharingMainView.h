#pragma once
// The first page of the sharing screen: "Share to:" (or, when sharing a just-published video's
// link, the service's logo, a done text and "Share link:"), an optional Play button and one button
// per available flow. A flow button passes two gates before it fires the flow-chosen action: the
// network destinations are refused offline, and the first share to anything but the photo library
// asks for the user's age; under 14 only the photo-library button stays. Shared view of the
// screen's tree; main thread.
#include <memory>
#include <string>
#include <vector>

#include "Classes/Sharing/Views/Y4SharingCommonView.h"
#include "Classes/Sharing/Y4AgeScreeningView.h"
#include "Platform/Core/Error.h"

class Y4SharingMainView : public Y4SharingCommonView, public Y4AgeScreeningViewDelegate {
public:
    void loadViewWithFrame(const pf::Rect& frame) override;
    void viewDidAppear() override;
    const std::vector<std::shared_ptr<Y4SharingFlow>>& flows() const { return m_flows; }
    const std::vector<std::shared_ptr<pf::Button>>& buttons() const { return m_buttons; }
    bool playButtonVisible() const { return m_playButtonVisible; }
    void setPlayButtonVisible(bool v) { m_playButtonVisible = v; }
    const std::shared_ptr<Y4SharingFlow>& linkSharingFlow() const { return m_linkSharingFlow; }
    void setLinkSharingFlow(std::shared_ptr<Y4SharingFlow> f) { m_linkSharingFlow = std::move(f); }
    bool publishFinished() const { return m_publishFinished; }
    const std::shared_ptr<Y4AgeScreeningView>& ageScreen() const { return m_ageScreen; }
    const std::shared_ptr<pf::Button>& playButton() const { return m_playButton; }
    // The button of a flow id, or null.
    std::shared_ptr<pf::Button> buttonForId(const std::string& id) const;

    std::shared_ptr<pf::Button> createButtonForId(const std::string& id);
    std::shared_ptr<pf::Button> createButtonForIdWithTextAndIcon(const std::string& id, const std::string& text,
                                                                 const std::string& iconName);
    static std::string findIconForLinkFlow(const Y4SharingFlow& flow);
    static std::string findDoneStringForLinkFlow(const Y4SharingFlow& flow);
    void onPlayPress();
    void onSharePress(const std::shared_ptr<pf::Button>& button);
    void hideAllNotAllowedButtons();
    void showNoInternetConnectionDialogForFlow(const Y4SharingFlow& flow);
    static std::string findNoInternetConnectionMessageForFlow(const Y4SharingFlow& flow);
    void onPublishFinishForFlow(const std::shared_ptr<Y4SharingFlow>& flow);
    void onPublishErrorForFlow(const pf::Error& error, const std::shared_ptr<Y4SharingFlow>& flow);

    // Age screen.
    void okButtonPressed(Y4AgeScreeningView& ageScreen) override;
    void removeAgeScreenView(Y4AgeScreeningView& ageScreen) override;
    void shareToPhotos(Y4AgeScreeningView& ageScreen) override;

private:
    std::shared_ptr<Y4SharingFlow> flowOfButton(const pf::Button& button) const;

    std::shared_ptr<Y4AgeScreeningView> m_ageScreen;
    bool m_playButtonVisible = false;
    std::shared_ptr<Y4SharingFlow> m_linkSharingFlow;
    std::vector<std::shared_ptr<Y4SharingFlow>> m_flows;
    std::vector<std::shared_ptr<pf::Button>> m_buttons;
    bool m_publishFinished = false;
    std::shared_ptr<pf::Button> m_playButton;
    pf::Subscriptions m_actions;

protected:
    friend class pf::View;
    explicit Y4SharingMainView(std::vector<std::shared_ptr<Y4SharingFlow>> flows);
};
