#pragma once
// The developer's pick of one provider for an ad kind (banners, interstitials, rewarded clips or
// VAST ads): a single-column picker with its selection indicator over a yellow view, row 0 "All" and
// then the kind's full list, the stored choice preselected; a row chosen is stored at once under the
// kind's key. Pushed by the ads debug settings; main thread.
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/PickerView.h"
#include "Platform/UI/ViewController.h"

class Y4AdDebugSelectionViewController : public pf::ViewController,
                                         public pf::PickerViewDataSource,
                                         public pf::PickerViewDelegate {
public:
    enum class Kind { Banners, Interstitials, Rewards, VAST };

protected:
    friend class pf::ViewController;
    Y4AdDebugSelectionViewController(Kind kind, const pf::Rect& rect);

public:
    ~Y4AdDebugSelectionViewController() override;
    Kind kind() const { return m_kind; }
    bool isInterstitial() const { return m_kind == Kind::Interstitials; }
    bool isAdReward() const { return m_kind == Kind::Rewards; }
    bool isVASTAd() const { return m_kind == Kind::VAST; }
    const std::vector<std::string>& adProviders() const { return m_adProviders; }
    // The row of the stored choice (0 for none or "All").
    int selectedRow() const;
    void chooseRow(int row);
    const std::shared_ptr<pf::PickerView>& picker() const { return m_picker; }

    // The user-defaults key of a kind's choice.
    static const char* selectionKey(Kind kind);
    // The kind's full list.
    static std::vector<std::string> providersFor(Kind kind);

    void loadView() override;
    int pickerViewNumberOfRowsInComponent(pf::PickerView&, int) override;
    std::string pickerViewTitleForRowForComponent(pf::PickerView&, int row, int) override;
    void pickerViewDidSelectRowInComponent(pf::PickerView&, int row, int) override { chooseRow(row); }

private:
    Kind m_kind;
    pf::Rect m_rect;
    std::vector<std::string> m_adProviders;
    std::shared_ptr<pf::PickerView> m_picker;
};
