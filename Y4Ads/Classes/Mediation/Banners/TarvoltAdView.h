#pragma once
// The house-ad banner's view and the common query parameters of the ads library's own requests.
// See the class comment below the parameters. Main thread.
#include <nlohmann/json.hpp>

class TarvoltAdView {
public:
    // "w" and "h" (the banner's pixel size) always; with full every parameter of the device and app.
    static nlohmann::ordered_json getParametersForRequest(bool full);
};
