#include "EventLoopWaits.h"

#include <wx/app.h>
#include <wx/evtloop.h>

namespace
{
// One turn of the loop: everything that is pending, then idle processing, and
// when nothing asked for more, a short block for the next event (a timer, X input).
// Returns true when there was work.
bool turnLoop(int blockMs)
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    bool worked = false;
    // Bounded: a stream of events must not keep a wait from reaching its deadline.
    for (int i = 0; i < 100 && loop->Pending(); ++i)
    {
        loop->Dispatch();
        worked = true;
    }
    wxTheApp->ProcessPendingEvents();
    if (wxTheApp->ProcessIdle())
        return true;
    if (blockMs > 0)
        worked = loop->DispatchTimeout(blockMs) == 1 || worked;
    return worked;
}
}

bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        turnLoop(10);
    }
    return true;
}

void runUntilIdle()
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (turnLoop(0) && std::chrono::steady_clock::now() < deadline)
    {
    }
}

void sendIdleEvents()
{
    wxTheApp->ProcessIdle();
}
