#pragma once
// The free and paid editions of one app in a group: which of them is installed, and whether the
// class is this app's own. Decides which edition the grid shows. Built and used by the group parse;
// main thread.
#include <optional>

class Y4AppsGridItem;

class Y4AppsGridAppClass {
public:
    // A free item records whether the free edition is installed, a paid one the paid edition (a later
    // one of the same kind overwrites); this app's own item marks the class as its own. A caller that
    // already knows whether the item is this app's own says so.
    void setInstallStateForAppItem(const Y4AppsGridItem& item, std::optional<bool> isThisAppItem = std::nullopt);
    bool shouldShowAppInGrid(const Y4AppsGridItem& item) const;

    bool paidAppInstalled() const { return m_paidAppInstalled; }
    bool freeAppInstalled() const { return m_freeAppInstalled; }
    bool thisAppClass() const { return m_thisAppClass; }

private:
    bool m_paidAppInstalled = false;
    bool m_freeAppInstalled = false;
    bool m_thisAppClass = false;
};
