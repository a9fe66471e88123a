#include "Y4Marketing/Classes/Promo/News/Y4News.h"

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/NotificationCenter.h"
#include "Y4Marketing/Classes/Promo/News/Y4EventReporting.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsDelegate.h"

namespace {
std::shared_ptr<Y4News>& sharedSlot() {
    static std::shared_ptr<Y4News> news;
    return news;
}
} // namespace

Y4News::~Y4News() = default;

std::shared_ptr<Y4News> Y4News::sharedNews() {
    if (!sharedSlot())
        sharedSlot() = std::make_shared<Y4News>();
    return sharedSlot();
}

bool Y4News::hasSharedNews() {
    return sharedSlot() != nullptr;
}

void Y4News::resetSharedForTests() {
    sharedSlot().reset();
}

std::optional<std::string> Y4News::newsLoadStep() const {
    std::lock_guard lock(m_mutex);
    return m_newsLoadStep;
}

void Y4News::setNewsLoadStep(const std::optional<std::string>& step) {
    std::lock_guard lock(m_mutex);
    m_newsLoadStep = step;
}

void Y4News::setNewsCheckStarted() {
    sharedNews()->m_checkInProgress = true;
    pf::NotificationCenter::defaultCenter().post(kNewsCheckStartedNotification);
}

void Y4News::setNewsCheckEnded() {
    sharedNews()->m_checkInProgress = false;
    pf::NotificationCenter::defaultCenter().post(kNewsCheckEndedNotification);
}

std::int64_t Y4News::getNewsTimestamp() {
    return 0;
}

std::shared_ptr<Y4NewsItem> Y4News::getNewsSplashItem() {
    return nullptr;
}

bool Y4News::canUseSmsView() {
    return false;
}

void Y4News::invalidateLastCheckDate() {}

void Y4News::processNewsData(const nlohmann::json& newsData) {
    m_lastNewsData = std::make_shared<const nlohmann::json>(newsData);
    ++m_processNewsDataCount;
}

void Y4News::setSharedNews(std::shared_ptr<Y4News> news) {
    sharedSlot() = std::move(news);
}

void Y4News::checkForNewsIfNeeded(const std::weak_ptr<Y4NewsDelegate>& delegate) {
    m_delegate = delegate;
    m_checkStartTime = pf::Date::now().timeIntervalSince1970();
}

void Y4News::resetNewsDisplayState() {
    m_didStartNewNewsRequest = false;
    m_didEndNewNewsRequest = false;
    m_newsDialogShown = false;
    m_appStartTime = pf::Date::now().timeIntervalSince1970();
    setNewsLoadStep(std::nullopt);
}

bool Y4News::hasPendingNewsToShow() {
    return false;
}

void Y4News::showPendingNews(const std::shared_ptr<pf::ViewController>&) {
    Y4EventReporting::logEventErrorForNewsItemWithReasonOnlyIfNetConnection(nullptr, "no-news-item", false);
}
