#include "Classes/Sharing/Y4YouTubeSessionManager.h"

namespace {
int s_logouts = 0; // main thread only
}

void Y4YouTubeSessionManager::logout() {
    ++s_logouts;
}

int Y4YouTubeSessionManager::logoutCount() {
    return s_logouts;
}

void Y4YouTubeSessionManager::resetForTests() {
    s_logouts = 0;
}
