#pragma once

#include <atomic>

class IAudioDevice;

// Holds the process-wide audio device: installed at start-up, deleted when the process
// exits. The holder is made on first use; main makes it after the file system and
// before the trusted certificates and the logger, so that at exit the device goes after
// those two and before the file system.
class ProcessAudioDevice
{
public:
    static ProcessAudioDevice& instance();

    // Null until start-up installs one.
    IAudioDevice* get() const { return m_device.load(std::memory_order_acquire); }
    // Deletes the device held so far (its output thread stops) and holds `device`.
    void install(IAudioDevice* device);

private:
    ProcessAudioDevice() = default;
    ~ProcessAudioDevice();

    std::atomic<IAudioDevice*> m_device{nullptr};
};
