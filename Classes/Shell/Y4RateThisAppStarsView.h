#pragma once
// The rate dialog's stars: one star button that shows its kind (plain, happy, sad, neutral) filled
// or empty, and the row of stars that follows a finger along it, selecting every star up to the
// one under the finger and telling its delegate. The stars take no touches themselves; the row
// does. Owned by their superview; main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/UI/Button.h"

class Y4RateThisAppStarView : public pf::Button {
protected:
    friend class pf::View;
    Y4RateThisAppStarView() = default;

public:
    enum Type : std::int32_t { Plain = 0, Happy = 1, Sad = 2, Neutral = 3 };

    static std::shared_ptr<Y4RateThisAppStarView> starWithTypeAndSelected(std::int32_t type, bool selected);
    // The rate dialog's image file for a kind and state.
    static std::string imageFileName(std::int32_t type, bool selected);

    void updateImage();
    std::int32_t starType() const { return m_starType; }
    void setStarType(std::int32_t type);
    bool starSelected() const { return m_starSelected; }
    void setStarSelected(bool selected);

private:
    std::int32_t m_starType = Plain;
    bool m_starSelected = false;
};

class Y4RateThisAppStarsViewDelegate {
public:
    virtual ~Y4RateThisAppStarsViewDelegate() = default;
    // index: the chosen star, from 0.
    virtual void starsSelectionChanged(int index) = 0;
};

class Y4RateThisAppStarsView : public pf::View {
protected:
    friend class pf::View;
    Y4RateThisAppStarsView() = default;
    using pf::View::View;

public:
    // n stars side by side: sad first, happy last, neutral in the middle, plain between.
    static std::shared_ptr<Y4RateThisAppStarsView> initWithStars(std::int32_t count);

    void starPressed(const Y4RateThisAppStarView* star);
    void hadleTouches(const pf::TouchSet& touches);
    void touchesBegan(const pf::TouchSet& touches, const pf::Event* event) override;
    void touchesMoved(const pf::TouchSet& touches, const pf::Event* event) override;
    void touchesEnded(const pf::TouchSet& touches, const pf::Event* event) override;
    void touchesCancelled(const pf::TouchSet&, const pf::Event*) override {}

    Y4RateThisAppStarsViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(Y4RateThisAppStarsViewDelegate* d) { m_delegate = d; }
    const std::vector<std::shared_ptr<Y4RateThisAppStarView>>& stars() const { return m_stars; }
    void setStars(std::vector<std::shared_ptr<Y4RateThisAppStarView>> s) { m_stars = std::move(s); }

private:
    Y4RateThisAppStarsViewDelegate* m_delegate = nullptr;
    std::vector<std::shared_ptr<Y4RateThisAppStarView>> m_stars;
};
