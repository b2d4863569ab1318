/*
 * Tests the named shared-memory object. It covers how a UTF-16 name becomes an escaped object
 * name, and how a creator reserves and commits memory that readers then map by name. It also
 * covers which calls a reader may not make, and what happens to the name when the creator ends or
 * dies. A write through a reader's view and a crashed creator are run in forked children, since
 * either ends the process. Each test holds its names through test::SharedName, so they are removed
 * whatever the outcome.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "shared_memory.h"
#include "shared_names.h"

namespace zo {
namespace {

TEST(SharedObjectName, EscapesAndRefuses) {
    struct Case {
        std::u16string name;
        const char* expected;  // null: refused
    };
    // A file name holds 255 bytes; the prefix takes 10 of them (its '/' is not counted).
    const std::u16string longest(245, u'x');
    // '/' and '%' become %2F and %25, so the name stays a single file name. Lone or reversed
    // surrogates, an empty name and over-long names are refused. 123 two-byte characters make 246
    // bytes, one past the limit.
    const Case cases[] = {
        {u"Matrix", "/ulvorinzo.Matrix"},
        {u"a/b%2F", "/ulvorinzo.a%2Fb%252F"},
        {u"Матрица", "/ulvorinzo.\xD0\x9C\xD0\xB0\xD1\x82\xD1\x80\xD0\xB8\xD1\x86\xD0\xB0"},
        {u"\xD83D\xDE00", "/ulvorinzo.\xF0\x9F\x98\x80"},
        {u"", nullptr},
        {u"a\xD800", nullptr},
        {u"\xDC00z", nullptr},
        {u"\xD800\xD800", nullptr},
        {longest + u"x", nullptr},
        {std::u16string(123, u'Ж'), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.name));
        // A refused name must leave out as it was.
        std::string out = "untouched";
        const bool ok = SharedObjectName(c.name.c_str(), out);
        EXPECT_EQ(ok, c.expected != nullptr);
        EXPECT_EQ(out, c.expected ? c.expected : "untouched");
    }
    std::string out;
    EXPECT_TRUE(SharedObjectName(longest.c_str(), out));
    EXPECT_EQ(out.size(), 256u);
    // A null name and the empty-string constant are refused too.
    EXPECT_FALSE(SharedObjectName(nullptr, out));
    EXPECT_FALSE(SharedObjectName(ZO_EMPTY_STR, out));
}

TEST(SharedMemory, ReaderSeesTheCreatorsWritesAndTheNameGoesWithTheCreator) {
    test::SharedName name;
    SharedMemory reader;
    // Before any creator exists, the name does not exist either.
    EXPECT_EQ(reader.Open(name.get()), ZO_ERR_NOTFOUND);
    {
        SharedMemory creator;
        ASSERT_EQ(creator.Create(name.get(), 1 << 20), S_OK);
        EXPECT_TRUE(creator.IsCreator());
        // Create only reserves; nothing is committed until CommitTo.
        EXPECT_EQ(creator.Committed(), 0u);
        ASSERT_EQ(creator.CommitTo(65536), S_OK);
        std::strcpy(creator.View(), "first");

        ASSERT_EQ(reader.Open(name.get()), S_OK);
        EXPECT_FALSE(reader.IsCreator());
        // The reader maps the whole 1 MiB reserve, not just the committed part.
        EXPECT_EQ(reader.MappedSize(), 1u << 20);
        EXPECT_STREQ(reader.View(), "first");
        std::strcpy(creator.View(), "second");  // no copy: the reader sees later writes
        EXPECT_STREQ(reader.View(), "second");
        // Only the creator may commit.
        EXPECT_EQ(reader.CommitTo(131072), ZO_ERR_ACCESS);

        // The name is taken while the creator lives; its memory is left alone.
        SharedMemory second;
        // Refused while the creator holds the name, and the existing memory is left untouched.
        EXPECT_EQ(second.Create(name.get(), 65536), ZO_ERR_REPNAME);
        EXPECT_STREQ(reader.View(), "second");
    }
    // The creator went: the name is free, the reader keeps what it mapped.
    SharedMemory late;
    // Destroying the creator removed the name, so a new Open fails, while the reader's mapping
    // stays readable.
    EXPECT_EQ(late.Open(name.get()), ZO_ERR_NOTFOUND);
    EXPECT_STREQ(reader.View(), "second");
}

TEST(SharedMemory, RefusedNamesAndSizes) {
    SharedMemory memory;
    EXPECT_EQ(memory.Create(u"", 65536), ZO_ERR_BAD_PARAM);
    EXPECT_EQ(memory.Open(u"a\xD800"), ZO_ERR_BAD_PARAM);
    test::SharedName name;
    // A zero-size reserve is refused as out of memory.
    EXPECT_EQ(memory.Create(name.get(), 0), ZO_ERR_NOMEMORY);
    ASSERT_EQ(memory.Create(name.get(), 65536), S_OK);
    // One byte past the 65536 reserve is refused, and nothing is committed.
    EXPECT_EQ(memory.CommitTo(65537), ZO_ERR_NOMEMORY);
    EXPECT_EQ(memory.Committed(), 0u);
}

// Runs `body` in a child process; its exit code, or 128 + the signal that ended it.
template <class Body>
int InChild(Body body) {
    const pid_t child = ::fork();
    if (child == 0) {
        // _exit skips destructors and gtest's exit handling in the child, so only the parent
        // reports results.
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // For example, a child ended by an unhandled SIGSEGV returns 128 + 11.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SharedMemory, ReaderCannotWrite) {
    test::SharedName name;
    SharedMemory creator, reader;
    ASSERT_EQ(creator.Create(name.get(), 65536), S_OK);
    ASSERT_EQ(creator.CommitTo(65536), S_OK);
    ASSERT_EQ(reader.Open(name.get()), S_OK);
    // The write must fault. The handler turns SIGSEGV into exit code 42, so 42 shows that the
    // fault, and nothing else, ended the child.
    const int code = InChild([&] {
        ::signal(SIGSEGV, [](int) { ::_exit(42); });
        reader.View()[10] = 'x';
    });
    EXPECT_EQ(code, 42);
    // The mapping is shared, so a write that went through would show here.
    EXPECT_EQ(creator.View()[10], 0);
}

TEST(SharedMemory, AFullMemoryFileSystemIsAnErrorNotABusError) {
    struct statvfs fs{};
    ASSERT_EQ(::statvfs("/dev/shm", &fs), 0);
    const uint64_t reserve = uint64_t{1} << 40;
    // Committing the whole 1 TiB reserve must overflow /dev/shm; if /dev/shm is that large, the
    // failure cannot be forced.
    if (fs.f_blocks * fs.f_frsize >= reserve) GTEST_SKIP() << "memory file system larger than the test reserve";
    test::SharedName name;
    SharedMemory creator;
    ASSERT_EQ(creator.Create(name.get(), reserve), S_OK);
    // Running out of room must come back as ZO_ERR_NOMEMORY rather than a bus error.
    EXPECT_EQ(creator.CommitTo(reserve), ZO_ERR_NOMEMORY);
    // The failed commit leaves the object usable for a smaller one.
    EXPECT_EQ(creator.CommitTo(65536), S_OK);
}

// A creator that dies without cleaning up leaves its name behind.
pid_t CrashedCreator(const char16_t* name) {
    const pid_t child = ::fork();
    if (child == 0) {
        SharedMemory creator;
        // Exit code 1 marks a failed setup, which the parent tells apart from success.
        if (creator.Create(name, 65536) != S_OK || creator.CommitTo(65536) != S_OK) ::_exit(1);
        std::strcpy(creator.View(), "stale");
        ::_exit(0);  // no destructor runs: the object stays
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // -1 when a signal ended the child.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SharedMemory, ANameLeftByACrashedCreatorCanBeTakenOverOnceNobodyHoldsIt) {
    test::SharedName name;
    ASSERT_EQ(CrashedCreator(name.get()), 0);
    {
        // A reader still holds the old object: the name is not free.
        SharedMemory reader;
        ASSERT_EQ(reader.Open(name.get()), S_OK);
        EXPECT_STREQ(reader.View(), "stale");
        SharedMemory creator;
        // The dead creator's object is still named and held, so Create is refused.
        EXPECT_EQ(creator.Create(name.get(), 65536), ZO_ERR_REPNAME);
    }
    SharedMemory creator;
    // With no holder left, Create takes the name over.
    ASSERT_EQ(creator.Create(name.get(), 65536), S_OK);
    ASSERT_EQ(creator.CommitTo(65536), S_OK);
    EXPECT_EQ(creator.View()[0], 0);  // a fresh object, not the dead creator's
    SharedMemory reader;
    ASSERT_EQ(reader.Open(name.get()), S_OK);
    // The reader opens the new object, not the stale one.
    EXPECT_EQ(reader.View()[0], 0);
}

}  // namespace
}  // namespace zo
