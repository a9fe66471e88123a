#pragma once
// Saves an image file into the photo library ("PHOTOS"). Shared object; main thread.
#include "Classes/Sharing/Flows/Y4AbstractImageSharingFlow.h"

class Y4PhotosImageSharingFlow : public Y4AbstractImageSharingFlow {
public:
    Y4_SHARING_FLOW_CLASS(Y4PhotosImageSharingFlow, Y4AbstractImageSharingFlow)
    void publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                              const std::shared_ptr<Y4ViewController>& controller) override;
};
