#pragma once
// Add-on overlay frames kept under the "Addons" storage folder: one folder per sub-animation with
// its PNG frames and a coordinates file giving each frame's rectangle. SubAnimation holds the frames
// of one folder; SubAnimationsStorage caches them by "animation/sub-animation"; SubAnimationFrame
// is one frame; SubAnimationFrames groups frames with the add-on item they belong to.
// Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Graphics/Geometry.h"

class SubAnimAddOnItem;

class SubAnimationFrame {
public:
    SubAnimationFrame(std::string relativeImgPath, const pf::Rect& frame);
    static std::shared_ptr<SubAnimationFrame> initWithAnimationImgPathAndFrame(const std::string& relativeImgPath,
                                                                               const pf::Rect& frame) {
        return std::make_shared<SubAnimationFrame>(relativeImgPath, frame);
    }
    // The full path: the add-ons folder (worked out once per process) joined with the relative path.
    std::string subAnimImgPath() const;
    void setSubAnimImgPath(std::string relative) { m_subAnimImgPath = std::move(relative); }
    const pf::Rect& frame() const { return m_frame; }

private:
    std::string m_subAnimImgPath; // relative to the add-ons folder
    pf::Rect m_frame;
};

class SubAnimation {
public:
    SubAnimation() = default;
    // Reads the folder key (relative to the add-ons folder). A folder without its coordinates file
    // (the second ".csv" on tablets, the first elsewhere) or with fewer lines than images is not a
    // valid add-on: it gets the frames it has lines for and the fault is logged once.
    explicit SubAnimation(const std::string& folderKey);
    static std::shared_ptr<SubAnimation> initWithFolder(const std::string& folderKey) {
        return std::make_shared<SubAnimation>(folderKey);
    }

    std::shared_ptr<SubAnimationFrame> getFrameForIndex(int index) const;
    // The storage folder for the name ("Addons" for the add-ons).
    static std::string addonStoregePath(const std::string& name);

    const std::vector<std::shared_ptr<SubAnimationFrame>>& subAnimationFrames() const { return m_subAnimationFrames; }
    void setSubAnimationFrames(std::vector<std::shared_ptr<SubAnimationFrame>> f) {
        m_subAnimationFrames = std::move(f);
    }

private:
    std::vector<std::shared_ptr<SubAnimationFrame>> m_subAnimationFrames;
};

class SubAnimationsStorage {
public:
    static SubAnimationsStorage& sharedSubAnimationsStorage();
    // The cached sub-animation under "anim/subAnim", read on first request.
    std::shared_ptr<SubAnimation> getSubAnimationForAnimationAndSubAnimation(const std::string& anim,
                                                                             const std::string& subAnim);
    std::map<std::string, std::shared_ptr<SubAnimation>>& subAnimations() { return m_subAnimations; }

private:
    std::map<std::string, std::shared_ptr<SubAnimation>> m_subAnimations;
};

class SubAnimationFrames {
public:
    SubAnimationFrames(std::shared_ptr<SubAnimAddOnItem> item, std::vector<std::shared_ptr<SubAnimationFrame>> frames)
        : m_frames(std::move(frames)), m_addonItem(std::move(item)) {}
    void addObject(std::shared_ptr<SubAnimationFrame> f) { m_frames.push_back(std::move(f)); }
    void insertObjectAtIndex(std::shared_ptr<SubAnimationFrame> f, std::size_t index);

    std::vector<std::shared_ptr<SubAnimationFrame>>& frames() { return m_frames; }
    void setFrames(std::vector<std::shared_ptr<SubAnimationFrame>> f) { m_frames = std::move(f); }
    const std::shared_ptr<SubAnimAddOnItem>& addonItem() const { return m_addonItem; }
    void setAddonItem(std::shared_ptr<SubAnimAddOnItem> item) { m_addonItem = std::move(item); }

private:
    std::vector<std::shared_ptr<SubAnimationFrame>> m_frames;
    std::shared_ptr<SubAnimAddOnItem> m_addonItem;
};
