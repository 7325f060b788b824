#include "scene/controllable_object.h"

#include "core/factory.h"
#include "core/file_input_text.h"
#include "core/logger.h"
#include "scene/controller.h"

Controllable_object::Controllable_object()
{
    default_controller = get_factory<Controller>().create("controller");
    controller = default_controller;
}

Controllable_object::~Controllable_object() = default;

void Controllable_object::update()
{
    if (controller)
        controller->update();
}

void Controllable_object::load(File_input_text& block)
{
    // A second load of the object starts from a clean pose of whichever
    // controller is active now.
    if (controller) {
        controller->position = Vector3f();
        controller->orientation = Matrix3x3f::identity();
    }
    // A section that yields nothing has logged why and keeps the controller.
    if (File_input_node* node = block.find("controller")) {
        if (Controller* chosen = get_factory<Controller>().create(*node)) {
            controller = chosen;
        } else if (node->values.size() > 1 && node->values[0] == "use") {
            // The protocol finds nothing quietly; the other failures have
            // logged their own line already.
            logger.warning << "Unable to find controller " << node->values[1]
                           << " in Controllable_object::load()" << std::endl;
        }
    }
    if (!controller)
        return;
    block.get_vector3("position", controller->position);
    block.get_matrix3("orientation", controller->orientation);
}

void Controllable_object::start()
{
    if (controller)
        controller->start();
}

Vector3f Controllable_object::get_position() const
{
    return controller ? controller->position : Vector3f();
}

Matrix3x3f Controllable_object::get_orientation() const
{
    return controller ? controller->orientation : Matrix3x3f::identity();
}
