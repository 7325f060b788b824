#include "render/opengl/renderer_opengl.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/factory.h"
#include "render/batch.h"
#include "render/opengl/gl_extensions.h"
#include "render/shader.h"
#include "render/texture.h"
#include "scene/camera.h"
#include "scene/material.h"
#include "scene/primitive.h"
#include "tests/render/opengl/gl_window_fixture.h"
#include "tests/test_support.h"

namespace {

// The texture bound on `target` of `unit`, read back from OpenGL.
GLint binding_on_unit(int unit, GLenum binding)
{
    // `binding` is the name to query, such as GL_TEXTURE_BINDING_2D, not the target. The unit
    // enums are consecutive, so unit 2 gives GL_TEXTURE2_ARB. The unit stays active afterwards; a
    // test that needs another one active has to select it after this call.
    gl_ext::glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
    return get_int(binding);
}

// Changes a binding without telling the renderer, whose entry for the unit then no longer matches
// OpenGL. If a later bind leaves `handle` in place, the renderer took it for a repeat; if it
// replaces it, the call reached OpenGL. The unit stays active.
void rebind_behind(int unit, GLenum target, GLuint handle)
{
    gl_ext::glActiveTextureARB(GLenum(GL_TEXTURE0_ARB + unit));
    glBindTexture(target, handle);
}

// The target a texture of the type is created on.
GLenum target_of(int type)
{
    if (type == Texture::TYPE_1D)
        return GL_TEXTURE_1D;
    // A type that is neither 1D nor a cube map falls to the 2D target, an unknown number included.
    return type == Texture::TYPE_CUBE ? GL_TEXTURE_CUBE_MAP_ARB : GL_TEXTURE_2D;
}

// Uploads like an OpenGL texture: a new name bound on its own target of
// whichever unit is active.
class Test_texture : public Texture {
public:
    // The tests expect the default type 1 to bind on the 2D target, and the 3 passed for a cube on
    // the cube target.
    explicit Test_texture(int texture_type = 1) { type = texture_type; }
    bool upload() override
    {
        ++uploads;
        // Read before the bind, and kept as the OpenGL enum: an upload on unit 2 records
        // GL_TEXTURE2_ARB, not 2.
        unit_at_upload = get_int(GL_ACTIVE_TEXTURE_ARB);
        GLuint name = 0;
        glGenTextures(1, &name);
        glBindTexture(target_of(type), name);
        handle = name;
        return true;
    }
    int uploads = 0;
    // No unit enum is -1, so a texture that was never uploaded cannot pass for one uploaded on
    // some unit.
    GLint unit_at_upload = -1;
};

// Fails like an OpenGL texture whose upload gives no handle: for good (its
// images cannot be sent), perhaps after binding a name of its own, or each
// time again (it has no images yet).
class Failing_texture : public Texture {
public:
    Failing_texture(bool fails_for_good, bool binds_a_name)
        : for_good(fails_for_good), binds(binds_a_name)
    {
    }
    bool upload() override
    {
        // Counted before the check of upload_failed, so a needless call on a texture that already
        // failed for good still shows in the count. An expected count of 1 therefore proves that
        // the renderer itself stopped asking.
        ++uploads;
        if (upload_failed)
            return false;
        // The name is bound but never stored in handle, so the renderer is left with a binding it
        // was not told about and has to replace with 0.
        if (binds) {
            GLuint name = 0;
            glGenTextures(1, &name);
            glBindTexture(GL_TEXTURE_2D, name);
        }
        // With for_good unset the flag stays false and the next bind tries again: four binds give
        // four uploads instead of one.
        upload_failed = for_good;
        return false;
    }
    bool for_good;
    bool binds;
    int uploads = 0;
};

}  // namespace

TEST_F(Renderer_opengl_window, texture_upload_binds_on_the_unit_being_bound)
{
    Test_texture first, second;
    renderer->bind_texture(0, &first);
    ASSERT_EQ(first.uploads, 1);
    EXPECT_EQ(first.unit_at_upload, GL_TEXTURE0_ARB);

    // Something else leaves unit 5 active; the upload for unit 2 still
    // lands on unit 2, and unit 0 keeps its texture.
    renderer->bind_texture_handle(5, int(first.handle));
    renderer->bind_texture(2, &second);
    EXPECT_EQ(second.uploads, 1);
    // GL_TEXTURE5_ARB here would mean that the upload ran before unit 2 was selected.
    EXPECT_EQ(second.unit_at_upload, GL_TEXTURE2_ARB);
    EXPECT_EQ(GLuint(binding_on_unit(2, GL_TEXTURE_BINDING_2D)), second.handle);
    EXPECT_EQ(GLuint(binding_on_unit(0, GL_TEXTURE_BINDING_2D)), first.handle);
    EXPECT_EQ(renderer->bound_textures[2].handle, int(second.handle));
    EXPECT_EQ(renderer->bound_textures[2].target, GL_TEXTURE_2D);

    // Uploaded once: later binds only bind.
    renderer->bind_texture(2, &second);
    // Unit 3 has an entry of its own, so this bind has to reach OpenGL even though unit 2 already
    // holds the same texture. The handle exists by now, so nothing is uploaded.
    renderer->bind_texture(3, &second);
    EXPECT_EQ(second.uploads, 1);
    EXPECT_EQ(GLuint(binding_on_unit(3, GL_TEXTURE_BINDING_2D)), second.handle);

    // An upload on a unit that held another texture leaves a true entry:
    // binding the old texture there again reaches OpenGL.
    Test_texture third;
    renderer->bind_texture(0, &third);
    EXPECT_EQ(GLuint(binding_on_unit(0, GL_TEXTURE_BINDING_2D)), third.handle);
    // If the entry still named `first` after the upload of `third`, this would be taken for a
    // repeat and `third` would stay bound.
    renderer->bind_texture(0, &first);
    EXPECT_EQ(GLuint(binding_on_unit(0, GL_TEXTURE_BINDING_2D)), first.handle);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer_opengl_window, texture_cache_binds_again_after_a_disable)
{
    Test_texture texture;
    renderer->bind_texture(1, &texture);
    const GLuint handle = texture.handle;

    // Unbinding behind the cache makes the two outcomes differ: a repeat that is skipped leaves 0,
    // one that reaches OpenGL puts the handle back.
    rebind_behind(1, GL_TEXTURE_2D, 0);
    renderer->bind_texture(1, &texture);
    EXPECT_EQ(binding_on_unit(1, GL_TEXTURE_BINDING_2D), 0) << "a repeat reached OpenGL";

    renderer->disable_texture_unit(1);
    // The entry holds -1 for "nothing known". No texture handle equals it, so the next bind counts
    // as a change whichever texture it brings.
    EXPECT_EQ(renderer->bound_textures[1].handle, -1);
    renderer->bind_texture(1, &texture);
    EXPECT_EQ(GLuint(binding_on_unit(1, GL_TEXTURE_BINDING_2D)), handle);

    // A null texture disables the unit too.
    rebind_behind(1, GL_TEXTURE_2D, 0);
    renderer->bind_texture(1, nullptr);
    EXPECT_EQ(renderer->bound_textures[1].handle, -1);
    renderer->bind_texture(1, &texture);
    EXPECT_EQ(GLuint(binding_on_unit(1, GL_TEXTURE_BINDING_2D)), handle);

    // The same through handles and all units at once.
    renderer->bind_texture_handle(0, int(handle));
    // Unit 0 reads 0 from here on, so the handle found at the end can only come from the bind
    // after the disable.
    rebind_behind(0, GL_TEXTURE_2D, 0);
    renderer->disable_texture_units();
    for (const auto& bound : renderer->bound_textures)
        EXPECT_EQ(bound.handle, -1);
    renderer->bind_texture_handle(0, int(handle));
    EXPECT_EQ(GLuint(binding_on_unit(0, GL_TEXTURE_BINDING_2D)), handle);
    // Disabling a unit forgets what is bound there, not the texture's own handle, so none of the
    // binds above uploads a second time.
    EXPECT_EQ(texture.uploads, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer_opengl_window, cube_texture_binds_on_the_cube_target)
{
    Test_texture flat;
    Test_texture cube(3);
    renderer->bind_texture(0, &flat);
    renderer->bind_texture(0, &cube);
    EXPECT_EQ(GLuint(binding_on_unit(0, GL_TEXTURE_BINDING_CUBE_MAP_ARB)), cube.handle);
    // OpenGL keeps one binding per target on a unit, so binding the cube leaves the 2D texture in
    // place. The renderer's entry has room for one of them only and follows the last bind.
    EXPECT_EQ(GLuint(binding_on_unit(0, GL_TEXTURE_BINDING_2D)), flat.handle);
    EXPECT_EQ(renderer->bound_textures[0].target, GL_TEXTURE_CUBE_MAP_ARB);
    EXPECT_EQ(renderer->bound_textures[0].handle, int(cube.handle));

    // The entry keeps the target: the 2D texture on the same unit binds
    // again even though the cube was bound last.
    rebind_behind(0, GL_TEXTURE_2D, 0);
    renderer->bind_texture(0, &flat);
    EXPECT_EQ(GLuint(binding_on_unit(0, GL_TEXTURE_BINDING_2D)), flat.handle);

    // Disabling forgets the cube too; binding it on another unit leaves
    // unit 0 alone.
    rebind_behind(0, GL_TEXTURE_CUBE_MAP_ARB, 0);
    renderer->bind_texture(1, &cube);
    renderer->disable_texture_unit(1);
    rebind_behind(1, GL_TEXTURE_CUBE_MAP_ARB, 0);
    renderer->bind_texture(1, &cube);
    EXPECT_EQ(GLuint(binding_on_unit(1, GL_TEXTURE_BINDING_CUBE_MAP_ARB)), cube.handle);
    // Unit 0 lost its cube binding behind the cache above. A handle here would mean that a bind
    // meant for unit 1 had landed on unit 0.
    EXPECT_EQ(binding_on_unit(0, GL_TEXTURE_BINDING_CUBE_MAP_ARB), 0);
    EXPECT_EQ(cube.uploads, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer_opengl_window, each_texture_type_binds_on_its_own_target)
{
    struct Case {
        const char* name;
        int type;
        int target;
        GLenum binding;
    };
    // The last case takes a number that is none of the named types and expects the 2D target, in
    // the entry as well as in OpenGL.
    const Case cases[] = {
        {"1D", Texture::TYPE_1D, GL_TEXTURE_1D, GL_TEXTURE_BINDING_1D},
        {"2D", Texture::TYPE_2D, GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D},
        {"cube", Texture::TYPE_CUBE, GL_TEXTURE_CUBE_MAP_ARB, GL_TEXTURE_BINDING_CUBE_MAP_ARB},
        {"unknown type", 2, GL_TEXTURE_2D, GL_TEXTURE_BINDING_2D},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Test_texture texture(c.type);
        // Uploaded by the bind on unit 1, bound as it is on unit 2.
        renderer->bind_texture(1, &texture);
        // The texture already has its handle here, so no upload binds it: the renderer has to
        // choose the target from the type by itself.
        renderer->bind_texture(2, &texture);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        for (int unit : {1, 2}) {
            SCOPED_TRACE(unit);
            EXPECT_EQ(GLuint(binding_on_unit(unit, c.binding)), texture.handle);
            EXPECT_EQ(renderer->bound_textures[std::size_t(unit)].target, c.target);
            EXPECT_EQ(renderer->bound_textures[std::size_t(unit)].handle, int(texture.handle));
        }

        // Cached on that target: a repeat calls nothing, a bind after a
        // disable binds again.
        rebind_behind(2, GLenum(c.target), 0);
        renderer->bind_texture(2, &texture);
        EXPECT_EQ(binding_on_unit(2, c.binding), 0) << "a repeat reached OpenGL";
        renderer->disable_texture_unit(2);
        renderer->bind_texture(2, &texture);
        EXPECT_EQ(GLuint(binding_on_unit(2, c.binding)), texture.handle);
        // Four binds by now: unit 1, unit 2, the repeat and the one after the disable. Only the
        // first found no handle.
        EXPECT_EQ(texture.uploads, 1);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // Empties the entries, so that the next case does not start with a handle cached from this
        // one.
        renderer->disable_texture_units();
    }
}

TEST_F(Renderer_opengl_window, a_texture_left_without_handle_binds_0_and_disables_its_unit)
{
    struct Case {
        const char* name;
        int type;
        bool for_good;
        bool binds_a_name;
        // Uploads over the four binds.
        int uploads;
    };
    // Each case binds the failing texture four times, once on its own and once in each of three
    // frames. A failure for good is therefore counted once, and one that may pass later four
    // times.
    const Case cases[] = {
        {"fails for good", Texture::TYPE_2D, true, false, 1},
        {"fails for good after binding a name", Texture::TYPE_2D, true, true, 1},
        {"fails each time", Texture::TYPE_2D, false, false, 4},
        {"a cube map failing for good", Texture::TYPE_CUBE, true, false, 1},
    };
    const GLenum targets[] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP_ARB};
    const GLenum bindings[] = {GL_TEXTURE_BINDING_1D, GL_TEXTURE_BINDING_2D, GL_TEXTURE_BINDING_CUBE_MAP_ARB};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GLenum own_target = target_of(c.type);
        // Of the same type as the failing texture, so it occupies the very target that the failed
        // bind has to clear.
        Test_texture good(c.type);
        renderer->bind_texture(1, &good);
        gl_ext::glActiveTextureARB(GL_TEXTURE1_ARB);
        // Switched on by hand, so that finding it off after the failed bind shows that the bind
        // did it.
        glEnable(own_target);

        // The first bind unbinds the texture of before and disables the
        // unit, as a null texture does: nothing samples it in the failed
        // texture's place.
        Failing_texture failing(c.for_good, c.binds_a_name);
        failing.type = c.type;
        renderer->bind_texture(1, &failing);
        for (int i = 0; i < 3; ++i) {
            // Only the texture's own target has to read 0 at this point; the frames below also
            // check that the other two are left alone.
            if (targets[i] == own_target) {
                EXPECT_EQ(binding_on_unit(1, bindings[i]), 0) << "target " << i;
            }
        }
        EXPECT_FALSE(enabled(own_target));
        EXPECT_EQ(renderer->bound_textures[1].handle, -1);

        // Names bound behind the cache on every target of unit 1, with unit
        // 4 active, before each later bind: each binds 0 again on the
        // texture's own target and leaves the others alone.
        GLuint names[3] = {};
        // A generated name takes its target from the first bind and cannot move to another one
        // later, so names[i] is only ever bound on targets[i].
        glGenTextures(3, names);
        for (int frame = 0; frame < 3; ++frame) {
            for (int i = 0; i < 3; ++i)
                rebind_behind(1, targets[i], names[i]);
            // With unit 4 active, a bind that did not select unit 1 first would clear the wrong
            // unit and leave the names on unit 1.
            gl_ext::glActiveTextureARB(GL_TEXTURE4_ARB);
            renderer->bind_texture(1, &failing);
            // For a 2D texture this expects names[0], 0, names[2]; for a cube map names[0],
            // names[1], 0. The unbinding has to happen in each frame, also when the texture failed
            // for good and is not uploaded again.
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(GLuint(binding_on_unit(1, bindings[i])), targets[i] == own_target ? 0 : names[i])
                    << "frame " << frame << ", target " << i;
        }
        EXPECT_EQ(failing.uploads, c.uploads);
        EXPECT_EQ(failing.handle, 0u);
        EXPECT_EQ(renderer->bound_textures[1].handle, -1);

        // The entry knows nothing: the texture of before binds again.
        renderer->bind_texture(1, &good);
        // Picks the index into `bindings` that fits the type: 2 for the cube map, 1 for 2D. A 1D
        // case added to the table would need index 0 here.
        EXPECT_EQ(GLuint(binding_on_unit(1, bindings[c.type == Texture::TYPE_CUBE ? 2 : 1])), good.handle);
        EXPECT_EQ(renderer->bound_textures[1].handle, int(good.handle));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        renderer->disable_texture_units();
    }
}

TEST_F(Renderer_opengl_window, a_null_texture_binds_0_on_the_units_target_and_disables_it)
{
    Test_texture cube(Texture::TYPE_CUBE);
    renderer->bind_texture(2, &cube);
    gl_ext::glActiveTextureARB(GL_TEXTURE2_ARB);
    // Enabled by hand so that the check after the null bind has something to find switched off.
    glEnable(GL_TEXTURE_CUBE_MAP_ARB);
    renderer->bind_texture(2, nullptr);
    EXPECT_EQ(binding_on_unit(2, GL_TEXTURE_BINDING_CUBE_MAP_ARB), 0);
    EXPECT_FALSE(enabled(GL_TEXTURE_CUBE_MAP_ARB));
    EXPECT_EQ(renderer->bound_textures[2].handle, -1);
    // The target outlives the handle. A later null bind needs it to know where to put 0: on the 2D
    // target it would leave the cube map bound.
    EXPECT_EQ(renderer->bound_textures[2].target, GL_TEXTURE_CUBE_MAP_ARB);

    // A disable in between forgets the handle, not the target.
    renderer->bind_texture(2, &cube);
    renderer->disable_texture_unit(2);
    renderer->bind_texture(2, nullptr);
    EXPECT_EQ(binding_on_unit(2, GL_TEXTURE_BINDING_CUBE_MAP_ARB), 0);

    // A unit the renderer never bound: the 2D target.
    GLuint name = 0;
    glGenTextures(1, &name);
    // An untouched unit reads 0 anyway. Binding a real name first makes the 0 below proof that the
    // null bind reached OpenGL.
    rebind_behind(6, GL_TEXTURE_2D, name);
    renderer->bind_texture(6, nullptr);
    EXPECT_EQ(binding_on_unit(6, GL_TEXTURE_BINDING_2D), 0);
    EXPECT_EQ(renderer->bound_textures[6].handle, -1);
    EXPECT_EQ(cube.uploads, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer_opengl_window, texture_units_outside_0_to_7_are_ignored_with_a_warning)
{
    Test_texture texture;
    renderer->bind_texture(0, &texture);
    // A copy taken before the illegal calls, to compare every entry with afterwards.
    const auto before = renderer->bound_textures;

    Log_capture log;
    renderer->bind_texture(8, &texture);
    renderer->bind_texture(-1, &texture);
    renderer->bind_texture_handle(8, int(texture.handle));
    renderer->disable_texture_unit(8);
    // A null texture on an illegal unit gives one warning, and it names bind_texture(): the unit
    // is checked there, before the null case is handled.
    renderer->bind_texture(9, nullptr);
    // The unit is legal here and the handle is not. Unit 0 has to keep the texture bound at the
    // start, which the comparison of the entries below checks.
    renderer->bind_texture_handle(0, -3);
    // Compared as one text, so the order counts too, and a second warning from any of the six
    // calls would fail the test.
    EXPECT_EQ(log.text(),
              "(!) Illegal texture unit in Renderer_opengl::bind_texture(): 8\n"
              "(!) Illegal texture unit in Renderer_opengl::bind_texture(): -1\n"
              "(!) Illegal texture unit in Renderer_opengl::bind_texture_handle(): 8\n"
              "(!) Illegal texture unit in Renderer_opengl::disable_texture_unit(): 8\n"
              "(!) Illegal texture unit in Renderer_opengl::bind_texture(): 9\n"
              "(!) Illegal texture handle in Renderer_opengl::bind_texture_handle(): -3\n");
    EXPECT_EQ(texture.uploads, 1);
    ASSERT_EQ(renderer->bound_textures.size(), before.size());
    for (size_t unit = 0; unit < before.size(); ++unit) {
        EXPECT_EQ(renderer->bound_textures[unit].handle, before[unit].handle);
        EXPECT_EQ(renderer->bound_textures[unit].target, before[unit].target);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

namespace {

// Every call the default render makes on the stand-ins below, in order.
std::vector<std::string> calls;

// "blended" while blending is on, "shaded" while a program is current.
std::string blend_state()
{
    // Asks OpenGL itself rather than the renderer's cached fields, so a recorded line tells the
    // state a real draw would have run in. Each part starts with a space because it is appended to
    // the name and the kind of call.
    return std::string(glIsEnabled(GL_BLEND) ? " blended" : " opaque") +
           (get_int(GL_CURRENT_PROGRAM) != 0 ? " shaded" : "");
}

// Draws nothing. The state is read at the moment of the call, which shows what the renderer had
// set up by then: draw_positions() serves the depth pass, draw() the passes of the lights.
class Recording_batch : public Batch {
public:
    explicit Recording_batch(std::string batch_name) : name(std::move(batch_name)) {}
    void draw() override { calls.push_back(name + " draw" + blend_state()); }
    void draw_positions() override { calls.push_back(name + " positions" + blend_state()); }
    std::string name;
};

class Named_material : public Material {
public:
    explicit Named_material(std::string material_name) : name(std::move(material_name)) {}
    std::string name;
};

class Named_primitive : public Primitive_point {
public:
    std::string name;
};

class Recording_shader : public Shader {
public:
    void apply_global_constants() override { calls.push_back("global constants"); }
    void apply_shader_constants() override { calls.push_back("shader constants"); }
    void apply_light_constants(Primitive* light) override
    {
        // The cast holds because Render_scene makes its lights as Named_primitive. A null light
        // would be dereferenced here, so the test that puts one in the list relies on render()
        // skipping it.
        calls.push_back("light " + static_cast<Named_primitive*>(light)->name);
    }
    void apply_material_constants(Material* material) override
    {
        // Null is a legal argument: an object without a material is still drawn, and is recorded
        // as "material none".
        calls.push_back("material " + (material ? static_cast<Named_material*>(material)->name : "none"));
    }
};

// Objects of the scene the default render draws, with the camera that culls
// them: plane 0 keeps x >= 5, plane 5 keeps y <= 2, the others keep all.
struct Render_scene {
    Camera camera;
    // These three lists own what the raw pointers in `objects`, `lights` and the primitives refer
    // to. Holding unique_ptr keeps the addresses fixed while the lists grow. The pointers are good
    // only as long as the scene lives.
    std::vector<std::unique_ptr<Recording_batch>> batches;
    std::vector<std::unique_ptr<Named_material>> materials;
    std::vector<std::unique_ptr<Named_primitive>> primitives;
    std::vector<Primitive*> objects;
    std::vector<Primitive*> lights;

    Render_scene()
    {
        // With a zero normal and a distance of 1, each point is at distance 1 from the plane, so
        // no box is ever outside it.
        for (Vector4f& plane : camera.planes)
            plane = {0, 0, 0, 1};
        // The distance is x - 5, and the box of half extent 1 adds 1. "inside" gives 10 - 5 + 1 =
        // 6 and stays; "outside" gives 3 - 5 + 1 = -1 and is culled.
        camera.planes[0] = {1, 0, 0, -5};
        // The distance is 2 - y. "outside_last_plane" gives 2 - 4 + 1 = -1 and is culled by this
        // plane alone, which shows that the loop over the planes runs to the last one.
        camera.planes[5] = {0, -1, 0, 2};
        object("inside", {10, 0, 0}, true, true);
        // 4 - 5 + 1: the box touches plane 0 exactly.
        object("touching", {4, 0, 0}, true, true);
        object("outside", {3, 0, 0}, true, true);
        object("outside_last_plane", {10, 4, 0}, true, true);
        object("no_batch", {10, 0, 0}, false, true);
        object("no_material", {10, 0, 0}, true, false);
        light("red");
        light("blue");
    }
    Named_primitive* make(const std::string& name, const Vector3f& centre)
    {
        primitives.push_back(std::make_unique<Named_primitive>());
        Named_primitive* p = primitives.back().get();
        p->name = name;
        // The box has to exist once the primitive is constructed; it is filled in here, not
        // created.
        p->bounding_box->centre = centre;
        p->bounding_box->half_extent = {1, 1, 1};
        return p;
    }
    void object(const std::string& name, const Vector3f& centre, bool with_batch, bool with_material)
    {
        Named_primitive* p = make(name, centre);
        if (with_batch) {
            batches.push_back(std::make_unique<Recording_batch>(name));
            p->batch = batches.back().get();
        }
        if (with_material) {
            materials.push_back(std::make_unique<Named_material>(name));
            p->material = materials.back().get();
        }
        objects.push_back(p);
    }
    // Lights sit at the origin, where plane 0 gives 0 - 5 + 1 = -4. They still appear in the
    // expected calls, so the camera culls objects but not lights.
    void light(const std::string& name) { lights.push_back(make(name, {0, 0, 0})); }
};

}  // namespace

TEST_F(Renderer_opengl_window, default_render_depth_pass_then_one_pass_per_light)
{
    Render_scene scene;
    Recording_shader shader;
    Recording_shader later_shader;
    // Registered against the order of the names. The program expected at the end is that of
    // "a_shader", so the choice does not follow the order of registration. The factory holds
    // pointers to locals of this test; TearDown makes it forget them, so that no later test finds
    // them.
    get_factory<Shader>().objects["b_shader"] = &later_shader;
    get_factory<Shader>().objects["a_shader"] = &shader;
    shader.program = int(make_program());
    later_shader.program = int(make_program());
    renderer->camera = &scene.camera;
    // State left from elsewhere does not leak into the depth pass.
    renderer->set_blend(Renderer::BLEND_ONE, Renderer::BLEND_ONE, Renderer::BLEND_ADD);
    renderer->set_shader(&later_shader);
    // The list is shared by the tests of this executable and may hold calls of an earlier one.
    calls.clear();

    renderer->render(scene.objects, scene.lights, nullptr);
    // Three of the six objects remain: two are culled and one has no batch. The depth pass gives 3
    // lines and the constants of the shader 2, set once for all lights. Each light then gives 1 +
    // 3 * 2 = 7, so 19 in all. "opaque" without "shaded" shows that the blending and the program
    // set above were switched off.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "inside positions opaque",
                         "touching positions opaque",
                         "no_material positions opaque",
                         "global constants",
                         "shader constants",
                         "light red",
                         "material inside",
                         "inside draw blended shaded",
                         "material touching",
                         "touching draw blended shaded",
                         "material none",
                         "no_material draw blended shaded",
                         "light blue",
                         "material inside",
                         "inside draw blended shaded",
                         "material touching",
                         "touching draw blended shaded",
                         "material none",
                         "no_material draw blended shaded",
                     }));
    EXPECT_EQ(get_int(GL_CURRENT_PROGRAM), shader.program);
    // One and one add each light's pass to what is already in the buffer.
    EXPECT_EQ(get_int(GL_BLEND_SRC), GL_ONE);
    EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE);
    // The light passes draw the same surfaces again at the depth the first pass stored.
    // Less-or-equal lets them through; a strict less would reject them.
    EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_LEQUAL);

    // No light: the shader and its global constants are still bound.
    calls.clear();
    renderer->render(scene.objects, {}, nullptr);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "inside positions opaque",
                         "touching positions opaque",
                         "no_material positions opaque",
                         "global constants",
                         "shader constants",
                     }));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(Renderer_opengl_window, default_render_without_shader_or_camera)
{
    Render_scene scene;
    renderer->camera = &scene.camera;
    calls.clear();
    renderer->render(scene.objects, scene.lights, nullptr);
    // The factory holds no shader yet, so the render ends after the depth pass, although there are
    // lights.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "inside positions opaque",
                         "touching positions opaque",
                         "no_material positions opaque",
                     }));
    EXPECT_FALSE(enabled(GL_BLEND));

    // Without a camera nothing is culled; objects without batch are still
    // skipped, and so are null entries.
    Recording_shader shader;
    // This shader is given no program, so the draws below are recorded as "blended" without
    // "shaded".
    get_factory<Shader>().objects["shader"] = &shader;
    renderer->camera = nullptr;
    scene.objects.push_back(nullptr);
    // The list in braces copies the first pointer before the assignment replaces the contents. The
    // other light stays owned by the scene's primitives.
    scene.lights = {scene.lights[0], nullptr};
    calls.clear();
    renderer->render(scene.objects, scene.lights, nullptr);
    // Both objects outside the planes now appear, so five are left. The depth pass gives 5 lines,
    // the constants 2 and the one real light 1 + 5 * 2 = 11, so 18 in all. The null object and the
    // null light leave no line.
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "inside positions opaque",
                         "touching positions opaque",
                         "outside positions opaque",
                         "outside_last_plane positions opaque",
                         "no_material positions opaque",
                         "global constants",
                         "shader constants",
                         "light red",
                         "material inside",
                         "inside draw blended",
                         "material touching",
                         "touching draw blended",
                         "material outside",
                         "outside draw blended",
                         "material outside_last_plane",
                         "outside_last_plane draw blended",
                         "material none",
                         "no_material draw blended",
                     }));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}
