#pragma once

#include <wx/timer.h>

// The system's timer: an owner it works for and an interval in milliseconds.
// Each subclass starts itself with startTimer. The timer is its own event
// owner, so the toolkit calls Notify directly.
class Timer : public wxTimer
{
public:
    Timer(void* owner, float intervalMs) : m_owner(owner), m_intervalMs(intervalMs) { SetOwner(this, -1); }

    virtual void startTimer() = 0;

    float getIntervalMs() const { return m_intervalMs; }
    void setIntervalMs(float value) { m_intervalMs = value; }

protected:
    void* m_owner;
    float m_intervalMs;
};
