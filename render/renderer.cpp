#include "render/renderer.h"

#include "core/file_input_text.h"

Renderer* Renderer::instance = nullptr;
int Renderer::COLOR_BUFFER = 0;
int Renderer::DEPTH_BUFFER = 0;

Renderer::~Renderer() = default;

void Renderer::load(File_input_text& /*block*/)
{
}

void Renderer::start_rendering()
{
}

void Renderer::finish_rendering()
{
}

bool Renderer::wants_opengl()
{
    return true;
}

void Renderer::clear(int /*bits*/)
{
}

void Renderer::draw_lines()
{
}

void Renderer::draw_lines_if_any()
{
}
