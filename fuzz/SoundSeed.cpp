// Writes the seed corpora of the sound loader harnesses: sound_seed <folder> makes
// <folder>/ogg, <folder>/flac and <folder>/mp3, short sounds made by the tests' encoders.

#include "audio/AudioFixtures.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
bool writeFile(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing comes first, so the file is closed after a short write too, and a failed flush is
    // reported.
    return std::fclose(file) == 0 && written;
}

// Accepts a folder left by an earlier run; the parent must exist.
bool makeFolder(const std::string& path)
{
    struct stat info;
    return mkdir(path.c_str(), 0755) == 0 || (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}
}

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: sound_seed <folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    // The root has to be made before the folders inside it.
    bool ok = makeFolder(root) && makeFolder(root + "/ogg") && makeFolder(root + "/flac") && makeFolder(root + "/mp3");

    // A tenth of a second: small inputs keep each run fast.
    const std::vector<float> mono = sineFrames(4410, 44100, {220.0}, 0.5);
    // 2205 frames at 22050 Hz last the same tenth of a second, with one frequency for each of the
    // two channels.
    const std::vector<float> stereo = sineFrames(2205, 22050, {220.0, 330.0}, 0.5);
    // Each write runs before ok is tested, so a failure does not skip the remaining seeds.
    ok = writeFile(root + "/ogg/mono.ogg", encodeOgg(mono, 1, 44100)) && ok;
    ok = writeFile(root + "/ogg/stereo.ogg", encodeOgg(stereo, 2, 22050)) && ok;
    ok = writeFile(root + "/ogg/comments.ogg", encodeOgg(mono, 1, 44100, nullptr, {"TITLE=seed", "ARTIST=sonovar"})) &&
         ok;

    ok = writeFlac(root + "/flac/mono.flac", toPcm16(mono), 1, 44100, 1152) && ok;
    // The \xE9 bytes are not valid UTF-8, so this seed also carries a malformed comment. The
    // escape ends before the t, which is no hex digit.
    ok = writeFlac(root + "/flac/stereo.flac", toPcm16(stereo), 2, 22050, 576, {"TITLE=seed", "ALBUM=\xE9t\xE9"}) && ok;

    ok = writeFile(root + "/mp3/mono.mp3", encodeMp3(toPcm16(mono), 1, 44100)) && ok;
    ok = writeFile(root + "/mp3/stereo.mp3", encodeMp3(toPcm16(stereo), 2, 22050)) && ok;

    if (!ok)
    {
        std::fprintf(stderr, "sound_seed: cannot write the seeds into %s\n", root.c_str());
        return 1;
    }
    return 0;
}
