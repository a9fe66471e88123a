#pragma once
// The ads debug settings: a grouped table (reached from the overlay's info button) whose rows pick a
// provider per ad kind, close the settings, switch the provider source, switch premium ads off,
// refresh providers or the server configuration, clear cached templates or cache files, and set
// the developer switches. Owned by the overlay's navigation controller; main thread.
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Subscription.h"
#include "Platform/UI/TableView.h"

namespace pf {
class TextField;
}

class Y4AdDebugSettingsViewController : public pf::TableViewController {
public:
    static constexpr const char* kCellIdentifier = "celldeluxe";
    static constexpr int kDefaultSplashTime = 4;

protected:
    friend class pf::ViewController;
    Y4AdDebugSettingsViewController();

public:
    int numberOfSectionsInTableView(pf::TableView&) override { return 3; }
    int tableViewNumberOfRowsInSection(pf::TableView&, int section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(pf::TableView&, int section) override;
    std::shared_ptr<pf::TableViewCell> tableViewCellForRowAtIndexPath(pf::TableView& table,
                                                                      pf::IndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override;

    // The cache clean-up prompt ("Wazzap!"): shown over the table until Continue.
    void showCacheCleanPrompt();
    const std::shared_ptr<pf::View>& cachePrompt() const { return m_cachePrompt; }
    const std::shared_ptr<pf::TextField>& cachePromptField() const { return m_cachePromptField; }
    void cachePromptContinue();
    bool isWaitingForGrid() const { return m_waitingForGrid; }
    // The splash time stepper (1 to 60).
    void stepSplashTime(int delta);
    static int splashTime();

private:
    void gridRefreshed();
    void closeSettings(bool hide);

    std::shared_ptr<pf::View> m_cachePrompt;
    std::shared_ptr<pf::TextField> m_cachePromptField;
    bool m_waitingForGrid = false;
    pf::Subscriptions m_buttonActions;
    pf::Subscription m_gridObserver;
};
