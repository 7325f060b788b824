#pragma once

#include "core/vector.h"

class File_input_text;
class Material;

// What the scene shows in a view direction where no object is. Backgrounds
// belong to their registry; the scene only refers to its one.
class Background {
public:
    virtual ~Background();

    virtual void load(File_input_text& block);
    // The colour seen in `direction`; the plain background is black.
    virtual Vector3f get_color(const Vector3f& direction);
};

// A background looked up by direction in channel 0 of a material, normally
// a cube texture. Registered as "skybox".
class Background_skybox : public Background {
public:
    // A "material" node makes, or finds by "use", the material; a node that
    // yields none leaves the skybox without one. Without the node the
    // material stays as it was.
    void load(File_input_text& block) override;
    // Channel 0 of the material in that direction; black without a material.
    Vector3f get_color(const Vector3f& direction) override;

    // Belongs to the material registry.
    Material* material = nullptr;
};
