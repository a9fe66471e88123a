#pragma once
// The app's storage folders and its read-only bundle. The root is CORVO_HOME, else
// $XDG_DATA_HOME/corvo (~/.local/share/corvo); the bundle is CORVO_BUNDLE, else the build's Resources.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace pf {

class Plist;

class Sandbox {
public:
    static std::string home();
    static std::string documentsPath();
    static std::string libraryPath();
    static std::string cachesPath();
    static std::string preferencesPath();
    static std::string tmpPath();
    static std::string bundlePath();
    // The bundle this build generated (what bundlePath() is when CORVO_BUNDLE is not set).
    static std::string buildBundlePath();
    // A file in the bundle: "name.ext" or ("name", "ext"); empty when missing.
    static std::string pathForResource(const std::string& name, const std::string& ext = {},
                                       const std::string& subdirectory = {});
    static std::string bundleIdentifier(); // "com.y4vontal.corvo" unless set
    static std::string bundleVersion();    // the build's version unless set
    static std::string bundleDisplayName();
    // The bundle's Info.plist, read once and again only when the file changes; nothing when it is
    // missing, malformed or larger than kMaxInfoPlistBytes. Several libraries ask for it on the way to
    // the first picture.
    static std::shared_ptr<const Plist> infoDictionary();
    // The app's Info.plist holds a few keys (under a kilobyte).
    static constexpr std::size_t kMaxInfoPlistBytes = 64 * 1024;

    // Why the app cannot keep its files under home() (not a folder, not writable, a link to nothing, too
    // long a path...), naming the setting that chose it; empty when it can. Makes the folders (and a file
    // in tmp/, removed after), and nothing is left of them when the home is refused.
    static std::string homeProblem();
    // What homeProblem() would find that can be seen without writing, for a check that must leave no
    // trace: homeProblem() refuses nothing else short of a write that fails. Both refuse a home whose
    // lock another run holds (asked without keeping it), as claimHome() would.
    static std::string homeProblemWithoutWriting();
    // The same decision for a home at path (relative to the working folder when it is relative), making
    // its folders or not; the two above ask it for home().
    static std::string homeProblemAt(const std::string& path, bool makeFolders);
    // Takes the folder for this process: an advisory lock on "corvo.lock" in home(), held until the
    // process ends, so that two runs never write one folder's files at once. Empty when taken, else
    // why not (another run holds it, the name is not a regular file: a link there is never followed),
    // naming the setting that chose the folder; call after homeProblem(). Once taken, the temporaries
    // of killed runs' writes in the app's folders are removed.
    static std::string claimHome();
    // Why bundlePath() is not a bundle holding requiredResource, naming the setting that chose it; empty
    // when it is.
    static std::string bundleProblem(const std::string& requiredResource);

    static void setHome(const std::string& path); // creates the folders
    // Called by homeProblemAt between what it sees and what it makes, with the home's path, as another user
    // may act between the two; nothing when empty. Tests only.
    static void setBeforeMakingHomeForTests(std::function<void(const std::string& path)> hook);
    static void setBundlePath(const std::string& path);
    static void setBundleIdentifier(const std::string& id);
    static void setBundleVersion(const std::string& version);
};

} // namespace pf
