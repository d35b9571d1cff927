#include "sonovar/frame/logic/ImportedSounds.h"

#include "base/Logger.h"
#include "base/io/FileUtil.h"
#include "platform/PlatformFileSystem.h"
#include "sonovar/frame/logic/ImportFileNames.h"
#include "sonovar/frame/logic/SoundFileWriter.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/StaticSoundRuntimeSettings.h"
#include "synthesis/SteadyLoopRuntimeSettings.h"

#include <cstdio>

namespace
{
template <typename Sound>
const void* soundData(const Sound& sound)
{
    return sound.format == 1 ? static_cast<const void*>(sound.oggData.get())
                             : static_cast<const void*>(sound.pcmData.get());
}

template <typename Sound>
bool hasSound(const Sound& sound)
{
    return soundData(sound) != nullptr && sound.numSamples > 0;
}

class ImportWriter
{
public:
    ImportWriter(const std::string& soundFolder, const std::string& baseName, const OverwriteQuestion& mayOverwrite)
        : m_names(soundFolder, baseName), m_mayOverwrite(mayOverwrite)
    {
    }

    // Whether the file may be written: it is new, or the user lets it be replaced.
    bool mayWrite(const std::string& path) const { return !isFile(path.c_str()) || m_mayOverwrite(path); }

    // A link is never written through (it may lead out of the folder): listed as not written.
    bool refuseLink(const std::string& path)
    {
        if (!platformIsLink(path.c_str()))
            return false;
        Logger::instance()->error("Error: Import: '%s' is a link: it is not written through.\n", path.c_str());
        files.failed.push_back(path);
        return true;
    }

    // Writes and lists the file; false (and listed as failed) when it fails.
    bool write(bool isOgg, const void* data, uint32_t samples, uint32_t bytes, const std::string& path)
    {
        if (!writeSoundFile(isOgg, data, samples, bytes, path))
        {
            files.failed.push_back(path);
            return false;
        }
        files.written.push_back(path);
        return true;
    }

    void staticSound(StaticSoundRuntimeSettings* sound, const char* suffix)
    {
        if (sound == nullptr || !hasSound(*sound))
            return;
        const std::string path = m_names.staticSound(suffix, sound->format == 1);
        if (refuseLink(path))
            return;
        // A file that is kept is used as it is.
        if (!mayWrite(path) || write(sound->format == 1, soundData(*sound), sound->numSamples, sound->bytes, path))
            sound->name = path;
    }

    void loops(SteadyLoopRuntimeSettings* loops, const char* kind)
    {
        if (loops == nullptr)
            return;
        for (LoopData& loop : loops->loops)
        {
            if (!hasSound(loop))
                continue;
            std::string path;
            if (!m_names.loop(loop.rpmRoot, kind, loop.format == 1, path))
            {
                char description[96];
                std::snprintf(description, sizeof description, "%s loop at %g RPM", kind + 1,
                              static_cast<double>(loop.rpmRoot));
                files.failed.push_back(description);
                continue;
            }
            // Named in either case, so the project keeps the loop: a file that is
            // kept is used as it is, one that failed is listed and can be put there.
            loop.name = path;
            if (!refuseLink(path) && mayWrite(path))
                write(loop.format == 1, soundData(loop), loop.numSamples, loop.bytes, path);
        }
    }

    void ramp(GranularSynthesisSettings* ramp, const char* suffix)
    {
        if (ramp == nullptr || ramp->samples.empty())
            return;
        const std::string path = m_names.ramp(suffix);
        if (refuseLink(path))
            return;
        const uint32_t count = static_cast<uint32_t>(ramp->samples.size());
        // A file that failed holds an older recording, or none: it is not read back.
        if (!mayWrite(path) || write(false, ramp->samples.data(), count, count * 2, path))
            ramp->loadSource(path);
    }

    ImportedFiles files;

private:
    ImportFileNames m_names;
    const OverwriteQuestion& m_mayOverwrite;
};

void applyImportedGrains(GranularSynthesisSettings& ramp)
{
    if (!ramp.grains.empty())
    {
        ramp.baseFrequencyTags.clear();
        for (const GrainData& grain : ramp.grains)
        {
            if (grain.enable)
                ramp.baseFrequencyTags[grain.wavStartIndex] =
                    44100.0f / static_cast<float>(grain.wavEndIndex - grain.wavStartIndex + 1);
        }
    }
    std::vector<int> disabled;
    for (size_t i = 0; i < ramp.grains.size(); ++i)
    {
        if (!ramp.grains[i].enable)
            disabled.push_back(static_cast<int>(i));
    }
    ramp.setFilterGrainIndices(disabled);
}
}

ImportedFiles writeImportedSounds(const ImportTargets& targets, const std::string& soundFolder,
                                  const std::string& baseName, const OverwriteQuestion& mayOverwrite)
{
    ImportWriter writer(soundFolder, baseName, mayOverwrite);
    writer.staticSound(targets.start, "_start");
    writer.staticSound(targets.startAlternative, "_startAlternative");
    writer.staticSound(targets.stop, "_stop");
    writer.loops(targets.engineLoops, "_engine");
    writer.loops(targets.exhaustLoops, "_exhaust");
    writer.ramp(targets.acceleration, "_acc_ramp");
    writer.ramp(targets.deceleration, "_dec_ramp");
    for (GranularSynthesisSettings* ramp : {targets.acceleration, targets.deceleration})
    {
        if (ramp != nullptr)
            applyImportedGrains(*ramp);
    }
    return writer.files;
}
