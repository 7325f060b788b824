#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

// Every test process works in a temporary directory of its own: the log and
// any files a test writes stay there, and the directory goes at the end.
int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorlane_test_XXXXXX";
    if (!mkdtemp(pattern.data()) || chdir(pattern.c_str()) != 0) {
        std::fprintf(stderr, "cannot make a temporary directory from %s\n", pattern.c_str());
        return 1;
    }
    int result = RUN_ALL_TESTS();
    if (chdir("/") == 0) {
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
    }
    return result;
}
