#pragma once
// Saves an image file into the photo library ("PHOTOS"). Shared object; main thread.
#include "Classes/Sharing/Flows/Y4AbstractImageSharingFlow.h"

class Y4PhotosImageSharingFlow : public Y4AbstractImageSharingFlow {
public:
    std::string className() const override { return "Y4PhotosImageSharingFlow"; }
    void publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                              const std::shared_ptr<Y4ViewController>& controller) override;
};
