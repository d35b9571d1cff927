#pragma once

#include "audio/ReverbProcessor.h"
#include "audio/ReverbProperties.h"

#include <memory>

// A reverb of an effect bus: its processor, the values in use and the values requested
// for it. The GUI thread requests new values with the core's audio mutex held; the audio
// output thread, mixing under the same mutex, takes them over at the start of its next
// block.
class ReverbEffect
{
public:
    explicit ReverbEffect(float sampleRate);
    ReverbEffect(const ReverbEffect&) = delete;
    ReverbEffect& operator=(const ReverbEffect&) = delete;

    // Audio mutex held.
    void request(const ReverbParameters& values);
    const ReverbParameters& getRequested() const { return m_requested; }
    const ReverbParameters& getInUse() const { return m_inUse; }
    bool isChanged() const { return m_changed; }

    // Audio output thread: frames mono samples in, frames of four interleaved channels out.
    void process(const float* input, float* output, uint32_t frames);

    const ReverbProcessor& getProcessor() const { return *m_processor; }

private:
    std::unique_ptr<ReverbProcessor> m_processor;
    ReverbParameters m_inUse;
    ReverbParameters m_requested;
    bool m_changed = false;
};
