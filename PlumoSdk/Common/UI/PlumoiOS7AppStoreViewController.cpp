/*
 * Passes the sheet's disappearance to the delegate, if one is set, before the base sheet runs its
 * own callback and the platform's handling.
 */
#include "PlumoSdk/Common/UI/PlumoiOS7AppStoreViewController.h"

std::shared_ptr<PlumoiOS7AppStoreViewController> PlumoiOS7AppStoreViewController::make() {
    return pf::ViewController::make<PlumoiOS7AppStoreViewController>();
}

PlumoiOS7AppStoreViewController::~PlumoiOS7AppStoreViewController() {
    m_del = nullptr;
}

void PlumoiOS7AppStoreViewController::viewDidDisappear(bool animated) {
    if (m_del)
        m_del->onViewControllerDidDisappear();
    PlumoStoreProductSheet::viewDidDisappear(animated);
}
