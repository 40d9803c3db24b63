#pragma once

// What a host wrapper knows when it asks for a new instance. The AAX create procedure passes an empty one.
struct InstanceInfo {
    // VST3 hosts hand over their component context; nothing here reads it.
    void* hostContext = nullptr;
};
