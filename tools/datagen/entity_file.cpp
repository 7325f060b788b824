/*
 * Turns a world into the text of an entity map, appended front to back to one string: the note
 * first, then a braced block for each light and player start. A vector becomes three numbers with
 * spaces between them inside one quoted value. A light's colour and radius are written only when
 * their flags are set, so an unset one leaves no key rather than a zero.
 */
#include "tools/datagen/entity_file.h"

#include "tools/datagen/number_text.h"

namespace datagen {

namespace {

// Nothing is escaped: a double quote inside a name or title would end the value early.
void append_key(std::string& out, const char* key, const std::string& value)
{
    out += '"';
    out += key;
    out += "\" \"";
    out += value;
    out += "\"\n";
}

std::string triple(Vec3 v)
{
    std::string text;
    append_number(text, v.x);
    text += ' ';
    append_number(text, v.y);
    text += ' ';
    append_number(text, v.z);
    return text;
}

}  // namespace

std::string write_entity_file(const World& world)
{
    std::string out;
    out += "{\n";
    append_key(out, "classname", "world_note");
    append_key(out, "text", "vorlane portal world " + world.title + ", written by vorlane_datagen");
    out += "}\n";
    for (const Light_entity& light : world.lights) {
        out += "{\n";
        append_key(out, "classname", "light");
        append_key(out, "name", light.name);
        append_key(out, "origin", triple(light.origin));
        if (light.has_color)
            append_key(out, "_color", triple(light.color));
        if (light.has_radius)
            append_key(out, "light_radius", triple(light.radius));
        out += "}\n";
    }
    for (const Player_start& start : world.player_starts) {
        out += "{\n";
        append_key(out, "classname", "info_player_start");
        append_key(out, "name", start.name);
        append_key(out, "origin", triple(start.origin));
        out += "}\n";
    }
    return out;
}

}  // namespace datagen
