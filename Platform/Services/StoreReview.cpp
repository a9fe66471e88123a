/*
 * Counts review requests in one process-wide integer that only a reset returns to zero.
 */
#include "Platform/Services/StoreReview.h"

namespace pf {

namespace {
int s_requests = 0; // main thread only
}

void StoreReview::requestReview() {
    ++s_requests;
}

int StoreReview::requestCount() {
    return s_requests;
}

void StoreReview::resetForTests() {
    s_requests = 0;
}

} // namespace pf
