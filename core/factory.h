#pragma once

#include <map>
#include <string>

#include "core/file_input_node.h"
#include "core/file_input_text.h"
#include "core/logger.h"

// The registry of one product base type T: the classes it can make, by class
// name, and the objects made through it, by object name. Both maps order
// their names byte-wise, an order that shutdown, the default shader and
// shader cycling rely on. The registry owns its objects until
// destroy_objects(); the scene is the exception, owned by the kernel.
template <class T>
class Factory {
public:
    using Creator = T* (*)();

    T* get(const std::string& object_name) const;
    T* create_class(const std::string& class_name);
    T* create(const std::string& class_name);
    T* create(const std::string& class_name, const std::string& object_name);
    // The section protocol: "create" class [name] makes (or finds) the object
    // and loads it from the node's block; "use" name looks an object up.
    T* create(File_input_node& node);

    // Deletes every object in name order and empties the object map.
    void destroy_objects();
    // Removes every object entry without deleting: for a registry whose
    // objects belong to someone else.
    void forget_objects() { objects.clear(); }

    std::map<std::string, Creator> creators;
    std::map<std::string, T*> objects;
};

template <class T>
Factory<T>& get_factory()
{
    // Made on first use and never destroyed, so it outlives every static
    // object that might still name a registered class.
    static Factory<T>* registry = new Factory<T>();
    return *registry;
}

template <class T, class C>
T* create_instance()
{
    return new C();
}

// Registers class C under `class_name` in the registry of T when constructed;
// a component defines one per class at namespace scope.
template <class T, class C>
struct Class_registration {
    explicit Class_registration(const char* class_name)
    {
        get_factory<T>().creators[class_name] = &create_instance<T, C>;
    }
};

template <class T>
T* Factory<T>::get(const std::string& object_name) const
{
    auto found = objects.find(object_name);
    return found == objects.end() ? nullptr : found->second;
}

template <class T>
T* Factory<T>::create_class(const std::string& class_name)
{
    auto found = creators.find(class_name);
    if (found == creators.end()) {
        logger.error << "Unable to create class " << class_name << " in Factory::create()" << std::endl;
        return nullptr;
    }
    return found->second();
}

template <class T>
T* Factory<T>::create(const std::string& class_name)
{
    T* object = create_class(class_name);
    if (!object)
        return nullptr;
    // The automatic name counts every object of the registry; a name taken
    // explicitly earlier is skipped, so no registered object is replaced.
    std::size_t number = objects.size();
    std::string object_name = class_name + "_" + std::to_string(number);
    while (objects.count(object_name))
        object_name = class_name + "_" + std::to_string(++number);
    objects[object_name] = object;
    logger.detail << "name of " << class_name << ": " << object_name << std::endl;
    return object;
}

template <class T>
T* Factory<T>::create(const std::string& class_name, const std::string& object_name)
{
    if (T* existing = get(object_name)) {
        logger.detail << object_name << " already exists in Factory::create()" << std::endl;
        return existing;
    }
    T* object = create_class(class_name);
    if (!object)
        return nullptr;
    objects[object_name] = object;
    logger.detail << "name of " << class_name << ": " << object_name << std::endl;
    return object;
}

template <class T>
T* Factory<T>::create(File_input_node& node)
{
    node.cursor = -1;
    std::string action;
    if (!node.next_string(action)) {
        logger.error << "Unable to read action in Factory::create()" << std::endl;
        return nullptr;
    }
    std::string class_name;
    std::string object_name;
    if (action == "create" && node.next_string(class_name)) {
        logger.section_begin << "Create " << class_name << std::endl;
        T* object = node.next_string(object_name) ? create(class_name, object_name) : create(class_name);
        // On failure the creation's error line has closed the section.
        if (!object)
            return nullptr;
        if (File_input_text* block = node.get_block()) {
            object->load(*block);
        } else {
            File_input_text empty;
            object->load(empty);
        }
        logger.section_end << std::endl;
        return object;
    }
    if (action == "use" && node.next_string(object_name))
        return get(object_name);
    logger.error << "Unable to create class using action '" << action << "' in Factory::create()" << std::endl;
    return nullptr;
}

template <class T>
void Factory<T>::destroy_objects()
{
    for (auto& entry : objects)
        delete entry.second;
    objects.clear();
}
