#include "platform/base.h"

#include "core/file_input_text.h"

Base* Base::instance = nullptr;

Base::~Base() = default;

void Base::load(File_input_text& /*block*/)
{
}
