#include "PlumoSdk/Common/Images/PlumoImageView.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <mutex>

#include "Platform/Core/BackgroundWork.h"
#include "Platform/Core/DispatchQueue.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Graphics/Canvas.h"
#include "PlumoSdk/Common/Images/PlumoImageCache.h"
#include "PlumoSdk/Common/Images/PlumoImageFilters.h"
#include "PlumoSdk/Common/Utils/PlumoLogger.h"
#include "PlumoSdk/Common/Utils/PlumoUtilsUI.h"

namespace {
std::mutex g_maskMutex;
bool g_maskSet = false;
std::shared_ptr<pf::Image> g_mask;

// Views holding a picture fetched from an address, the least lately seen first (main thread).
std::list<PlumoImageView*> g_heldViews;
std::size_t g_heldBytes = 0;
std::size_t g_maxHeldBytes = PlumoImageView::kMaxHeldPictureBytes;
// The display generation when an image view was last drawn on screen: the views seen then are the
// ones a trim leaves alone.
std::uint64_t g_latestFrame = 0;
// One grey tile per size: a wall's rows are alike, so a thousand offers share one.
std::map<std::pair<int, int>, std::shared_ptr<pf::Image>> g_placeholders;
constexpr std::size_t kMaxPlaceholderSizes = 16;

pf::ContentMode modeFor(int mode) {
    switch (mode) {
    case 1:
        return pf::ContentMode::ScaleAspectFit;
    case 2:
        return pf::ContentMode::ScaleAspectFill;
    case 4:
        return pf::ContentMode::Center;
    default:
        return pf::ContentMode::ScaleToFill;
    }
}
} // namespace

PlumoImageView::PlumoImageView(const pf::Rect& frame, bool withMask, bool withBlur)
    : pf::View(frame), m_retinaImages(PlumoUtilsUI::isRetinaDisplay()), m_withMask(withMask), m_withBlur(withBlur) {
    setUserInteractionEnabled(false);
}

PlumoImageView::~PlumoImageView() {
    release();
}

std::size_t PlumoImageView::heldPictureBytes() {
    return g_heldBytes;
}

void PlumoImageView::setMaxHeldPictureBytesForTests(std::size_t bytes) {
    g_maxHeldBytes = bytes;
    trim(nullptr);
}

void PlumoImageView::setMaskImage(const std::string& name) {
    std::lock_guard lock(g_maskMutex);
    if (g_maskSet)
        return;
    g_maskSet = true;
    g_mask = pf::Image::fromFile(pf::joinPath(pf::Sandbox::bundlePath(), name), 1.0);
}

std::shared_ptr<pf::Image> PlumoImageView::maskImage() {
    std::lock_guard lock(g_maskMutex);
    return g_mask;
}

void PlumoImageView::resetMaskForTests() {
    std::lock_guard lock(g_maskMutex);
    g_maskSet = false;
    g_mask.reset();
}

void PlumoImageView::setImageUrlWithContentMode(const std::optional<std::string>& url, int contentMode) {
    m_imgUrl = url;
    m_urlContentMode = contentMode;
    setImageWithContentMode(standIn(), contentMode);
    if (!url) {
        showSpinner(false);
        return;
    }
    showSpinner(true);
    fetch();
}

std::shared_ptr<pf::Image> PlumoImageView::standIn() const {
    // The grey tile stands in until the picture arrives, and for good when there is none to fetch. Not
    // where the picture's own shape sets the frame (aspect fit), nor under a blur that would race it.
    return m_urlContentMode != kModeAspectFit && !m_withBlur ? placeholderImage() : nullptr;
}

void PlumoImageView::fetch() {
    PlumoImageCache::sharedCache().imageFromCacheOrDownloadIt(
        m_imgUrl, m_lifetime.guard([this](std::shared_ptr<pf::Image> image, const std::optional<std::string>& asked) {
            if (m_imgUrl != asked)
                return; // the view moved on to another URL
            // A picture that cannot be had (a 404, no network, not an image) ends the wait too.
            showSpinner(false);
            setImageWithContentMode(image ? image : placeholderImage(), m_urlContentMode);
            // A blurred backdrop is one picture on its screen, made anew from the original: not held.
            if (image && !m_withBlur) {
                hold(image->byteCost());
                trim(this);
            }
            const std::string shown = image ? "<Image: {" + std::to_string(std::lround(image->size().width)) + ", " +
                                                  std::to_string(std::lround(image->size().height)) + "}>"
                                            : std::string("(null)");
            PlumoLogger::debug("Got " + shown + " image for urlstr: " + asked.value_or("") + ", path = " +
                               PlumoImageCache::sharedCache().getImagePathFromCache(asked).value_or("(null)"));
        }));
}

void PlumoImageView::hold(std::size_t bytes) {
    release();
    m_heldPlace = g_heldViews.insert(g_heldViews.end(), this);
    m_heldBytes = std::max<std::size_t>(bytes, 1);
    g_heldBytes += m_heldBytes;
}

void PlumoImageView::release() {
    if (!m_heldBytes)
        return;
    g_heldViews.erase(m_heldPlace);
    g_heldBytes -= m_heldBytes;
    m_heldBytes = 0;
}

void PlumoImageView::giveBack() {
    setImageWithContentMode(standIn(), m_urlContentMode);
    m_gaveBack = true;
}

void PlumoImageView::trim(const PlumoImageView* keep) {
    for (auto it = g_heldViews.begin(); g_heldBytes > g_maxHeldBytes && it != g_heldViews.end();) {
        PlumoImageView* view = *it++;
        if (view == keep || (g_latestFrame && view->m_seenInFrame == g_latestFrame))
            continue;
        view->giveBack();
    }
}

void PlumoImageView::draw(pf::Canvas& canvas, const pf::Rect& rect) {
    pf::View::draw(canvas, rect);
    // Views with subviews are asked to draw also where their part of the screen is not painted.
    if (!rect.intersects(canvas.clipBounds()))
        return;
    g_latestFrame = pf::View::displayGeneration();
    m_seenInFrame = g_latestFrame;
    if (m_heldBytes)
        g_heldViews.splice(g_heldViews.end(), g_heldViews, m_heldPlace);
    if (m_gaveBack && m_imgUrl) {
        m_gaveBack = false;
        // Not while the tree is being drawn: the picture comes back on the next turn.
        pf::RunLoop::main().post(m_lifetime.guard([this] {
            if (!m_heldBytes && m_imgUrl)
                fetch();
        }));
    }
}

void PlumoImageView::setImageWithContentMode(std::shared_ptr<pf::Image> image, int contentMode) {
    release();
    m_gaveBack = false;
    if (image && !m_imgView) {
        if (contentMode == kModeAspectFit) {
            const pf::Rect b = bounds();
            const double width =
                std::min(b.size.width * 16.0 / 9.0, b.size.height * image->size().width / image->size().height);
            m_imgView = pf::View::make<pf::ImageView>(pf::Rect{{0, 0}, {width, b.size.height}});
            m_imgView->setContentMode(pf::ContentMode::ScaleAspectFit);
        } else {
            m_imgView = pf::View::make<pf::ImageView>(bounds());
            if (contentMode == kModeCenter) {
                setContentMode(pf::ContentMode::Center);
                m_imgView->setContentMode(pf::ContentMode::ScaleAspectFit);
            } else {
                m_imgView->setContentMode(modeFor(contentMode));
            }
        }
        m_imgView->setUserInteractionEnabled(false);
        addSubview(m_imgView);
    }
    if (image && m_withMask) {
        const auto mask = maskImage();
        if (mask) {
            image = PlumoImageFilters::applyMask(*image, *mask);
            if (!image) {
                if (m_imgView) {
                    m_imgView->setImage(nullptr);
                    m_imgView->setHidden(true);
                }
                return;
            }
        }
    }
    if (image && m_withBlur) {
        auto showBlurred = m_lifetime.guard([this](const std::shared_ptr<pf::Image>& blurred) {
            if (!m_imgView)
                return;
            m_imgView->setImage(blurred);
            m_imgView->setHidden(!blurred);
            m_imgView->setAlpha(0);
            auto inner = m_imgView;
            pf::View::animate(0.5, [inner] { inner->setAlpha(1); });
        });
        pf::DispatchQueue::global().async([showBlurred, image] {
            auto blurred = blurImageWithStrength(*image, 8.0);
            // Handed over, not waited for: a worker waiting on the main thread would hold the queue's
            // stop at exit for its whole bound. The picture counts as background work until it is shown
            // or the loop drops it.
            pf::BackgroundWork::begin();
            const std::shared_ptr<void> counted(nullptr, [](void*) { pf::BackgroundWork::end(); });
            pf::RunLoop::main().post([showBlurred, blurred, counted]() mutable { showBlurred(blurred); });
        });
        return;
    }
    if (image && m_retinaImages && image->scale() != 2.0)
        image = pf::Image::fromPixels(
            image->pixelWidth(), image->pixelHeight(),
            std::vector<std::uint8_t>(image->pixels(), image->pixels() + image->stride() * image->pixelHeight()), 2.0);
    if (m_imgView) {
        m_imgView->setImage(image);
        m_imgView->setHidden(!image);
    }
}

std::shared_ptr<pf::Image> PlumoImageView::placeholderImage() const {
    const pf::Size size = bounds().size;
    if (size.width < 1 || size.height < 1)
        return nullptr;
    constexpr double kScale = 2;
    const std::pair<int, int> pixels{static_cast<int>(size.width * kScale), static_cast<int>(size.height * kScale)};
    if (const auto it = g_placeholders.find(pixels); it != g_placeholders.end())
        return it->second;
    pf::Canvas canvas(pixels.first, pixels.second, kScale);
    canvas.clear();
    const double side = std::min(size.width, size.height);
    canvas.fillRoundedRect({0, 0, size.width, size.height}, side * 0.18, pf::Color::rgb(221, 224, 231));
    const double mark = side * 0.36;
    canvas.fillRoundedRect({(size.width - mark) / 2, (size.height - mark) / 2, mark, mark}, mark * 0.2,
                           pf::Color::rgb(179, 186, 202));
    if (g_placeholders.size() >= kMaxPlaceholderSizes)
        g_placeholders.clear();
    return g_placeholders[pixels] = canvas.makeImage();
}

void PlumoImageView::show(std::shared_ptr<pf::Image> image) {
    setImageWithContentMode(std::move(image), 2);
}

void PlumoImageView::replaceSubview(const std::shared_ptr<pf::View>& old, const std::shared_ptr<pf::View>& replacement,
                                    const std::function<void(const std::shared_ptr<pf::View>&)>& add) {
    if (old == replacement)
        return;
    if (old && old->superview().get() == this)
        pf::View::replaceInSuperview(old, replacement);
    else if (replacement)
        add(replacement);
}

void PlumoImageView::setImgView(std::shared_ptr<pf::ImageView> v) {
    replaceSubview(m_imgView, v, [this](const std::shared_ptr<pf::View>& view) {
        // Under the spinner, which must stay visible over the picture while one loads.
        if (m_spinner && m_spinner->superview().get() == this)
            insertSubviewBelowSubview(view, m_spinner);
        else
            addSubview(view);
    });
    m_imgView = std::move(v);
}

void PlumoImageView::setSpinner(std::shared_ptr<pf::ActivityIndicatorView> v) {
    replaceSubview(m_spinner, v, [this](const std::shared_ptr<pf::View>& view) { addSubview(view); });
    m_spinner = std::move(v);
}

void PlumoImageView::showSpinner(bool show) {
    if (!m_spinner && show) {
        m_spinner = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::Gray);
        m_spinner->setFrame(bounds());
        addSubview(m_spinner);
    }
    if (!m_spinner)
        return;
    if (show)
        m_spinner->startAnimating();
    else
        m_spinner->stopAnimating();
    m_spinner->setHidden(!show);
}

std::shared_ptr<pf::Image> PlumoImageView::blurImageWithStrength(const pf::Image& image, double strength) {
    return PlumoImageFilters::gaussianBlur(image, strength);
}
