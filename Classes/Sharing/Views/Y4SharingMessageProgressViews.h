#pragma once
// The progress pages of the sharing screen over one common page (the destination's logo, a
// message, and a progress bar or a spinner as the progress type asks): converting, signing in,
// publishing and done. Their error alerts fire the error-dismissed action when answered. Shared
// views of the screen's tree; main thread.
#include <memory>
#include <optional>
#include <string>

#include "Classes/Sharing/Views/Y4SharingCommonView.h"
#include "Classes/Sharing/Views/Y4SharingLabel.h"
#include "Platform/Core/Error.h"
#include "Platform/UI/AlertView.h"

class Y4ProgressBar;
namespace pf {
class ActivityIndicatorView;
}

class Y4SharingMessageProgressCommonView : public Y4SharingCommonView {
protected:
    friend class pf::View;
    Y4SharingMessageProgressCommonView() = default;

public:
    void loadViewWithFrame(const pf::Rect& frame) override;
    // 0 message only, 1 bar, 2 spinner; std::invalid_argument "Unknown progressType N" otherwise.
    void setProgressType(unsigned type);
    unsigned progressType() const { return m_progressType; }
    void viewWillAppear() override;
    void viewDidDisappear() override;
    // The logo of the flow's id, and the close button enabled.
    void updateView(const std::shared_ptr<Y4SharingFlow>& flow) override;
    void updateIcon(const std::shared_ptr<pf::Image>& image);
    // "share_progress_<service>_logo.png" (or "_ipad.png"); std::invalid_argument "Unknown icon ID: X".
    static std::string findIconForFlowId(const std::string& id);
    void updateMessage(const std::string& text);
    void updateProgress(float progress);
    void onClosePress() override;

    const std::shared_ptr<pf::ImageView>& iconImageView() const { return m_iconImageView; }
    const std::shared_ptr<Y4SharingLabel>& progressLabel() const { return m_progressLabel; }
    const std::shared_ptr<Y4ProgressBar>& progressBar() const { return m_progressBar; }
    const std::shared_ptr<pf::ActivityIndicatorView>& indeterminateProgress() const { return m_indicator; }

protected:
    // The page answering its own alert: any button fires the error-dismissed action.
    class AlertAnswer : public pf::AlertViewDelegate {
    public:
        explicit AlertAnswer(Y4SharingMessageProgressCommonView& page) : m_page(page) {}
        void alertViewDidDismissWithButtonIndex(pf::AlertView& alert, int index) override;

    private:
        Y4SharingMessageProgressCommonView& m_page;
    };
    virtual void alertViewClickedButtonAtIndex(pf::AlertView& alert, int index);
    void showAlert(const std::string& title, const std::string& message, std::vector<std::string> buttons);
    // "%@\n\nError: %@ (%d)"; for a mail or a photo that could not be written here, the error's message
    // (what was in the way) on a line after.
    static std::string errorText(const std::string& message, const pf::Error& error);

private:
    bool m_landscape = false;
    unsigned m_progressType = 0;
    std::shared_ptr<pf::ImageView> m_iconImageView;
    std::shared_ptr<Y4SharingLabel> m_progressLabel;
    std::shared_ptr<Y4ProgressBar> m_progressBar;
    std::shared_ptr<pf::ActivityIndicatorView> m_indicator;
    std::shared_ptr<AlertAnswer> m_alertAnswer = std::make_shared<AlertAnswer>(*this);
};

class Y4SharingConvertingView : public Y4SharingMessageProgressCommonView {
protected:
    friend class pf::View;
    Y4SharingConvertingView() = default;

public:
    void loadViewWithFrame(const pf::Rect& frame) override;
    void viewDidAppear() override;
    // "Video converting failed".
    void showError();
};

class Y4SharingAuthorizingView : public Y4SharingMessageProgressCommonView {
protected:
    friend class pf::View;
    Y4SharingAuthorizingView() = default;

public:
    static constexpr const char* kAccountAccessDomain = "Y4Ios6AccountAccessErrorDomain";
    static constexpr const char* kYouTubeDomain = "Y4YouTube6VideoSharingFlowErrorDomain";

    void loadViewWithFrame(const pf::Rect& frame) override;
    void updateView(const std::shared_ptr<Y4SharingFlow>& flow) override;
    void viewDidAppear() override;
    void showErrorForFlow(const pf::Error& error, const std::shared_ptr<Y4SharingFlow>& flow);
    static std::string findProgressStringForFlow(const Y4SharingFlow& flow);
    static std::string findErrorTitleForErrorForFlow(const pf::Error& error, const Y4SharingFlow& flow);
    static std::string findErrorMessageForErrorForFlow(const pf::Error& error, const Y4SharingFlow& flow);

protected:
    void alertViewClickedButtonAtIndex(pf::AlertView& alert, int index) override;
};

class Y4SharingPublishingView : public Y4SharingMessageProgressCommonView {
protected:
    friend class pf::View;
    Y4SharingPublishingView() = default;

public:
    void updateView(const std::shared_ptr<Y4SharingFlow>& flow) override;
    void viewDidAppear() override;
    void showErrorForFlow(const pf::Error& error, const std::shared_ptr<Y4SharingFlow>& flow);
    // None for the photo library (the spinner speaks for itself).
    static std::optional<std::string> findProgressStringForFlow(const Y4SharingFlow& flow);
    static std::string findErrorTitleForErrorForFlow(const pf::Error& error, const Y4SharingFlow& flow);
    static std::string findErrorMessageForErrorForFlow(const pf::Error& error, const Y4SharingFlow& flow);
};

class Y4SharingAfterPublishView : public Y4SharingMessageProgressCommonView {
protected:
    friend class pf::View;
    Y4SharingAfterPublishView() = default;

public:
    void updateView(const std::shared_ptr<Y4SharingFlow>& flow) override;
    void viewDidAppear() override;
    static std::string findDoneString(const Y4SharingFlow& flow);
};
