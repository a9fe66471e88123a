#pragma once
// The SDK's store product sheet is the platform's (see Platform/Services/StoreProductSheet.h).
#include "Platform/Services/StoreProductSheet.h"

using PlumoStoreProductSheet = pf::StoreProductSheet;
