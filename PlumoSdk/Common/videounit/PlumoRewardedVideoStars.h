#pragma once
// A row of five rating stars, centred, with half stars. Main thread.
#include <string>
#include <vector>

#include "Platform/UI/View.h"

class PlumoRewardedVideoStars : public pf::View {
public:
    // Five empty stars.
    static std::shared_ptr<PlumoRewardedVideoStars> create(const pf::Rect& frame);
    float userRating() const { return m_userRating; }
    void setUserRating(float rating);
    // The image path of each star, in order (what positionStars laid out).
    const std::vector<std::string>& starPaths() const { return m_paths; }

protected:
    explicit PlumoRewardedVideoStars(const pf::Rect& frame);
    friend class pf::View;

private:
    void positionStars();

    float m_userRating = 0;
    std::vector<std::string> m_paths;
    std::vector<std::shared_ptr<pf::View>> m_starViews;
};
