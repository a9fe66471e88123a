#pragma once
// The app's storage folders and its read-only bundle. The root is CORVO_HOME, else
// $XDG_DATA_HOME/corvo (~/.local/share/corvo); the bundle is CORVO_BUNDLE, else the build's Resources.
#include <string>

namespace pf {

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

    // Why the app cannot keep its files under home() (not a folder, not writable...), naming the setting
    // that chose it; empty when it can.
    static std::string homeProblem();
    // Why bundlePath() is not a bundle holding requiredResource, naming the setting that chose it; empty
    // when it is.
    static std::string bundleProblem(const std::string& requiredResource);

    static void setHome(const std::string& path); // creates the folders
    static void setBundlePath(const std::string& path);
    static void setBundleIdentifier(const std::string& id);
    static void setBundleVersion(const std::string& version);
};

} // namespace pf
