/*
 * These tests drive a text view that collects output from log() and from std::cout and shows it in
 * its control only once idle events are sent. The fixture opens a host frame, remembers the stream
 * buffer std::cout had before the view existed, and then creates the view, whose construction puts
 * another buffer in place. Two tests push numbered lines from several threads through either route
 * and then read the control back to check count and order. The rest cover UTF-8 conversion and the
 * return of the stream buffer.
 */
#include "GuiTest.h"

#include "sonovar/views/ToolLogger.h"

#include <wx/frame.h>
#include <wx/tokenzr.h>

#include <clocale>
#include <iostream>
#include <map>
#include <thread>
#include <vector>

namespace
{
constexpr int kThreads = 4;
constexpr int kLinesPerThread = 250;

class ToolLoggerTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A fatal assertion only leaves the function it is in, so a failed base set-up has to be
        // noticed here before a frame is opened.
        if (HasFatalFailure())
            return;
        host = openHostFrame();
        // This must be read before the view is built, because building it changes the buffer of
        // std::cout.
        stdoutBefore = std::cout.rdbuf();
        view = new ToolLogger(host);
        showAndWait(host);
    }

    // Every line of the control, checked to hold each thread's lines once and in order.
    void expectEveryThreadsLinesInOrder()
    {
        // A thread's entry starts at 0 on first use, so its first line must be number 0. After a
        // mismatch the expectation moves on from the line just seen, so one gap is reported once.
        std::map<int, int> nextLine;
        int lines = 0;
        wxStringTokenizer tokens(view->GetValue(), "\n");
        while (tokens.HasMoreTokens())
        {
            int thread = -1, line = -1;
            const wxString token = tokens.GetNextToken();
            ASSERT_EQ(std::sscanf(token.utf8_string().c_str(), "thread %d line %d", &thread, &line), 2) << token;
            EXPECT_EQ(line, nextLine[thread]) << "thread " << thread << " out of order";
            nextLine[thread] = line + 1;
            ++lines;
        }
        EXPECT_EQ(lines, kThreads * kLinesPerThread);
    }

    template <typename Write>
    void writeFromThreads(Write write)
    {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
        {
            // The thread number is captured by value, since t changes while the threads already
            // run.
            threads.emplace_back([t, write] {
                for (int i = 0; i < kLinesPerThread; ++i)
                    write("thread " + std::to_string(t) + " line " + std::to_string(i) + "\n");
            });
        }
        for (std::thread& thread : threads)
            thread.join();
    }

    wxFrame* host = nullptr;
    ToolLogger* view = nullptr;
    std::streambuf* stdoutBefore = nullptr;
};
}

TEST_F(ToolLoggerTest, IsAReadOnlyMultiLineControl)
{
    EXPECT_EQ(view->GetName(), "text");
    EXPECT_TRUE(view->IsMultiLine());
    EXPECT_FALSE(view->IsEditable());
    EXPECT_TRUE(view->clear());
}

TEST_F(ToolLoggerTest, LinesFromFourThreadsAppearAtIdleEachThreadsInOrder)
{
    writeFromThreads([this](const std::string& text) { view->log(text.data(), static_cast<uint32_t>(text.size())); });
    EXPECT_EQ(view->GetValue(), "") << "the control changed before idle time";
    sendIdleEvents();
    expectEveryThreadsLinesInOrder();
}

TEST_F(ToolLoggerTest, StandardOutputTakesTheSameRoad)
{
    writeFromThreads([](const std::string& text) { std::cout << text; });
    EXPECT_EQ(view->GetValue(), "") << "the control changed before idle time";
    sendIdleEvents();
    expectEveryThreadsLinesInOrder();
}

TEST_F(ToolLoggerTest, TextIsShownAsUtf8WhateverTheLocale)
{
    // Under a locale without UTF-8 the narrow conversion would drop these lines.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    std::setlocale(LC_CTYPE, "C");
    // The literal is split after \x9F because a hex escape would otherwise take the following "e"
    // as another digit.
    const std::string path = "Loading '/home/mia/Kl\xC3\xA4nge/stra\xC3\x9F" "e.wav'\n";
    view->log(path.data(), static_cast<uint32_t>(path.size()));
    // Bytes that are not UTF-8 (a file name from elsewhere) do not cost the line.
    const std::string foreign = "Loading 'caf\xE9.wav'\n";
    view->log(foreign.data(), static_cast<uint32_t>(foreign.size()));
    view->log("", 0);
    sendIdleEvents();
    std::setlocale(LC_CTYPE, previous.c_str());

    const wxString shown = view->GetValue();
    EXPECT_TRUE(shown.StartsWith(wxString::FromUTF8(path))) << shown.utf8_string();
    EXPECT_TRUE(shown.Contains("Loading 'caf")) << shown.utf8_string();
    EXPECT_TRUE(shown.EndsWith(".wav'\n")) << shown.utf8_string();
}

TEST_F(ToolLoggerTest, TheStandardOutputIsGivenBackWhenTheViewGoes)
{
    std::streambuf* firstViews = std::cout.rdbuf();
    EXPECT_NE(firstViews, stdoutBefore);
    ToolLogger* second = new ToolLogger(host);
    std::cout << "to the second view\n";
    // Destroy() deletes a child window at once, so the buffer can be compared on the next line.
    second->Destroy();
    EXPECT_EQ(std::cout.rdbuf(), firstViews);
    view->Destroy();
    view = nullptr;
    EXPECT_EQ(std::cout.rdbuf(), stdoutBefore);
}
