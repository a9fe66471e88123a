#pragma once
// A developer screen that picks the development backend instance the SDK talks to: a grouped table
// of three sections ("Plumo Settings" with no rows, "BE name:" with one subtitle row per instance,
// the chosen one checked, and a "Close" row). Closing stores the chosen name under "plumo_dgaeeee",
// after which the SDK uses that instance's URLs. The delegate is not owned. Main thread only.
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/TableView.h"

class PlumoDebugSettingsDelegate {
public:
    virtual ~PlumoDebugSettingsDelegate() = default;
    virtual void closePlumoDebugSettings() {}
};

class PlumoDebugSettingsViewController : public pf::TableViewController {
public:
    static constexpr const char* kCellIdentifier = "celldeluxe";

protected:
    friend class pf::ViewController;
    // The screen is grouped whatever style is asked for.
    PlumoDebugSettingsViewController(pf::TableViewStyle style, std::weak_ptr<PlumoDebugSettingsDelegate> delegate);

public:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

    int numberOfSections() const { return 3; }
    int numberOfRowsInSection(int section) const;
    std::string titleForHeaderInSection(int section) const;
    std::string textForRow(int section, int row) const;
    bool isRowChecked(int section, int row) const;
    void didSelectRowAtIndexPath(int section, int row);
    void closeMe();
    void reloadData();

    const std::vector<std::string>& envs() const { return m_envs; }
    int selIndex() const { return m_selIndex; }

    int numberOfSectionsInTableView(pf::TableView& table) override;
    int tableViewNumberOfRowsInSection(pf::TableView& table, int section) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(pf::TableView& table, int section) override;
    std::shared_ptr<pf::TableViewCell> tableViewCellForRowAtIndexPath(pf::TableView& table,
                                                                      pf::IndexPath path) override;
    void tableViewDidSelectRowAtIndexPath(pf::TableView& table, pf::IndexPath path) override;

private:
    std::weak_ptr<PlumoDebugSettingsDelegate> m_del;
    std::vector<std::string> m_envs;
    int m_selIndex = 0; // -1 when the stored name is not in the list
};
