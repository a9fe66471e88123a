/*
 * Adds a progress block to the four-block feedback, kept under the base class's mutex but run on a
 * copy with the lock released, so it can be replaced even while it runs.
 */
#include "Y4Marketing/Classes/Utils/task/Y4BlockProgressTaskFeedback.h"

#include <stdexcept>

Y4BlockProgressTaskFeedback::Y4BlockProgressTaskFeedback(VoidBlock onStartBlock, ProgressBlock onProgressChangeBlock,
                                                         VoidBlock onCancelBlock, FinishBlock onFinishBlock,
                                                         ErrorBlock onErrorBlock)
    : Y4BlockTaskFeedback(std::move(onStartBlock), std::move(onCancelBlock), std::move(onFinishBlock),
                          std::move(onErrorBlock)) {
    // The parameter hides the getter of the same name, so this tests the argument. The base
    // constructor has already checked the other four.
    if (!onProgressChangeBlock)
        throw std::invalid_argument("onProgressChangeBlock must not be nil");
    m_onProgressChangeBlock = std::move(onProgressChangeBlock);
}

void Y4BlockProgressTaskFeedback::onProgressChange(float progress) {
    // An empty block, set later through the setter, is skipped.
    if (auto b = onProgressChangeBlock())
        b(progress);
}

Y4BlockProgressTaskFeedback::ProgressBlock Y4BlockProgressTaskFeedback::onProgressChangeBlock() const {
    std::lock_guard lock(m_mutex);
    return m_onProgressChangeBlock;
}

void Y4BlockProgressTaskFeedback::setOnProgressChangeBlock(ProgressBlock b) {
    std::lock_guard lock(m_mutex);
    m_onProgressChangeBlock = std::move(b);
}
