#pragma once
// A task feedback made of four blocks, run on the thread that calls the feedback. Owned by whoever
// creates or wraps it; with shouldAutoReleaseWhenDone it keeps itself alive until its first
// ending callback instead. The blocks may be swapped or dropped (cleanUpOnDone) from another
// thread while a task calls in: each call runs the block it found.
#include <functional>
#include <memory>
#include <mutex>

#include "Y4Marketing/Classes/Utils/task/Y4TaskFeedback.h"

class Y4BlockTaskFeedback : public Y4TaskFeedback, public std::enable_shared_from_this<Y4BlockTaskFeedback> {
public:
    using VoidBlock = std::function<void()>;
    using FinishBlock = std::function<void(const std::any& result)>;
    using ErrorBlock = std::function<void(const pf::Error& error)>;

    // Every block is required: an empty one throws std::invalid_argument ("onStartBlock must not
    // be nil", then the cancel, finish and error blocks, in that order).
    Y4BlockTaskFeedback(VoidBlock onStartBlock, VoidBlock onCancelBlock, FinishBlock onFinishBlock,
                        ErrorBlock onErrorBlock);

    void onStart() override;
    void onCancel() override;
    void onFinish(const std::any& result) override;
    void onError(const pf::Error& error) override;
    bool respondsToCleanUpOnDone() const override { return true; }
    // Drops the four blocks, so what they captured goes before the feedback itself.
    void cleanUpOnDone() override;

    VoidBlock onStartBlock() const;
    void setOnStartBlock(VoidBlock b);
    VoidBlock onCancelBlock() const;
    void setOnCancelBlock(VoidBlock b);
    FinishBlock onFinishBlock() const;
    void setOnFinishBlock(FinishBlock b);
    ErrorBlock onErrorBlock() const;
    void setOnErrorBlock(ErrorBlock b);

    bool shouldAutoReleaseWhenDone() const;
    // YES: the feedback holds itself (it must be owned by a shared_ptr) until its first ending
    // callback has run.
    void setShouldAutoReleaseWhenDone(bool on);

protected:
    mutable std::mutex m_mutex;

private:
    void releaseSelfIfDone();

    VoidBlock m_onStartBlock;
    VoidBlock m_onCancelBlock;
    FinishBlock m_onFinishBlock;
    ErrorBlock m_onErrorBlock;
    bool m_shouldAutoReleaseWhenDone = false;
    std::shared_ptr<Y4BlockTaskFeedback> m_selfHold;
};
