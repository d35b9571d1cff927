#pragma once

#include <chrono>
#include <functional>

// Waits that run the toolkit's event loop instead of sleeping. Every wait is
// bounded: it gives up after its timeout and says so.

constexpr std::chrono::milliseconds kDefaultWait{10000};

// Runs pending events, idle handlers and timers until condition holds; false
// when it still does not hold after timeout.
bool waitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = kDefaultWait);

// Runs pending events and idle handlers until nothing is left to do (bounded).
void runUntilIdle();

// Sends one round of idle events to every window and nothing else.
void sendIdleEvents();
