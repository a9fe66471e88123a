#pragma once
// Entry point only, until news are built: one news item as the news reporting calls name it. It
// carries nothing yet. Main thread.
class Y4NewsItem {
public:
    virtual ~Y4NewsItem() = default;
};
