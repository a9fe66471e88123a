/*
 * Loads add-on overlay frames from disk by pairing the images of a folder with the lines of its
 * coordinates file. The constructor does all the reading: it lists and sorts the names, splits
 * them into images and coordinates files, then joins image i with line i. The storage builds each
 * sub-animation on first request and hands out the same shared object afterwards. Frames keep
 * relative paths, which become full paths when asked for.
 */
#include "Classes/Engine/Animation/SubAnimation.h"

#include <algorithm>
#include <filesystem>

#include "Classes/Engine/Animation/RectCoord.h"
#include "Classes/Engine/Animation/SubAnimFrameCoords.h"
#include "Classes/Engine/Y4StorageUtil.h"
#include "Platform/Core/Device.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringUtils.h"

namespace {
using pf::endsWith;

// Fixed at the first call, so a later change of storage folder doesn't reach frame paths, while
// the SubAnimation constructor asks for the folder each time.
const std::string& addonsFolderOnce() {
    static const std::string s_folder = SubAnimation::addonStoregePath("Addons");
    return s_folder;
}

} // namespace

SubAnimationFrame::SubAnimationFrame(std::string relativeImgPath, const pf::Rect& frame)
    : m_subAnimImgPath(std::move(relativeImgPath)), m_frame(frame) {}

std::string SubAnimationFrame::subAnimImgPath() const {
    return pf::joinPath(addonsFolderOnce(), m_subAnimImgPath);
}

std::string SubAnimation::addonStoregePath(const std::string& name) {
    return Y4StorageUtil::storegePath(name);
}

SubAnimation::SubAnimation(const std::string& folderKey) {
    namespace fs = std::filesystem;
    // The key ("animation/sub-animation") comes from the animation's data: a folder below the add-ons'.
    const std::string dir = pf::joinRelativeName(addonStoregePath("Addons"), folderKey).value_or("");
    std::vector<std::string> names;
    // The error code keeps a missing or unreadable folder from throwing; the loop just ends with
    // the names read so far.
    std::error_code ec;
    for (fs::directory_iterator it = dir.empty() ? fs::directory_iterator() : fs::directory_iterator(dir, ec), end;
         !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    // Listing order is the sorted order, so the choice of the coordinates file is stable.
    std::sort(names.begin(), names.end());
    std::vector<std::string> images, csvs;
    for (const auto& n : names) {
        // A name such as "._a.png" also ends in ".png" and would shift every later image by one
        // line.
        if (n.rfind("._", 0) == 0)
            continue;
        if (endsWith(n, ".png"))
            images.push_back(n);
        else if (endsWith(n, ".csv"))
            csvs.push_back(n);
    }
    // Chosen by position, not by name: "coords.csv" sorts before "coordsIpad.csv" because '.'
    // comes before 'I'. A tablet folder with one such file has no index 1 and so gets no frames.
    const std::size_t csvIndex = pf::Device::isPad() ? 1 : 0;
    std::vector<RectCoord> lines;
    if (csvIndex < csvs.size()) {
        if (auto text = pf::readFileText(pf::joinPath(dir, csvs[csvIndex]), SubAnimFrameCoords::kMaxCoordsFileBytes)) {
            const bool ascii =
                std::none_of(text->begin(), text->end(), [](char c) { return static_cast<unsigned char>(c) > 0x7f; });
            std::size_t start = 0;
            // Text with a byte above 0x7f skips the loop and leaves lines empty; otherwise the
            // break after the last line ends it.
            while (ascii) {
                const std::size_t nl = text->find('\n', start);
                lines.emplace_back(text->substr(start, nl - start));
                if (nl == std::string::npos)
                    break;
                start = nl + 1;
            }
        }
    }
    if (lines.size() < images.size())
        pf::Log::warningOnce("addon:" + dir, "add-on folder lacks coordinates for its frames: " + dir);
    for (std::size_t i = 0; i < images.size() && i < lines.size(); ++i)
        m_subAnimationFrames.push_back(
            std::make_shared<SubAnimationFrame>(pf::joinPath(folderKey, images[i]), lines[i].getRect()));
}

std::shared_ptr<SubAnimationFrame> SubAnimation::getFrameForIndex(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_subAnimationFrames.size())
        return nullptr;
    return m_subAnimationFrames[static_cast<std::size_t>(index)];
}

// Allocated once and not deleted, so it stays usable while other static objects are destroyed at
// exit.
SubAnimationsStorage& SubAnimationsStorage::sharedSubAnimationsStorage() {
    static SubAnimationsStorage* s_shared = new SubAnimationsStorage();
    return *s_shared;
}

std::shared_ptr<SubAnimation>
SubAnimationsStorage::getSubAnimationForAnimationAndSubAnimation(const std::string& anim, const std::string& subAnim) {
    const std::string key = anim + "/" + subAnim;
    // The reference lets the new object be stored straight into the map. A folder without usable
    // frames is cached as well, as an empty sub-animation, so files added later are not picked up
    // under that key.
    auto& slot = m_subAnimations[key];
    if (!slot)
        slot = std::make_shared<SubAnimation>(key);
    return slot;
}

// An index past the end appends instead of forming an invalid iterator.
void SubAnimationFrames::insertObjectAtIndex(std::shared_ptr<SubAnimationFrame> f, std::size_t index) {
    m_frames.insert(m_frames.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_frames.size())), std::move(f));
}
