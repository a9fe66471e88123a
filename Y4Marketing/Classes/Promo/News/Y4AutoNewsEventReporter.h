#pragma once
// The event reporter of the automatic news ("auto"), which also tells of a news already shown.
#include "Y4Marketing/Classes/Promo/News/Y4NewsEventReporter.h"

class Y4AutoNewsEventReporter : public Y4NewsEventReporter {
public:
    Y4AutoNewsEventReporter() { setNewsType("auto"); }
    void onNewsAlreadyShown();
};
