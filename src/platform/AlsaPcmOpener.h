#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

typedef struct _snd_pcm snd_pcm_t;

// Opening a PCM that leads to a sound server (PulseAudio's plugin) waits for the server,
// and a server that does not answer (a stopped process keeps its socket) holds
// snd_pcm_open for half a minute. The opener runs each open on a thread of its own and
// waits at most kAlsaOpenTimeout: longer counts as no device. The thread of an open that
// timed out stays blocked until the server answers, then closes what it opened; until it
// has returned, every further open through the same opener fails at once. The process can
// exit while such a thread is blocked.
constexpr std::chrono::milliseconds kAlsaOpenTimeout{2000};

class AlsaPcmOpener
{
public:
    AlsaPcmOpener() = default;
    AlsaPcmOpener(const AlsaPcmOpener&) = delete;
    AlsaPcmOpener& operator=(const AlsaPcmOpener&) = delete;

    // The PCM opened without blocking (SND_PCM_NONBLOCK), or null. `capture` chooses the
    // capture stream, else the playback stream.
    snd_pcm_t* open(const std::string& name, bool capture);

private:
    struct Attempt;
    static void run(const std::shared_ptr<Attempt>& attempt, const std::string& name, bool capture);

    std::mutex m_lock;
    std::shared_ptr<Attempt> m_unanswered;   // an open that timed out, still running
};
