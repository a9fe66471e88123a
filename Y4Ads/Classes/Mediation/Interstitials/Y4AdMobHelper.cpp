/*
 * Copies the configured birthday and gender into a request's targeting, leaving a field untouched
 * when there is no usable value.
 */
#include "Y4Ads/Classes/Mediation/Interstitials/Y4AdMobHelper.h"

#include "Y4Ads/Classes/Mediation/Y4AdManagerHelper.h"

void Y4AdMobHelper::addGenderAndAgeToRequest(Y4SimulatedAdTargeting& request) {
    if (auto birthday = Y4AdManagerHelper::getUserDateOfBirth())
        request.birthday = *birthday;
    const int gender = Y4AdManagerHelper::getUserGenderInt();
    if (gender == 1 || gender == 2)
        request.gender = gender;
}
