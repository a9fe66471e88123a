/*
 * Plays the store's product page from one script shared by all sheets, so setScript has to come
 * before a sheet is loaded.
 */
#include "Platform/Services/StoreProductSheet.h"

#include "Platform/Core/RunLoop.h"

namespace pf {

namespace {
StoreProductSheet::Script g_sheetScript;
}

void StoreProductSheet::setScript(const Script& script) {
    g_sheetScript = script;
}
bool StoreProductSheet::isSupported() {
    return g_sheetScript.supported;
}
std::shared_ptr<StoreProductSheet> StoreProductSheet::make() {
    return ViewController::make<StoreProductSheet>();
}

void StoreProductSheet::loadProductWithIdentifier(const std::string& storeId,
                                                  std::function<void(bool loaded)> completion) {
    m_storeId = storeId;
    if (!g_sheetScript.loads)
        return;
    // Outcome and delay are taken now, so a later setScript does not change a load under way. The
    // weak pointer lets the sheet go meanwhile, and its completion is then dropped.
    const bool loaded = *g_sheetScript.loads;
    std::weak_ptr<StoreProductSheet> weak = std::static_pointer_cast<StoreProductSheet>(shared_from_this());
    RunLoop::main().schedule(g_sheetScript.delay, [weak, loaded, completion] {
        if (weak.lock())
            completion(loaded);
    });
}

void StoreProductSheet::viewDidDisappear(bool animated) {
    if (m_didDisappear)
        m_didDisappear();
    ViewController::viewDidDisappear(animated);
}

} // namespace pf
