/*
 * Checks an event that resets itself: isSignalled() leaves a signal in place, a successful wait
 * takes it, and two signals before a wait count as one. A wait of -1 must end when another thread
 * signals.
 */
#include "platform/PlatformEvent.h"

#include <gtest/gtest.h>

#include <thread>

TEST(PlatformEventTest, ResetsItselfAfterOneWaitHoweverOftenSignalled)
{
    PlatformEvent event;
    ASSERT_TRUE(event.isValid());
    EXPECT_FALSE(event.tryWait());
    event.signal();
    event.signal();
    EXPECT_TRUE(event.isSignalled());
    EXPECT_TRUE(event.isSignalled()) << "looking must not take the signal";
    EXPECT_TRUE(event.tryWait());
    EXPECT_FALSE(event.tryWait());
    EXPECT_FALSE(event.wait(0));
}

TEST(PlatformEventTest, WaitEndsWhenAnotherThreadSignals)
{
    PlatformEvent event;
    std::thread signaller([&event] { event.signal(); });
    EXPECT_TRUE(event.wait(-1));
    signaller.join();
    EXPECT_FALSE(event.isSignalled());
}
