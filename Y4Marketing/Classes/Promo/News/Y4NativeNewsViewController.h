#pragma once
// The full-screen swipe viewer of native promotion: one page per creative of the interaction's
// current news context, with back and forward arrows, paging dots, a close button shown a second
// after loading, an action button on each page and panoramic pages that follow the device's motion.
// A page waits behind a spinner until its images are prepared. Everything the user does is reported
// to the interaction; closing and refused links are announced ("MANUAL_NEWS_CLOSED",
// "MANUAL_NEWS_EXTERNAL_LINK_PREVENTED") for the native promo manager, which made and presents it
// and keeps it while it is shown. Main thread (the preparer's notice is moved there).
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"
#include "Platform/UI/ViewController.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsPagedView.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsViewDelegate.h"

class Y4NewsInteraction;
class Y4NewsContext;
class Y4NewsCreativeHandler;
class Y4NewsCreativeData;
namespace pf {
class Button;
class Image;
class ImageView;
class MotionManager;
struct Notification;
} // namespace pf

class Y4NewsContentViewDelegate {
public:
    virtual ~Y4NewsContentViewDelegate() = default;
    virtual void viewMissTouched() = 0;
};

// The root content of the viewer: a touch outside it tells its controller.
class Y4NewsContentView : public pf::View {
protected:
    friend class pf::View;
    using pf::View::View;

public:
    void setCtrl(Y4NewsContentViewDelegate* c) { m_ctrl = c; }
    std::shared_ptr<pf::View> hitTest(pf::Point p) override;

private:
    Y4NewsContentViewDelegate* m_ctrl = nullptr;
};

class Y4NativeNewsViewController : public pf::ViewController,
                                   public Y4NewsPagedViewDataSource,
                                   public Y4NewsPagedViewDelegate,
                                   public Y4NewsContentViewDelegate,
                                   public Y4NewsViewDelegate {
public:
    static constexpr int kPanoramicTag = 99;
    static constexpr double kMotionInterval = 0.05;

    // Opens the news at once (the interaction's opened).
    static std::shared_ptr<Y4NativeNewsViewController>
    initWithNewsInteraction(const std::shared_ptr<Y4NewsInteraction>& interaction);

protected:
    friend class pf::ViewController;
    explicit Y4NativeNewsViewController(std::shared_ptr<Y4NewsInteraction> interaction);

public:
    ~Y4NativeNewsViewController() override;

    void viewDidLoad() override;
    bool prefersStatusBarHidden() const { return true; }
    bool shouldAutorotate() const override { return false; }
    unsigned supportedInterfaceOrientations() const override;

    void createCloseButton();
    void createBackButton();
    void createForwardButton();
    void createPagingButtons();
    void adjustCloseButtonPosition();
    void adjustBackButtonPosition();
    void adjustForwardButtonPosition();
    void setPageDot(int page);
    void setControlsVisibility(bool hidden);
    // The first page of the dot window.
    static int dotWindowOffset(int page, int count);

    void buttonBack();
    void buttonForward();
    void changePage(const pf::Button& dot);
    void downloadButtonClicked(const pf::Button& button);
    void didSelectNewsAtIndex(int index);
    void openSelectNewsAtIndex(int index);
    void creativeShownForPage(int page);
    void checkPagesLoading();
    void newsPreparerDone();
    void touchClose();
    void viewMissTouched() override;
    // The link is the chosen page's, whatever is passed.
    bool openUrlWithY4InAppRedirect(const std::string& url = {}) override;
    void closeView() override;

    // Page composition and the panorama.
    void addLoadedCreativeOnViewForIndex(const std::shared_ptr<pf::View>& page, int index);
    bool addImageToViewWithDataWithContentModeAndIsBackgroundImageAndIsPanoramicView(
        const std::shared_ptr<pf::View>& page, const std::vector<std::uint8_t>* data, int contentMode, bool background,
        bool panoramic);
    void adjustLayoutWithImageView(const std::shared_ptr<pf::View>& page, const std::shared_ptr<pf::ImageView>& iv);
    void addDefaultImageToViewWithContentMode(const std::shared_ptr<pf::View>& page, int contentMode);
    void createActionButtonOnViewWithCreativeDataForIndex(const std::shared_ptr<pf::View>& page,
                                                          const Y4NewsCreativeData& data, int index);
    // Fills the button type -> image name map once, at creation.
    void createButtonImageNameMapper();
    static std::string getImageNameForButtonType(int type);
    // "Y4Resources.bundle/images/PROMO/default_news<suffix>.jpg" for this screen and language.
    std::string defaultImageName() const;
    static std::shared_ptr<pf::Image> imageWithImageScaledToWidth(const std::shared_ptr<pf::Image>& image,
                                                                  double width);
    static std::shared_ptr<pf::Image> imageWithImageScaledToHeight(const std::shared_ptr<pf::Image>& image,
                                                                   double height);
    void validatePanoramicForPageView(int page, const std::shared_ptr<pf::View>& view);
    void invalidatePanoramic();
    void processGyro(double rotationRateY);
    void processAccelerometer(double accelerationX);
    void rotateImg(double degrees);

    // Paged view.
    int numberOfItemsInPagedView(Y4NewsPagedView& view) override;
    std::shared_ptr<pf::View> pagedViewViewForItemAtIndex(Y4NewsPagedView& view, int index) override;
    void pagedViewDidEndDecelerating(Y4NewsPagedView& view) override;
    void pagedViewCurrentItemIndexDidChange(Y4NewsPagedView& view) override;
    void pagedViewDidSelectItemAtIndex(Y4NewsPagedView& view, int index) override;

    bool canOpenExternalLinks() const { return m_canOpenExternalLinks; }
    void setCanOpenExternalLinks(bool v) { m_canOpenExternalLinks = v; }
    bool isLandscapeOrientation() const { return m_isLandscapeOrientation; }
    bool landscapeSpecialMode() const { return m_landscapeSpecialMode; }
    bool panoramicValidated() const { return m_panoramicValidated; }
    const std::shared_ptr<Y4NewsInteraction>& newsInteraction() const { return m_newsInteraction; }
    const std::shared_ptr<Y4NewsContext>& newsContext() const { return m_newsContext; }
    const std::vector<int>& pagesLoading() const { return m_pagesLoading; }
    const std::vector<std::shared_ptr<Y4NewsCreativeHandler>>& pageItems() const { return m_pageItems; }
    const std::shared_ptr<Y4NewsContentView>& contentView() const { return m_contentView; }
    const std::shared_ptr<Y4NewsPagedView>& pagedView() const { return m_pagedView; }
    const std::shared_ptr<pf::Button>& btnBack() const { return m_btnBack; }
    const std::shared_ptr<pf::Button>& btnForward() const { return m_btnForward; }
    const std::shared_ptr<pf::Button>& btnClose() const { return m_btnClose; }
    const std::vector<std::shared_ptr<pf::Button>>& dotsArray() const { return m_dotsArray; }
    std::shared_ptr<pf::View> pageViewForIndex(int index) const;
    int desiredPage() const { return m_desiredPage; }
    int selectedIndex() const { return m_selectedIndex; }
    int shownIndex() const { return m_shownIndex; }
    int currentNewsImageOffset() const { return m_currentNewsImageOffset; }
    int currentNewsImageMaxOffset() const { return m_currentNewsImageMaxOffset; }
    const std::shared_ptr<pf::ImageView>& currentNewsImage() const { return m_currentNewsImage; }
    const std::unique_ptr<pf::MotionManager>& motionManager() const { return m_motionManager; }

private:
    void postClosed();
    void closeAfterChoice();
    bool isPad() const;
    double viewWidth() const;
    double viewHeight() const;
    std::shared_ptr<pf::ImageView> firstImageView(const std::shared_ptr<pf::View>& page) const;
    // A background scaled by the device and orientation rule (to the height in the special mode and
    // for panoramas).
    std::shared_ptr<pf::Image> scaledBackground(const std::shared_ptr<pf::Image>& image, bool panoramic) const;

    bool m_canOpenExternalLinks = true;
    bool m_isLandscapeOrientation = false;
    bool m_landscapeSpecialMode = false;
    bool m_adjustedForLandscape = false;
    bool m_panoramicValidated = false;
    std::shared_ptr<Y4NewsContentView> m_contentView;
    std::shared_ptr<Y4NewsPagedView> m_pagedView;
    const std::shared_ptr<Y4NewsInteraction> m_newsInteraction;
    std::shared_ptr<Y4NewsContext> m_newsContext;
    std::vector<int> m_pagesLoading;
    std::vector<std::shared_ptr<Y4NewsCreativeHandler>> m_pageItems;
    std::shared_ptr<pf::Button> m_btnBack, m_btnForward, m_btnClose;
    std::vector<std::shared_ptr<pf::Button>> m_dotsArray;
    std::map<int, std::shared_ptr<pf::View>> m_viewsDictionary;
    std::map<int, std::string> m_buttonImageNameDictionary;
    int m_desiredPage = 0;
    int m_selectedIndex = -1;
    int m_shownIndex = -1;
    std::shared_ptr<pf::View> m_currentNewsView;
    std::shared_ptr<pf::ImageView> m_currentNewsImage;
    int m_currentNewsImageX = 0;
    int m_currentNewsImageMaxOffset = 0;
    int m_currentNewsImageOffset = 0;
    std::unique_ptr<pf::MotionManager> m_motionManager;
    // The preparer's notice, the close button's delay and the controls' actions.
    pf::Subscriptions m_subscriptions;
    pf::Lifetime m_lifetime;
};
