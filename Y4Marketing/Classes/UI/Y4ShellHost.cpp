/*
 * Keeps one process-wide weak reference to the host, which install replaces and installed locks.
 */
#include "Y4Marketing/Classes/UI/Y4ShellHost.h"

namespace {
std::weak_ptr<Y4ShellHost> s_host;
}

void Y4ShellHost::install(const std::shared_ptr<Y4ShellHost>& host) {
    s_host = host;
}

std::shared_ptr<Y4ShellHost> Y4ShellHost::installed() {
    return s_host.lock();
}
