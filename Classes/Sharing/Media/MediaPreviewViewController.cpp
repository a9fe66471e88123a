/*
 * Runs the shared-video screen: builds the header, close button, tab control and one table, and
 * replaces the table when the tab changes. Notifications from the cells carry a video id; the
 * handlers take it out of the visible table first and then out of the lists in MediaList. Pending
 * reports are sent on creation and on closing, and the user's list is saved on closing and when
 * the app ends. m_appearTime ignores close taps shortly after the first appearance.
 */
#include "Classes/Sharing/Media/MediaPreviewViewController.h"

#include <cmath>

#include "Classes/Game/MurrelAppDelegate.h"
#include "Platform/Core/Date.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/Utils/Y4FileLib.h"

namespace {
// A missing or non-string id gives an empty string, which the table's removeCellById ignores.
std::string videoIdOf(const pf::Notification& n) {
    const auto& info = n.userInfo();
    return info.contains("videoId") && info["videoId"].is_string() ? info["videoId"].get<std::string>() : std::string();
}
} // namespace

std::shared_ptr<MediaPreviewViewController>
MediaPreviewViewController::initWithDelegate(std::weak_ptr<MediaPreviewViewControllerDelegate> delegate) {
    auto screen = pf::ViewController::make<MediaPreviewViewController>();
    auto& center = pf::NotificationCenter::defaultCenter();
    // The observers capture the raw pointer so that they do not keep the screen alive; their
    // subscriptions are held in the screen's own m_observers.
    auto* raw = screen.get();
    screen->m_observers +=
        center.observe(pf::Application::kWillTerminateNotification, nullptr,
                       [raw](const pf::Notification&) { raw->applicationWillTerminateNotification(); });
    MyMediaList::sharedMyMediaList()->sendData();
    const std::string thumbs = MediaInfoTableViewCell::iconStorePath();
    // The cache is emptied as a whole, not by age, and only above the limit: exactly 10485760
    // bytes stay. The folder is created again at once so that later thumbnails have a place to go.
    if (Y4FileLib::folderSize(thumbs) > kThumbCacheLimit) {
        pf::removeAll(thumbs);
        pf::createDirectories(thumbs);
    }
    screen->m_delegate = std::move(delegate);
    // Gives m_mediaList a valid target before the view loads, since a notification can already
    // arrive and its handler uses the pointer unchecked.
    screen->m_ownList = std::make_shared<MediaList>();
    screen->m_mediaList = screen->m_ownList.get();
    screen->m_isIpad = pf::Device::isPad();
    screen->m_observers += center.observe(MediaInfoTableViewCell::kFlaggedNotification, nullptr,
                                          [raw](const pf::Notification& n) { raw->removeMediaFromList(n); });
    screen->m_observers += center.observe(MediaInfoTableViewCell::kThumbedDownNotification, nullptr,
                                          [raw](const pf::Notification& n) { raw->removeMediaFromMyList(n); });
    screen->m_observers += center.observe(MediaInfoTableViewCell::kUnaccessibleNotification, nullptr,
                                          [raw](const pf::Notification& n) { raw->removeMediaFromListUnaccesible(n); });
    // A negative value means the screen has not appeared yet; viewWillAppear tests for it.
    screen->m_appearTime = -1;
    return screen;
}

void MediaPreviewViewController::viewDidLoad() {
    auto root = view();
    root->setBackgroundColor(pf::Color::rgb(0, 0, 0));
    m_activity = pf::View::make<pf::ActivityIndicatorView>(pf::ActivityIndicatorStyle::WhiteLarge);
    const auto b = root->bounds();
    // Centres the 37-point spinner on whole points: a 320 by 480 view gives 141.5 and 221.5,
    // floored to 141 and 221.
    m_activity->setFrame(pf::Rect{std::floor(b.width() / 2 - 18.5), std::floor(b.height() / 2 - 18.5), 37, 37});
    root->addSubview(m_activity);
    m_activity->startAnimating();
    pf::Application::shared().setStatusBarHidden(true);
    // The pointer moves to the shared list before the private one is freed, and both come before
    // loadUI, which builds the first table from m_mediaList.
    m_mediaList = &MediaList::sharedMediaList();
    m_ownList.reset();
    loadUI();
}

void MediaPreviewViewController::loadUI() {
    auto root = view();
    if (m_activity) {
        m_activity->removeFromSuperview();
        m_activity.reset();
    }
    m_selectedTab = 0;
    root->setBackgroundColor(pf::Color::rgb(255, 255, 255));
    auto headerImage = pf::Image::named(m_isIpad ? "mediaHeaderIpad.png" : "mediaHeader.png");
    m_header = pf::View::make<pf::ImageView>(
        pf::Rect{0, 0, headerImage ? headerImage->size().width : 0, headerImage ? headerImage->size().height : 0});
    m_header->setImage(headerImage);
    root->addSubview(m_header);
    auto closeImage = pf::Image::named(m_isIpad ? "mediaCloseIpad.png" : "mediaClose.png");
    const pf::Size closeSize = closeImage ? closeImage->size() : pf::Size{60, 40};
    m_btnClose = pf::Button::custom(
        pf::Rect{root->bounds().width() - closeSize.width - 5, 5, closeSize.width, closeSize.height});
    m_btnClose->setImage(closeImage);
    m_btnClose->setTitle(std::string("save"));
    m_actions += m_btnClose->addAction(pf::ControlEvent::TouchUpInside, [this] { close(); });
    root->addSubview(m_btnClose);
    m_segmentedControl =
        Y4MediaSegmentedControl::initWithFrame(m_isIpad ? pf::Rect{12, 12, 0, 0} : pf::Rect{6, 6, 0, 0});
    m_segmentedControl->setSelectedIndex(m_selectedTab);
    m_actions += m_segmentedControl->addAction(pf::ControlEvent::ValueChanged, [this] { selectionChanged(); });
    root->addSubview(m_segmentedControl);
    updateTableWithIndex(m_selectedTab);
}

void MediaPreviewViewController::updateTableWithIndex(int tab) {
    // The old table gets its touch cancelled and its selection cleared before it is let go, since
    // the new one starts with no selection and knows nothing of it.
    if (m_table) {
        m_table->cancelSelectors();
        m_table->removeFromSuperview();
        m_table->cleanSelectedRow();
    }
    auto root = view();
    const double top = m_isIpad ? 145 : 72;
    const auto& tabs = m_mediaList->mediaArray();
    // A tab outside 0 to 2 passes null, which the table turns into an empty list.
    m_table = MediaListTableView::initWithFrameStyleMediaList(
        pf::Rect{0, top, root->bounds().width(), root->bounds().height() - top}, pf::TableViewStyle::Plain,
        tab >= 0 && tab < 3 ? tabs[static_cast<std::size_t>(tab)] : nullptr);
    m_table->setParentNavigation(navigationController());
    // Index 0 puts the new table behind the header, close button and tab control, which stay in
    // place across tab changes.
    root->insertSubviewAtIndex(m_table, 0);
}

void MediaPreviewViewController::selectionChanged() {
    m_selectedTab = m_segmentedControl->selectedSegmentIndex();
    updateTableWithIndex(m_selectedTab);
}

void MediaPreviewViewController::viewWillAppear(bool animated) {
    pf::ViewController::viewWillAppear(animated);
    // Only a first appearance without animation stores the time and so arms the guard in close.
    // Each other appearance stores 0, including the return from a video page, because the value is
    // then no longer negative.
    m_appearTime = (!animated && m_appearTime < 0) ? pf::Date::now().secondsSinceReference : 0;
}

void MediaPreviewViewController::viewWillDisappear(bool animated) {
    pf::ViewController::viewWillDisappear(animated);
    if (m_appearTime > 0)
        m_appearTime = 0;
    if (m_table)
        m_table->cancelSelectors();
}

void MediaPreviewViewController::close() {
    // Appeared at 1000, a tap at 1002 is ignored and one at 1003 closes. With 0 the guard is off.
    if (m_appearTime > 0 && pf::Date::now().secondsSinceReference - m_appearTime < kCloseGuardSeconds)
        return;
    // Forgetting the requested impression URLs lets the next opening of the list request them
    // again.
    m_mediaList->resetVideoSentImpressUrls();
    if (m_table)
        m_table->cancelSelectors();
    MyMediaList::sharedMyMediaList()->sendData();
    saveMediaData();
    if (m_table)
        m_table->cleanSelectedRow();
    if (auto d = m_delegate.lock())
        d->closeMediaView();
}

void MediaPreviewViewController::removeCellById(const std::string& videoId) {
    if (m_table)
        m_table->removeCellById(videoId);
}

void MediaPreviewViewController::removeMediaFromList(const pf::Notification& n) {
    const auto id = videoIdOf(n);
    // The table goes first because it finds the row by looking for the id in the same list that
    // removeMedia edits. In the other order it would find nothing and skip its reload, leaving
    // rows for a video that is gone. removeMedia then clears the id from the remaining tabs.
    removeCellById(id);
    m_mediaList->removeMedia(id);
}

void MediaPreviewViewController::removeMediaFromMyList(const pf::Notification& n) {
    // With the top or new tab open, a thumbs-down changes no list here.
    if (m_selectedTab != 2)
        return;
    const auto id = videoIdOf(n);
    removeCellById(id);
    m_mediaList->removeMediaFromMyList(id);
}

void MediaPreviewViewController::saveMediaData() {
    MyMediaList::save(MyMediaList::sharedMyMediaList());
}

void MediaPreviewViewController::applicationWillTerminateNotification() {
    // Observers are cancelled before the save, so no later notification reaches this screen while
    // the app ends.
    m_observers.cancelAll();
    saveMediaData();
}

bool MediaPreviewViewController::shouldAutorotateToInterfaceOrientation(int orientation) const {
    return MurrelAppDelegate::getDelegate()->shouldAutorotateToInterfaceOrientation(orientation);
}

unsigned MediaPreviewViewController::supportedInterfaceOrientations() const {
    return MurrelAppDelegate::getDelegate()->supportedInterfaceOrientations();
}
