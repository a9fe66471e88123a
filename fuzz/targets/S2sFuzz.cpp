// The server-to-server ads' doors: a kept template (gzip or plain) read back from the documents folder and
// decoded, the parameter string's split, and the texts an ad provider's answer hands the page's bridge
// (tracker lists, fingerprint, headers, close delay, end card sizes), one line of the input each.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FuzzEntries.h"
#include "FuzzFiles.h"
#include "Platform/Core/RunLoop.h"
#include "Y4Ads/Classes/S2S/Y4S2SInterface.h"
#include "Y4Ads/Classes/S2S/Y4S2STemplate.h"

namespace {

// The input's lines, the whole input first.
std::vector<std::string> s2sFuzzPieces(const std::string& text) {
    std::vector<std::string> pieces{text};
    std::size_t start = 0;
    while (pieces.size() < 8) {
        const std::size_t end = text.find('\n', start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    while (pieces.size() < 8)
        pieces.emplace_back();
    return pieces;
}

} // namespace

int corvoFuzzS2s(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    (void)Y4S2STemplate::decodeTemplateData(bytes);
    {
        auto kept = std::make_shared<Y4S2STemplate>();
        kept->setType("clip");
        kept->setProvider("provider");
        kept->setVersion("1");
        if (corvo::fuzz::writeInputFile(kept->getTemplatePath(), data, size))
            (void)kept->getCachedTemplate(); // removes a file that gives no page
        corvo::fuzz::writeInputFile(kept->getTemplatePath(), nullptr, 0);
        (void)kept->getCachedTemplate();
    }

    const std::string text(bytes.begin(), bytes.end());
    const auto pieces = s2sFuzzPieces(text);
    (void)Y4S2SParams::split(pieces[1]);
    auto bridge = std::make_shared<Y4S2SInterface>();
    bridge->setS2sParams(pieces[1]);
    bridge->setImpressionTrackers(pieces[2]);
    bridge->setClickTrackers(pieces[2]);
    bridge->setEndCardImpressionTrackers(pieces[3]);
    bridge->setEndCardClickTrackers(pieces[3]);
    bridge->setBeacon(pieces[4]);
    bridge->setFingerPrint(pieces[5]);
    (void)bridge->fingerprintIndexValue();
    bridge->setShowInterstitialCloseDelayedSeconds(pieces[6]);
    bridge->setCloseUponCompletion(pieces[6]);
    (void)Y4S2SInterface::constructHeaders(pieces[7]);
    (void)Y4S2SInterface::urlEncode(pieces[0]);
    bridge->showEndCardWidthHeight(pieces[0], pieces[6], pieces[7]);
    bridge->cleanUp();
    bridge.reset();
    while (pf::RunLoop::main().runOnce() > 0) {
    }
    return 0;
}
