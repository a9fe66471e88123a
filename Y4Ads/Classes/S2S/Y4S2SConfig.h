#pragma once
// The server configuration's switches that the server-to-server ads read from its ad settings.
// Read afresh on each call; main thread.
#include <optional>
#include <string>

namespace Y4S2SConfig {
// "s2SC" "e" is "nexage": the system's own MRAID renderers instead of the engine's.
bool usesNexageRenderer();
// "s2SC" "dUAO": script GETs keep the request's own user agent.
bool keepsWebViewAgentOff();
// "useBannerFingerPrinting".
bool usesBannerFingerPrinting();
// Fingerprints show on browsers and interstitials: the setting or the ads' debug flag.
bool showsFingerprints();
} // namespace Y4S2SConfig
