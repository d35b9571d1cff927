/*
 * Opens a PCM on a detached thread and gives up waiting for it after a time limit. Caller and
 * thread share an Attempt, whose lock settles who owns the PCM: the caller if the result arrives
 * in time, else the thread, which closes it.
 */
#include "platform/AlsaPcmOpener.h"

#include <alsa/asoundlib.h>

#include <condition_variable>
#include <system_error>
#include <thread>

struct AlsaPcmOpener::Attempt
{
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    bool abandoned = false;  // the caller stopped waiting: the thread closes what it opens
    snd_pcm_t* pcm = nullptr;
};

snd_pcm_t* AlsaPcmOpener::open(const std::string& name, bool capture)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_unanswered)
        {
            std::lock_guard<std::mutex> attemptLock(m_unanswered->lock);
            if (!m_unanswered->done)
                return nullptr;
        }
        m_unanswered.reset();
    }
    // Shared ownership keeps the attempt alive for whichever side finishes last; run is static, so
    // the thread never touches the opener.
    auto attempt = std::make_shared<Attempt>();
    try
    {
        std::thread(run, attempt, name, capture).detach();
    }
    catch (const std::system_error&)
    {
        return nullptr;
    }
    std::unique_lock<std::mutex> attemptLock(attempt->lock);
    if (attempt->changed.wait_for(attemptLock, kAlsaOpenTimeout, [&attempt] { return attempt->done; }))
        return attempt->pcm;
    attempt->abandoned = true;
    // Released before m_lock is taken: the check at the top of open locks m_lock first and then
    // the attempt, and the opposite order here could deadlock.
    attemptLock.unlock();
    std::lock_guard<std::mutex> lock(m_lock);
    m_unanswered = attempt;
    return nullptr;
}

void AlsaPcmOpener::run(const std::shared_ptr<Attempt>& attempt, const std::string& name, bool capture)
{
    snd_pcm_t* pcm = nullptr;
    const snd_pcm_stream_t stream = capture ? SND_PCM_STREAM_CAPTURE : SND_PCM_STREAM_PLAYBACK;
    if (snd_pcm_open(&pcm, name.c_str(), stream, SND_PCM_NONBLOCK) < 0)
        pcm = nullptr;
    bool abandoned = false;
    {
        std::lock_guard<std::mutex> lock(attempt->lock);
        abandoned = attempt->abandoned;
        if (!abandoned)
            attempt->pcm = pcm;
        attempt->done = true;
        attempt->changed.notify_all();
    }
    if (abandoned && pcm != nullptr)
        snd_pcm_close(pcm);
}
