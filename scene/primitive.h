#pragma once

#include <cstdint>
#include <memory>

#include "core/vector.h"
#include "scene/bounding_box.h"
#include "scene/controllable_object.h"
#include "scene/ray.h"

class Batch;
class File_input_text;
class Material;

// A geometric object of the scene: a point, a sphere, a plane or a triangle
// mesh. Its position is its active controller's. A light is a primitive in a
// light list: its intensity is its radius, channel 0 of its material its
// colour.
//
// Made through the Primitive registry as "point", "sphere", "plane" and
// "mesh".
class Primitive : public Controllable_object {
public:
    // fall_off values.
    static constexpr int FALL_OFF_NONE = 0;
    static constexpr int FALL_OFF_LINEAR = 1;
    static constexpr int FALL_OFF_QUADRATIC = 2;
    // get_type values.
    static constexpr int POINT = 1;
    static constexpr int SPHERE = 2;
    static constexpr int PLANE = 3;
    static constexpr int MESH = 4;

    // The box is a point at the origin until compute_bounds.
    Primitive();
    ~Primitive() override;

    // The controller keys, a "material" section, "cast_shadow",
    // "intensity", "max_samples", "fall_off" ("linear", "quadratic", any
    // other word none) and "type" ("light" marks a light, any other word
    // changes nothing).
    void load(File_input_text& block) override;

    // The nearest hit closer than t: 1 from outside or in front, -1 from
    // inside or behind, 0 for none. Only a hit changes t, to its distance.
    virtual int intersect(const Ray& ray, float& t) = 0;
    // Any hit closer than t, with the codes of intersect.
    virtual int intersect_any(const Ray& ray, float& t);
    // The surface at the hit that intersect has just found at t.
    virtual int get_hit_info(const Ray& ray, float t, Hit_record& hit) = 0;
    // POINT, SPHERE, PLANE or MESH; 0 for a kind that names none.
    virtual int get_type() const;
    // Fills bounding_box. Nothing here.
    virtual void compute_bounds();
    // Makes the display batch. Nothing here.
    virtual void create_batch();
    // A point of the primitive; the position here.
    virtual Vector3f get_random_point();

    // The box the renderer culls with; owned.
    std::unique_ptr<Bounding_box> bounding_box;
    // Both belong to their registries.
    Batch* batch = nullptr;
    Material* material = nullptr;
    std::uint32_t is_light = 0;
    bool cast_shadow = true;
    int fall_off = FALL_OFF_QUADRATIC;
    float intensity = 0;
    int max_samples = 64;

protected:
    // Whether the material's bump map channel holds anything; a primitive
    // without a material has no bump map.
    static bool has_bump_map(const Material* material);
};

// A point: the usual light. Rays never hit it.
class Primitive_point : public Primitive {
public:
    // The base keys; max_samples is always 1.
    void load(File_input_text& block) override;
    int intersect(const Ray& ray, float& t) override;
    // Writes nothing; 0.
    int get_hit_info(const Ray& ray, float t, Hit_record& hit) override;
    int get_type() const override { return POINT; }
    // The position, with no extent.
    void compute_bounds() override;
};
