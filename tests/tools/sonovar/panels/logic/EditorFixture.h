#pragma once

#include "sonovar/panels/logic/LoadSimulationEditor.h"
#include "synthesis/LoadSimulationProcessor.h"
#include "synthesis/LoadSimulationRuntimeSettings.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

// Every value of two load simulations, as text, so that a failed comparison shows where.
inline std::string describe(const LoadSimulationRuntimeSettings& s)
{
    std::ostringstream out;
    out << "in " << s.inputGain << " out " << s.outputGain << " before " << s.distortionBeforeEqualizer << " invert "
        << s.invertWet << " cross " << s.lowMaxFrequency << "/" << s.midMaxFrequency << " types " << s.lowType
        << s.midType << s.highType << " lfo " << s.lfoEnabled << " wave " << s.waveform << " harmonic " << s.harmonic << " fade "
        << s.fadeStartRpm << "/" << s.fadeEndRpm << "/" << s.fadeMinScale << "\n";
    for (const LoadPoint& p : s.loadPoints)
    {
        out << "  load " << p.load << " lfo " << p.lfoAmplitudeDb << "/" << p.lfoOffsetDb << " drive " << p.driveLow
            << "/" << p.driveMid << "/" << p.driveHigh << " wet " << p.wet << " dry " << p.dry << " gain " << p.gainDb
            << " bands";
        for (const EqBand& b : p.bands)
            out << " " << b.frequency << ":" << b.gain << ":" << b.quality;
        out << "\n";
    }
    return out.str();
}

// The load simulation editor over a live object and a processor, its presets file in a
// folder of its own; reset as the panel's construction leaves it.
struct EditorFixture
{
    EditorFixture() : presetsPath(dir.file("loadEQPresets.xml")) { open(); }

    void open()
    {
        editor = std::make_unique<LoadSimulationEditor>(&live, &processor, presetsPath, dir.file("shipped.xml"));
        editor->reset();
    }

    std::vector<float> loads(const LoadSimulationRuntimeSettings& s) const
    {
        std::vector<float> out;
        for (const LoadPoint& p : s.loadPoints)
            out.push_back(p.load);
        return out;
    }

    const LoadPoint* point(const LoadSimulationRuntimeSettings& s, float load) const
    {
        for (const LoadPoint& p : s.loadPoints)
        {
            if (p.load == load)
                return &p;
        }
        return nullptr;
    }

    // What the processor plays now for a constant input of 1 at load `load`.
    float played(float load = 0.0f)
    {
        processor.setLoad(load);
        processor.updateLoad();
        std::vector<float> block(64, 1.0f);
        processor.process(block.data(), static_cast<uint32_t>(block.size()));
        return block.back();
    }

    TempDir dir;
    std::string presetsPath;
    LoadSimulationRuntimeSettings live;
    LoadSimulationProcessor processor;
    std::unique_ptr<LoadSimulationEditor> editor;
};
