// The events queue's files as the app reads them back at start: the queue file, then the same bytes as
// the oldest archive, each event's parameters as an upload sends them. The files go between inputs.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

#include "FuzzEntries.h"
#include "FuzzFiles.h"
#include "Y4Marketing/Classes/Events/Y4EventItem.h"
#include "Y4Marketing/Classes/Events/Y4EventManager.h"

int corvoFuzzEvents(const std::uint8_t* data, std::size_t size) {
    std::error_code ec;
    const std::string archive = Y4EventManager::archiveFolderPath() + "/1.plist";
    if (!corvo::fuzz::writeInputFile(Y4EventManager::queueFilePath(), data, size) ||
        !corvo::fuzz::writeInputFile(archive, data, size))
        return 0;
    if (const auto manager = Y4EventManager::loadEvents()) {
        for (const auto& event : manager->eventsToSend())
            (void)event->getAllEventParameters();
        (void)manager->getUrlParams();
        if (const auto oldest = manager->getMinArchiveEventFile())
            if (const auto events = manager->loadEventsFromArchiveFile(*oldest))
                for (const auto& event : *events)
                    (void)event->getAllEventParameters();
    }
    std::filesystem::remove(Y4EventManager::queueFilePath(), ec);
    std::filesystem::remove_all(Y4EventManager::archiveFolderPath(), ec);
    std::filesystem::remove_all(Y4EventManager::unreadableFolderPath(), ec);
    return 0;
}
