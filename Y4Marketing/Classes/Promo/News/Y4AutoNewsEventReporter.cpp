/*
 * Sends the already-shown event in the main group without further details.
 */
#include "Y4Marketing/Classes/Promo/News/Y4AutoNewsEventReporter.h"

void Y4AutoNewsEventReporter::onNewsAlreadyShown() {
    send("already-shown", kGroupMain, {}, {}, {}, {});
}
