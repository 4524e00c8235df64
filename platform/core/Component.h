// Components are what objects are made of. Engine facilities (bodies, renderers, audio sources)
// derive from Component; the game's behaviours derive from Behaviour and get the frame handlers.
#pragma once
#include <string>

#include "platform/core/Handle.h"

namespace pf {

class Object;
struct TypeInfo;
class Gui;
class Collider;
struct Contact;

class Component {
public:
    virtual ~Component() = default;
    Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Object& object() const { return *owner_; }
    const TypeInfo* type() const { return type_; }
    const std::string& typeName() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled and its object active in the hierarchy.
    bool isActiveAndEnabled() const;

    // Called by the engine. Facilities override these to join or leave their system.
    virtual void onAttach() {}
    virtual void onDetach() {}
    // The component became active-and-enabled (true) or stopped being so (false).
    virtual void onActivation(bool /*active*/) {}

private:
    friend class Object;
    friend class World;
    friend class Registry;
    Object* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
};

class Behaviour : public Component {
public:
    // Handlers; see the engine model for when each runs.
    virtual void onCreate() {}
    virtual void onStart() {}
    virtual void onUpdate() {}
    virtual void onLateUpdate() {}
    virtual void onGui(Gui&) {}
    virtual void onContact(const Contact&) {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onAppPause(bool /*paused*/) {}
    virtual void onAppQuit() {}

    // Ends every routine this component started.
    void stopAllRoutines();

    void onActivation(bool active) override;

private:
    friend class World;
    friend class Engine;
    bool created_ = false;
    bool started_ = false;
};

}  // namespace pf
