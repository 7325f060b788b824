#pragma once

// What the scene tests share: the window layer a test drives and the
// configuration helpers.

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/file_input_text.h"
#include "platform/base.h"
#include "tests/input_base.h"
#include "tests/test_support.h"

// Loads `object` from configuration text and gives the log it wrote.
template <class Loadable>
std::string load_logged(Loadable& object, const std::string& text)
{
    Log_capture log;
    File_input_text block;
    parse_block(block, text);
    object.load(block);
    return log.text();
}
