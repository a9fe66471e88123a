#pragma once
// The first-start preparation: finds what the bundle's packed frames and compressed sounds still
// need (converted sounds, unpacked frames, half-size frames on phones without a retina display),
// runs those tasks on a queue behind a progress screen, and hands the launch back to its delegate
// when every task succeeded, or shows the space alert when one failed (the next start tries again).
// When the app ends meanwhile (an interrupt), the tasks are called off and stop within moments, so
// the exit never waits on them.
// Created and owned by the application delegate; main thread only (tasks report to it there).
#include <memory>
#include <string>
#include <vector>

#include "Classes/Engine/FirstStart/Y4Operation.h"
#include "Platform/Core/Lifetime.h"
#include "Platform/Core/Subscription.h"
#include "Y4Marketing/Classes/UI/Y4ViewController.h"

class Y4OperationQueue;
class Y4StartupProgressView;
class Y4StartupProgressBarView;
class Y4AlertPopupDialog;
namespace pf {
class ActivityIndicatorView;
}

class Y4ConvertOnStartDelegate {
public:
    virtual ~Y4ConvertOnStartDelegate() = default;
    virtual bool respondsToY4ConvertOnStartDone() const { return true; }
    virtual void Y4ConvertOnStartDone() {}
};

class Y4ConvertOnStartViewController : public Y4ViewController {
public:
    static constexpr double kAnimationsVersion = 3.0;
    static constexpr const char* kAnimationsVersionKey = "animations_version";
    static constexpr const char* kQueueName = "Startup operations queue";
    static constexpr const char* kSoundTaskName = "Sound conversion aac to wav task";
    static constexpr const char* kExtractTaskName = "Animation extract task";
    static constexpr const char* kLowResTaskName = "Convert anim to low res task";

    ~Y4ConvertOnStartViewController() override;

    static std::string getAnimationResourcesFolderName(); // "Animations"
    static bool hasNative480Res();
    static void manageDoNotBackupState();
    static void deleteAnimationsFolder();

    std::string getAnimationsFolder() const;
    void setNewAnimationsFolderPath();

    void viewDidLoad() override;
    void showPersonalizedProgressScreen();
    int preferredInterfaceOrientationForPresentation() const override { return 1; }

    void checkTasks();
    bool hasTasksToDo();
    void startTasks();
    void updateProgressBar(float progress);
    void checkIfDone();
    void operationsFinishedSuccessfully();
    void operationsFinishedWithFailure();
    void notEnoughSpaceOnDeviceWarning();

    bool convertError() const { return m_convertError; }
    void setConvertError(bool v) { m_convertError = v; }
    // Not owned.
    const std::weak_ptr<Y4ConvertOnStartDelegate>& delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<Y4ConvertOnStartDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<Y4OperationQueue>& operationQueue() const { return m_operationQueue; }
    void setOperationQueue(std::shared_ptr<Y4OperationQueue> queue) { m_operationQueue = std::move(queue); }
    const std::vector<std::shared_ptr<Y4Operation>>& tasks() const { return m_tasks; }
    void setTasks(std::vector<std::shared_ptr<Y4Operation>> tasks) { m_tasks = std::move(tasks); }
    // An activity indicator the screen only keeps; it never shows one.
    const std::shared_ptr<pf::ActivityIndicatorView>& activityView() const { return m_activityView; }
    void setActivityView(std::shared_ptr<pf::ActivityIndicatorView> v) { m_activityView = std::move(v); }
    const std::shared_ptr<Y4StartupProgressBarView>& progressView() const { return m_progressView; }
    void setProgressView(std::shared_ptr<Y4StartupProgressBarView> v) { m_progressView = std::move(v); }
    const std::shared_ptr<Y4StartupProgressView>& progressCharacterView() const { return m_progressCharacterView; }
    void setProgressCharacterView(std::shared_ptr<Y4StartupProgressView> v) { m_progressCharacterView = std::move(v); }

    int allTasksCount() const { return m_allTasksCount; }
    int doneTasksCount() const { return m_doneTasksCount; }
    bool isFinished() const { return m_finished; }
    bool hasFailed() const { return m_failed; }
    // The space alert once shown (null before).
    const std::shared_ptr<Y4AlertPopupDialog>& spaceAlert() const { return m_spaceAlert; }

private:
    void taskProgressChanged();
    void taskFinished(const std::shared_ptr<Y4Operation>& task);
    void stopObserving();
    void stopForTermination();

    int m_allTasksCount = 0;
    int m_doneTasksCount = 0;
    float m_doneTaskWeight = 0;
    float m_allTaskWeight = 0;
    float m_shownProgress = 0; // the bar never moves back
    bool m_finished = false;
    bool m_failed = false;
    bool m_terminating = false; // the app is ending: the tasks are called off, nothing more is shown
    bool m_convertError = false;
    std::weak_ptr<Y4ConvertOnStartDelegate> m_delegate;
    std::shared_ptr<Y4OperationQueue> m_operationQueue;
    std::vector<std::shared_ptr<Y4Operation>> m_tasks;
    std::shared_ptr<pf::ActivityIndicatorView> m_activityView;
    std::shared_ptr<Y4StartupProgressBarView> m_progressView;
    std::shared_ptr<Y4StartupProgressView> m_progressCharacterView;
    std::shared_ptr<Y4AlertPopupDialog> m_spaceAlert;
    pf::Subscription m_willTerminate;
    // Notices posted from the tasks' threads are dropped once this screen has gone.
    pf::Lifetime m_lifetime;

protected:
    friend class pf::ViewController;
    Y4ConvertOnStartViewController();
};
