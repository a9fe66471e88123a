#pragma once
// The news object's delegate: told of new news and of a closed news screen, asked whether the app was
// opened by a push notification or a sign-on return (news then wait). Every operation is optional.
// Not owned by the news object; main thread.
#include <memory>

class Y4NewsItem;

class Y4NewsDelegate {
public:
    virtual ~Y4NewsDelegate() = default;
    virtual void TarvoltNewsUpdateWithNewsItem(const std::shared_ptr<Y4NewsItem>& /*item*/) {}
    virtual void TarvoltNewsDidClose() {}
    virtual void TarvoltNewsNewSplashScreenReady() {}
    virtual bool didReceivePushNotification() { return false; }
    virtual bool isSingleSignOnStart() { return false; }
};
