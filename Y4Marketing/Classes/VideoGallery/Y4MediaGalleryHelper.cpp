#include "Y4Marketing/Classes/VideoGallery/Y4MediaGalleryHelper.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {
bool s_impressionReported = false; // main thread only
}

std::shared_ptr<Y4MediaGalleryHelper> Y4MediaGalleryHelper::sharedGalleryHelper() {
    static std::shared_ptr<Y4MediaGalleryHelper> helper(new Y4MediaGalleryHelper());
    return helper;
}

void Y4MediaGalleryHelper::prepareGalleryDirectory() {}

void Y4MediaGalleryHelper::downloadNewContentAndGalleryIfNeeded(const std::function<void()>& completion) {
    if (completion)
        completion();
}

void Y4MediaGalleryHelper::resetVideoGalleryButtonImpression() {
    s_impressionReported = false;
}

bool Y4MediaGalleryHelper::videoGalleryButtonImpressionReported() {
    return s_impressionReported;
}

void Y4MediaGalleryHelper::setVideoGalleryButtonImpressionReported(bool reported) {
    s_impressionReported = reported;
}

std::string Y4MediaGalleryHelper::getCachedGalleryJSON() {
    return Y4Utils::cachesPath("y4gallery/data.json");
}

long Y4MediaGalleryHelper::gallerySettingInteger(const std::string& key) {
    std::ifstream in(getCachedGalleryJSON(), std::ios::binary);
    if (!in)
        return 0;
    std::stringstream text;
    text << in.rdbuf();
    const auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (!json.is_object())
        return 0;
    auto settings = json.find("settings");
    if (settings == json.end() || !settings->is_object())
        return 0;
    auto value = settings->find(key);
    if (value == settings->end() || !value->is_number())
        return 0;
    return value->get<long>();
}
