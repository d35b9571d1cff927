/*
 * Follows log messages from the logger through its sinks to the bytes on standard output, on
 * standard error or in a file. The start-up tests use a logger of their own, since kept messages
 * are handed out only until a first message reaches a sink; the LoggerTest fixture works on the
 * process-wide logger and takes its sinks out again afterwards. RecordingSink copies what arrives,
 * so that channel and text can be compared. The remaining tests check the text buffer and the file
 * sink's line ends, truncation and refusals.
 */
#include "base/FileLogSink.h"
#include "base/ILogSink.h"
#include "base/Logger.h"
#include "base/StdOutLogSink.h"
#include "base/StringBuffer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <unistd.h>
#include <string>
#include <vector>

namespace
{
struct Record
{
    char channel;  // 'l', 'w', 'e'
    std::string text;
};

// Overrides all three channels, since warning and error would otherwise arrive as log. The text is
// copied by its length, so it does not depend on a terminator or on the pointer after the call.
class RecordingSink : public ILogSink
{
public:
    void log(const char* text, uint32_t length) override { records.push_back({'l', std::string(text, length)}); }
    void warning(const char* text, uint32_t length) override { records.push_back({'w', std::string(text, length)}); }
    void error(const char* text, uint32_t length) override { records.push_back({'e', std::string(text, length)}); }

    std::vector<Record> records;
};

// Registers sinks with the process-wide logger for one test and removes them afterwards.
class LoggerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (ILogSink* sink : added)
            Logger::instance()->removeSink(sink);
    }
    void add(ILogSink* sink)
    {
        // Only accepted sinks are noted. A sink added twice is noted twice, as removeSink takes
        // out one entry per call.
        ASSERT_TRUE(Logger::instance()->addSink(sink));
        added.push_back(sink);
    }

    std::vector<ILogSink*> added;
};

std::string formatted(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    StringBuffer buffer;
    buffer.reserve(1);
    buffer.vformat(format, args);
    va_end(args);
    // size() counts the terminating zero: for "42-x" it is 5, and 4 characters are returned.
    return std::string(buffer.text(), buffer.size() - 1);
}
}

// A logger of its own, fresh as the process-wide one is at start-up.
TEST(LoggerStartUpTest, MessagesBeforeTheFirstSinkReachEachSinkAsItIsAdded)
{
    Logger logger;
    logger.log("Sound System\n");
    logger.warning("Warning: %s\n", "no output");
    logger.error("e%d", 1);
    const std::vector<std::pair<char, std::string>> startUp = {
        {'l', "Sound System\n"}, {'w', "Warning: no output\n"}, {'e', "e1"}};
    auto recorded = [](const RecordingSink& sink) {
        std::vector<std::pair<char, std::string>> out;
        for (const Record& r : sink.records)
            out.emplace_back(r.channel, r.text);
        return out;
    };

    RecordingSink view, file;
    ASSERT_TRUE(logger.addSink(&view));
    EXPECT_EQ(recorded(view), startUp) << "the first sink gets the start-up messages";
    ASSERT_TRUE(logger.addSink(&file));
    EXPECT_EQ(recorded(file), startUp) << "so does the next sink added before anything else is logged";

    // This message reaches both sinks and so ends start-up. The one logged after their removal
    // finds no sink and is dropped, not kept for the next.
    logger.log("later\n");
    logger.removeSink(&view);
    logger.removeSink(&file);
    logger.log("lost\n");
    RecordingSink late;
    ASSERT_TRUE(logger.addSink(&late));
    EXPECT_TRUE(late.records.empty()) << "once a message reached a sink, start-up is over";
    EXPECT_EQ(view.records.size(), 4u);
    // The sinks are declared after the logger and so are destroyed before it; removing them leaves
    // it no pointer to a dead object.
    logger.removeSink(&late);
}

TEST(LoggerStartUpTest, WhatIsKeptIsBounded)
{
    Logger logger;
    const uint32_t extra = 5;
    for (uint32_t i = 0; i < LogBacklog::kMaxMessages + extra; ++i)
        logger.log("m%u\n", i);
    RecordingSink sink;
    ASSERT_TRUE(logger.addSink(&sink));
    // The oldest messages are kept and the 5 that came after the limit are refused; the extra
    // record is the warning that counts them.
    ASSERT_EQ(sink.records.size(), LogBacklog::kMaxMessages + 1);
    EXPECT_EQ(sink.records.front().text, "m0\n");
    EXPECT_EQ(sink.records.back().channel, 'w');
    EXPECT_EQ(sink.records.back().text, "Warning: start-up messages not kept: 5\n");
    logger.removeSink(&sink);

    Logger large;
    // One message over the byte limit is refused by itself. It does not close the store: the small
    // one after it is still kept.
    large.log("%s", std::string(LogBacklog::kMaxBytes + 1, 'x').c_str());
    large.log("small\n");
    RecordingSink second;
    ASSERT_TRUE(large.addSink(&second));
    ASSERT_EQ(second.records.size(), 2u);
    EXPECT_EQ(second.records[0].text, "small\n");
    EXPECT_EQ(second.records[1].text, "Warning: start-up messages not kept: 1\n");
    large.removeSink(&second);
}

TEST_F(LoggerTest, ChannelsFanOutInRegistrationOrder)
{
    std::vector<std::string> order;
    // Overrides only log, so the five calls below give ten entries, one per sink and call.
    struct OrderSink : ILogSink
    {
        OrderSink(std::vector<std::string>& o, const char* n) : order(o), name(n) {}
        void log(const char*, uint32_t) override { order.push_back(name); }
        std::vector<std::string>& order;
        const char* name;
    } first(order, "first"), second(order, "second");
    RecordingSink recorder;
    add(&first);
    add(&second);
    add(&recorder);

    Logger::instance()->log("a %s\n", "b");
    Logger::instance()->warning("w%d", 2);
    Logger::instance()->error("e");
    Logger::instance()->logText("raw %s", 6);
    // The length decides, not the terminator: 2 passes on "ra".
    Logger::instance()->errorText("raw", 2);

    // The default warning and error of a sink forward to its log.
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "first", "second", "first", "second", "first",
                                                "second", "first", "second"}));
    ASSERT_EQ(recorder.records.size(), 5u);
    EXPECT_EQ(recorder.records[0].channel, 'l');
    EXPECT_EQ(recorder.records[0].text, "a b\n");
    EXPECT_EQ(recorder.records[1].channel, 'w');
    EXPECT_EQ(recorder.records[1].text, "w2");
    EXPECT_EQ(recorder.records[2].channel, 'e');
    EXPECT_EQ(recorder.records[3].text, "raw %s") << "logText passes its text unformatted";
    EXPECT_EQ(recorder.records[4].channel, 'e');
    EXPECT_EQ(recorder.records[4].text, "ra");
}

TEST_F(LoggerTest, LongMessagesAreNeverCut)
{
    RecordingSink sink;
    add(&sink);
    // 254 characters with the bar and the terminating zero take 256 bytes, the inline capacity of
    // a StringBuffer; 255 is the first length to exceed it. The bar shows that the end arrived.
    for (size_t length : {254u, 255u, 256u, 257u, 5000u})
    {
        std::string long_text(length, 'x');
        Logger::instance()->log("%s|", long_text.c_str());
        ASSERT_EQ(sink.records.back().text, long_text + "|") << "length " << length;
    }
}

TEST_F(LoggerTest, RemoveSinkTakesOnlyTheFirstEntry)
{
    RecordingSink twice, other;
    add(&twice);
    add(&other);
    add(&twice);
    // The entries go from twice, other, twice to other, twice, so "x" still reaches each of the
    // two sinks once.
    Logger::instance()->removeSink(&twice);
    Logger::instance()->log("x");
    EXPECT_EQ(twice.records.size(), 1u);
    EXPECT_EQ(other.records.size(), 1u);
    Logger::instance()->removeSink(&twice);
    Logger::instance()->removeSink(&twice);  // not registered any more: nothing happens
    Logger::instance()->log("y");
    EXPECT_EQ(twice.records.size(), 1u);
    EXPECT_EQ(other.records.size(), 2u);
}

TEST_F(LoggerTest, RegistryRefusesASeventhSink)
{
    // Other sinks may already be registered, so the test counts from there. With kMaxSinks + 1
    // candidates the last is refused even if the registry was empty.
    uint32_t before = Logger::instance()->sinkCount();
    std::vector<RecordingSink> sinks(Logger::kMaxSinks + 1);
    uint32_t accepted = 0;
    for (RecordingSink& sink : sinks)
    {
        // Not through add(), whose assertion would fail on the refusal.
        if (Logger::instance()->addSink(&sink))
        {
            added.push_back(&sink);
            ++accepted;
        }
    }
    EXPECT_EQ(before + accepted, Logger::kMaxSinks);
    Logger::instance()->log("m");
    EXPECT_TRUE(sinks.back().records.empty());
}

TEST(StringBufferTest, GrowsToTheFormattedLengthAndReturnsToInlineStorage)
{
    StringBuffer buffer;
    buffer.reserve(1);
    EXPECT_EQ(buffer.capacity(), 256u);
    EXPECT_FALSE(buffer.onHeap());

    buffer.reserve(300);
    // (300 + 256 / 16 + 7) rounded down to a multiple of 8
    EXPECT_EQ(buffer.capacity(), 320u);
    EXPECT_TRUE(buffer.onHeap());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer.text()) % 16, 0u);
    buffer.release();
    EXPECT_FALSE(buffer.onHeap());
    EXPECT_EQ(buffer.capacity(), 256u);

    EXPECT_EQ(formatted("%d-%s", 42, "x"), "42-x");
    // 255 characters and the terminator just fill the 256 inline bytes; 256 characters need one
    // byte more.
    EXPECT_EQ(formatted("%s", std::string(255, 'a').c_str()).size(), 255u);
    EXPECT_EQ(formatted("%s", std::string(256, 'a').c_str()).size(), 256u);
}

TEST(StdOutLogSinkTest, ErrorsGoToStandardErrorTheRestToStandardOutput)
{
    StdOutLogSink sink;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    sink.log("one\n", 4);
    sink.warning("two\n", 4);
    sink.error("three\n", 6);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out, "one\ntwo\n");
    EXPECT_EQ(err, "three\n");
}

TEST(FileLogSinkTest, ALogFileThatIsALinkIsNeverWrittenThrough)
{
    TempDir dir;
    const std::string victim = dir.file("victim.txt");
    writeFileBytes(victim, "precious");
    ASSERT_EQ(symlink(victim.c_str(), dir.file("log.txt").c_str()), 0);
    // The second link points to a file that does not exist; a plain creating open would follow it
    // and make planted.txt.
    ASSERT_EQ(symlink(dir.file("planted.txt").c_str(), dir.file("dangling.txt").c_str()), 0);
    for (const char* name : {"log.txt", "dangling.txt"})
    {
        FileLogSink sink(dir.file(name));
        // Two messages, because the first one truncates and later ones append; neither may go
        // through the link.
        sink.log("line\n", 5);
        sink.log("more\n", 5);
        EXPECT_FALSE(sink.clear());
    }
    EXPECT_EQ(readFileBytes(victim), "precious") << "the link's target is neither truncated nor appended to";
    EXPECT_FALSE(pathExists(dir.file("planted.txt")));

    // A regular file in the same folder is written, so the refusals above come from the links.
    FileLogSink plain(dir.file("plain.txt"));
    plain.log("line\n", 5);
    EXPECT_EQ(readFileBytes(dir.file("plain.txt")), "line\r\n");
}

// Messages written through a file sink, and the bytes expected in the file.
struct LineEndCase
{
    std::vector<std::string> messages;
    std::string expected;
};

class FileLogSinkLineEnds : public ::testing::TestWithParam<LineEndCase>
{
};

TEST_P(FileLogSinkLineEnds, EveryLineEndBecomesCrLf)
{
    TempDir dir;
    FileLogSink sink(dir.file("log.txt"));
    for (const std::string& message : GetParam().messages)
        sink.log(message.data(), static_cast<uint32_t>(message.size()));
    EXPECT_EQ(readFileBytes(dir.file("log.txt")), GetParam().expected);
}

// A CR LF pair inside one message stays one line end, while a lone CR or a lone LF becomes CR LF,
// and LF CR counts as two. The sink does not join a pair across messages: "a\r" followed by "\nb"
// gives two line ends. No line end is added to a message without one, and an empty message writes
// nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileLogSinkLineEnds,
    ::testing::Values(LineEndCase{{"a\r\nb\n"}, "a\r\nb\r\n"},
                      LineEndCase{{"a\rb"}, "a\r\nb"},
                      LineEndCase{{"\n\n"}, "\r\n\r\n"},
                      LineEndCase{{"abc", "def\n"}, "abcdef\r\n"},
                      LineEndCase{{"a\n\rb"}, "a\r\n\r\nb"},
                      LineEndCase{{"a\r", "\nb"}, "a\r\n\r\nb"},
                      LineEndCase{{"", "x"}, "x"},
                      LineEndCase{{std::string(300, 'y') + "\n"}, std::string(300, 'y') + "\r\n"}));

TEST(FileLogSinkTest, TruncatesAnEarlierRunsFileAtTheFirstMessageNotAtConstruction)
{
    TempDir dir;
    std::string path = dir.file("sonovarTool_log.txt");
    writeFileBytes(path, "old run\r\n");

    FileLogSink sink(path);
    // Constructing the sink leaves the old file as it was. The first message truncates it, and the
    // later ones append, whatever their channel.
    EXPECT_EQ(readFileBytes(path), "old run\r\n");
    sink.log("first\n", 6);
    sink.error("second\n", 7);
    sink.warning("third\n", 6);
    EXPECT_EQ(readFileBytes(path), "first\r\nsecond\r\nthird\r\n");

    EXPECT_TRUE(sink.clear());
    EXPECT_EQ(readFileBytes(path), "");
    sink.log("after\n", 6);
    EXPECT_EQ(readFileBytes(path), "after\r\n");
}

TEST(FileLogSinkTest, AnUnopenableFileDropsTheMessageSilently)
{
    TempDir dir;
    FileLogSink sink(dir.file("missing/folder/log.txt"));
    sink.log("lost\n", 5);
    // log has no result to report the failure, so only clear shows it; the missing folders are not
    // created.
    EXPECT_FALSE(sink.clear());
    EXPECT_FALSE(pathExists(dir.file("missing")));
}
