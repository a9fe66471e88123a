#pragma once
// The news object's delegate (the game screen, the library core): told of new news, a ready news
// screen and a closed one; asked whether the app was opened by a push notification or a sign-on
// return (news then wait). Every operation is optional; where the news object must know whether the
// delegate answers an operation, a query says so or the answer is an optional. Not owned by the news
// object; main thread.
#include <memory>
#include <optional>
#include <string>

class Y4NewsItem;
class Y4HTMLNewsViewController;
class Y4NativeNewsViewController;

class Y4NewsDelegate {
public:
    virtual ~Y4NewsDelegate() = default;
    virtual void TarvoltNewsUpdateWithNewsItem(const std::shared_ptr<Y4NewsItem>& /*item*/) {}
    virtual void TarvoltNewsDidClose() {}
    virtual void TarvoltNewsNewSplashScreenReady() {}
    virtual bool didReceivePushNotification() { return false; }
    virtual bool isSingleSignOnStart() { return false; }

    // The news alert in the delegate's own dialog; it reports the answer with
    // Y4News::newsAlertDidDismissWithButtonIndex. Used only when the query answers true.
    virtual bool answersTarvoltNewsDisplayAlert() const { return false; }
    virtual void TarvoltNewsDisplayAlertWithTextAndCancelButtonAndConfirmButton(const std::string& /*text*/,
                                                                                const std::string& /*cancel*/,
                                                                                const std::string& /*confirm*/) {}
    virtual void didCloseNewsAlert() {}

    // None: not answered. False vetoes the show.
    virtual std::optional<bool> canOpenY4NewsItem(const std::shared_ptr<Y4NewsItem>& /*item*/) { return std::nullopt; }
    // None: not answered. True: the delegate handled the item's action.
    virtual std::optional<bool> handleY4NewsItemAction(const std::shared_ptr<Y4NewsItem>& /*item*/) {
        return std::nullopt;
    }
    virtual void appNewsDidPreventLinkOpenWithUrlForNews(const std::string& /*url*/,
                                                         Y4HTMLNewsViewController& /*news*/) {}
    // A link of the app's own scheme from a news screen. Used only when the query answers true.
    virtual bool answersOpenNewsLinkInApp() const { return false; }
    virtual void openNewsLinkInApp(const std::string& /*url*/) {}
    // The native grid closed, or refused to open the link of its page newsIndex (external links not
    // allowed): the delegate may ask for the parental gate and then open it through the grid's
    // openUrlWithY4InAppRedirect or close the grid with closeView.
    virtual void appGridDidClose() {}
    virtual void appGridDidPreventLinkOpenWithIndexForGrid(int /*newsIndex*/, Y4NativeNewsViewController& /*grid*/) {}
};
