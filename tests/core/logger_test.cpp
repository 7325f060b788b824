/*
 * Drives a Logger through its streams and compares the text that lands in the log file, along with
 * the section depth kept in `indent`. Most tests use a fixture that owns one Logger and its file,
 * so a line written earlier in a test shifts the depth and the expected text of the later ones.
 * Targets that might block are tried in a forked child under a time limit, and the parent then
 * looks at what is left on disk.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "core/logger.h"
#include "tests/test_support.h"

namespace {

// A log of its own per test, writing to a file of the test's directory.
struct Log_fixture : testing::Test {
    Logger log;
    // Emptying the file first lets a test compare the whole text without calling start(), which
    // would add its opening lines.
    Log_fixture()
    {
        log.file_name = "own_log.txt";
        write_file(log.file_name, "");
    }
    std::string text() const { return read_file(log.file_name); }
};

// Runs `body` in a child process: true when it exits with 0 within
// `seconds`. A child that is still running then is killed, so a log that
// blocks fails the test instead of hanging it.
bool ends_in_time(int seconds, const std::function<void()>& body)
{
    const pid_t child = fork();
    if (child == 0) {
        body();
        // _exit skips the exit handlers and stdio buffers inherited from the test program, which
        // would otherwise run or be flushed a second time.
        _exit(0);
    }
    if (child < 0)
        return false;
    // Each round sleeps 10 ms, so 10 seconds make 1000 rounds.
    for (int waited = 0; waited < seconds * 100; ++waited) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        usleep(10000);
    }
    kill(child, SIGKILL);
    // Collects the killed child so that no zombie is left; this wait is short because SIGKILL
    // cannot be caught.
    waitpid(child, nullptr, 0);
    return false;
}

}  // namespace

TEST_F(Log_fixture, start_truncates_and_writes_the_opening_lines)
{
    write_file(log.file_name, "old contents\n");
    log.start();
    EXPECT_EQ(text(), "(+) Logger initialization\n( ) vorlane log\n( ) \n");
}

TEST(Logger_construction, writes_nothing_until_started)
{
    // A log is made before the program knows its directory: making one must
    // leave every file where it is.
    write_file("log.txt", "a user's file\n");
    {
        // The inner scope makes the destructor run before the file is compared, so it is covered
        // too.
        Logger fresh;
        EXPECT_EQ(fresh.indent, 0);
        EXPECT_EQ(fresh.threshold, 10);
        EXPECT_EQ(fresh.file_name, "log.txt");
    }
    EXPECT_EQ(read_file("log.txt"), "a user's file\n");
}

TEST_F(Log_fixture, prefixes_and_section_depths)
{
    log.notice << "Initializate kernel from " << "scene.txt" << std::endl;
    log.section_begin << "Create " << "sdl" << std::endl;
    log.detail << "name of " << "sdl" << ": " << "sdl_0" << std::endl;
    log.warning << "careful" << std::endl;
    log.section_begin << "Create " << "opengl" << std::endl;
    log.section_end << std::endl;
    log.section_end << std::endl;
    log.error << "failed" << std::endl;
    log.detail << "after" << std::endl;
    // Each level indents by two spaces. A section end is printed at the depth it closes and lowers
    // it afterwards: the first stands at depth 2 with four spaces, the second at depth 1 with two.
    EXPECT_EQ(text(),
              "(+) Initializate kernel from scene.txt\n"
              "(+) Create sdl\n"
              "( )   name of sdl: sdl_0\n"
              "(!)   careful\n"
              "(+)   Create opengl\n"
              "(-)     \n"
              "(-)   \n"
              "<!> failed\n"
              "( ) after\n");
    EXPECT_EQ(log.indent, 0);
}

TEST_F(Log_fixture, depth_never_goes_below_zero)
{
    log.error << "first" << std::endl;
    log.section_end << std::endl;
    log.notice << "still at the left edge" << std::endl;
    log.section_begin << "open" << std::endl;
    log.section_end << std::endl;
    log.section_end << std::endl;
    log.notice << "left edge again" << std::endl;
    EXPECT_EQ(text(),
              "<!> first\n"
              "(-) \n"
              "(+) still at the left edge\n"
              "(+) open\n"
              "(-)   \n"
              "(-) \n"
              "(+) left edge again\n");
}

TEST_F(Log_fixture, threshold_drops_lines_but_sections_still_move)
{
    struct Case {
        int threshold;
        const char* expected;
    };
    // Threshold 2 keeps notices and errors but drops details and section begins, 0 keeps errors
    // alone and -1 nothing. The error is printed at depth 2 and then closes one section, so the
    // next notice stands at depth 1.
    const Case cases[] = {
        {2,
         "(+)     inside two\n"
         "<!>     error closes one\n"
         "(+)   back at one\n"},
        {0, "<!>     error closes one\n"},
        {-1, ""},
        {10,
         "(+) a\n"
         "(+)   b\n"
         "(+)     inside two\n"
         "( )     detail\n"
         "<!>     error closes one\n"
         "(+)   back at one\n"},
    };
    for (const Case& c : cases) {
        write_file(log.file_name, "");
        // The previous case leaves the depth at 1, which would shift the lines of this one.
        log.indent = 0;
        log.threshold = c.threshold;
        log.section_begin << "a" << std::endl;
        log.section_begin << "b" << std::endl;
        log.notice << "inside two" << std::endl;
        log.detail << "detail" << std::endl;
        log.error << "error closes one" << std::endl;
        log.notice << "back at one" << std::endl;
        EXPECT_EQ(text(), c.expected) << "threshold " << c.threshold;
        EXPECT_EQ(log.indent, 1) << "threshold " << c.threshold;
    }
}

TEST_F(Log_fixture, silent_lines_are_never_written_and_keep_the_depth)
{
    log.threshold = 100;
    log.section_begin << "open" << std::endl;
    log.silent << "hidden" << std::endl;
    log.notice << "visible" << std::endl;
    EXPECT_EQ(text(), "(+) open\n(+)   visible\n");
    EXPECT_EQ(log.indent, 1);
}

TEST_F(Log_fixture, text_reaches_the_file_unchanged)
{
    log.notice << "100% of C:\\data\\ %s %d \t tab" << std::endl;
    log.notice << 42 << ' ' << 0.5f << std::endl;
    EXPECT_EQ(text(), "(+) 100% of C:\\data\\ %s %d \t tab\n(+) 42 0.5\n");
}

TEST_F(Log_fixture, unfinished_text_never_reaches_the_file)
{
    {
        Logger short_lived;
        short_lived.file_name = log.file_name;
        short_lived.notice << "no newline";
    }
    log.notice << "pending";
    EXPECT_EQ(text(), "");
    log.notice << " then finished" << std::endl;
    EXPECT_EQ(text(), "(+) pending then finished\n");
}

TEST_F(Log_fixture, each_line_is_in_the_file_as_soon_as_it_is_finished)
{
    log.notice << "one" << std::endl;
    EXPECT_EQ(text(), "(+) one\n");
    // A plain newline finishes a line just as std::endl does, with no flush needed.
    log.notice << "two\n";
    EXPECT_EQ(text(), "(+) one\n(+) two\n");
}

TEST_F(Log_fixture, an_unwritable_file_loses_lines_but_moves_the_depth)
{
    log.file_name = "no_such_directory/log.txt";
    log.section_begin << "lost" << std::endl;
    EXPECT_EQ(log.indent, 1);
    // The new name takes effect with the next line, which is indented under the section whose own
    // line was lost.
    log.file_name = "own_log.txt";
    log.notice << "kept" << std::endl;
    EXPECT_EQ(text(), "(+)   kept\n");
}

TEST(Logger_file, what_is_not_a_regular_file_is_neither_written_nor_waited_for)
{
    struct Case {
        const char* name;
        bool fifo;
        bool reader;
    };
    // A FIFO without a reader is what blocked a plain open; one with a
    // reader would take the lines, and a directory cannot be opened.
    const Case cases[] = {
        {"fifo", true, false},
        {"fifo_with_reader", true, true},
        {"directory", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.fifo ? mkfifo(c.name, 0600) : mkdir(c.name, 0700), 0);
        // With O_NONBLOCK, opening a FIFO for reading returns at once instead of waiting for a
        // writer.
        const int reader = c.reader ? open(c.name, O_RDONLY | O_NONBLOCK) : -1;
        ASSERT_EQ(reader >= 0, c.reader);
        EXPECT_TRUE(ends_in_time(10, [&] {
            Logger log;
            log.file_name = c.name;
            log.start();
            log.section_begin << "lost" << std::endl;
            log.error << "lost too" << std::endl;
        }));
        // The name must still lead to the same kind of file, not to a regular one put in its
        // place.
        struct stat info;
        ASSERT_EQ(stat(c.name, &info), 0);
        EXPECT_EQ(c.fifo ? S_ISFIFO(info.st_mode) : S_ISDIR(info.st_mode), true);
        if (reader >= 0) {
            char byte;
            // An empty FIFO gives 0 once no writer is left, or -1 while one has it open; 1 would
            // mean that log text got through.
            EXPECT_LE(read(reader, &byte, 1), 0);
            close(reader);
        }
    }
}

TEST_F(Log_fixture, a_regular_file_behind_a_link_is_written)
{
    // The check is on what the name leads to, not on the name.
    write_file("target.txt", "old\n");
    ASSERT_EQ(symlink("target.txt", "link.txt"), 0);
    log.file_name = "link.txt";
    log.start();
    log.notice << "kept" << std::endl;
    // The old text is gone from the target, so start() truncates through the link as well.
    EXPECT_EQ(read_file("target.txt"), "(+) Logger initialization\n( ) vorlane log\n( ) \n(+) kept\n");
}
