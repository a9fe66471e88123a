#pragma once
// The automatic news ("nC"): news data with nothing of its own.
#include "Y4Marketing/Classes/Promo/News/Y4NewsData.h"

class Y4AutoNewsData : public Y4NewsData {};
