#pragma once
// Native promotion's view of the server configuration: takes every grid the grid client announces,
// stamps it with the grid's own time ("gts"), decides whether it is newer than every grid seen
// before (the last time survives runs in the user defaults), and hands it to the news managers as
// "onDataLoad". Also notices an app update, after which the next grid counts as fresh. One
// instance, owned by the native promo manager; main thread.
#include <cstdint>
#include <memory>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/Core/Date.h"
#include "Platform/Core/Subscription.h"

class Y4GridDataEventReporter;
namespace pf {
struct Notification;
}

// The "onDataLoad" payload; the notification's object is the proxy.
struct Y4NewsGridDataLoad {
    std::shared_ptr<const nlohmann::json> jsonNode;
    pf::Date dataTime;
    bool isFreshData = false;
};

class Y4NewsGridDataProxy {
public:
    using JsonPtr = std::shared_ptr<const nlohmann::json>;
    static constexpr const char* kDataLoadNotification = "onDataLoad";
    static constexpr const char* kLastVersionKey = "NewsGridDataProxy.App.LastVersion";
    static constexpr const char* kLastTimeKey = "NewsGridDataProxy.Grid.LastTime";

    // Checks for an app update, takes the grid the grid client already holds, then follows its
    // announcements.
    explicit Y4NewsGridDataProxy(std::shared_ptr<Y4GridDataEventReporter> reporter);
    Y4NewsGridDataProxy(const Y4NewsGridDataProxy&) = delete;
    Y4NewsGridDataProxy& operator=(const Y4NewsGridDataProxy&) = delete;

    void onGridLoadNotification(const pf::Notification& notification);
    // None is ignored.
    void onGridLoad(const JsonPtr& dict);
    bool checkAndHandleAppUpdate();
    static void updateNewsTimestamp(pf::Date date);
    void clearData();
    static void clearPrefs();

    bool isAppUpdate() const;
    JsonPtr data() const;
    pf::Date dataTime() const;
    bool isFreshData() const;
    const std::shared_ptr<Y4GridDataEventReporter>& gridDataEventReporter() const { return m_reporter; }

private:
    mutable std::mutex m_mutex;
    bool m_isAppUpdate = false;
    JsonPtr m_data;
    pf::Date m_dataTime = pf::Date::distantPast();
    bool m_isFreshData = false;
    const std::shared_ptr<Y4GridDataEventReporter> m_reporter;
    pf::Subscription m_gridObserver;
};
