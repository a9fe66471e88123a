#pragma once
// The result codes of VAST parsing (0 to 3) and of the VAST players (4 to 11).
enum Y4QXVASTResultCode : int {
    vastResultOK = 0,
    vastResultNotWellFormed = 1,
    vastResultSchemaInvalid = 2,
    vastResultWrapperDepthExceeded = 3,
    vastResultNoPlayableMediaFile = 4,
    vastResultNoNetwork = 5,
    vastResultVideoLoadTimeout = 6,
    vastResultPlayBeforeReady = 7,
    vastResultPlaybackFailed = 8,
    vastResultVideoTooShort = 9,
    vastResultPlayerStalled = 10,
    vastResultAlreadyPlaying = 11,
};
