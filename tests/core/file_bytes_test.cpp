/*
 * Runs read_file_bytes and regular_file_fits over one table of paths and size limits, so both must
 * agree on what is readable. Regular files within the limit pass; a missing name, a directory, a
 * pipe and an endless device fail.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

#include "core/file_bytes.h"
#include "tests/test_support.h"

TEST(File_bytes, reads_regular_files_and_refuses_everything_else)
{
    write_file("small.txt", "line one\nline two\n");
    write_file("empty.txt", "");
    std::filesystem::create_directory("folder");
    // Opening a pipe without a writer would block a plain open for good.
    ASSERT_EQ(mkfifo("pipe", 0600), 0);

    struct Case {
        const char* name;
        std::size_t max_bytes;
        bool ok;
        const char* bytes;
    };
    // small.txt holds 18 bytes, so a limit of 18 passes and 17 fails: the limit is inclusive.
    const Case cases[] = {
        {"small.txt", 1024, true, "line one\nline two\n"},
        {"small.txt", 18, true, "line one\nline two\n"},
        {"small.txt", 17, false, ""},
        {"empty.txt", 1024, true, ""},
        {"missing.txt", 1024, false, ""},
        {"folder", 1024, false, ""},
        {"pipe", 1024, false, ""},
        {"/dev/zero", 1024, false, ""},
    };
    for (const Case& c : cases) {
        // Starts non-empty to show that a failed read clears it and a good one replaces it.
        std::string bytes = "left over";
        EXPECT_EQ(read_file_bytes(c.name, bytes, c.max_bytes), c.ok) << c.name << " " << c.max_bytes;
        EXPECT_EQ(bytes, c.bytes) << c.name << " " << c.max_bytes;
        // The check without reading accepts exactly the files the reader reads.
        EXPECT_EQ(regular_file_fits(c.name, c.max_bytes), c.ok) << c.name << " " << c.max_bytes;
    }
}
