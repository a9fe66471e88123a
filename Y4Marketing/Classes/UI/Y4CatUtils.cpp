/*
 * Reads the main screen's sides without regard to rotation, and measures the documents folder by
 * walking it recursively and adding up the sizes the file system reports. The text form passes
 * that sum through the digit grouper.
 */
#include "Y4Marketing/Classes/UI/Y4CatUtils.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <vector>

#include "Platform/Core/FileUtils.h"
#include "Platform/UI/Screen.h"
#include "Y4Marketing/Classes/Utils/Y4Utils.h"

double Y4CatUtils::realScreenWidth() {
    const pf::Rect b = pf::Screen::main().bounds();
    return std::min(b.width(), b.height());
}

double Y4CatUtils::realScreenHeight() {
    const pf::Rect b = pf::Screen::main().bounds();
    return std::max(b.width(), b.height());
}

std::int64_t Y4CatUtils::getiCloudDocumentsFolderSizeForPathAtLevel(const std::string& path, std::int32_t level) {
    // lstat does not follow symbolic links: a link counts with its own size and is not walked
    // into, so links that form a cycle cannot trap the recursion.
    struct stat st {};
    // A flag that cannot be read (nothing there) counts as excluded.
    if (::lstat(path.c_str(), &st) != 0 || pf::isExcludedFromBackup(path))
        return 0;
    std::int64_t total = st.st_size;
    if (!S_ISDIR(st.st_mode))
        return total;
    // The names are gathered and the folder closed before going deeper, so one directory handle is
    // open at a time however deep the tree is. A folder that cannot be opened adds just its own
    // size.
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(path.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        ::closedir(dir);
    }
    for (const auto& name : names)
        if (name != "Y4AppLogs") // the file log's folder
            total += getiCloudDocumentsFolderSizeForPathAtLevel(pf::joinPath(path, name), level + 1);
    return total;
}

std::string Y4CatUtils::formatGroupedNumber(std::int64_t value) {
    const bool negative = value < 0;
    const std::string digits = std::to_string(negative ? -value : value);
    std::string out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        // A separator goes in where the digits left are a multiple of three: 1234567 has n = 7, so
        // before i = 1 and i = 4. The test on i keeps 123 from starting with one.
        if (i > 0 && (n - i) % 3 == 0)
            out += '.';
        out += digits[i];
    }
    return negative ? "-" + out : out;
}

std::string Y4CatUtils::getiCloudDocumentsFolderSize() {
    return formatGroupedNumber(getiCloudDocumentsFolderSizeForPathAtLevel(Y4Utils::documentsPath(), 0));
}
