/*
 * Polls the list of sound cards on a thread of its own and reports the differences between one
 * listing and the next. start takes the first listing on the caller's thread, run compares each
 * later one with its predecessor, and stop wakes the thread and joins it, so it must not be called
 * from the callback.
 */
#include "platform/AlsaCardWatcher.h"

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace
{
// The card's "hw:<index>" part of an entry of listCards().
std::string cardId(const std::string& entry)
{
    return entry.substr(0, entry.find(' '));
}
}

AlsaCardWatcher::~AlsaCardWatcher()
{
    stop();
}

std::vector<std::string> AlsaCardWatcher::listCards()
{
    std::vector<std::string> cards;
    int card = -1;
    // snd_card_next sets card to -1 after the last card, which ends the loop; starting from -1
    // asks for the first.
    while (snd_card_next(&card) == 0 && card >= 0)
    {
        std::string entry = "hw:" + std::to_string(card);
        char* name = nullptr;
        if (snd_card_get_name(card, &name) == 0 && name != nullptr)
        {
            entry += ' ';
            entry += name;
            std::free(name);
        }
        cards.push_back(entry);
    }
    return cards;
}

void AlsaCardWatcher::start(Callback callback)
{
    if (m_thread.joinable())
        return;
    m_callback = std::move(callback);
    m_stopping = false;
    std::vector<std::string> baseline = m_lister();
    m_thread = std::thread([this, baseline] { run(baseline); });
}

void AlsaCardWatcher::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void AlsaCardWatcher::run(std::vector<std::string> previous)
{
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_wake.wait_for(lock, m_interval, [this] { return m_stopping; }))
    {
        // Listing and callbacks run unlocked, so stop can set its flag meanwhile; the round under
        // way still finishes.
        lock.unlock();
        std::vector<std::string> current = m_lister();
        // Entries are compared with their names: if "hw:1 A" becomes "hw:1 B", hw:1 is reported
        // removed, then added.
        for (const std::string& entry : previous)
        {
            if (std::find(current.begin(), current.end(), entry) == current.end())
                m_callback(cardId(entry), false);
        }
        for (const std::string& entry : current)
        {
            if (std::find(previous.begin(), previous.end(), entry) == previous.end())
                m_callback(cardId(entry), true);
        }
        previous = std::move(current);
        lock.lock();
    }
}
