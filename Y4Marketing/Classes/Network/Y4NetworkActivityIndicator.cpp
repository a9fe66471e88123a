/*
 * Keeps one process-wide count behind a mutex and derives the platform indicator from it. The
 * indicator is set with the lock held, so threads cannot apply their results out of order.
 */
#include "Y4Marketing/Classes/Network/Y4NetworkActivityIndicator.h"

#include <mutex>

#include "Platform/Net/NetworkActivityIndicator.h"

namespace {
std::mutex g_lock;
int g_count = 0;
} // namespace

void Y4NetworkActivityIndicator::on() {
    std::lock_guard lock(g_lock);
    ++g_count;
    pf::NetworkActivityIndicator::setVisible(g_count > 0);
}

void Y4NetworkActivityIndicator::off() {
    std::lock_guard lock(g_lock);
    // An off() arriving after init() leaves 0, not -1, so the next on() still shows the indicator.
    if (g_count > 0)
        --g_count;
    pf::NetworkActivityIndicator::setVisible(g_count > 0);
}

void Y4NetworkActivityIndicator::init() {
    std::lock_guard lock(g_lock);
    g_count = 0;
    pf::NetworkActivityIndicator::setVisible(false);
}

int Y4NetworkActivityIndicator::count() {
    std::lock_guard lock(g_lock);
    return g_count;
}
