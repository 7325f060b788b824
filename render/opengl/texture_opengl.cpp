#include "render/opengl/texture_opengl.h"

#include <vector>

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include "core/file_input_text.h"
#include "core/logger.h"
#include "render/image.h"
#include "render/opengl/gl_extensions.h"
#include "render/opengl/renderer_opengl.h"

namespace {

// Indexed like the image list and the face keys: rt, lf, fr, bk, up, dn.
const GLenum face_targets[Texture::CUBE_FACES] = {
    GL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB, GL_TEXTURE_CUBE_MAP_POSITIVE_Y_ARB,
    GL_TEXTURE_CUBE_MAP_NEGATIVE_Y_ARB, GL_TEXTURE_CUBE_MAP_POSITIVE_Z_ARB, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z_ARB,
};

// How one image goes to OpenGL.
struct Pixel_layout {
    GLint internal_format = 0;
    GLenum format = 0;
    GLenum component_type = 0;
};

// What the driver takes, beyond the flags of the extension loader.
struct Upload_support {
    bool float_textures = false;
    bool any_size = false;
    GLint max_size = 0;
};

Upload_support upload_support(GLenum target)
{
    Upload_support support;
    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    support.float_textures = is_extension_supported(extensions, "GL_ARB_texture_float");
    support.any_size = is_extension_supported(extensions, "GL_ARB_texture_non_power_of_two");
    glGetIntegerv(target == GL_TEXTURE_CUBE_MAP_ARB ? GL_MAX_CUBE_MAP_TEXTURE_SIZE_ARB : GL_MAX_TEXTURE_SIZE,
                  &support.max_size);
    return support;
}

bool is_power_of_two(unsigned value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

// The layout of image `index`, or false after a warning naming what keeps
// it from being sent. Every field is checked against the buffer, since
// OpenGL reads width x height pixels of the format from it unchecked.
bool pixel_layout(const Image* image, int index, bool float_internal, Pixel_layout& layout)
{
    if (!image) {
        logger.warning << "Texture image " << index << " is missing in Texture_opengl::upload()" << std::endl;
        return false;
    }
    unsigned channels = 0;
    switch (image->format) {
    // Floats keep 32 bits: half floats turn values above 65504 infinite.
    case Image::FORMAT_RGB:
        channels = 3;
        layout.format = GL_RGB;
        layout.internal_format = float_internal && !image->unsigned_byte ? GL_RGB32F_ARB : GL_RGB;
        break;
    case Image::FORMAT_RGBA:
        channels = 4;
        layout.format = GL_RGBA;
        layout.internal_format = float_internal && !image->unsigned_byte ? GL_RGBA32F_ARB : GL_RGBA;
        break;
    case Image::FORMAT_GREY:
        // One channel is alpha: the shaders read a grey map through its
        // alpha, with red, green and blue sampling as 0.
        channels = 1;
        layout.format = GL_ALPHA;
        layout.internal_format = float_internal && !image->unsigned_byte ? GL_ALPHA32F_ARB : GL_ALPHA;
        break;
    default:
        break;
    }
    if (channels == 0 || image->width == 0 || image->height == 0 || image->pixels.empty()) {
        logger.warning << "Texture image " << index << " has no pixels in Texture_opengl::upload()" << std::endl;
        return false;
    }
    const std::size_t component_bytes = image->unsigned_byte ? 1 : 4;
    const std::size_t expected = std::size_t(image->width) * image->height * channels * component_bytes;
    if (image->channels != channels || image->pixels.size() != expected) {
        logger.warning << "Texture image " << index << " does not hold " << image->width << " x " << image->height
                       << " pixels of its format in Texture_opengl::upload()" << std::endl;
        return false;
    }
    layout.component_type = image->unsigned_byte ? GL_UNSIGNED_BYTE : GL_FLOAT;
    return true;
}

}  // namespace

Texture_opengl::Texture_opengl()
    : anisotropy(default_anisotropy)
{
}

unsigned int Texture_opengl::target_of(int type)
{
    switch (type) {
    case TYPE_1D:
        return GL_TEXTURE_1D;
    case TYPE_CUBE:
        return gl_ext::has_ARB_texture_cube_map ? GL_TEXTURE_CUBE_MAP_ARB : GL_TEXTURE_2D;
    default:
        return GL_TEXTURE_2D;
    }
}

void Texture_opengl::load(File_input_text& block)
{
    Texture::load(block);
    anisotropy = default_anisotropy;
    block.get_int("anisotropy", anisotropy);
}

bool Texture_opengl::upload()
{
    if (upload_failed)
        return false;
    logger.section_begin << "Upload texture" << std::endl;
    if (images.empty()) {
        logger.detail << "No images in texture" << std::endl;
        logger.error << "Texture binded unsuccessful" << std::endl;
        return false;
    }

    // Every failure below concerns the images or the type, which stay as
    // they are until someone changes them: it is reported once.
    auto fail = [this]() {
        upload_failed = true;
        logger.error << "Texture uploaded unsuccessful" << std::endl;
        return false;
    };

    const GLenum target = target_of(type);
    // A cube map on a driver without cube maps carries on as a 2D texture
    // that receives no image: its faces' targets would be refused.
    bool send_images = true;
    switch (type) {
    case TYPE_2D:
        logger.detail << "type = GL_TEXTURE_2D" << std::endl;
        break;
    case TYPE_CUBE:
        if (target == GL_TEXTURE_CUBE_MAP_ARB) {
            logger.detail << "type = GL_TEXTURE_CUBE_MAP_ARB" << std::endl;
        } else {
            logger.warning << "GL_TEXTURE_CUBE_MAP is not supported!" << std::endl;
            send_images = false;
        }
        break;
    case TYPE_1D:
        logger.detail << "type = GL_TEXTURE_1D" << std::endl;
        break;
    default:
        logger.warning << "Illegal texture type in Texture_opengl::upload(): " << type << std::endl;
        return fail();
    }

    int count = 1;
    if (type == TYPE_CUBE) {
        if (images.size() < std::size_t(CUBE_FACES)) {
            upload_failed = true;
            logger.error << "Trying to upload Cube Map with " << images.size() << " images" << std::endl;
            return false;
        }
        count = CUBE_FACES;
    }

    // All images are checked before anything is made, so a failed upload
    // leaves no half-built texture object behind.
    const Upload_support support = upload_support(target);
    std::vector<Pixel_layout> layouts(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (!pixel_layout(images[std::size_t(i)], i, support.float_textures, layouts[std::size_t(i)]))
            return fail();
    }
    const Image& first = *images[0];
    if (target == GL_TEXTURE_CUBE_MAP_ARB) {
        // A cube map with faces of different sizes is incomplete and
        // samples as black.
        for (int i = 0; i < count; ++i) {
            const Image& face = *images[std::size_t(i)];
            if (face.width != face.height || face.width != first.width) {
                logger.warning << "Cube map face " << i << " is " << face.width << " x " << face.height
                               << " instead of " << first.width << " x " << first.width
                               << " in Texture_opengl::upload()" << std::endl;
                return fail();
            }
        }
    }

    // gluBuild2DMipmaps scales every image to powers of two. When the
    // driver takes the image's own size and builds the mipmaps itself, an
    // image of other sides is sent as it is, texel for texel.
    const bool one_dimensional = type == TYPE_1D;
    const bool sides_powers_of_two =
        is_power_of_two(first.width) && (one_dimensional || is_power_of_two(first.height));
    const bool fits =
        GLint(first.width) <= support.max_size && (one_dimensional || GLint(first.height) <= support.max_size);
    const bool as_it_is = !sides_powers_of_two && support.any_size && gl_ext::has_SGIS_generate_mipmap && fits;

    // A texture uploaded again keeps its name.
    GLuint name = handle;
    if (name == 0)
        glGenTextures(1, &name);
    if (name == 0) {
        // No context, most likely: the next bind tries again.
        logger.detail << "glGenTextures == NULL" << std::endl;
        logger.error << "Texture uploaded unsuccessful" << std::endl;
        return false;
    }
    handle = name;
    glBindTexture(target, handle);

    // Rows are packed: with OpenGL's default alignment of 4, an RGB row of
    // a width that is not a multiple of 4 would be read past its end.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (as_it_is)
        glTexParameteri(target, GL_GENERATE_MIPMAP_SGIS, GL_TRUE);
    GLint built = 0;
    for (int i = 0; send_images && i < count && built == 0; ++i) {
        const Image& image = *images[std::size_t(i)];
        const Pixel_layout& layout = layouts[std::size_t(i)];
        const GLenum image_target = type == TYPE_CUBE ? face_targets[i] : target;
        const GLint width = GLint(image.width);
        const GLint height = GLint(image.height);
        // A one-dimensional texture is row 0 of its image.
        if (one_dimensional && as_it_is)
            glTexImage1D(target, 0, layout.internal_format, width, 0, layout.format, layout.component_type,
                         image.pixels.data());
        else if (one_dimensional)
            built = gluBuild1DMipmaps(target, layout.internal_format, width, layout.format, layout.component_type,
                                      image.pixels.data());
        else if (as_it_is)
            glTexImage2D(image_target, 0, layout.internal_format, width, height, 0, layout.format,
                         layout.component_type, image.pixels.data());
        else
            built = gluBuild2DMipmaps(image_target, layout.internal_format, width, height, layout.format,
                                      layout.component_type, image.pixels.data());
        if (built != 0) {
            const GLubyte* reason = gluErrorString(GLenum(built));
            logger.warning << "Building the mipmaps of texture image " << i << " failed in Texture_opengl::upload(): "
                           << (reason ? reinterpret_cast<const char*>(reason) : "unknown error") << std::endl;
        }
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    if (built != 0) {
        // The half-built object goes, so a failed upload leaves the handle
        // 0 like every other failure.
        glDeleteTextures(1, &name);
        handle = 0;
        return fail();
    }

    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, nearest ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, nearest ? GL_NEAREST : GL_LINEAR);
    const GLint wrap = clamp ? GL_CLAMP : GL_REPEAT;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, wrap);
    if (type == TYPE_CUBE)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, wrap);

    if (anisotropy > 0 && gl_ext::has_EXT_texture_filter_anisotropic) {
        GLint most = 1;
        glGetIntegerv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        if (most < 1)
            most = 1;
        if (anisotropy > most)
            anisotropy = most;
        glTexParameteri(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    }

    logger.detail << "width " << first.width << ", height " << first.height << " bind to " << handle
                  << std::endl;
    logger.detail << "mipmap = " << (nearest ? "GL_NEAREST" : "GL_LINEAR_MIPMAP_LINEAR") << std::endl;
    logger.section_end << "Texture binded successful" << std::endl;
    return true;
}
