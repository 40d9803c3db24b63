#pragma once

#include "platform/aax/AaxTypes.h"

#include <variant>

// The host-side interfaces an AAX effect describes itself through. The host owns every object it hands out; the
// effect only calls them.

// The effect's parameter object, made by the effect's create procedure; the host deletes it to release the effect.
class AAX_IEffectParameters {
public:
    virtual ~AAX_IEffectParameters() = default;
};

// The effect's editor object, made by the editor procedure; the host deletes it.
class AAX_IEffectGUI {
public:
    virtual ~AAX_IEffectGUI() = default;
};

using AAX_CreateEffectParametersProc = AAX_IEffectParameters* (*)();
using AAX_CreateEffectGUIProc = AAX_IEffectGUI* (*)();
using AAX_Procedure = std::variant<AAX_CreateEffectParametersProc, AAX_CreateEffectGUIProc>;

class AAX_IPropertyMap {
public:
    virtual AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) = 0;

protected:
    ~AAX_IPropertyMap() = default;
};

// One processing configuration of the effect.
class AAX_IComponentDescriptor {
public:
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result AddMIDINode(AaxMidiNodeKind kind, const char* name, uint32_t channelMask) = 0;
    // Completes the component with the properties that identify it.
    virtual AAX_Result AddProcessProc(AAX_IPropertyMap* properties) = 0;

protected:
    ~AAX_IComponentDescriptor() = default;
};

class AAX_IEffectDescriptor {
public:
    virtual AAX_Result AddName(const char* name) = 0;
    virtual AAX_Result AddCategory(uint32_t category) = 0;
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
    virtual AAX_Result AddProcedure(AAX_CProcPtrID id, AAX_Procedure procedure) = 0;

protected:
    ~AAX_IEffectDescriptor() = default;
};

// What the host hands the plug-in package to describe itself into.
class AAX_ICollection {
public:
    // Null when the host cannot provide one.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) = 0;
    virtual AAX_Result AddPackageName(const char* name) = 0;
    virtual AAX_Result SetManufacturerName(const char* name) = 0;
    virtual AAX_Result SetPackageVersion(uint32_t version) = 0;

protected:
    ~AAX_ICollection() = default;
};
