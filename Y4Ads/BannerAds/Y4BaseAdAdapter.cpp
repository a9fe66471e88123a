/*
 * Gives banner adapters their shared defaults: a size limit, the fingerprint strip and the load
 * errors. The strip is held both here and by the key window, so replacing it or destroying the
 * adapter must also take it out of the view tree.
 */
#include "Y4Ads/BannerAds/Y4BaseAdAdapter.h"

#include "Platform/UI/Application.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "Y4Ads/Classes/Mediation/Y4FingerprintUtil.h"

Y4BaseAdAdapter::~Y4BaseAdAdapter() {
    if (m_fingerprintView)
        m_fingerprintView->removeFromSuperview();
}

pf::Rect Y4BaseAdAdapter::getMaxAdSizeForOrientation(bool isTablet, bool) {
    return isTablet ? pf::Rect{0, 0, 728, 90} : pf::Rect{0, 0, 320, 50};
}

void Y4BaseAdAdapter::addFingerprint(int index) {
    if (m_fingerprintView)
        m_fingerprintView->removeFromSuperview();
    // The old strip is already gone here, so a null result leaves none showing.
    m_fingerprintView = Y4FingerprintUtil::getFingerprintForType(index, 0);
    if (!m_fingerprintView)
        return;
    if (auto window = pf::Application::shared().keyWindow())
        window->addSubview(m_fingerprintView);
    Y4FingerprintUtil::alignTopRight(*m_fingerprintView);
}

// Keeps only the network error's domain; its own code gives way to the one passed in.
pf::Error Y4BaseAdAdapter::buildY4LoadErrorWithErrorCode(const std::optional<pf::Error>& networkError, int code) {
    return pf::Error{networkError ? networkError->domain : "ad load error", code, ""};
}

pf::Error Y4BaseAdAdapter::buildY4NoFillLoadErrorIsNoFill(const std::optional<pf::Error>& networkError, bool noFill) {
    return buildY4LoadErrorWithErrorCode(networkError, noFill ? kErrorNoFill : kErrorOther);
}
