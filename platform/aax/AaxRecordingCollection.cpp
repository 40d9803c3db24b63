/*
 * Records every call an AAX description makes into the collection and into the descriptors,
 * components and property maps it hands out, and can make chosen calls fail. Each object is owned
 * by the one that made it and reports to the collection through failure, which counts the call,
 * decides from the rules set by failCall whether it fails, and appends a line to the call log. A
 * failing call returns its result before anything is recorded, and pointers passed back are
 * accepted only if the matching maker handed them out.
 */
#include "platform/aax/AaxRecordingCollection.h"

#include <algorithm>

namespace {

// Names each call kind for the log; "?" only for a value outside the enum.
const char* callName(AaxRecordingCollection::Call call) {
    using Call = AaxRecordingCollection::Call;
    switch (call) {
        case Call::NewDescriptor: return "NewDescriptor";
        case Call::AddEffect: return "AddEffect";
        case Call::AddPackageName: return "AddPackageName";
        case Call::SetManufacturerName: return "SetManufacturerName";
        case Call::SetPackageVersion: return "SetPackageVersion";
        case Call::AddName: return "AddName";
        case Call::AddCategory: return "AddCategory";
        case Call::NewComponentDescriptor: return "NewComponentDescriptor";
        case Call::AddComponent: return "AddComponent";
        case Call::AddProcedure: return "AddProcedure";
        case Call::NewPropertyMap: return "NewPropertyMap";
        case Call::AddProperty: return "AddProperty";
        case Call::AddMIDINode: return "AddMIDINode";
        case Call::AddProcessProc: return "AddProcessProc";
    }
    return "?";
}

// Null text logs as "(null)", since a std::string cannot be built from a null pointer.
std::string text(const char* value) { return value != nullptr ? value : "(null)"; }

}  // namespace

// An occurrence of 0 fails every call of that kind; otherwise only the nth, counting from 1 across
// all objects.
void AaxRecordingCollection::failCall(Call call, AAX_Result result, int occurrence) {
    failures_.push_back({call, result, occurrence});
}

std::optional<AAX_Result> AaxRecordingCollection::failure(Call call, const std::string& arguments) {
    // The count rises even for calls that then fail, so failCall(AddProperty, r, 3) fails the
    // third AddProperty whichever property map receives it.
    const int occurrence = ++callCounts_[call];
    std::optional<AAX_Result> result;
    for (const FailureRule& rule : failures_) {
        // Every matching rule is checked and the last one added wins, so a later rule, even one
        // for every occurrence, overrides an earlier one.
        if (rule.call == call && (rule.occurrence == 0 || rule.occurrence == occurrence)) result = rule.result;
    }
    std::string line = std::string(callName(call)) + "(" + arguments + ")";
    // A failed call logs as, for example, "AddName(Gain) -> failed 5".
    if (result) line += " -> failed " + std::to_string(*result);
    callLog_.push_back(std::move(line));
    return result;
}

const AaxRecordingCollection::Descriptor* AaxRecordingCollection::findDescriptor(
    const AAX_IEffectDescriptor* descriptor) const {
    // Matches by address among the descriptors this collection made, so null or a foreign
    // descriptor yields null.
    for (const auto& made : descriptors_) {
        if (made.get() == descriptor) return made.get();
    }
    return nullptr;
}

const AaxRecordingCollection::Component* AaxRecordingCollection::findComponent(
    const Descriptor& descriptor, const AAX_IComponentDescriptor* component) const {
    // Only components made by this same descriptor count; one made by another descriptor is
    // refused by AddComponent.
    for (const auto& made : descriptor.made_) {
        if (made.get() == component) return made.get();
    }
    return nullptr;
}

AAX_IEffectDescriptor* AaxRecordingCollection::NewDescriptor() {
    if (failure(Call::NewDescriptor, "")) return nullptr;
    descriptors_.push_back(std::unique_ptr<Descriptor>(new Descriptor(*this)));
    return descriptors_.back().get();
}

AAX_Result AaxRecordingCollection::AddEffect(const char* effectID, AAX_IEffectDescriptor* descriptor) {
    // The failure rule is checked and logged before the arguments, so a forced failure wins over a
    // null id or an unknown descriptor.
    if (const auto failed = failure(Call::AddEffect, text(effectID))) return *failed;
    const Descriptor* known = findDescriptor(descriptor);
    if (effectID == nullptr || known == nullptr) return AAX_ERROR_NULL_OBJECT;
    // The effect keeps the descriptor's address; the descriptor itself stays owned by
    // descriptors_.
    effects_.push_back({effectID, known});
    return AAX_SUCCESS;
}

AAX_Result AaxRecordingCollection::AddPackageName(const char* name) {
    if (const auto failed = failure(Call::AddPackageName, text(name))) return *failed;
    if (name == nullptr) return AAX_ERROR_NULL_OBJECT;
    packageNames_.emplace_back(name);
    return AAX_SUCCESS;
}

AAX_Result AaxRecordingCollection::SetManufacturerName(const char* name) {
    if (const auto failed = failure(Call::SetManufacturerName, text(name))) return *failed;
    if (name == nullptr) return AAX_ERROR_NULL_OBJECT;
    manufacturerName_ = name;
    return AAX_SUCCESS;
}

AAX_Result AaxRecordingCollection::SetPackageVersion(uint32_t version) {
    if (const auto failed = failure(Call::SetPackageVersion, std::to_string(version))) return *failed;
    packageVersion_ = version;
    return AAX_SUCCESS;
}

AAX_Result AaxRecordingCollection::Descriptor::AddName(const char* name) {
    if (const auto failed = owner_.failure(Call::AddName, text(name))) return *failed;
    if (name == nullptr) return AAX_ERROR_NULL_OBJECT;
    names_.emplace_back(name);
    return AAX_SUCCESS;
}

AAX_Result AaxRecordingCollection::Descriptor::AddCategory(uint32_t category) {
    if (const auto failed = owner_.failure(Call::AddCategory, std::to_string(category))) return *failed;
    categories_.push_back(category);
    return AAX_SUCCESS;
}

AAX_IComponentDescriptor* AaxRecordingCollection::Descriptor::NewComponentDescriptor() {
    if (owner_.failure(Call::NewComponentDescriptor, "")) return nullptr;
    // The component belongs to this descriptor and shares the collection's call counts and log
    // through owner_.
    made_.push_back(std::unique_ptr<Component>(new Component(owner_)));
    return made_.back().get();
}

AAX_Result AaxRecordingCollection::Descriptor::AddComponent(AAX_IComponentDescriptor* component) {
    if (const auto failed = owner_.failure(Call::AddComponent, "")) return *failed;
    const Component* known = owner_.findComponent(*this, component);
    if (known == nullptr) return AAX_ERROR_NULL_OBJECT;
    components_.push_back(known);
    return AAX_SUCCESS;
}

AAX_Result AaxRecordingCollection::Descriptor::AddProcedure(AAX_CProcPtrID id, AAX_Procedure procedure) {
    if (const auto failed = owner_.failure(Call::AddProcedure, std::to_string(id))) return *failed;
    // A second procedure under the same id replaces the first.
    procedures_.insert_or_assign(id, procedure);
    return AAX_SUCCESS;
}

AAX_IPropertyMap* AaxRecordingCollection::Component::NewPropertyMap() {
    if (owner_.failure(Call::NewPropertyMap, "")) return nullptr;
    propertyMaps_.push_back(std::unique_ptr<PropertyMap>(new PropertyMap(owner_)));
    return propertyMaps_.back().get();
}

AAX_Result AaxRecordingCollection::Component::AddMIDINode(AaxMidiNodeKind kind, const char* name,
                                                          uint32_t channelMask) {
    // Only the name is logged; the kind and channel mask are recorded but not shown in the call
    // log.
    if (const auto failed = owner_.failure(Call::AddMIDINode, text(name))) return *failed;
    if (name == nullptr) return AAX_ERROR_NULL_OBJECT;
    midiNodes_.push_back({kind, name, channelMask});
    return AAX_SUCCESS;
}

AAX_Result AaxRecordingCollection::Component::AddProcessProc(AAX_IPropertyMap* properties) {
    if (const auto failed = owner_.failure(Call::AddProcessProc, "")) return *failed;
    const auto known = std::find_if(propertyMaps_.begin(), propertyMaps_.end(),
                                    [&](const auto& map) { return map.get() == properties; });
    if (known == propertyMaps_.end()) return AAX_ERROR_NULL_OBJECT;
    // Only a map this component made is taken; a second call replaces the one recorded.
    processProperties_ = known->get();
    return AAX_SUCCESS;
}

AAX_Result AaxRecordingCollection::PropertyMap::AddProperty(AAX_EProperty property, AAX_CPropertyValue value) {
    const std::string arguments = std::to_string(property) + ", " + std::to_string(value);
    if (const auto failed = owner_.failure(Call::AddProperty, arguments)) return *failed;
    // A property added twice keeps the last value.
    properties_.insert_or_assign(property, value);
    return AAX_SUCCESS;
}
