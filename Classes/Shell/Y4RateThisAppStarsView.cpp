/*
 * Draws a row of rating stars and turns touches into a selection. The row handles the touches
 * itself, finds the star under the finger and fills the stars up to it, then reports the index to
 * its delegate. Each star keeps a type and a selected flag, and picks its image from the two.
 */
#include "Classes/Shell/Y4RateThisAppStarsView.h"

#include <algorithm>

#include "Platform/UI/Touch.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

std::string Y4RateThisAppStarView::imageFileName(std::int32_t type, bool selected) {
    // A type outside the three named ones gets no suffix. A selected Happy star gives
    // "fullStar_happy.png".
    const char* kind = type == Happy ? "_happy" : type == Sad ? "_sad" : type == Neutral ? "_neutral" : "";
    return std::string(selected ? "fullStar" : "emptyStar") + kind + ".png";
}

std::shared_ptr<Y4RateThisAppStarView> Y4RateThisAppStarView::starWithTypeAndSelected(std::int32_t type,
                                                                                      bool selected) {
    auto star = pf::View::make<Y4RateThisAppStarView>();
    star->m_starType = type;
    star->m_starSelected = selected;
    star->updateImage();
    return star;
}

void Y4RateThisAppStarView::updateImage() {
    setImage(Y4Utils::universalImageNamed("Y4Resources.bundle/rateapp/" + imageFileName(m_starType, m_starSelected)));
}

void Y4RateThisAppStarView::setStarType(std::int32_t type) {
    // Returning early when nothing changes avoids loading the image again; the selected setter
    // does the same, which matters as a moving finger sets it repeatedly.
    if (type == m_starType)
        return;
    m_starType = type;
    updateImage();
}

void Y4RateThisAppStarView::setStarSelected(bool selected) {
    if (selected == m_starSelected)
        return;
    m_starSelected = selected;
    updateImage();
}

std::shared_ptr<Y4RateThisAppStarsView> Y4RateThisAppStarsView::initWithStars(std::int32_t count) {
    auto row = pf::View::make<Y4RateThisAppStarsView>();
    double x = 0, height = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        // The order of the tests settles short rows: one star is Sad, and two are Sad and Happy.
        // With five, indexes 0, 2 and 4 are Sad, Neutral and Happy, and 1 and 3 are Plain.
        const std::int32_t type = i == 0           ? Y4RateThisAppStarView::Sad
                                  : i == count - 1 ? Y4RateThisAppStarView::Happy
                                  : i == count / 2 ? Y4RateThisAppStarView::Neutral
                                                   : Y4RateThisAppStarView::Plain;
        auto star = Y4RateThisAppStarView::starWithTypeAndSelected(type, false);
        // Stars take no touches themselves, so the row receives them and can follow a finger
        // across several stars.
        star->setUserInteractionEnabled(false);
        const auto image = star->currentImage();
        // A star whose image is missing gets an empty frame and adds no width to the row.
        const pf::Size size = image ? image->size() : pf::Size{};
        star->setFrame({x, 0, size.width, size.height});
        x += size.width;
        height = std::max(height, size.height);
        row->m_stars.push_back(star);
        row->addSubview(star);
    }
    row->setFrame({0, 0, x, height});
    return row;
}

void Y4RateThisAppStarsView::starPressed(const Y4RateThisAppStarView* star) {
    // Stays -1 for a star that is not in this row, which clears the selection and reports -1.
    int index = -1;
    for (std::size_t i = 0; i < m_stars.size(); ++i)
        if (m_stars[i].get() == star)
            index = int(i);
    // Pressing the third star gives index 2, so stars 0 to 2 are filled and the rest emptied.
    for (std::size_t i = 0; i < m_stars.size(); ++i)
        m_stars[i]->setStarSelected(int(i) <= index);
    // The index is zero-based, and it is sent even when the selection has not changed.
    if (m_delegate)
        m_delegate->starsSelectionChanged(index);
}

void Y4RateThisAppStarsView::hadleTouches(const pf::TouchSet& touches) {
    for (const auto& touch : touches) {
        const pf::Point p = touch->locationInView(this);
        // A touch outside the stars leaves the selection alone. With several fingers down, the
        // last touch in the set that hits a star decides.
        for (const auto& star : m_stars)
            if (star->frame().contains(p))
                starPressed(star.get());
    }
}

void Y4RateThisAppStarsView::touchesBegan(const pf::TouchSet& touches, const pf::Event*) {
    hadleTouches(touches);
}

// Handling moves as well as the first touch lets the user slide along the row to raise or lower
// the rating.
void Y4RateThisAppStarsView::touchesMoved(const pf::TouchSet& touches, const pf::Event*) {
    hadleTouches(touches);
}

void Y4RateThisAppStarsView::touchesEnded(const pf::TouchSet& touches, const pf::Event*) {
    hadleTouches(touches);
}
