#pragma once
// Saves the exported video into the photo library ("PHOTOS"). Shared object; main thread.
#include "Classes/Sharing/Flows/Y4AbstractVideoSharingFlow.h"

class Y4PhotosVideoSharingFlow : public Y4AbstractVideoSharingFlow {
public:
    Y4_SHARING_FLOW_CLASS(Y4PhotosVideoSharingFlow, Y4AbstractVideoSharingFlow)
    void publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                              const std::shared_ptr<Y4ViewController>& controller) override;
};
