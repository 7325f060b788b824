// The scene of the test program: draws nothing and counts the frames the
// kernel renders. It says in the log when the first frame is rendered, so
// a test knows the frame loop runs, and leaves its count in
// "test_scene_frames.txt" when deleted, to compare with the renderer's
// statistics.

#include <fstream>

#include "core/factory.h"
#include "core/logger.h"
#include "scene/scene.h"

namespace {

class Test_scene : public Scene {
public:
    ~Test_scene() override
    {
        std::ofstream out("test_scene_frames.txt", std::ios::trunc);
        out << frames << "\n";
    }

    void render() override
    {
        if (++frames == 1)
            logger.notice << "Test scene: first frame" << std::endl;
    }

    int frames = 0;
};

Class_registration<Scene, Test_scene> register_test_scene("test_scene");

}  // namespace
