#pragma once
// Transfers that block their calling thread (pf::fetchBlocking, the SDK's connection) run on worker
// threads the process's end does not wait for by itself; were one still inside the TLS library when
// exit tears it down, the process would crash on its way out. So each such transfer is counted here
// and its sockets are known: an exit hook (pf::addExitHook) shuts every socket, which ends each
// transfer at once whatever its peer does, refuses new ones, and waits a short while for the
// transfers to finish their clean-up. Any thread.
#include <curl/curl.h>

namespace pf {

// Before the transfer: installs the socket and progress callbacks on the handle and counts the
// transfer; false once the process is ending (the caller fails the transfer without starting it).
bool beginBlockingTransfer(CURL* easy);
// After the caller's curl_easy_cleanup of a transfer begun.
void endBlockingTransfer();
// For good: the transfers in flight end as failed, later ones are refused; waits up to `seconds` for
// those in flight to be cleaned up.
void cancelBlockingTransfers(double seconds);
bool blockingTransfersCancelled();
// The transfers begun and not yet ended.
int blockingTransfersInFlight();

} // namespace pf
