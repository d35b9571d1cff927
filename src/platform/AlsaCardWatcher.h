#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// ALSA tells nobody when a sound card comes or goes: this thread compares the list of
// cards about once a second and reports each card that appeared or disappeared.
class AlsaCardWatcher
{
public:
    using Callback = std::function<void(const std::string& cardId, bool added)>;
    using Lister = std::function<std::vector<std::string>()>;

    // Lists with `lister` every `interval` (tests pass their own).
    explicit AlsaCardWatcher(Lister lister = listCards, std::chrono::milliseconds interval = std::chrono::seconds(1))
        : m_lister(std::move(lister)), m_interval(interval)
    {
    }
    ~AlsaCardWatcher();
    AlsaCardWatcher(const AlsaCardWatcher&) = delete;
    AlsaCardWatcher& operator=(const AlsaCardWatcher&) = delete;

    // The list at this moment is the baseline. Does nothing while running.
    void start(Callback callback);
    // Returns once the thread has ended; no callback runs after that.
    void stop();

    // "hw:<index>" and the card's name, for every card present.
    static std::vector<std::string> listCards();

private:
    void run(std::vector<std::string> previous);

    const Lister m_lister;
    const std::chrono::milliseconds m_interval;
    Callback m_callback;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};
