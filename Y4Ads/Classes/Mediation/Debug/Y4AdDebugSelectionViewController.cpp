/*
 * Lets the user pick one ad provider, or "All", for one kind of ad and keeps the choice in user
 * defaults. The provider list is read once, at construction, and the picker's rows are that list
 * shifted by one, with row 0 standing for "All". Loading the view selects the stored row, while
 * chooseRow stores a new one and brings the picker into line.
 */
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugSelectionViewController.h"

#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Label.h"
#include "Y4Ads/Classes/Mediation/Debug/Y4AdDebugView.h"
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"

Y4AdDebugSelectionViewController::Y4AdDebugSelectionViewController(Kind kind, const pf::Rect& rect)
    : m_kind(kind), m_rect(rect), m_adProviders(providersFor(kind)) {}

Y4AdDebugSelectionViewController::~Y4AdDebugSelectionViewController() {
    // The picker may outlive this screen in a view tree still on show.
    if (m_picker) {
        m_picker->setDataSource(nullptr);
        m_picker->setDelegate(nullptr);
    }
}

const char* Y4AdDebugSelectionViewController::selectionKey(Kind kind) {
    switch (kind) {
    case Kind::Interstitials:
        return Y4AdDebugView::kInterstitialSelectionKey;
    case Kind::Rewards:
        return Y4AdDebugView::kRewardsSelectionKey;
    case Kind::VAST:
        return Y4AdDebugView::kVastSelectionKey;
    case Kind::Banners:
        break;
    }
    return Y4AdDebugView::kBannerSelectionKey;
}

std::vector<std::string> Y4AdDebugSelectionViewController::providersFor(Kind kind) {
    switch (kind) {
    case Kind::Interstitials:
        return Y4AdDebugView::getAllDevelInterstitialAdProviders();
    case Kind::Rewards:
        return Y4AdDebugView::getAllDevelAdRewardsProviders();
    case Kind::VAST:
        return Y4AdDebugView::getAllVASTAdProviders();
    case Kind::Banners:
        break;
    }
    return Y4AdDebugView::getAllDevelBannerAdProviders();
}

// Finds the row by name, so a stored choice survives reordering of the list. With providers A and
// B, a stored B sits at index 1 and gives row 2. A missing choice, or a name no longer listed,
// gives row 0.
int Y4AdDebugSelectionViewController::selectedRow() const {
    const auto chosen = pf::UserDefaults::standard().stringForKey(selectionKey(m_kind));
    if (!chosen || *chosen == "All")
        return 0;
    for (std::size_t i = 0; i < m_adProviders.size(); ++i)
        if (m_adProviders[i] == *chosen)
            return int(i) + 1;
    return 0;
}

void Y4AdDebugSelectionViewController::chooseRow(int row) {
    // The upper bound is inclusive because of the extra "All" row: three providers allow rows 0 to
    // 3.
    if (row < 0 || row > int(m_adProviders.size()))
        return;
    pf::UserDefaults::standard().setString(selectionKey(m_kind), row == 0 ? "All" : m_adProviders[row - 1]);
    // The picker is null until loadView runs, so a choice can be stored before then. A row the
    // picker already has is not selected again.
    if (m_picker && m_picker->selectedRowInComponent(0) != row)
        m_picker->selectRowInComponentAnimated(row, 0, false);
}

void Y4AdDebugSelectionViewController::loadView() {
    auto root = pf::View::make<pf::View>(m_rect);
    root->setBackgroundColor(pf::Color{1, 1, 0, 1});
    m_picker = pf::View::make<pf::PickerView>(root->bounds());
    m_picker->setBackgroundColor(pf::Color::white());
    m_picker->setShowsSelectionIndicator(true);
    m_picker->setDataSource(this);
    m_picker->setDelegate(this);
    root->addSubview(m_picker);
    setView(root);
    // Rows come from the data source set above and must be loaded before the stored one can be
    // selected.
    m_picker->reloadAllComponents();
    m_picker->selectRowInComponentAnimated(selectedRow(), 0, false);
    const auto& f = root->frame();
    Y4AdLogSystem::logInfo("Y4AdDebugSelectionViewController frame: " + std::to_string(f.x()) + "," +
                           std::to_string(f.y()) + "," + std::to_string(f.width()) + "," + std::to_string(f.height()));
}

int Y4AdDebugSelectionViewController::pickerViewNumberOfRowsInComponent(pf::PickerView&, int) {
    return int(m_adProviders.size()) + 1;
}

// Does no range check, so row must stay below the row count given above.
std::string Y4AdDebugSelectionViewController::pickerViewTitleForRowForComponent(pf::PickerView&, int row, int) {
    return row == 0 ? "All" : m_adProviders[row - 1];
}
