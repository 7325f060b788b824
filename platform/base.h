#pragma once

class File_input_text;

// The window, input and clock layer. One instance, made from the
// configuration's "base" section, lives in Base::instance.
class Base {
public:
    virtual ~Base();

    virtual void load(File_input_text& block);
    // Shutdown action of the window layer.
    virtual void screenshot() = 0;
    // Polls events; false once the program is to stop.
    virtual bool update() = 0;
    virtual void swap() = 0;
    // Opens the window; afterwards width and height hold the size obtained.
    virtual void create_window(int width, int height, bool fullscreen, bool opengl) = 0;

    static Base* instance;

    int width = 0;
    int height = 0;
    bool fullscreen = false;
};
