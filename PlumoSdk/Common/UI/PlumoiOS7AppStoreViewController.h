#pragma once
// The store sheet on systems from 7.0 on: it never rotates and tells its delegate when it leaves the
// screen, which is how the manager hears of a sheet closed without its close call. Main thread.
#include <memory>

#include "PlumoSdk/Common/UI/PlumoStoreProductSheet.h"

class PlumoiOS7AppStoreViewControllerDelegate {
public:
    virtual ~PlumoiOS7AppStoreViewControllerDelegate() = default;
    virtual void onViewControllerDidDisappear() = 0;
};

class PlumoiOS7AppStoreViewController : public PlumoStoreProductSheet {
protected:
    friend class pf::ViewController;
    PlumoiOS7AppStoreViewController() = default;

public:
    static std::shared_ptr<PlumoiOS7AppStoreViewController> make();
    ~PlumoiOS7AppStoreViewController() override;

    // Not owned: the delegate outlives the sheet or clears itself first.
    PlumoiOS7AppStoreViewControllerDelegate* del() const { return m_del; }
    void setDel(PlumoiOS7AppStoreViewControllerDelegate* del) { m_del = del; }

    bool shouldAutorotate() const override { return false; }
    void viewDidDisappear(bool animated) override;

private:
    PlumoiOS7AppStoreViewControllerDelegate* m_del = nullptr;
};
