#pragma once
// The ads library's developer switch and overlay: on only while debug mode or the debug view is set
// (nothing in the app sets either). While on, the mediation components hand it the server's provider
// lists and take the developer's selection back, and write their ad events to its log strip over the
// top of the window. Shared overlay made on first use while on; main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/View.h"

namespace pf {
class Button;
struct Notification;
class Label;
class TextView;
class NavigationController;
} // namespace pf

class Y4AdDebugView : public pf::View {
public:
    using NameList = std::vector<std::string>;
    static constexpr int kMaxLogLines = 30;
    static constexpr const char* kBannerSelectionKey = "devel_ad_provider_selection_key";
    static constexpr const char* kInterstitialSelectionKey = "devel_interstitial_ad_provider_selection_key";
    static constexpr const char* kRewardsSelectionKey = "devel_rewards_ad_provider_selection_key";
    static constexpr const char* kVastSelectionKey = "devel_vast_ad_provider_selection_key";
    static constexpr const char* kSourceSelectionKey = "devel_provider_source_selection_key";
    static constexpr const char* kLogDebugEntriesKey = "devel_log_debug_entries_selection_key";
    static constexpr const char* kInternalSource = "Internal source";
    static constexpr const char* kTestProvidersFile = "Y4TestProviders.plist";

    static bool isDebugEnabled();
    // Nil while the switch is off.
    static std::shared_ptr<Y4AdDebugView> sharedView();
    // Time-stamped ("HH:mm:ss: text") into the overlay's log; nothing while off.
    static void logEvent(const std::string& text);

    static void setGridBannerAdProviders(const NameList& list);
    static void setGridInterstitialAdProviders(const NameList& list);
    static void setGridRewardsAdProviders(const NameList& list);
    static void setGridVASTAdProviders(const NameList& list);
    static void setAllAdRewardsProviders(const NameList& list);
    static void setAllVASTAdProviders(const NameList& list);

    // The stored selection as a one-name list, or the kind's full list for none or "All".
    static NameList getDevelBannerAdProviders();
    static NameList getDevelInterstitialAdProviders();
    static NameList getDevelAdRewardsProviders();
    static NameList getDevelVASTAdProviders();
    static NameList getAllAdRewardsProviders() { return getDevelAdRewardsProviders(); }
    static NameList getAllDevelBannerAdProviders();
    static NameList getAllDevelInterstitialAdProviders();
    static NameList getAllDevelAdRewardsProviders();
    static NameList getAllVASTAdProviders();
    static std::optional<NameList> getOverwrittenProviders(const std::string& section);

    static NameList builtInBannerProviders();
    static NameList builtInInterstitialProviders();
    static NameList builtInRewardsProviders();
    static NameList builtInVASTProviders();

    // The stored selection of a kind's key ("All" when none) and the kind's full list.
    static constexpr const char* kSplashAdsKey = "devel_provider_force_ss_ads_selection_key";
    static constexpr const char* kSplashTimeoutKey = "devel_provider_ss_ads_timeout_selection_key";
    // Deletes the cached server-to-server templates of the documents folder; answers how many.
    static int clearS2SData();

protected:
    friend class pf::View;
    explicit Y4AdDebugView(const pf::Rect& frame);

public:
    // Where the overlay sits below the top edge (70 points on a phone, 110 on a tablet unless set)
    // and the colour of its log.
    static void setDebugTopOffset(double offset);
    static double debugTopOffset();
    static void setDebugTextColor(pf::Color color);
    void setLogText(const std::string& line);
    // A posted line (the notification's text) goes to the log as an event; other objects are ignored.
    void setDebugViewMessage(const pf::Notification& notification);
    const std::vector<std::string>& textLines() const { return m_textLines; }
    // Keeps the newest kMaxLogLines and shows them.
    void setTextLines(std::vector<std::string> lines);
    // The log as shown: every kept line, scrolled to the newest.
    const std::shared_ptr<pf::TextView>& logTextView() const { return m_logTextView; }
    // The overlay shows the view given in place of the one it had, with the kept lines.
    void setLogTextView(std::shared_ptr<pf::TextView> view);
    bool isDebugLogEnabled() const { return m_isDebugLogEnabled; }
    void setIsDebugLogEnabled(bool v);

    // The info button: the first tap shows the log, a tap while it shows opens the settings.
    void openSettings();
    // Takes the settings away (and the log too with hide), then reloads each kind marked for it.
    void closeSettings(bool hide);
    bool reloadBannerWhenClosed() const { return m_reloadBannerWhenClosed; }
    void setReloadBannerWhenClosed(bool v) { m_reloadBannerWhenClosed = v; }
    bool reloadInterstitialWhenClosed() const { return m_reloadInterstitialWhenClosed; }
    void setReloadInterstitialWhenClosed(bool v) { m_reloadInterstitialWhenClosed = v; }
    bool reloadAdRewardWhenClosed() const { return m_reloadAdRewardWhenClosed; }
    void setReloadAdRewardWhenClosed(bool v) { m_reloadAdRewardWhenClosed = v; }
    bool reloadVASTAdWhenClosed() const { return m_reloadVASTAdWhenClosed; }
    void setReloadVASTAdWhenClosed(bool v) { m_reloadVASTAdWhenClosed = v; }
    const std::shared_ptr<pf::Button>& settButton() const { return m_settButton; }
    // The overlay shows the button given in place of the one it had; its tap opens the settings.
    void setSettButton(std::shared_ptr<pf::Button> button);
    const std::shared_ptr<pf::NavigationController>& navCont() const { return m_navCont; }
    // Settings replaced while open leave the window: nothing else could close them.
    void setNavCont(std::shared_ptr<pf::NavigationController> navCont);
    // The lists the components handed in (set through the class operations above).
    const NameList& gridBannerAdProviders() const { return m_gridBannerAdProviders; }
    const NameList& gridInterstitialAdProviders() const { return m_gridInterstitialAdProviders; }
    const NameList& gridRewardsAdProviders() const { return m_gridRewardsAdProviders; }
    const NameList& gridVASTAdProviders() const { return m_gridVASTAdProviders; }
    const NameList& allAdRewardsProviders() const { return m_allAdRewardsProviders; }
    const NameList& allVASTAdProviders() const { return m_allVASTAdProviders; }
    // Before systems whose screen sizes follow the orientation, the overlay and the settings turn with
    // the status bar about the screen's centre (width and height swapped in landscape); the overlay
    // keeps its top offset below the top edge as the user sees it.
    void updateDebugOrientation();
    // A device orientation change: the layout follows on the next pass of the run loop.
    void orientationChanged();
    // Touches only on the info button, and while the log shows in a strip at the right edge.
    bool pointInside(pf::Point p) const override;

    // Deletes every file of the caches folder whose name contains the text, ignoring case; an empty
    // text deletes nothing. Answers how many were deleted.
    static int clearCacheFilesContaining(const std::string& text);

    // Tests only: no overlay.
    static void resetForTests();

private:
    std::string joinedTextLines() const;
    void showTextLines();

    bool m_isDebugLogEnabled = false;
    bool m_reloadBannerWhenClosed = false;
    bool m_reloadInterstitialWhenClosed = false;
    bool m_reloadAdRewardWhenClosed = false;
    bool m_reloadVASTAdWhenClosed = false;
    std::shared_ptr<pf::Button> m_settButton;
    std::shared_ptr<pf::NavigationController> m_navCont;
    std::vector<std::string> m_textLines;
    std::shared_ptr<pf::TextView> m_logTextView;
    NameList m_gridBannerAdProviders, m_gridInterstitialAdProviders, m_gridRewardsAdProviders, m_gridVASTAdProviders;
    NameList m_allAdRewardsProviders, m_allVASTAdProviders;
    pf::Subscription m_settAction;
    pf::Subscription m_postObserver;
    pf::Subscription m_orientationObserver;
    pf::Subscription m_orientationRelayout;
};
