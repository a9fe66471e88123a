/*
 * Adapts plain functions to the PlumoTaskFeedback interface, so an operation can report to lambdas
 * without a subclass for each caller. Callbacks come in through the factory or the constructor and
 * can be read or replaced later by the accessors. The overrides look them up at the moment of each
 * event, so a replacement counts from the next event on. No lock guards the members, so set them
 * before another thread starts to report.
 */
#pragma once
// A task feedback made of five callbacks, each run at once on the thread that calls the matching
// operation. A callback left empty does nothing (callers may pass only the ones they need).
#include <functional>
#include <memory>

#include "PlumoSdk/Common/Task/PlumoTaskFeedback.h"

class PlumoBlockTaskFeedback : public PlumoTaskFeedback {
public:
    using VoidBlock = std::function<void()>;
    using ObjectBlock = std::function<void(const std::any&)>;
    using ErrorBlock = std::function<void(const pf::Error&)>;

    static std::shared_ptr<PlumoBlockTaskFeedback>
    feedbackWithOnStartBlockOnCancelBlockOnResultsBlockOnFinishBlockAndOnErrorBlock(
        VoidBlock onStart, VoidBlock onCancel, ObjectBlock onResults, ObjectBlock onFinish, ErrorBlock onError);
    PlumoBlockTaskFeedback(VoidBlock onStart, VoidBlock onCancel, ObjectBlock onResults, ObjectBlock onFinish,
                           ErrorBlock onError);
    ~PlumoBlockTaskFeedback() override;

    void onStart() override;
    void onCancel() override;
    void onResults(const std::any& results) override;
    void onFinish(const std::any& result) override;
    void onError(const pf::Error& error) override;

    const VoidBlock& onStartBlock() const { return m_onStart; }
    const VoidBlock& onCancelBlock() const { return m_onCancel; }
    const ObjectBlock& onResultsBlock() const { return m_onResults; }
    const ObjectBlock& onFinishBlock() const { return m_onFinish; }
    const ErrorBlock& onErrorBlock() const { return m_onError; }
    // Replacing a callback destroys the old one, so a callback must not replace itself while it
    // runs. The same holds for the setters below.
    void setOnStartBlock(VoidBlock b) { m_onStart = std::move(b); }
    void setOnCancelBlock(VoidBlock b) { m_onCancel = std::move(b); }
    void setOnResultsBlock(ObjectBlock b) { m_onResults = std::move(b); }
    void setOnFinishBlock(ObjectBlock b) { m_onFinish = std::move(b); }
    void setOnErrorBlock(ErrorBlock b) { m_onError = std::move(b); }

private:
    VoidBlock m_onStart, m_onCancel;
    ObjectBlock m_onResults, m_onFinish;
    ErrorBlock m_onError;
};
