#include "tests/test_support.h"

#include <fstream>
#include <sstream>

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
