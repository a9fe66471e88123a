#pragma once
// Saves the exported video into the photo library ("PHOTOS"). Shared object; main thread.
#include "Classes/Sharing/Flows/Y4AbstractVideoSharingFlow.h"

class Y4PhotosVideoSharingFlow : public Y4AbstractVideoSharingFlow {
public:
    std::string className() const override { return "Y4PhotosVideoSharingFlow"; }
    void publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                              const std::shared_ptr<Y4ViewController>& controller) override;
};
