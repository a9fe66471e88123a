#pragma once
// How much one download of each kind may receive (decoded bytes) and how long its whole transfer may
// take. Everything the backend or a CDN sends is untrusted, so each kind gets a bound that fits what it
// carries; a download past its bound fails and the caller keeps what it had. Main thread only.
#include <cstdint>

enum class Y4DownloadKind {
    Configuration, // the grid and the other small JSON answers of the backend
    ProviderList,  // the ad providers' list
    Container,     // news and gallery containers (zips), streamed to a file
    PromoImage,    // grid icons and promotion pictures
    Media,         // videos, streamed to a file
};

struct Y4DownloadLimit {
    std::int64_t maxBytes = 0;
    double deadline = 0; // seconds for the whole transfer
};

class Y4DownloadLimits {
public:
    static Y4DownloadLimit limitFor(Y4DownloadKind kind);
    // Tests only: a smaller bound for one kind, until resetForTests.
    static void setLimitForTests(Y4DownloadKind kind, Y4DownloadLimit limit);
    static void resetForTests();
};
