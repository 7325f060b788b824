/*
 * Moves whole files and configuration text between strings and the parser or log under test.
 * Binary streams leave line endings as they are. The log capture empties and rereads its file
 * through the same two helpers, by a path relative to the current directory.
 */
#include "tests/test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/file_input_text.h"
#include "core/logger.h"

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void parse_block(File_input_text& block, const std::string& text)
{
    std::istringstream in(text);
    block.parse(in);
}

std::unique_ptr<File_input_text> parse_config(const std::string& text)
{
    auto parsed = std::make_unique<File_input_text>();
    std::istringstream in(text);
    // EXPECT, unlike ASSERT, may stand in a function that returns a value, and the tree is still
    // returned after a failure.
    EXPECT_TRUE(parsed->parse(in));
    return parsed;
}

Log_capture::Log_capture()
{
    logger.file_name = "log.txt";
    logger.indent = 0;
    logger.threshold = 10;
    write_file(logger.file_name, "");
}

std::string Log_capture::text() const
{
    return read_file(logger.file_name);
}
