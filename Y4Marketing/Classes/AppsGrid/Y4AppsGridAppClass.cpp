/*
 * Gathers the install state of an app's free and paid editions item by item, then decides which
 * edition is shown. Record all items of the class before asking, since a later one can change the
 * answer.
 */
#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridAppClass.h"

#include "Y4Marketing/Classes/AppsGrid/Y4AppsGridItem.h"

void Y4AppsGridAppClass::setInstallStateForAppItem(const Y4AppsGridItem& item, std::optional<bool> isThisAppItem) {
    if (item.isFreeApp())
        m_freeAppInstalled = item.isAppInstalled();
    else
        m_paidAppInstalled = item.isAppInstalled();
    if (isThisAppItem ? *isThisAppItem : item.isThisAppItem())
        m_thisAppClass = true;
}

bool Y4AppsGridAppClass::shouldShowAppInGrid(const Y4AppsGridItem& item) const {
    if (item.isFreeApp())
        return !m_paidAppInstalled;
    // With only the free edition installed, the paid one is shown for this app's own class but not
    // for others.
    return m_thisAppClass ? (m_paidAppInstalled || m_freeAppInstalled) : m_paidAppInstalled;
}
