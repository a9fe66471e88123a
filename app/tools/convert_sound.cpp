// convert_sound: converts a sound file as the first start and the recording export do, and prints the
// conversion's own lines (the tracks of a file that holds several, the failed step) on standard error,
// each marked as the tool's.
//   convert_sound SOURCE DEST.wav   16-bit little-endian PCM at the source's rate and channel count
//   convert_sound SOURCE DEST.caf   AAC in a CAF file
// Status 0 when the file was written, 1 when the conversion failed, 2 for a command line it cannot use
// (a source it cannot read, a destination it cannot write into among them).
#include <cstdio>
#include <string>

#include "Classes/Engine/Audio/ConvertAudioUtils.h"
#include "Platform/Core/FileUtils.h"
#include "Platform/Core/Log.h"
#include "Platform/Core/StringUtils.h"
#include "app/tools/ToolCommandLine.h"

namespace {

const char* const kConvertSoundHelp =
    "usage: convert_sound SOURCE DEST.wav|DEST.caf\n"
    "Converts a sound file to WAV (16-bit PCM) or to AAC in a CAF file, as the app does, and prints the\n"
    "conversion's lines on standard error. Status 0: written; 1: the conversion failed; 2: a command line\n"
    "it cannot use (a source it cannot read, a destination folder it cannot write into).\n"
    "  --help   this text\n";

} // namespace

int main(int argc, char** argv) {
    if (corvo::tools::commandLineAsksForHelp(argc, argv))
        return corvo::tools::printToolHelp(kConvertSoundHelp);
    if (argc != 3)
        return corvo::tools::refuseCommandLine("convert_sound", "a source and a destination are needed");
    corvo::tools::keepFilesPrivate();
    corvo::tools::flushEachLine();
    const std::string source = argv[1], destination = argv[2];
    if (!pf::endsWith(destination, ".wav") && !pf::endsWith(destination, ".caf"))
        return corvo::tools::refuseCommandLine("convert_sound", "the destination must end in .wav or .caf");
    // The converter's own report of a missing source is a bare status code: say it in words.
    if (std::string why; !pf::fileIsReadable(source, SIZE_MAX, &why)) {
        std::fprintf(stderr, "convert_sound: cannot read %s: %s\n", source.c_str(), why.c_str());
        return 2;
    }
    if (!corvo::tools::prepareOutputFile("convert_sound", destination))
        return 2;
    // The conversion reports through the app's log, whose "[info]" lines read as some library's own.
    pf::Log::setSink([](pf::LogLevel, const std::string& message) {
        std::size_t from = 0;
        for (std::size_t end; (end = message.find('\n', from)) != std::string::npos; from = end + 1)
            std::fprintf(stderr, "convert_sound: %.*s\n", int(end - from), message.data() + from);
        if (from < message.size())
            std::fprintf(stderr, "convert_sound: %s\n", message.c_str() + from);
    });
    bool ok = false;
    if (pf::endsWith(destination, ".wav"))
        ok = ConvertAudioUtils::ConvertToWAVOutputPath(source, destination);
    else
        ok = ConvertAudioUtils::ConvertToAACOutputPath(source, destination);
    if (ok)
        std::printf("%s\n", destination.c_str());
    return ok ? 0 : 1;
}
