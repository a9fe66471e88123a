/*
 * Plays back a scripted store sheet: one process-wide script decides whether sheets count as
 * supported and whether, when and with what result a load reports back. A load reads the script
 * when it starts, so a later setScript leaves it unchanged.
 */
#include "PlumoSdk/Common/UI/PlumoStoreProductSheet.h"

#include "Platform/Core/RunLoop.h"

namespace {
PlumoStoreProductSheet::Script g_script;
}

void PlumoStoreProductSheet::setScript(const Script& script) {
    g_script = script;
}
bool PlumoStoreProductSheet::isSupported() {
    return g_script.supported;
}
std::shared_ptr<PlumoStoreProductSheet> PlumoStoreProductSheet::make() {
    return std::make_shared<PlumoStoreProductSheet>();
}

void PlumoStoreProductSheet::loadProductWithIdentifier(const std::string& storeId,
                                                       std::function<void(bool loaded)> completion) {
    m_storeId = storeId;
    // Without a scripted result the completion is never called.
    if (!g_script.loads)
        return;
    const bool loaded = *g_script.loads;
    // Held weakly: a sheet released before the delay ends drops its completion.
    std::weak_ptr<PlumoStoreProductSheet> weak = std::static_pointer_cast<PlumoStoreProductSheet>(shared_from_this());
    pf::RunLoop::main().schedule(g_script.delay, [weak, loaded, completion] {
        if (weak.lock())
            completion(loaded);
    });
}

void PlumoStoreProductSheet::viewDidDisappear(bool animated) {
    if (m_didDisappear)
        m_didDisappear();
    pf::ViewController::viewDidDisappear(animated);
}
