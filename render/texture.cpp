#include "render/texture.h"

#include "core/factory.h"
#include "core/file_input_text.h"
#include "core/logger.h"
#include "render/image.h"

namespace {

// Both names make the same class; the keys of the block decide the kind.
Class_registration<Texture, Texture> texture_2d_registration("texture_2d");
Class_registration<Texture, Texture> texture_cube_registration("texture_cube");

// A generated image side: a missing, zero or negative value gives the
// default size, without a word.
int image_side(File_input_text& block, const char* key)
{
    int side = Texture::DEFAULT_SIZE;
    block.get_int(key, side);
    return side < 1 ? Texture::DEFAULT_SIZE : side;
}

}  // namespace

const char* const Texture::face_keys[CUBE_FACES] = {"file_rt", "file_lf", "file_fr",
                                                    "file_bk", "file_up", "file_dn"};

void Texture::load(File_input_text& block)
{
    const int width = image_side(block, "width");
    const int height = image_side(block, "height");
    block.get_bool("clamp", clamp);

    Factory<Image>& registry = get_factory<Image>();
    std::string name;
    if (block.get_string("file", name)) {
        // Registered images are read again: a load always sees the file as
        // it is now.
        Image* image = registry.create("image", name);
        if (image)
            image->load_from_file(name);
        set_image(image);
        return;
    }

    if (block.get_string(face_keys[0], name)) {
        set_number_of_images(CUBE_FACES);
        type = TYPE_CUBE;
        // A face without a key takes the file of the face before it.
        for (int face = 0; face < CUBE_FACES; ++face) {
            block.get_string(face_keys[face], name);
            Image* image = registry.create("image", name);
            if (image)
                image->load_float_from_file(name);
            set_image(face, image);
        }
        return;
    }

    Image* image = registry.create("image");
    if (image) {
        image->create(unsigned(width), unsigned(height), Image::FORMAT_RGB, 1);
        image->fill_grid();
    }
    set_image(image);
}

bool Texture::upload()
{
    return false;
}

void Texture::set_image(int index, Image* image)
{
    if (index < 0 || std::size_t(index) >= images.size()) {
        logger.warning << "Illegal argument to Texture::set_image(): " << index << std::endl;
        return;
    }
    images[std::size_t(index)] = image;
    upload_failed = false;
}

void Texture::set_image(Image* image)
{
    images.assign(1, image);
    upload_failed = false;
}

void Texture::clear_images()
{
    images.clear();
    upload_failed = false;
}

void Texture::set_number_of_images(int n)
{
    // Six is the most any texture uses; the bound keeps a bad count from
    // allocating without limit.
    constexpr int most = 1024;
    images.clear();
    upload_failed = false;
    if (n < 0 || n > most) {
        logger.warning << "Illegal argument to Texture::set_number_of_images(): " << n << std::endl;
        return;
    }
    images.assign(std::size_t(n), nullptr);
}

Texture* Texture::create_from_file(const std::string& file_name)
{
    Texture* texture = get_factory<Texture>().create("texture_2d", file_name);
    if (!texture)
        return nullptr;
    texture->set_image(Image::get_from_file(file_name));
    return texture;
}
