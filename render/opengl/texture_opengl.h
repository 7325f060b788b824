#pragma once

#include "render/texture.h"

// A texture uploaded to OpenGL as one texture object with a full mipmap
// chain, its filters, wrap modes and anisotropic filtering set once, at the
// upload. The OpenGL renderer installs its creator for both "texture_2d"
// and "texture_cube".
//
// The upload sends each image with that image's own pixel format (RGB,
// RGBA, or one channel as alpha, which the shaders read a grey map
// through) and component type (bytes, or floats, kept as 32-bit floats
// when the driver offers GL_ARB_texture_float), rows packed without
// padding. Images whose sides are powers of two get their mipmaps from
// gluBuild2DMipmaps; other sizes go to OpenGL as they are, with the
// mipmaps built by the driver, when it takes such sizes
// (GL_ARB_texture_non_power_of_two and GL_SGIS_generate_mipmap), and are
// scaled to powers of two by gluBuild2DMipmaps otherwise. Texture objects
// live until the process ends, apart from one whose mipmaps could not be
// built, which is deleted at once.
class Texture_opengl : public Texture {
public:
    // Starts from default_anisotropy, so a texture that is never loaded
    // (Texture::create_from_file) gets the renderer's setting too.
    Texture_opengl();
    ~Texture_opengl() override = default;

    // Texture::load, then the anisotropy: default_anisotropy, then the key
    // "anisotropy", stored as read (the upload sets none below 1).
    void load(File_input_text& block) override;
    // Creates the texture object and uploads the images; true on success.
    // A new name is generated only while the handle is 0: uploaded again,
    // the texture keeps its object. Without cube maps in the driver a cube
    // texture is made on the 2D target with a warning, its parameters set
    // and no image sent, since the cube faces' targets would be refused.
    // An empty image list fails and is tried again at the next bind, since
    // its image may be attached later. A list whose images cannot be sent
    // (missing, without pixels, fewer than six cube faces, an unknown type)
    // fails once: later calls return false without a word until the image
    // list changes. A failed first upload leaves the handle 0.
    bool upload() override;

    // The target a texture of Texture::type `type` is made and bound on:
    // GL_TEXTURE_1D, GL_TEXTURE_CUBE_MAP_ARB (GL_TEXTURE_2D when the driver
    // has no cube maps), GL_TEXTURE_2D for 2D and unknown types.
    static unsigned int target_of(int type);

    // The requested maximum anisotropy; 0 turns anisotropic filtering off.
    // The upload lowers it to the driver's maximum.
    int anisotropy = 0;
};
