#pragma once
// The in-app store product sheet that shows another app's store page. This desktop has
// no store, so the sheet answers "no support" and store links go to the URL opener; tests and
// scripted runs install a scripted sheet (supported, and loading a product after a delay with a
// given outcome, or never). Main thread only.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Platform/UI/ViewController.h"

namespace pf {

class StoreProductSheet : public ViewController {
protected:
    friend class ViewController;
    StoreProductSheet() = default;

public:
    struct Script {
        bool supported = false;
        std::optional<bool> loads; // none: the load never answers
        double delay = 0;          // seconds of run-loop time before the answer
    };
    static void setScript(const Script& script);
    static bool isSupported();
    static std::shared_ptr<StoreProductSheet> make();

    // Loads the product page of a store id; the answer (loaded or not) comes on the main run loop.
    void loadProductWithIdentifier(const std::string& storeId, std::function<void(bool loaded)> completion);
    const std::string& storeId() const { return m_storeId; }
    // Told when the sheet leaves the screen (the close button or a dismissal).
    void setDidDisappear(std::function<void()> fn) { m_didDisappear = std::move(fn); }
    void viewDidDisappear(bool animated) override;

private:
    std::string m_storeId;
    std::function<void()> m_didDisappear;
};

} // namespace pf
