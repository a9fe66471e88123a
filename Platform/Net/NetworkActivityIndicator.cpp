/*
 * Keeps one process-wide atomic flag, so setting and reading it need no lock; the last write wins.
 */
#include "Platform/Net/NetworkActivityIndicator.h"

#include <atomic>

namespace pf {

namespace {
std::atomic<bool> g_visible{false};
} // namespace

void NetworkActivityIndicator::setVisible(bool visible) {
    g_visible = visible;
}
bool NetworkActivityIndicator::isVisible() {
    return g_visible;
}

} // namespace pf
