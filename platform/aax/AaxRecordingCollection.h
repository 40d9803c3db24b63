#pragma once

#include "platform/aax/AaxInterfaces.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A host's collection that keeps everything the plug-in tells it, so the registration can be read back, and that
// fails any call on request, so the plug-in's error paths can be driven.
class AaxRecordingCollection : public AAX_ICollection {
public:
    enum class Call {
        NewDescriptor,
        AddEffect,
        AddPackageName,
        SetManufacturerName,
        SetPackageVersion,
        AddName,
        AddCategory,
        NewComponentDescriptor,
        AddComponent,
        AddProcedure,
        NewPropertyMap,
        AddProperty,
        AddMIDINode,
        AddProcessProc,
    };

    // Makes the given call fail with `result`: only its n-th occurrence (counted from 1) or, with 0, every one. A
    // failing New... call returns null whatever the result. A failed call changes nothing but is logged.
    void failCall(Call call, AAX_Result result, int occurrence = 0);

    class PropertyMap : public AAX_IPropertyMap {
    public:
        AAX_Result AddProperty(AAX_EProperty property, AAX_CPropertyValue value) override;
        const std::map<AAX_EProperty, AAX_CPropertyValue>& properties() const { return properties_; }

    private:
        friend class AaxRecordingCollection;
        explicit PropertyMap(AaxRecordingCollection& owner) : owner_(owner) {}
        AaxRecordingCollection& owner_;
        std::map<AAX_EProperty, AAX_CPropertyValue> properties_;
    };

    struct MidiNode {
        AaxMidiNodeKind kind;
        std::string name;
        uint32_t channelMask;
    };

    class Component : public AAX_IComponentDescriptor {
    public:
        AAX_IPropertyMap* NewPropertyMap() override;
        AAX_Result AddMIDINode(AaxMidiNodeKind kind, const char* name, uint32_t channelMask) override;
        AAX_Result AddProcessProc(AAX_IPropertyMap* properties) override;

        const std::vector<MidiNode>& midiNodes() const { return midiNodes_; }
        // The properties the component was completed with; null until then.
        const PropertyMap* processProperties() const { return processProperties_; }

    private:
        friend class AaxRecordingCollection;
        explicit Component(AaxRecordingCollection& owner) : owner_(owner) {}
        AaxRecordingCollection& owner_;
        std::vector<std::unique_ptr<PropertyMap>> propertyMaps_;
        std::vector<MidiNode> midiNodes_;
        const PropertyMap* processProperties_ = nullptr;
    };

    class Descriptor : public AAX_IEffectDescriptor {
    public:
        AAX_Result AddName(const char* name) override;
        AAX_Result AddCategory(uint32_t category) override;
        AAX_IComponentDescriptor* NewComponentDescriptor() override;
        AAX_Result AddComponent(AAX_IComponentDescriptor* component) override;
        AAX_Result AddProcedure(AAX_CProcPtrID id, AAX_Procedure procedure) override;

        const std::vector<std::string>& names() const { return names_; }
        const std::vector<uint32_t>& categories() const { return categories_; }
        // The components added to the effect, in order.
        const std::vector<const Component*>& components() const { return components_; }
        const std::map<AAX_CProcPtrID, AAX_Procedure>& procedures() const { return procedures_; }

    private:
        friend class AaxRecordingCollection;
        explicit Descriptor(AaxRecordingCollection& owner) : owner_(owner) {}
        AaxRecordingCollection& owner_;
        std::vector<std::unique_ptr<Component>> made_;
        std::vector<std::string> names_;
        std::vector<uint32_t> categories_;
        std::vector<const Component*> components_;
        std::map<AAX_CProcPtrID, AAX_Procedure> procedures_;
    };

    struct Effect {
        std::string id;
        const Descriptor* descriptor;
    };

    AAX_IEffectDescriptor* NewDescriptor() override;
    AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) override;
    AAX_Result AddPackageName(const char* name) override;
    AAX_Result SetManufacturerName(const char* name) override;
    AAX_Result SetPackageVersion(uint32_t version) override;

    const std::vector<Effect>& effects() const { return effects_; }
    const std::vector<std::string>& packageNames() const { return packageNames_; }
    const std::optional<std::string>& manufacturerName() const { return manufacturerName_; }
    const std::optional<uint32_t>& packageVersion() const { return packageVersion_; }
    std::size_t descriptorsMade() const { return descriptors_.size(); }
    // Every call in order, "Name(arguments)", with " -> failed result" when it was made to fail.
    const std::vector<std::string>& callLog() const { return callLog_; }

private:
    struct FailureRule {
        Call call;
        AAX_Result result;
        int occurrence;
    };

    // Logs the call; the result it is to give when it is made to fail.
    std::optional<AAX_Result> failure(Call call, const std::string& arguments);
    const Descriptor* findDescriptor(const AAX_IEffectDescriptor* descriptor) const;
    const Component* findComponent(const Descriptor& descriptor, const AAX_IComponentDescriptor* component) const;

    std::vector<FailureRule> failures_;
    std::map<Call, int> callCounts_;
    std::vector<std::string> callLog_;
    std::vector<std::unique_ptr<Descriptor>> descriptors_;
    std::vector<Effect> effects_;
    std::vector<std::string> packageNames_;
    std::optional<std::string> manufacturerName_;
    std::optional<uint32_t> packageVersion_;
};
