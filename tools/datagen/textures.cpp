/*
 * Computes each picture pixel by pixel from functions of (x, y) and encodes it as a TGA file. For
 * tiles, bricks, stones and planks, a cell function tells which piece a pixel belongs to and how
 * far it is from the edge; colour, height and shine all ask it, so the joints coincide in the
 * three maps. Irregularity comes from hash and the noise layered on it, which keep no state, so
 * the order of calls does not matter. paint, grey and normals_from turn the functions into
 * pictures, and demo_textures collects the files.
 */
#include "tools/datagen/textures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "tools/datagen/tga_file.h"

namespace datagen {

namespace {

// Width and height of the patterned textures. The pattern cells of 32, 64 and 128 pixels divide
// it, so no piece is cut short at the border.
constexpr int size = 256;

// Channels run from 0 to 1, but intermediate results may leave that range; to_byte clamps them.
struct Rgb {
    double r = 0, g = 0, b = 0;
};
Rgb operator*(Rgb c, double f) { return {c.r * f, c.g * f, c.b * f}; }
Rgb mix(Rgb a, Rgb b, double f) { return {a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f}; }

double clamp01(double v) { return std::min(1.0, std::max(0.0, v)); }
// Rises from 0 at e0 to 1 at e1 with level ends, and is constant outside; e0 and e1 must differ.
double smoothstep(double e0, double e1, double v)
{
    const double t = clamp01((v - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}
// The % operator keeps the sign, so -1 with period 4 gives -1 first, then 3 after the second step.
int wrap(int v, int period) { return ((v % period) + period) % period; }

// A number in [0, 1) from integer coordinates and a seed: the same on
// every run, with no generator state.
double hash(int x, int y, int seed)
{
    // Unsigned arithmetic lets negative coordinates and overflowing products wrap in a defined
    // way.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8da6b343u ^ static_cast<std::uint32_t>(y) * 0xd8163841u ^
                      static_cast<std::uint32_t>(seed) * 0xcb1ab31fu;
    // Multiplying carries bits only upwards; the shifts bring the high ones back down, into the 24
    // bits kept at the end.
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    // The largest result is 16777215 / 16777216, just below 1.
    return (h & 0xFFFFFF) / double(0x1000000);
}

// Value noise on a lattice of cells px x py pixels that repeats after
// 256 pixels, so every texture made of it tiles.
double noise(double x, double y, int cell_x, int cell_y, int seed)
{
    // Lattice cells per texture. The cell sizes must divide 256, or the pattern would break at the
    // border.
    const int period_x = size / cell_x, period_y = size / cell_y;
    const double fx = x / cell_x, fy = y / cell_y;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    // Easing the fractions makes the slope zero at lattice lines, which would otherwise show as
    // creases.
    const double tx = smoothstep(0, 1, fx - x0), ty = smoothstep(0, 1, fy - y0);
    // With cells of 64 pixels, column 4 wraps to column 0, so the right border blends into the
    // left one.
    auto at = [&](int i, int j) { return hash(wrap(i, period_x), wrap(j, period_y), seed); };
    const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return top + (bottom - top) * ty;
}

// Four octaves from cells of `cell` pixels down; about 0 to 1.
double fbm(double x, double y, int cell, int seed, int stretch_x = 1, int stretch_y = 1)
{
    double sum = 0, amplitude = 0.5, total = 0;
    // Cells halve until they fall below 2 pixels, so a cell of 4 has only two octaves, weighted
    // 0.5 and 0.25. With stretch_x = 16 they measure 64 x 4 and 32 x 2 pixels. Each octave has its
    // own seed, so their lattices hold different values.
    for (int octave = 0; octave < 4 && cell >= 2; ++octave, cell /= 2, amplitude *= 0.5) {
        sum += amplitude * noise(x, y, std::max(1, cell * stretch_x), std::max(1, cell * stretch_y), seed + octave);
        total += amplitude;
    }
    // Dividing by the weights used keeps the range the same for any number of octaves; a cell
    // below 2 has none and gives the middle value.
    return total > 0 ? sum / total : 0.5;
}

// Clamping first makes overly bright values saturate instead of wrapping round in the byte.
unsigned char to_byte(double v) { return static_cast<unsigned char>(std::lround(clamp01(v) * 255)); }

Picture paint(const std::function<Rgb(int, int)>& colour, int w = size, int h = size)
{
    Picture picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgb c = colour(x, y);
            unsigned char* p = picture.at(x, y);
            p[0] = to_byte(c.r);
            p[1] = to_byte(c.g);
            p[2] = to_byte(c.b);
        }
    return picture;
}

Picture grey(const std::function<double(int, int)>& value)
{
    return paint([&](int x, int y) {
        const double v = value(x, y);
        return Rgb{v, v, v};
    });
}

// A tangent-space normal map from a height field (heights about 0 to 1,
// x along s, y along t): the normal (−dh/ds, −dh/dt, 1) scaled by
// `strength`, stored as (n + 1) / 2.
Picture normals_from(const std::function<double(int, int)>& height, double strength)
{
    // Heights are computed once up front because each one is read for several neighbouring
    // normals.
    std::vector<double> h(size * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            h[y * size + x] = height(x, y);
    // Wrapping takes neighbours beyond the border from the opposite side, so slopes continue when
    // the texture repeats.
    auto at = [&](int x, int y) { return h[wrap(y, size) * size + wrap(x, size)]; };
    return paint([&](int x, int y) {
        // Half the difference between both neighbours is the slope per pixel. If they differ by
        // 0.5 along x only, strength 3 gives dx = 0.75 and k = 0.8, stored as (0.2, 0.5, 0.9);
        // level ground gives (0.5, 0.5, 1).
        const double dx = (at(x + 1, y) - at(x - 1, y)) * 0.5 * strength;
        const double dy = (at(x, y + 1) - at(x, y - 1)) * 0.5 * strength;
        const double k = 1 / std::sqrt(dx * dx + dy * dy + 1);
        return Rgb{(-dx * k + 1) / 2, (-dy * k + 1) / 2, (k + 1) / 2};
    });
}

// --- Tiles: 4 x 4 square tiles in grout ----------------------------------

struct Tile_cell {
    int ix, iy;
    double edge;  // distance in pixels to the tile's nearest edge
};
Tile_cell tile_cell(int x, int y, int tile)
{
    const int lx = x % tile, ly = y % tile;
    // Measured from pixel centres, so the first and last pixel of a tile are both 0.5 from an
    // edge.
    const double edge = std::min({lx + 0.5, tile - lx - 0.5, ly + 0.5, tile - ly - 0.5});
    return {x / tile, y / tile, edge};
}

double tiles_height(int x, int y)
{
    const Tile_cell c = tile_cell(x, y, 64);
    // Grout lies at 0, the rim climbs between 2 and 5 pixels from the edge, and noise roughens the
    // top by at most 5 percent.
    return smoothstep(2, 5, c.edge) * (0.95 + 0.05 * fbm(x, y, 8, 11));
}

Rgb tiles_colour(int x, int y)
{
    const Tile_cell c = tile_cell(x, y, 64);
    const double h = hash(c.ix, c.iy, 3);
    // Squaring h favours the first, lighter colour: h = 0.5 mixes in only a quarter of the second.
    const Rgb tile = mix(Rgb{0.80, 0.70, 0.56}, Rgb{0.70, 0.44, 0.32}, h * h) * (0.88 + 0.2 * fbm(x, y, 32, 5));
    const Rgb grout = Rgb{0.33, 0.31, 0.29} * (0.9 + 0.2 * hash(x, y, 9));
    // Pixel distances are 0.5, 1.5, 2.5 and so on, so two pixels on each side of a joint are pure
    // grout, a line four pixels wide.
    return mix(grout, tile, smoothstep(1.5, 2.5, c.edge));
}

double tiles_shine(int x, int y)
{
    const Tile_cell c = tile_cell(x, y, 64);
    return c.edge < 2 ? 0.05 : 0.5 + 0.15 * fbm(x, y, 16, 13);
}

// --- Bricks: 64 x 32, every other row shifted by half a brick -------------

struct Brick_cell {
    int ix, iy;
    double edge;
};
Brick_cell brick_cell(int x, int y)
{
    const int row = y / 32;
    // Shifting before the division keeps a brick that crosses the border whole: in row 1, x = 240
    // becomes 16 and x = 0 becomes 32, both in column 0. With eight rows the alternation also
    // continues from bottom to top.
    const int shifted = wrap(x + (row % 2) * 32, size);
    const int lx = shifted % 64, ly = y % 32;
    const double edge = std::min({lx + 0.5, 64 - lx - 0.5, ly + 0.5, 32 - ly - 0.5});
    return {shifted / 64, row, edge};
}

double brick_height(int x, int y)
{
    const Brick_cell c = brick_cell(x, y);
    return 0.1 + 0.9 * smoothstep(2.5, 6, c.edge) * (0.85 + 0.15 * fbm(x, y, 8, 21));
}

// The colours are parameters so that the red demo bricks and the sand-coloured room wall share one
// layout.
Rgb brick_colour(int x, int y, Rgb dark, Rgb light, Rgb mortar)
{
    const Brick_cell c = brick_cell(x, y);
    const double h = hash(c.ix, c.iy, 23);
    const Rgb brick = mix(dark, light, h) * (0.85 + 0.25 * fbm(x, y, 16, 27));
    return mix(mortar * (0.9 + 0.15 * fbm(x, y, 4, 29)), brick, smoothstep(2, 3, c.edge));
}

double brick_shine(int x, int y) { return brick_cell(x, y).edge < 2.5 ? 0.03 : 0.1 + 0.1 * fbm(x, y, 8, 31); }

// --- Plaster: an off-white wash with faint clouds and speckles ------------

Rgb plaster_colour(int x, int y)
{
    const double cloud = fbm(x, y, 64, 41);
    // About 3 pixels in 100 are darkened by 7 percent.
    const double speck = hash(x, y, 43) > 0.97 ? 0.93 : 1.0;
    return Rgb{0.86, 0.84, 0.79} * ((0.9 + 0.12 * cloud) * speck);
}

// --- Metal: brushed panels of 128 x 128 with seams and rivets -------------

double rivet(int x, int y)
{
    const int lx = x % 128, ly = y % 128;
    double best = 1e9;
    // 10 and 118 lie equally far from the panel's two sides, which puts one rivet in each corner.
    for (int cx : {10, 118})
        for (int cy : {10, 118})
            best = std::min(best, std::hypot(lx + 0.5 - cx, ly + 0.5 - cy));
    // The profile of a half sphere with radius 5: 0.8 at 3 pixels from the centre, 0 from 5
    // outwards.
    return best < 5 ? std::sqrt(1 - best * best / 25) : 0;
}

double seam_distance(int x, int y)
{
    const int lx = x % 128, ly = y % 128;
    return std::min({lx + 0.5, 128 - lx - 0.5, ly + 0.5, 128 - ly - 0.5});
}

double metal_height(int x, int y)
{
    // The sum may pass 1 slightly, which does no harm because normals_from uses only differences
    // of heights.
    return 0.5 * smoothstep(0.5, 2.5, seam_distance(x, y)) + 0.5 * rivet(x, y) + 0.03 * fbm(x, y, 4, 51, 8, 1);
}

Rgb metal_colour(int x, int y)
{
    const double streak = fbm(x, y, 4, 53, 16, 1);  // long along s, thin along t
    const Rgb steel = Rgb{0.56, 0.59, 0.63} * (0.8 + 0.35 * streak);
    const double seam = smoothstep(0.5, 2.5, seam_distance(x, y));
    // A positive rivet height marks exactly the pixels of a rivet, which are drawn a tenth
    // brighter.
    return mix(Rgb{0.2, 0.21, 0.23}, steel, seam) * (rivet(x, y) > 0 ? 1.1 : 1.0);
}

double metal_shine(int x, int y)
{
    return seam_distance(x, y) < 1.5 ? 0.15 : 0.7 + 0.25 * fbm(x, y, 4, 55, 16, 1);
}

// --- Stone: flagstones around jittered points, 4 x 4 cells ----------------

struct Stone_cell {
    int id;
    double edge;  // half the difference of the two nearest distances
};
Stone_cell stone_cell(int x, int y)
{
    const int cell = 64, cells = size / cell;
    double d1 = 1e9, d2 = 1e9;
    int id = 0;
    const int cx = x / cell, cy = y / cell;
    // The 3 x 3 cells around the pixel always hold the nearest point: the one in its own cell is
    // at most 0.8 · √2 ≈ 1.13 cells away, while points outside the block are at least 1.2 away.
    for (int j = cy - 1; j <= cy + 1; ++j)
        for (int i = cx - 1; i <= cx + 1; ++i) {
            // The hash takes wrapped indices but the position the unwrapped ones, so a stone that
            // crosses the border has the same shape and id on both sides.
            const int wi = wrap(i, cells), wj = wrap(j, cells);
            const double px = (i + 0.2 + 0.6 * hash(wi, wj, 61)) * cell;
            const double py = (j + 0.2 + 0.6 * hash(wi, wj, 62)) * cell;
            const double d = std::hypot(x + 0.5 - px, y + 0.5 - py);
            if (d < d1) {
                // The former nearest point becomes the second nearest; without this step the edge
                // distance would be wrong.
                d2 = d1;
                d1 = d;
                id = wj * cells + wi;
            } else if (d < d2) {
                d2 = d;
            }
        }
    return {id, (d2 - d1) / 2};
}

double stone_height(int x, int y)
{
    const Stone_cell c = stone_cell(x, y);
    // The fine noise is added outside the edge factor, so the joints are rough too.
    return smoothstep(1, 8, c.edge) * (0.8 + 0.2 * fbm(x, y, 16, 63)) + 0.05 * fbm(x, y, 4, 65);
}

Rgb stone_colour(int x, int y)
{
    const Stone_cell c = stone_cell(x, y);
    const double h = hash(c.id, 0, 67);
    const Rgb stone = mix(Rgb{0.46, 0.47, 0.5}, Rgb{0.58, 0.53, 0.45}, h) * (0.8 + 0.35 * fbm(x, y, 16, 69));
    return mix(Rgb{0.18, 0.17, 0.16}, stone, smoothstep(0.8, 2, c.edge));
}

double stone_shine(int x, int y) { return stone_cell(x, y).edge < 1.2 ? 0.02 : 0.2 + 0.15 * fbm(x, y, 8, 71); }

// --- Wood: eight planks along s, each with one butt joint -----------------

struct Plank {
    int id;
    double edge;  // distance to the plank's nearest seam
    double along;  // position along the plank, 0 to 256
};
Plank plank_at(int x, int y)
{
    const int row = y / 32;
    // Each row draws its own start pixel, so the butt joints are staggered. Wrapping makes the
    // plank run from there once round the texture, which is why the row alone identifies it.
    const int joint = static_cast<int>(hash(row, 0, 81) * size);
    const int lx = wrap(x - joint, size), ly = y % 32;
    const double edge = std::min({lx + 0.5, size - lx - 0.5, ly + 0.5, 32 - ly - 0.5});
    return {row, edge, double(lx)};
}

double wood_grain(int x, int y)
{
    const Plank p = plank_at(x, y);
    const double wobble = 6 * fbm(x, y, 32, 83, 4, 1);
    // Grain lines repeat about every 2π / 1.1 ≈ 5.7 pixels across the plank. The wobble bends them
    // slowly along it, and the offset per plank, up to 7 pixels, keeps neighbours from lining up.
    return 0.5 + 0.5 * std::sin(((y % 32) + wobble + 7 * hash(p.id, 1, 85)) * 1.1);
}

double wood_height(int x, int y)
{
    // The seams make nearly all the relief; the grain changes the height by at most 4 percent.
    return smoothstep(0.5, 2.5, plank_at(x, y).edge) * (0.96 + 0.04 * wood_grain(x, y));
}

Rgb wood_colour(int x, int y)
{
    const Plank p = plank_at(x, y);
    const Rgb base = mix(Rgb{0.50, 0.32, 0.17}, Rgb{0.66, 0.45, 0.26}, hash(p.id, 2, 87));
    const Rgb wood = base * (0.82 + 0.18 * wood_grain(x, y)) * (0.92 + 0.12 * fbm(x, y, 16, 89, 4, 1));
    return mix(Rgb{0.12, 0.08, 0.05}, wood, smoothstep(0.5, 1.5, p.edge));
}

double wood_shine(int x, int y) { return plank_at(x, y).edge < 1 ? 0.02 : 0.3 + 0.1 * wood_grain(x, y); }

// --- The plain room scene's textures --------------------------------------

// Marble tiles, light and dark in a checker.
Rgb room_floor_colour(int x, int y)
{
    const Tile_cell c = tile_cell(x, y, 64);
    // The small exponent keeps the value near 1 except close to the zeros of the sine, which
    // become thin dark veins: 0.0625 still gives 0.5. The noise bends them.
    const double vein = std::pow(std::fabs(std::sin((x + y) * 0.035 + 5 * fbm(x, y, 32, 91))), 0.25);
    // Four tiles per side is an even number, so the checker continues across the border.
    const bool dark = (c.ix + c.iy) % 2 == 1;
    const Rgb marble = dark ? mix(Rgb{0.08, 0.22, 0.17}, Rgb{0.2, 0.38, 0.3}, vein)
                            : mix(Rgb{0.68, 0.64, 0.58}, Rgb{0.93, 0.91, 0.86}, vein);
    return mix(Rgb{0.25, 0.24, 0.22}, marble, smoothstep(1, 2, c.edge));
}

double room_floor_height(int x, int y) { return smoothstep(1, 4, tile_cell(x, y, 64).edge); }

// A checker of teal and orange with soft clouds and thin light lines.
Rgb room_sphere_colour(int x, int y)
{
    const bool odd = ((x / 32) + (y / 32)) % 2 == 1;
    const Rgb base = odd ? Rgb{0.95, 0.55, 0.15} : Rgb{0.1, 0.55, 0.6};
    const Rgb c = base * (0.8 + 0.3 * fbm(x, y, 32, 95));
    // Only the left and upper edges of a square count, so the line is one pixel wide: offset 0
    // gives 0.5, all line colour, and offset 1 gives 1.5, none.
    const double line = std::min(x % 32 + 0.5, y % 32 + 0.5);
    return mix(Rgb{0.95, 0.95, 0.9}, c, smoothstep(0.5, 1.5, line));
}

Data_file tga(const std::string& name, const Picture& picture, Tga_coding coding)
{
    return {"textures/" + name + ".tga", encode_tga(picture, coding)};
}

}  // namespace

std::vector<Data_file> demo_textures()
{
    using C = Tga_coding;
    const Rgb red_dark{0.42, 0.17, 0.12}, red_light{0.62, 0.3, 0.2}, mortar{0.62, 0.6, 0.55};
    const Rgb sand_dark{0.62, 0.52, 0.34}, sand_light{0.8, 0.72, 0.52}, mortar_dark{0.42, 0.4, 0.38};
    std::vector<Data_file> files;
    files.push_back(tga("demo_tiles", paint(tiles_colour), C::raw));
    files.push_back(tga("demo_tiles_local", normals_from(tiles_height, 3), C::raw));
    files.push_back(tga("demo_tiles_s", grey(tiles_shine), C::run_length));
    files.push_back(tga("demo_brick", paint([&](int x, int y) { return brick_colour(x, y, red_dark, red_light, mortar); }),
                        C::raw));
    files.push_back(tga("demo_brick_local", normals_from(brick_height, 3), C::raw));
    files.push_back(tga("demo_brick_s", grey(brick_shine), C::run_length));
    files.push_back(tga("demo_plaster", paint(plaster_colour), C::raw));
    files.push_back(tga("demo_metal", paint(metal_colour), C::raw));
    files.push_back(tga("demo_metal_local", normals_from(metal_height, 4), C::run_length));
    files.push_back(tga("demo_metal_s", grey(metal_shine), C::run_length));
    files.push_back(tga("demo_stone", paint(stone_colour), C::raw));
    files.push_back(tga("demo_stone_local", normals_from(stone_height, 3), C::raw));
    files.push_back(tga("demo_stone_s", grey(stone_shine), C::run_length));
    files.push_back(tga("demo_wood", paint(wood_colour), C::raw));
    files.push_back(tga("demo_wood_local", normals_from(wood_height, 3), C::run_length));
    files.push_back(tga("demo_wood_s", grey(wood_shine), C::raw));

    // What a material script falls back to: a normal map with no bumps and
    // a dim, even specular map.
    files.push_back(tga("flat_local", paint([](int, int) { return Rgb{128 / 255.0, 128 / 255.0, 1}; }, 8, 8),
                        C::run_length));
    files.push_back(tga("flat_reflection", paint([](int, int) { return Rgb{0.19, 0.19, 0.19}; }, 8, 8),
                        C::run_length));

    files.push_back(tga("room_floor", paint(room_floor_colour), C::raw));
    files.push_back(tga("room_floor_local", normals_from(room_floor_height, 3), C::run_length));
    files.push_back(tga("room_wall", paint([&](int x, int y) { return brick_colour(x, y, sand_dark, sand_light, mortar_dark); }),
                        C::run_length));
    // Uses the same height function as the demo bricks; the wall's joints match because its
    // colours do not affect the layout.
    files.push_back(tga("room_wall_local", normals_from(brick_height, 3), C::raw));
    files.push_back(tga("room_sphere", paint(room_sphere_colour), C::run_length));
    return files;
}

}  // namespace datagen
