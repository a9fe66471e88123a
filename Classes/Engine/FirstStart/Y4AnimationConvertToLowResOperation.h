#pragma once
// First-start task for phones without a retina display: makes half-size copies of every frame of
// the unpacked full-size folder into a temporary folder, which replaces the device's low-resolution
// folder only when every file converted; the full-size folder is removed afterwards. Runs on its
// own thread (Y4Operation), after the extraction, and makes the files on every core from there
// (helper threads it joins before it ends); a cancel stops it before the next file.
#include <memory>
#include <string>

#include "Classes/Engine/FirstStart/Y4Operation.h"

namespace pf {
class Image;
}

class Y4AnimationConvertToLowResOperation : public Y4Operation {
public:
    using Y4Operation::Y4Operation;

    static std::string getAnimationsLowFolderName(); // "Animations"
    static std::string getAnimationsLowFolder();

    // The image redrawn into a fresh premultiplied bitmap at its pixel size on this screen.
    static std::shared_ptr<pf::Image> normalize(const pf::Image& image);
    // One file by the low-resolution rules (name tests on the source path); false when it cannot
    // be read as an image or cannot be written.
    static bool convertImageFileFor3GSTo(const std::string& source, const std::string& destination);

    bool convertFilesFor3GSThread();
    // For comparisons: caps the threads that make the files (0: the number of cores).
    static void setMaxThreads(unsigned threads);
    std::string sourceDirectory() const;
    const std::string& upgradeSrcFolder() const { return m_upgradeSrcFolder; }
    void setUpgradeSrcFolder(const std::string& folder) { m_upgradeSrcFolder = folder; }

protected:
    bool executeTask() override;

private:
    std::string m_upgradeSrcFolder;
};
