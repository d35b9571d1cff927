/*
 * Drives a FileSystem with scripted loaders and listeners and checks the order in which it
 * consults them, what it passes on, what it records and what it deletes. RecordingLoader appends
 * its open and exists questions to a vector owned by the test, so a single list shows the sequence
 * across several loaders. That vector is declared before the FileSystem because the loaders keep a
 * reference to it and live as long as the file system does. Loaders are handed over as raw
 * pointers from new, and the tests do not delete them.
 */
#include "base/io/FileSystem.h"

#include "base/io/IFileLoader.h"
#include "base/io/MemoryBufferedFile.h"
#include "base/io/NativeFileLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <thread>

namespace
{
// Records every question it is asked; opens and answers only when told to.
class RecordingLoader : public IFileLoader
{
public:
    // One flag decides both answers: open returns a file and exists returns true, or nullptr and
    // false. The vector and the optional flag behind destroyed must outlive the loader.
    RecordingLoader(int priority, std::vector<std::string>& calls, bool serves, bool* destroyed = nullptr)
        : IFileLoader(priority), m_calls(calls), m_serves(serves), m_destroyed(destroyed)
    {
    }
    ~RecordingLoader() override
    {
        if (m_destroyed != nullptr)
            *m_destroyed = true;
    }

    File* open(const char* path, int, bool isAbsolute, bool async) override
    {
        // The priority is logged as a signed number, so the loader made with -1 writes "open -1
        // a.txt".
        m_calls.push_back("open " + std::to_string(priority) + " " + path);
        lastAbsolute = isAbsolute;
        lastAsync = async;
        // A served open gives a new one-byte file that the caller has to delete.
        return m_serves ? new MemoryBufferedFile(new uint8_t[1]{7}, 1) : nullptr;
    }
    void listDirectory(const char*, std::vector<DirEntry>&) override {}
    bool exists(const char* path, bool isAbsolute) override
    {
        m_calls.push_back("exists " + std::to_string(priority) + " " + path);
        lastAbsolute = isAbsolute;
        return m_serves;
    }
    void replaceRoot(const char*, const char*) override {}

    bool lastAbsolute = false;
    // Starts true, the opposite of what openFile is expected to pass, so the check for false also
    // fails if open was never reached.
    bool lastAsync = true;

private:
    std::vector<std::string>& m_calls;
    bool m_serves;
    bool* m_destroyed;
};
}

TEST(FileSystemTest, AsksLoadersInUnsignedPriorityOrder)
{
    // Compared as unsigned, -1 becomes the largest value and is asked last: 0, 7, -1. A signed
    // comparison would give -1, 0, 7. Registering in two orders shows that the priority decides
    // and not the order of insertion.
    for (bool nativeFirst : {true, false})
    {
        std::vector<std::string> calls;
        FileSystem fileSystem;
        auto* last = new RecordingLoader(-1, calls, false);
        auto* first = new RecordingLoader(0, calls, false);
        auto* middle = new RecordingLoader(7, calls, false);
        if (nativeFirst)
        {
            fileSystem.addFileLoader(last);
            fileSystem.addFileLoader(middle);
            fileSystem.addFileLoader(first);
        }
        else
        {
            fileSystem.addFileLoader(first);
            fileSystem.addFileLoader(middle);
            fileSystem.addFileLoader(last);
        }
        // No loader serves the file, so the search has to go through all three before it gives up,
        // and the log shows the full order.
        EXPECT_EQ(fileSystem.openFile("a.txt", 0), nullptr);
        EXPECT_FALSE(fileSystem.fileExists("a.txt"));
        std::vector<std::string> expected = {"open 0 a.txt",   "open 7 a.txt",   "open -1 a.txt",
                                             "exists 0 a.txt", "exists 7 a.txt", "exists -1 a.txt"};
        EXPECT_EQ(calls, expected) << (nativeFirst ? "-1 registered first" : "0 registered first");
    }
}

TEST(FileSystemTest, FirstLoaderThatOpensEndsTheSearch)
{
    std::vector<std::string> calls;
    FileSystem fileSystem;
    fileSystem.addFileLoader(new RecordingLoader(-1, calls, true));
    fileSystem.addFileLoader(new RecordingLoader(1, calls, true));
    std::unique_ptr<File> file(fileSystem.openFile("x", 0));
    ASSERT_NE(file, nullptr);
    // Priority 1 is asked first although it was registered second, and -1 is not asked at all. The
    // log is compared before fileExists runs, since that call adds an entry of its own.
    EXPECT_EQ(calls, std::vector<std::string>{"open 1 x"});
    EXPECT_TRUE(fileSystem.fileExists("x"));
}

TEST(FileSystemTest, TellsLoadersWhetherThePathIsAbsolute)
{
    struct Case
    {
        const char* path;
        bool absolute;
    };
    // A drive letter with a colon counts as absolute even without a slash after it, and so do two
    // leading backslashes or a leading '/'. A single leading backslash does not.
    const Case cases[] = {
        {"C:/a.txt", true},
        {"c:a.txt", true},
        {"\\\\server\\share\\a.txt", true},
        {"/a.txt", true},  // a root path on this platform
        {"a.txt", false},
        {"./a.txt", false},
        {"\\a.txt", false},
        {"", false},
    };
    std::vector<std::string> calls;
    FileSystem fileSystem;
    auto* loader = new RecordingLoader(0, calls, false);
    fileSystem.addFileLoader(loader);
    for (const Case& c : cases)
    {
        fileSystem.openFile(c.path, 0);
        EXPECT_EQ(loader->lastAbsolute, c.absolute) << "open " << c.path;
        EXPECT_FALSE(loader->lastAsync);
        // Set to the wrong answer so that the value left by openFile cannot pass for the one
        // fileExists should deliver.
        loader->lastAbsolute = !c.absolute;
        fileSystem.fileExists(c.path);
        EXPECT_EQ(loader->lastAbsolute, c.absolute) << "exists " << c.path;
    }
}

TEST(FileSystemTest, HistoryRingKeepsTheLastHundredOpensOfTheThread)
{
    FileSystem fileSystem;  // no loader: every open fails, and is recorded all the same
    // 99 is a marker: reading 0 afterwards proves that the total is written even when the history
    // is empty.
    uint32_t total = 99;
    EXPECT_TRUE(fileSystem.getThreadHistory(&total).empty());
    EXPECT_EQ(total, 0u);

    // The loop runs from 0 to 100 inclusive, which is 101 opens, one more than the ring holds.
    // Entry f0 is therefore lost and f1 becomes the oldest. The modes follow i % 4, so f1 has 1
    // and f100 has 0.
    for (int i = 0; i <= 100; ++i)
        EXPECT_EQ(fileSystem.openFile(("f" + std::to_string(i)).c_str(), i % 4), nullptr);

    std::vector<ThreadFileHistory::Entry> history = fileSystem.getThreadHistory(&total);
    ASSERT_EQ(history.size(), 100u);
    EXPECT_EQ(total, 101u);
    EXPECT_EQ(history.front().path, "f1") << "the oldest entry was overwritten";
    EXPECT_EQ(history.front().mode, 1);
    EXPECT_EQ(history.back().path, "f100");
    EXPECT_EQ(history.back().mode, 0);

    // The new thread sees only its own open, although the main thread has already made 101 through
    // the same object.
    std::thread other([&fileSystem] {
        uint32_t otherTotal = 99;
        fileSystem.openFile("elsewhere", 2);
        std::vector<ThreadFileHistory::Entry> own = fileSystem.getThreadHistory(&otherTotal);
        ASSERT_EQ(own.size(), 1u);
        EXPECT_EQ(own[0].path, "elsewhere");
        EXPECT_EQ(otherTotal, 1u);
    });
    // The lambda holds fileSystem by reference, so the thread must end before the object goes out
    // of scope. Joining here also makes the next check run after the other thread's open.
    other.join();
    EXPECT_EQ(fileSystem.getThreadHistory(&total).size(), 100u);
    EXPECT_EQ(total, 101u) << "another thread's opens have a record of their own";
}

// The folder is what separates this from a plain test for existence: it is there, yet the answer
// is false. A null path is accepted and also gives false.
TEST(FileSystemTest, FileExistsOnlyForFiles)
{
    TempDir dir;
    writeFileBytes(dir.file("a.txt"), "x");
    std::filesystem::create_directory(dir.file("folder"));
    FileSystem fileSystem;
    fileSystem.addFileLoader(new NativeFileLoader(-1, "", "", ""));

    EXPECT_TRUE(fileSystem.fileExists(dir.file("a.txt").c_str()));
    EXPECT_FALSE(fileSystem.fileExists(dir.file("folder").c_str()));
    EXPECT_FALSE(fileSystem.fileExists(dir.file("missing.txt").c_str()));
    EXPECT_FALSE(fileSystem.fileExists(nullptr));
}

TEST(FileSystemTest, ReportsErrorsToListenersInRegistrationOrder)
{
    struct Listener : IFileErrorListener
    {
        Listener(std::string name, std::vector<std::string>& heard) : m_name(std::move(name)), m_heard(heard) {}
        void onFileError(const char* path, int code) override
        {
            m_heard.push_back(m_name + " " + path + " " + std::to_string(code));
        }
        std::string m_name;
        std::vector<std::string>& m_heard;
    };

    std::vector<std::string> heard;
    // Listeners are registered by address and second is not removed again, so both are declared
    // before the file system and outlive it.
    Listener first("first", heard), second("second", heard);
    FileSystem fileSystem;
    fileSystem.reportError("none.txt", 0);  // nobody listens: no effect
    fileSystem.addErrorListener(&first);
    fileSystem.addErrorListener(&second);
    fileSystem.reportError("a.txt", 1);
    // After this only second is told about b.txt, while a.txt reached both in the order they were
    // added.
    fileSystem.removeErrorListener(&first);
    fileSystem.reportError("b.txt", 0);
    EXPECT_EQ(heard, (std::vector<std::string>{"first a.txt 1", "second a.txt 1", "second b.txt 0"}));
}

TEST(FileSystemTest, DestructorDeletesTheLoaders)
{
    std::vector<std::string> calls;
    // The flag and the vector stay outside the inner block because the loader writes to the flag
    // while the file system is being destroyed at the end of that block.
    bool destroyed = false;
    {
        FileSystem fileSystem;
        fileSystem.addFileLoader(new RecordingLoader(0, calls, false, &destroyed));
    }
    EXPECT_TRUE(destroyed);
}
