/*
 * Appends diagnostic lines to a file that is opened by the first write needing it. The level
 * methods filter and pass on to logToFile, which checks the switch, takes the lock, echoes the
 * text and then writes it.
 */
#include "Y4Ads/Classes/Mediation/Y4AdLogSystem.h"

#include <fstream>
#include <memory>
#include <mutex>

#include "Platform/Core/Date.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Sandbox.h"
#include "Y4Ads/Classes/Mediation/Y4AdManager.h"
#include "Y4Marketing/Classes/Utils/Y4LogSystem.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

namespace {

struct AdLogState {
    std::mutex lock;
    std::unique_ptr<std::ofstream> file;
};

AdLogState& state() {
    static AdLogState s;
    return s;
}

// The caller must hold the lock. On failure s.file stays null, so the next write tries to open
// again.
bool openLog(AdLogState& s) {
    auto file = Y4LogSystem::openAppendingLog(Y4Utils::documentsPath("Y4AdLogs"), "ad.log");
    if (!file)
        return false;
    *file << "\n\nAPP COLD START " << pf::Sandbox::bundleIdentifier() << ": " << pf::Sandbox::bundleVersion() << "\n\n";
    s.file = std::move(file);
    return true;
}

} // namespace

std::string Y4AdLogSystem::logFilePath() {
    return pf::joinPath(Y4Utils::documentsPath("Y4AdLogs"), "ad.log");
}

// The switch is tested before the lock is taken, so disabled logging never waits. The echo
// precedes opening, so text still reaches it when the file cannot be opened.
void Y4AdLogSystem::logToFile(const std::string& text) {
    if (!Y4AdManager::isAdLoggingEnabled())
        return;
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    pf::Log::info(text);
    if (!s.file && !openLog(s))
        return;
    *s.file << Y4LogSystem::timeStamp(pf::Date::now().timeIntervalSince1970()) << ":\t" << text << "\n";
    // Flushed per line, so text is not left in the stream's buffer if the process dies.
    s.file->flush();
}

void Y4AdLogSystem::logError(const std::string& text) {
    if (Y4AdManager::getAdLoggingLevel() >= 1)
        logToFile(text);
}

void Y4AdLogSystem::logWarning(const std::string& text) {
    if (Y4AdManager::getAdLoggingLevel() >= 2)
        logToFile(text);
}

void Y4AdLogSystem::logInfo(const std::string& text) {
    if (Y4AdManager::getAdLoggingLevel() >= 3)
        logToFile(text);
}

void Y4AdLogSystem::cleanup() {
    auto& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.file.reset();
}

void Y4AdLogSystem::resetForTests() {
    cleanup();
}
