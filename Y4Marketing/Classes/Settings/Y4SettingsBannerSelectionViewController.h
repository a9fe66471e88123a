#pragma once
// The developer's ad-provider picker: "All" and then each provider the app offers, for the banner
// or the interstitial; the choice is stored ("devel_ad_provider_selection_key" or
// "devel_interstitial_ad_provider_selection_key") and the ad layer told at once. Pushed by the
// settings screen; main thread only.
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/PickerView.h"
#include "Platform/UI/ViewController.h"

class Y4SettingsBannerSelectionViewController : public pf::ViewController,
                                                public pf::PickerViewDataSource,
                                                public pf::PickerViewDelegate {
public:
    static constexpr const char* kBannerKey = "devel_ad_provider_selection_key";
    static constexpr const char* kInterstitialKey = "devel_interstitial_ad_provider_selection_key";

protected:
    friend class pf::ViewController;
    explicit Y4SettingsBannerSelectionViewController(const pf::Rect& frame) : m_rect(frame) {}

public:
    void viewDidLoad() override;

    int numberOfComponentsInPickerView(pf::PickerView& picker) override;
    int pickerViewNumberOfRowsInComponent(pf::PickerView& picker, int component) override;
    std::string pickerViewTitleForRowForComponent(pf::PickerView& picker, int row, int component) override;
    double pickerViewWidthForComponent(pf::PickerView& picker, int component) override;
    void pickerViewDidSelectRowInComponent(pf::PickerView& picker, int row, int component) override;

    bool isInterstitial() const { return m_isInterstitial; }
    void setIsInterstitial(bool interstitial) { m_isInterstitial = interstitial; }
    const std::vector<std::string>& adProviders() const { return m_adProviders; }
    void setAdProviders(std::vector<std::string> providers) { m_adProviders = std::move(providers); }
    const pf::Rect& rect() const { return m_rect; }
    void setRect(const pf::Rect& r) { m_rect = r; }
    const std::shared_ptr<pf::PickerView>& picker() const { return m_picker; }

private:
    bool m_isInterstitial = false;
    std::vector<std::string> m_adProviders;
    pf::Rect m_rect;
    std::shared_ptr<pf::PickerView> m_picker;
};
