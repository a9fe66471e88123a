#include "Classes/Sharing/Y4AgeScreeningView.h"

#include "Platform/Core/UserDefaults.h"

bool Y4AgeScreeningView::hasUserPassedAgeGate() {
    return pf::UserDefaults::standard().integerForKey(kUserSelectedAgeKey) > 13;
}
