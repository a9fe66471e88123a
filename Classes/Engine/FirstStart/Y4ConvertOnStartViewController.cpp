#include "Classes/Engine/FirstStart/Y4ConvertOnStartViewController.h"

#include <algorithm>
#include <filesystem>

#include "Classes/Engine/Animation/SoundAnimation.h"
#include "Classes/Engine/FirstStart/Y4AnimationConvertToLowResOperation.h"
#include "Classes/Engine/FirstStart/Y4AnimationExtractOperation.h"
#include "Classes/Engine/FirstStart/Y4OperationQueue.h"
#include "Classes/Engine/FirstStart/Y4SoundsConvertOperation.h"
#include "Classes/Engine/FirstStart/Y4StartupProgressViews.h"
#include "Classes/Engine/Y4StorageUtil.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/LocalizedStrings.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/NotificationCenter.h"
#include "Platform/Core/RunLoop.h"
#include "Platform/Core/Sandbox.h"
#include "Platform/Core/UserDefaults.h"
#include "Platform/UI/Application.h"
#include "Y4Marketing/Classes/UI/Dialogs/Y4AlertPopupDialog.h"
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

Y4ConvertOnStartViewController::Y4ConvertOnStartViewController() = default;

Y4ConvertOnStartViewController::~Y4ConvertOnStartViewController() {
    // The tasks' work is of no use once the screen has gone.
    if (m_operationQueue)
        m_operationQueue->cancelAllOperations();
}

std::string Y4ConvertOnStartViewController::getAnimationResourcesFolderName() {
    return "Animations";
}

bool Y4ConvertOnStartViewController::hasNative480Res() {
    return !Y4Utils::isRetinaDisplay() && !pf::Device::isPad();
}

void Y4ConvertOnStartViewController::manageDoNotBackupState() {
    Y4StorageUtil::migrateToCachesOrDocs(Y4SoundsConvertOperation::soundResourcesFileName());
    Y4StorageUtil::migrateToCachesOrDocs(getAnimationResourcesFolderName());
}

void Y4ConvertOnStartViewController::deleteAnimationsFolder() {
    pf::removeAll(pf::joinPath(pf::Sandbox::documentsPath(), getAnimationResourcesFolderName()));
    pf::removeAll(pf::joinPath(pf::Sandbox::cachesPath(), getAnimationResourcesFolderName()));
}

std::string Y4ConvertOnStartViewController::getAnimationsFolder() const {
    return Y4StorageUtil::storegePath(getAnimationResourcesFolderName());
}

void Y4ConvertOnStartViewController::setNewAnimationsFolderPath() {
    const std::string folder =
        hasNative480Res() ? Y4AnimationConvertToLowResOperation::getAnimationsLowFolder() : getAnimationsFolder();
    if (!pf::fileExists(folder))
        pf::createDirectories(folder);
    SoundAnimation::setAnimationsBasePathOverride(folder);
}

void Y4ConvertOnStartViewController::viewDidLoad() {
    Y4ViewController::viewDidLoad();
    showPersonalizedProgressScreen();
}

void Y4ConvertOnStartViewController::showPersonalizedProgressScreen() {
    auto bar = pf::View::make<Y4StartupCharacterBarView>(
        pf::Rect{{0, 0}, {Y4CatUtils::realScreenWidth(), Y4CatUtils::realScreenHeight()}});
    m_progressCharacterView = bar;
    view()->addSubview(bar);
}

void Y4ConvertOnStartViewController::checkTasks() {
    m_tasks.clear();
    setNewAnimationsFolderPath();
    const std::string animations = SoundAnimation::getAnimationsFolderFullPath();
    // The frames are read from the app's own folder only, as the sounds are: a link there (the user's) is
    // neither read through nor cleared through, and the unpacking replaces it.
    std::error_code ec;
    const bool framesThere = std::filesystem::symlink_status(SoundAnimation::animationsBundlePath(), ec).type() ==
                                 std::filesystem::file_type::directory &&
                             pf::fileExists(animations);
    auto& defaults = pf::UserDefaults::standard();
    if (defaults.doubleForKey(kAnimationsVersionKey) < kAnimationsVersion) {
        if (framesThere) {
            // A partial clean-up stores nothing, so the next start tries again.
            if (pf::removeAll(animations) && Y4SoundsConvertOperation::removeConvertedSounds()) {
                defaults.setDouble(kAnimationsVersionKey, kAnimationsVersion);
                defaults.synchronize();
            }
        } else {
            defaults.setDouble(kAnimationsVersionKey, kAnimationsVersion);
            defaults.synchronize();
        }
    }
    // Judged by the sounds there, not by the folder: an empty "Sounds" would leave the parrot silent.
    if (!Y4SoundsConvertOperation::hasConvertedSounds())
        m_tasks.push_back(std::make_shared<Y4SoundsConvertOperation>(kSoundTaskName, 0.3f));
    if (!framesThere || !pf::fileExists(animations)) {
        if (hasNative480Res()) {
            auto extract = std::make_shared<Y4AnimationExtractOperation>(kExtractTaskName, 3.2f);
            auto lowRes = std::make_shared<Y4AnimationConvertToLowResOperation>(kLowResTaskName, 12.0f);
            lowRes->addDependency(extract);
            m_tasks.push_back(extract);
            m_tasks.push_back(lowRes);
        } else {
            m_tasks.push_back(std::make_shared<Y4AnimationExtractOperation>(kExtractTaskName));
        }
    }
}

bool Y4ConvertOnStartViewController::hasTasksToDo() {
    checkTasks();
    return !m_tasks.empty();
}

void Y4ConvertOnStartViewController::startTasks() {
    // A disk that cannot take the frames is told before any task writes: the sounds would only be
    // converted to be thrown away.
    const bool unpacksFrames = std::any_of(m_tasks.begin(), m_tasks.end(), [](const auto& task) {
        return std::dynamic_pointer_cast<Y4AnimationExtractOperation>(task) != nullptr;
    });
    if (const std::string problem = unpacksFrames ? Y4AnimationExtractOperation::roomProblem() : std::string();
        !problem.empty()) {
        pf::Application::shared().reportFatalError(problem);
        operationsFinishedWithFailure();
        return;
    }
    pf::Application::shared().setIdleTimerDisabled(true);
    m_allTasksCount = static_cast<int>(m_tasks.size());
    m_allTaskWeight = 0;
    for (const auto& t : m_tasks)
        m_allTaskWeight += t->jobWeight();
    m_operationQueue = std::make_shared<Y4OperationQueue>(kQueueName);
    // Notices come on the tasks' threads; the counters and the screen are touched on the main thread only.
    auto progressChanged = m_lifetime.guard([this] { taskProgressChanged(); });
    auto finished = m_lifetime.guard([this](const std::shared_ptr<Y4Operation>& task) { taskFinished(task); });
    auto emptied = m_lifetime.guard([this] { checkIfDone(); });
    m_operationQueue->setProgressHandler(
        [progressChanged](Y4Operation&) { pf::RunLoop::main().post(progressChanged); });
    m_operationQueue->setFinishedHandler([finished](Y4Operation& op) {
        pf::RunLoop::main().post([finished, task = op.shared_from_this()]() mutable { finished(task); });
    });
    m_operationQueue->setOperationsEmptyHandler([emptied] { pf::RunLoop::main().post(emptied); });
    m_willTerminate =
        pf::NotificationCenter::defaultCenter().observe(pf::Application::kWillTerminateNotification, nullptr,
                                                        [this](const pf::Notification&) { stopForTermination(); });
    m_operationQueue->addOperationsWaitUntilFinished(m_tasks);
    if (m_tasks.empty())
        checkIfDone();
}

void Y4ConvertOnStartViewController::taskProgressChanged() {
    if (m_finished || !m_operationQueue)
        return;
    float p = m_doneTaskWeight;
    for (const auto& op : m_operationQueue->operations())
        if (op->isExecuting())
            p += op->progress() * op->jobWeight();
    if (p > 0 && m_allTaskWeight > 0)
        p /= m_allTaskWeight;
    // A task that has just ended no longer counts as running, and counts as done only when its end's
    // notice comes after this one: the bar holds its place meanwhile rather than stepping back.
    p = std::max(p, m_shownProgress);
    m_shownProgress = p;
    updateProgressBar(p);
}

void Y4ConvertOnStartViewController::stopForTermination() {
    m_terminating = true;
    if (m_operationQueue)
        m_operationQueue->endAllOperations();
}

void Y4ConvertOnStartViewController::taskFinished(const std::shared_ptr<Y4Operation>& task) {
    // A task called off as the app ends is no failure to tell about.
    if (m_terminating)
        return;
    if (task->succeded()) {
        ++m_doneTasksCount;
        m_doneTaskWeight += task->jobWeight();
        checkIfDone();
        return;
    }
    if (m_operationQueue)
        m_operationQueue->cancelAllOperations();
    if (!m_failed) {
        // Said once, as one line; the run cannot go on without what the task makes.
        std::string reason = task->failureReason();
        if (reason.empty())
            reason = "Corvo could not prepare its first start (" + task->opName() +
                     " failed). Make sure there is room on the disk (25 MB or more) and start Corvo again.";
        pf::Application::shared().reportFatalError(reason);
    }
    operationsFinishedWithFailure();
}

void Y4ConvertOnStartViewController::updateProgressBar(float progress) {
    if (m_progressView)
        m_progressView->setProgress(progress);
    if (m_progressCharacterView)
        m_progressCharacterView->setProgress(progress);
}

void Y4ConvertOnStartViewController::checkIfDone() {
    if (m_doneTasksCount == m_allTasksCount)
        operationsFinishedSuccessfully();
}

void Y4ConvertOnStartViewController::stopObserving() {
    if (!m_operationQueue)
        return;
    m_operationQueue->setProgressHandler({});
    m_operationQueue->setFinishedHandler({});
}

void Y4ConvertOnStartViewController::operationsFinishedSuccessfully() {
    if (m_finished || m_failed)
        return;
    m_finished = true;
    stopObserving();
    pf::Application::shared().setIdleTimerDisabled(false);
    std::weak_ptr<Y4ConvertOnStartDelegate> weak = m_delegate;
    pf::RunLoop::main().post([weak] {
        if (auto d = weak.lock(); d && d->respondsToY4ConvertOnStartDone())
            d->Y4ConvertOnStartDone();
    });
}

void Y4ConvertOnStartViewController::operationsFinishedWithFailure() {
    // The tasks cancelled after the first failure end without success too; one alert is enough.
    if (m_failed)
        return;
    m_failed = true;
    pf::RunLoop::main().post(m_lifetime.guard([this] { notEnoughSpaceOnDeviceWarning(); }));
}

void Y4ConvertOnStartViewController::notEnoughSpaceOnDeviceWarning() {
    m_spaceAlert = pf::View::make<Y4AlertPopupDialog>(
        std::string("Error"),
        pf::localizedString("Please ensure you have enough space left on the device (25MB+) and start the app again."));
    m_spaceAlert->setButtons({"OK"});
    m_spaceAlert->showDialog();
}
