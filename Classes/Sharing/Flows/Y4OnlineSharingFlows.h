#pragma once
// The online destinations (YouTube, Facebook through its client library or the system account,
// Twitter, Sina Weibo) as the factories name them. Those whose clients are not built yet answer
// "not available" and the factories leave them out; the classes exist so the factories, the
// analytics names and the main view's button rules can already tell them apart.
// Shared objects; main thread.
#include <memory>

#include "Classes/Sharing/Flows/Y4AbstractImageSharingFlow.h"
#include "Classes/Sharing/Flows/Y4AbstractTextSharingFlow.h"
#include "Classes/Sharing/Flows/Y4AbstractVideoSharingFlow.h"
#include "Classes/Sharing/Flows/Y4FacebookSharingFlows.h"
#include "Classes/Sharing/Flows/Y4YouTubeVideoSharingFlow.h"

class Y4FacebookSsoManager;

template <class Base> class Y4UnavailableSharingFlow : public Base {
public:
    bool isAvailable() const override { return false; }
};

class Y4FacebookIos6VideoSharingFlow : public Y4UnavailableSharingFlow<Y4AbstractVideoSharingFlow> {
public:
    std::string className() const override { return "Y4FacebookIos6VideoSharingFlow"; }
};
class Y4FacebookIos6TextSharingFlow : public Y4UnavailableSharingFlow<Y4AbstractTextSharingFlow> {
public:
    std::string className() const override { return "Y4FacebookIos6TextSharingFlow"; }
};
class Y4FacebookIos6ImageSharingFlow : public Y4UnavailableSharingFlow<Y4AbstractImageSharingFlow> {
public:
    std::string className() const override { return "Y4FacebookIos6ImageSharingFlow"; }
};
class Y4TwitterIos6TextSharingFlow : public Y4UnavailableSharingFlow<Y4AbstractTextSharingFlow> {
public:
    std::string className() const override { return "Y4TwitterIos6TextSharingFlow"; }
};
class Y4TwitterIos5TextSharingFlow : public Y4UnavailableSharingFlow<Y4AbstractTextSharingFlow> {
public:
    std::string className() const override { return "Y4TwitterIos5TextSharingFlow"; }
};
class Y4TwitterIos6ImageSharingFlow : public Y4UnavailableSharingFlow<Y4AbstractImageSharingFlow> {
public:
    std::string className() const override { return "Y4TwitterIos6ImageSharingFlow"; }
};
class Y4TwitterIos5ImageSharingFlow : public Y4UnavailableSharingFlow<Y4AbstractImageSharingFlow> {
public:
    std::string className() const override { return "Y4TwitterIos5ImageSharingFlow"; }
};
class Y4SinaWeiboTextSharingFlow : public Y4UnavailableSharingFlow<Y4AbstractTextSharingFlow> {
public:
    std::string className() const override { return "Y4SinaWeiboTextSharingFlow"; }
};
class Y4SinaWeiboImageSharingFlow : public Y4UnavailableSharingFlow<Y4AbstractImageSharingFlow> {
public:
    std::string className() const override { return "Y4SinaWeiboImageSharingFlow"; }
};
