/*
 * Passes a task's start, cancel, finish and error calls on to blocks kept under one mutex. Each
 * call copies its block under the lock and runs the copy after releasing it, so a block may itself
 * use the setters or cleanUpOnDone. The three ending calls then drop the reference the feedback
 * may hold on itself, which can destroy it.
 */
#include "Y4Marketing/Classes/Utils/task/Y4BlockTaskFeedback.h"

#include <stdexcept>

Y4BlockTaskFeedback::Y4BlockTaskFeedback(VoidBlock onStartBlock, VoidBlock onCancelBlock, FinishBlock onFinishBlock,
                                         ErrorBlock onErrorBlock) {
    if (!onStartBlock)
        throw std::invalid_argument("onStartBlock must not be nil");
    if (!onCancelBlock)
        throw std::invalid_argument("onCancelBlock must not be nil");
    if (!onFinishBlock)
        throw std::invalid_argument("onFinishBlock must not be nil");
    if (!onErrorBlock)
        throw std::invalid_argument("onErrorBlock must not be nil");
    // Stored only once all four have passed, and without the lock, since no other thread can know
    // the object yet.
    m_onStartBlock = std::move(onStartBlock);
    m_onCancelBlock = std::move(onCancelBlock);
    m_onFinishBlock = std::move(onFinishBlock);
    m_onErrorBlock = std::move(onErrorBlock);
}

void Y4BlockTaskFeedback::onStart() {
    if (auto b = onStartBlock())
        b();
}

void Y4BlockTaskFeedback::onCancel() {
    if (auto b = onCancelBlock())
        b();
    // Must stay the last step: the object may be gone when this returns.
    releaseSelfIfDone();
}

void Y4BlockTaskFeedback::onFinish(const std::any& result) {
    if (auto b = onFinishBlock())
        b(result);
    releaseSelfIfDone();
}

void Y4BlockTaskFeedback::onError(const pf::Error& error) {
    if (auto b = onErrorBlock())
        b(error);
    releaseSelfIfDone();
}

void Y4BlockTaskFeedback::releaseSelfIfDone() {
    // Declared outside the locked block so that the mutex is unlocked before the object that
    // contains it can be destroyed. A second ending call finds m_selfHold already empty.
    std::shared_ptr<Y4BlockTaskFeedback> keep;
    {
        std::lock_guard lock(m_mutex);
        if (m_shouldAutoReleaseWhenDone)
            keep = std::move(m_selfHold);
    }
    // keep goes at the end of this call, so the object outlives the callback that ended it.
}

void Y4BlockTaskFeedback::cleanUpOnDone() {
    // Destroying captured objects can call back into this feedback, and the mutex is not
    // recursive, so doing it under the lock could deadlock.
    VoidBlock s, c;
    FinishBlock f;
    ErrorBlock e;
    {
        std::lock_guard lock(m_mutex);
        s.swap(m_onStartBlock);
        c.swap(m_onCancelBlock);
        f.swap(m_onFinishBlock);
        e.swap(m_onErrorBlock);
    }
    // The captured objects are released here, outside the lock.
}

Y4BlockTaskFeedback::VoidBlock Y4BlockTaskFeedback::onStartBlock() const {
    std::lock_guard lock(m_mutex);
    return m_onStartBlock;
}

void Y4BlockTaskFeedback::setOnStartBlock(VoidBlock b) {
    std::lock_guard lock(m_mutex);
    m_onStartBlock = std::move(b);
}

Y4BlockTaskFeedback::VoidBlock Y4BlockTaskFeedback::onCancelBlock() const {
    std::lock_guard lock(m_mutex);
    return m_onCancelBlock;
}

void Y4BlockTaskFeedback::setOnCancelBlock(VoidBlock b) {
    std::lock_guard lock(m_mutex);
    m_onCancelBlock = std::move(b);
}

Y4BlockTaskFeedback::FinishBlock Y4BlockTaskFeedback::onFinishBlock() const {
    std::lock_guard lock(m_mutex);
    return m_onFinishBlock;
}

void Y4BlockTaskFeedback::setOnFinishBlock(FinishBlock b) {
    std::lock_guard lock(m_mutex);
    m_onFinishBlock = std::move(b);
}

Y4BlockTaskFeedback::ErrorBlock Y4BlockTaskFeedback::onErrorBlock() const {
    std::lock_guard lock(m_mutex);
    return m_onErrorBlock;
}

void Y4BlockTaskFeedback::setOnErrorBlock(ErrorBlock b) {
    std::lock_guard lock(m_mutex);
    m_onErrorBlock = std::move(b);
}

bool Y4BlockTaskFeedback::shouldAutoReleaseWhenDone() const {
    std::lock_guard lock(m_mutex);
    return m_shouldAutoReleaseWhenDone;
}

void Y4BlockTaskFeedback::setShouldAutoReleaseWhenDone(bool on) {
    // Empty when no shared_ptr owns the object, and then nothing is held. Being declared before
    // the lock, it is released after it, so switching off cannot destroy the object while its
    // mutex is locked.
    auto self = weak_from_this().lock();
    std::lock_guard lock(m_mutex);
    m_shouldAutoReleaseWhenDone = on;
    m_selfHold = on ? std::move(self) : nullptr;
}
