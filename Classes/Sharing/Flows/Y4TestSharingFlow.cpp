/*
 * Each step stores its feedback, reports the start and then waits, and only the matching cancel
 * call finishes it. The feedback is stored before onStart, so a cancel made from inside onStart
 * already finds it.
 */
#include "Classes/Sharing/Flows/Y4TestSharingFlow.h"

#include "Y4Marketing/Classes/Utils/task/Y4TaskFeedback.h"

void Y4TestSharingFlow::authorizeWithFeedbackAndViewController(
    const std::shared_ptr<Y4TaskFeedback>& feedback, const std::shared_ptr<Y4ViewController>& /*controller*/) {
    m_authTaskFeedback = feedback;
    feedback->onStart();
}

void Y4TestSharingFlow::cancelAuthorizing() {
    // The move empties the member, so a repeated cancel does nothing.
    if (auto feedback = std::move(m_authTaskFeedback))
        feedback->onFinish({});
}

void Y4TestSharingFlow::publishWithFeedbackAndViewController(const std::shared_ptr<Y4TaskFeedback>& feedback,
                                                             const std::shared_ptr<Y4ViewController>& /*controller*/) {
    m_pubTaskFeedback = feedback;
    feedback->onStart();
}

void Y4TestSharingFlow::cancelPublishing() {
    if (auto feedback = std::move(m_pubTaskFeedback))
        feedback->onFinish({});
}
