#pragma once
// One news ready to be shown: its parsed data and the preparer of its creatives. Made by a news
// manager, which holds the current one; the viewer and the interactions keep it while they show it.
#include <memory>

#include "Y4Marketing/Classes/Promo/News/Y4NewsData.h"
#include "Y4Marketing/Classes/Promo/News/Y4NewsPreparer.h"

class Y4NewsContext {
public:
    // Throw std::invalid_argument("data must not be nil") or ("preparer must not be nil").
    Y4NewsContext(std::shared_ptr<Y4NewsData> data, std::shared_ptr<Y4NewsPreparer> preparer);
    virtual ~Y4NewsContext() = default;
    const std::shared_ptr<Y4NewsData>& data() const { return m_data; }
    const std::shared_ptr<Y4NewsPreparer>& preparer() const { return m_preparer; }

private:
    const std::shared_ptr<Y4NewsData> m_data;
    const std::shared_ptr<Y4NewsPreparer> m_preparer;
};
