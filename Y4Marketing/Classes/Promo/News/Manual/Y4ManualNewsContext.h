#pragma once
// A manual news context: also the preparer of its grid-button images, how often the news was opened
// and which creative was last shown next. The counters are read and written from the main thread
// and the preparers' queue, hence atomic.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "Y4Marketing/Classes/Promo/News/Manual/Y4ManualNewsButtonsPreparer.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsContext.h"

class Y4ManualNewsContext : public Y4NewsContext {
public:
    Y4ManualNewsContext(std::shared_ptr<Y4NewsData> data, std::shared_ptr<Y4NewsPreparer> preparer,
                        std::shared_ptr<Y4ManualNewsButtonsPreparer> buttonsPreparer);
    const std::shared_ptr<Y4ManualNewsButtonsPreparer>& buttonsPreparer() const { return m_buttonsPreparer; }
    std::int32_t openCount() const { return m_openCount; }
    void setOpenCount(std::int32_t v) { m_openCount = v; }
    // 1-based position of the creative last shown next under "roll-right"; 0 = none.
    std::int32_t lastNextShownCreativePosition() const { return m_lastNextShownCreativePosition; }
    void setLastNextShownCreativePosition(std::int32_t v) { m_lastNextShownCreativePosition = v; }
    std::string description() const;

private:
    const std::shared_ptr<Y4ManualNewsButtonsPreparer> m_buttonsPreparer;
    std::atomic<std::int32_t> m_openCount{0};
    std::atomic<std::int32_t> m_lastNextShownCreativePosition{0};
};
