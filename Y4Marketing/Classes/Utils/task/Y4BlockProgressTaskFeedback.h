#pragma once
// A block feedback that also reports progress through a fifth block, run on the caller's thread
// with the value unchanged. Its clean-up drops the four end blocks but keeps the progress block
// until the feedback goes. Ownership and threads as Y4BlockTaskFeedback.
#include "Y4Marketing/Classes/Utils/task/Y4BlockTaskFeedback.h"

class Y4BlockProgressTaskFeedback : public Y4BlockTaskFeedback {
public:
    using ProgressBlock = std::function<void(float progress)>;

    // The four end blocks are checked first, then "onProgressChangeBlock must not be nil".
    Y4BlockProgressTaskFeedback(VoidBlock onStartBlock, ProgressBlock onProgressChangeBlock, VoidBlock onCancelBlock,
                                FinishBlock onFinishBlock, ErrorBlock onErrorBlock);

    bool respondsToOnProgressChange() const override { return true; }
    void onProgressChange(float progress) override;

    ProgressBlock onProgressChangeBlock() const;
    void setOnProgressChangeBlock(ProgressBlock b);

private:
    ProgressBlock m_onProgressChangeBlock;
};
