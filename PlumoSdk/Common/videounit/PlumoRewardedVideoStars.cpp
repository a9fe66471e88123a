/*
 * Turns a rating into five star images and lays them out in a centred row. The constructor lays
 * out the row for rating 0, and setUserRating stores the new value and rebuilds the row from
 * scratch through positionStars.
 */
#include "PlumoSdk/Common/videounit/PlumoRewardedVideoStars.h"

#include <cmath>

#include "Platform/Core/Device.h"
#include "Platform/UI/ImageView.h"
#include "PlumoSdk/Common/videounit/PlumoVideoUnitResources.h"

namespace {
constexpr const char* kFull = "/videounit/plumo_vu_icon_star.png";
constexpr const char* kHalf = "/videounit/plumo_vu_icon_star_half.png";
constexpr const char* kEmpty = "/videounit/plumo_vu_icon_star_empty.png";
} // namespace

std::shared_ptr<PlumoRewardedVideoStars> PlumoRewardedVideoStars::create(const pf::Rect& frame) {
    return pf::View::make<PlumoRewardedVideoStars>(frame);
}

PlumoRewardedVideoStars::PlumoRewardedVideoStars(const pf::Rect& frame) : pf::View(frame) {
    positionStars();
}

void PlumoRewardedVideoStars::setUserRating(float rating) {
    m_userRating = rating;
    positionStars();
}

void PlumoRewardedVideoStars::positionStars() {
    // The old views must leave the parent before the list is cleared, or they would stay visible
    // under the new row.
    for (const auto& v : m_starViews)
        v->removeFromSuperview();
    m_starViews.clear();
    const bool pad = pf::Device::isPad();
    const double w = pad ? 28 : 20, h = pad ? 25 : 18;
    // Truncated to a whole point: a width of 243 with stars 20 wide gives 71.5, so the row starts
    // at 71.
    const double x0 = std::trunc(bounds().size.width / 2 - 5 * w / 2);
    const float r = m_userRating;
    const int whole = static_cast<int>(std::floor(r));
    const bool fraction = r != std::floor(r);
    m_paths.clear();
    // A rating of 3.5 adds three full stars, then a half one at n = 4, where the loop ends, and
    // one empty star follows. Any fraction above 1 counts as a half, so 3.1 looks the same.
    // Ratings above 5 stop at five full stars, and 0 or less leaves all five empty.
    if (r > 0)
        for (int n = 1;; ++n) {
            // The half star follows a full one: a rating below 1 shows one full star.
            m_paths.push_back(n - 1 == whole && whole >= 1 && fraction ? kHalf : kFull);
            if (!(n < r) || n >= 5)
                break;
        }
    while (m_paths.size() < 5)
        m_paths.push_back(kEmpty);
    for (std::size_t i = 0; i < m_paths.size(); ++i) {
        auto star = pf::View::make<pf::ImageView>(pf::Rect{x0 + i * w, 0, w, h});
        star->setImage(PlumoVideoUnitResources::image(m_paths[i]));
        star->setContentMode(pf::ContentMode::ScaleAspectFit);
        addSubview(star);
        m_starViews.push_back(star);
    }
}
