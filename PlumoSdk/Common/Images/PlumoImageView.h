#pragma once
// A view that shows an image loaded from a URL through the shared image cache, with a grey spinner
// while it loads and, optionally, the shared icon mask or a blur (strength 8, faded in over 0.5 s).
// It takes no touches. An answer for a URL the view no longer shows is ignored; a picture that cannot
// be loaded stops the spinner and shows a drawn placeholder. The pictures that views fetched from
// addresses are held within one byte bound for the whole process, so a wall of many offers costs no
// more than the bound: past it, the views drawn least lately give theirs back (the placeholder shows)
// and fetch it again from the picture cache when they are drawn once more. Main thread only.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "Platform/Core/Lifetime.h"
#include "Platform/UI/ActivityIndicatorView.h"
#include "Platform/UI/ImageView.h"

class PlumoImageView : public pf::View {
public:
    // Content modes as the callers number them: 1 aspect fit, 2 aspect fill, 4 centred.
    static constexpr int kModeAspectFit = 1;
    static constexpr int kModeAspectFill = 2;
    static constexpr int kModeCenter = 4;

protected:
    friend class pf::View;
    explicit PlumoImageView(const pf::Rect& frame, bool withMask = false, bool withBlur = false);
    // Notes that the view was seen, and fetches a picture it gave back.
    void draw(pf::Canvas& canvas, const pf::Rect& rect) override;

public:
    ~PlumoImageView() override;
    // The first call loads the named bundle image and makes it the mask of every masked view.
    static void setMaskImage(const std::string& name);
    static std::shared_ptr<pf::Image> maskImage();
    static void resetMaskForTests();

    // The decoded pictures fetched from addresses that image views hold, all together, at most (the
    // views drawn in the latest frame keep theirs even past it).
    static constexpr std::size_t kMaxHeldPictureBytes = 48u << 20;
    static std::size_t heldPictureBytes();
    static void setMaxHeldPictureBytesForTests(std::size_t bytes);
    // True while the view shows the picture of its address (not given back, not still loading).
    bool holdsPicture() const { return m_heldBytes > 0; }

    void setImageUrl(const std::optional<std::string>& url) { setImageUrlWithContentMode(url, kModeAspectFill); }
    void setImageUrlWithContentMode(const std::optional<std::string>& url, int contentMode);
    void setImage(std::shared_ptr<pf::Image> image) { setImageWithContentMode(std::move(image), kModeAspectFill); }
    void setImageWithContentMode(std::shared_ptr<pf::Image> image, int contentMode);
    void showSpinner(bool show);
    static std::shared_ptr<pf::Image> blurImageWithStrength(const pf::Image& image, double strength);
    // A grey tile of the view's size, shown while a picture loads and in place of one that could not be
    // loaded or has no address.
    std::shared_ptr<pf::Image> placeholderImage() const;

    std::shared_ptr<pf::ImageView> imgView() const { return m_imgView; }
    std::shared_ptr<pf::ActivityIndicatorView> spinner() const { return m_spinner; }
    const std::optional<std::string>& imgUrl() const { return m_imgUrl; }
    bool retinaImages() const { return m_retinaImages; }
    bool withMask() const { return m_withMask; }
    bool withBlur() const { return m_withBlur; }
    // The flags apply from the next image on; the image shown stays as it is.
    void setRetinaImages(bool v) { m_retinaImages = v; }
    void setWithMask(bool v) { m_withMask = v; }
    void setWithBlur(bool v) { m_withBlur = v; }
    // A new inner view or spinner takes the old one's place among the subviews (a first one goes
    // under the spinner, a first spinner on top); none removes the old one, and the next image makes
    // a new inner view, the next shown spinner a new spinner.
    void setImgView(std::shared_ptr<pf::ImageView> v);
    void setSpinner(std::shared_ptr<pf::ActivityIndicatorView> v);
    // Only the remembered URL: an answer for the URL it names is shown, one for any other ignored.
    void setImgUrl(std::optional<std::string> v) { m_imgUrl = std::move(v); }
    // The view's own content mode: centred once an image was shown centred (mode 4), whose inner view
    // then fits the picture within the view's bounds.
    pf::ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(pf::ContentMode mode) { m_contentMode = mode; }

private:
    void show(std::shared_ptr<pf::Image> image);
    void fetch();
    std::shared_ptr<pf::Image> standIn() const;
    void hold(std::size_t bytes);
    void release();
    void giveBack();
    static void trim(const PlumoImageView* keep);
    // Puts replacement where old is among the subviews (old leaves), else adds it with add.
    void replaceSubview(const std::shared_ptr<pf::View>& old, const std::shared_ptr<pf::View>& replacement,
                        const std::function<void(const std::shared_ptr<pf::View>&)>& add);

    bool m_retinaImages;
    bool m_withMask;
    bool m_withBlur;
    pf::ContentMode m_contentMode = pf::ContentMode::ScaleToFill;
    std::shared_ptr<pf::ImageView> m_imgView;
    std::shared_ptr<pf::ActivityIndicatorView> m_spinner;
    std::optional<std::string> m_imgUrl;
    int m_urlContentMode = kModeAspectFill;
    std::size_t m_heldBytes = 0;
    std::list<PlumoImageView*>::iterator m_heldPlace;
    std::uint64_t m_seenInFrame = 0;
    bool m_gaveBack = false;
    pf::Lifetime m_lifetime;
};
