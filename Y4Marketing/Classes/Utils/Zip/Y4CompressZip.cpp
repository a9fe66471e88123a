/*
 * Writes the archive under a temporary name in the documents folder, then renames it to its final
 * name once the writer has closed it. Errors thrown on the way are logged and turned into an empty
 * answer, and the temporary is removed.
 */
#include "Y4Marketing/Classes/Utils/Zip/Y4CompressZip.h"

#include <unistd.h>

#include <cstdio>

#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/Sandbox.h"
#include "Y4Marketing/Classes/Utils/Zip/Y4ZipArchive.h"

std::string Y4CompressZip::compressZipWithFiles(const std::vector<std::string> &files) {
    const std::string path = pf::Sandbox::documentsPath() + "/Archive.zip";
    const std::string tmp = path + ".part" + std::to_string(::getpid());
    try {
        pf::createDirectories(pf::Sandbox::documentsPath());
        Y4ZipArchiveWriter writer;
        writer.createArchive(tmp);
        for (const auto &file : files)
            writer.addFileWithName(file, pf::lastPathComponent(file));
        // Closing stays inside the try, so a failure while finishing the archive also prevents the
        // rename.
        writer.close();
    } catch (const std::exception &e) {
        pf::Log::warning(std::string("zip compression failed: ") + e.what());
        std::remove(tmp.c_str());
        return {};
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return {};
    }
    return path;
}
