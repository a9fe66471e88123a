#pragma once
// A creative of the automatic news ("nC"): a news creative with nothing of its own.
#include "Y4Marketing/Classes/Promo/News/Y4NewsCreativeData.h"

class Y4AutoNewsCreativeData : public Y4NewsCreativeData {};
