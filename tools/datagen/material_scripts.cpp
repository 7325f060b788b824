/*
 * Holds the material scripts as raw string literals and returns them unchanged. Everything between
 * the delimiters, comments, tabs and odd spellings included, is part of the written file, so an
 * edit there changes the data and not just the source.
 */
#include "tools/datagen/material_scripts.h"

namespace datagen {

// Paths are relative to the program's directory, where the scene reads
// them; the textures lie in ../data/textures/.

std::string demo_script_a()
{
    // The text starts right after the opening parenthesis, so the file has no blank first line. A
    // closing parenthesis directly followed by a double quote would end the literal. The words of
    // the block comment at the top are read as names, so a brace must not be added to it.
    return R"(// Materials of the demonstration map, first of two scripts: the tiled
// floors, the brick walls, the plaster ceilings and the metal.

/* Block comments mean nothing to the script reader: at the top level every
   word of this one is read as a material name, and the name written right
   before the next brace replaces them all. */

demo/floor_tiles
{
	// diffusemap ../data/textures/nothing: a line comment hides its keywords
	diffusemap ../data/textures/demo_tiles.tga
	bumpmap addnormals( ../data/textures/demo_tiles_local, heightmap( ../data/textures/demo_tiles_h, 4 ) )
	specularmap ../data/textures/demo_tiles_s
}

demo/brick_wall
{
	/* inside a block the words of a block comment are skipped */
	diffuseMap map ..\data\textures\demo_brick
	bumpmap ..\data\textures\demo_brick_local.tga
	specularmap ..\data\textures\demo_brick_s.tga
}

// The plaster has no maps of its own for bumps and shine: these two paths
// name no file, nor do the paths that the material's name gives, so the
// flat maps stand in.
demo/plaster
{
	diffusemap ../data/textures/demo_plaster
	bumpmap ../data/textures/demo_plaster_bumps
	specularmap ../data/textures/demo_plaster_shine.tga
}

// A material named by its texture path: the paths that no keyword gives
// are the name's own, demo_metal_local.tga and demo_metal_s.tga.
../data/textures/demo_metal
{
	{
		blend add
		// demo_metal_worn does not exist: the name's own map is used
		diffusemap ../data/textures/demo_metal_worn
	}
}
)";
}

std::string demo_script_b()
{
    // The wood's bumpMap and bumpmap lines name different textures and must not be merged: by the
    // script's own comment only the second one counts.
    return R"(// Materials of the demonstration map, second of two scripts: stone and
// wood.

demo/stone
{
	diffusemap Map ../data/textures/demo_stone
	bumpmap addnormals ../data/textures/demo_stone_local
	specularmap map ..\data\textures\demo_stone_s
}

demo/wood_floor
{
	diffuseMap ../data/textures/demo_wood
	// bumpMap is no keyword (case counts): the line after it gives the map
	bumpMap ../data/textures/flat_local
	bumpmap ../data/textures/demo_wood_local.tga
	specularmap ../data/textures/demo_wood_s.tga
}
)";
}

std::string grid_script()
{
    // The three names must match those that make_room gives its surface builders. The ceiling
    // names the flat maps outright, where demo/plaster reaches them through paths that lead to no
    // file.
    return R"(// Materials of the grid of rooms, on the demonstration map's textures.

grid/floor
{
	diffusemap ../data/textures/demo_tiles
	bumpmap ../data/textures/demo_tiles_local
	specularmap ../data/textures/demo_tiles_s
}

grid/wall
{
	diffusemap ../data/textures/demo_brick
	bumpmap ../data/textures/demo_brick_local
	specularmap ../data/textures/demo_brick_s
}

grid/ceiling
{
	diffusemap ../data/textures/demo_plaster
	bumpmap ../data/textures/flat_local
	specularmap ../data/textures/flat_reflection
}
)";
}

}  // namespace datagen
