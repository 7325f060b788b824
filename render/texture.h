#pragma once

#include <string>
#include <vector>

class File_input_text;
class Image;

// A picture the renderer binds to a texture unit: one image for a 2D
// texture, six for a cube map, plus sampling flags and the renderer's
// handle. The images belong to the Image registry, never to the texture.
//
// Made through the Texture registry as "texture_2d" or "texture_cube",
// which both make this class; the OpenGL renderer replaces both creators
// with Texture_opengl's. A texture is uploaded at its first bind, while its
// handle is 0.
class Texture {
public:
    // Texture::type values.
    static constexpr int TYPE_1D = 0;
    static constexpr int TYPE_2D = 1;
    static constexpr int TYPE_CUBE = 3;
    static constexpr int CUBE_FACES = 6;
    // The configuration keys of the cube faces in image-list order:
    // rt, lf, fr, bk, up, dn.
    static const char* const face_keys[CUBE_FACES];
    // Side of the generated grid image when "width" or "height" is absent
    // or below 1.
    static constexpr int DEFAULT_SIZE = 64;

    Texture() = default;
    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    // Reads "width", "height", "clamp" and the file keys: "file" gives a 2D
    // texture from a TGA file, "file_rt" (with the other face keys) a cube
    // map of six float image files, neither a generated grid image.
    virtual void load(File_input_text& block);
    // Sends the images to the graphics API; this one sends nothing and
    // returns false.
    virtual bool upload();

    // Stores the image at `index` of the list; an index outside the list
    // writes a warning and changes nothing.
    void set_image(int index, Image* image);
    // Makes the image the list's only entry.
    void set_image(Image* image);
    // Empties the list; the images stay in their registry.
    void clear_images();
    // Empties the list, then gives it n empty entries; a negative n, or one
    // past 1024, writes a warning and leaves the list empty.
    void set_number_of_images(int n);

    // The "texture_2d" texture registered under the file name (made when
    // there is none) with that file's image, from the Image registry or read
    // now, as its only image. The texture is not loaded.
    static Texture* create_from_file(const std::string& file_name);

    std::vector<Image*> images;
    // The image file of a texture whose image is attached later.
    std::string file_name;
    // 0 unsigned bytes, 1 floats. The upload takes the component type from
    // each image instead, which alone knows what its buffer holds.
    int data_type = 0;
    // TYPE_1D, TYPE_2D or TYPE_CUBE.
    int type = TYPE_2D;
    // Nearest-texel filtering without mipmap filtering.
    bool nearest = false;
    // Clamps texture coordinates instead of repeating.
    bool clamp = false;
    // The graphics API's texture name; 0 until uploaded.
    unsigned int handle = 0;
    // Set by an upload that failed on the images themselves (a missing
    // image, one without pixels, too few cube faces): the upload does not
    // try again, and the renderer's bind of such a texture with handle 0
    // calls no upload and binds nothing, so the failure is not repeated
    // every frame. Changing the image list clears it.
    bool upload_failed = false;
};
