#pragma once
// The server configuration's switches that the server-to-server ads read from its ad settings.
// Read afresh on each call; main thread.
#include <memory>
#include <optional>
#include <string>

namespace pf {
class View;
}

namespace Y4S2SConfig {
// "s2SC" "e" is "nexage": the system's own MRAID renderers instead of the engine's.
bool usesNexageRenderer();
// "s2SC" "dUAO": script GETs keep the request's own user agent.
bool keepsWebViewAgentOff();
// "useBannerFingerPrinting".
bool usesBannerFingerPrinting();
// Fingerprints show on browsers and interstitials: the setting or the ads' debug flag.
bool showsFingerprints();
// Replaces the strip on the key window with the fingerprint of the index and ad type (none when the
// configuration gives none), at the window's top-right corner.
void placeFingerprint(std::shared_ptr<pf::View>& strip, int index, int type);
} // namespace Y4S2SConfig
