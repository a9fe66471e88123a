#pragma once
// The ads library's developer switch and overlay: on only while debug mode or the debug view is set
// (nothing in the app sets either). While on, the mediation components hand it the server's provider
// lists and take the developer's selection back, and write their ad events to its log strip over the
// top of the window. Shared overlay made on first use while on; main thread.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/UI/View.h"

namespace pf {
class Label;
}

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

    explicit Y4AdDebugView(const pf::Rect& frame);
    void setLogText(const std::string& line);
    const std::vector<std::string>& textLines() const { return m_textLines; }
    bool isDebugLogEnabled() const { return m_isDebugLogEnabled; }
    void setIsDebugLogEnabled(bool v);

    // Deletes every file of the caches folder whose name contains the text, ignoring case; an empty
    // text deletes nothing. Answers how many were deleted.
    static int clearCacheFilesContaining(const std::string& text);

    // Tests only: no overlay.
    static void resetForTests();

private:
    bool m_isDebugLogEnabled = true;
    std::vector<std::string> m_textLines;
    std::shared_ptr<pf::Label> m_logTextView;
    NameList m_gridBannerAdProviders, m_gridInterstitialAdProviders, m_gridRewardsAdProviders, m_gridVASTAdProviders;
    NameList m_allAdRewardsProviders, m_allVASTAdProviders;
};
