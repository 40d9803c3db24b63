/*
 * Keeps the registered classes in registration order and answers the host's factory queries by
 * copying their records into the caller's structs. registerClass fills classes_, which the
 * index-based getters and createInstance search; a class's index is its position in that list. The
 * factory's own reference count comes from Vst3RefCounted and queryInterface adds to it.
 * createInstance calls a class's create function and passes the new instance's reference on to the
 * interface the caller asked for.
 */
#include "platform/vst3/Vst3PluginFactory.h"

#include <cstring>

CPluginFactory::CPluginFactory(const PFactoryInfo& info) : factoryInfo_(info) {}

bool CPluginFactory::registerClass(const PClassInfo2& info, Vst3CreateFunction create, void* context) {
    if (create == nullptr) return false;
    for (const ClassEntry& known : classes_) {
        // Class IDs are compared as 16 raw bytes; refusing a duplicate means the first match in
        // createInstance is the only match.
        if (std::memcmp(known.info.cid, info.cid, FUID::kSize) == 0) return false;
    }
    classes_.push_back({info, create, context});
    return true;
}

tresult CPluginFactory::queryInterface(FIDString interfaceId, void** object) {
    if (object == nullptr) return kInvalidArgument;
    if (FUnknown::iid.matches(interfaceId) || IPluginFactory::iid.matches(interfaceId) ||
        IPluginFactory2::iid.matches(interfaceId) || IPluginFactory3::iid.matches(interfaceId)) {
        // The caller receives its own reference and must release it.
        addRef();
        // One object, single inheritance: every factory interface is the same address.
        *object = static_cast<IPluginFactory3*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

tresult CPluginFactory::getFactoryInfo(PFactoryInfo* info) {
    if (info == nullptr) return kInvalidArgument;
    *info = factoryInfo_;
    return kResultOk;
}

int32_t CPluginFactory::countClasses() { return static_cast<int32_t>(classes_.size()); }

const CPluginFactory::ClassEntry* CPluginFactory::entry(int32_t index) const {
    // Negative indexes are rejected too; with two classes, index 2 gives null, which each getter
    // turns into kInvalidArgument.
    if (index < 0 || index >= static_cast<int32_t>(classes_.size())) return nullptr;
    return &classes_[static_cast<std::size_t>(index)];
}

tresult CPluginFactory::getClassInfo(int32_t index, PClassInfo* info) {
    const ClassEntry* found = entry(index);
    if (info == nullptr || found == nullptr) return kInvalidArgument;
    *info = PClassInfo{};
    std::memcpy(info->cid, found->info.cid, FUID::kSize);
    info->cardinality = found->info.cardinality;
    std::memcpy(info->category, found->info.category, sizeof info->category);
    std::memcpy(info->name, found->info.name, sizeof info->name);
    return kResultOk;
}

tresult CPluginFactory::getClassInfo2(int32_t index, PClassInfo2* info) {
    const ClassEntry* found = entry(index);
    if (info == nullptr || found == nullptr) return kInvalidArgument;
    *info = found->info;
    return kResultOk;
}

tresult CPluginFactory::getClassInfoUnicode(int32_t index, PClassInfoW* info) {
    const ClassEntry* found = entry(index);
    if (info == nullptr || found == nullptr) return kInvalidArgument;
    const PClassInfo2& source = found->info;
    *info = PClassInfoW{};
    std::memcpy(info->cid, source.cid, FUID::kSize);
    info->cardinality = source.cardinality;
    std::memcpy(info->category, source.category, sizeof info->category);
    CopyVst3Text16(info->name, kVst3NameSize, source.name);
    info->classFlags = source.classFlags;
    std::memcpy(info->subCategories, source.subCategories, sizeof info->subCategories);
    CopyVst3Text16(info->vendor, kVst3NameSize, source.vendor);
    CopyVst3Text16(info->version, kVst3VersionSize, source.version);
    CopyVst3Text16(info->sdkVersion, kVst3VersionSize, source.sdkVersion);
    return kResultOk;
}

tresult CPluginFactory::createInstance(FIDString classId, FIDString interfaceId, void** object) {
    if (object == nullptr) return kInvalidArgument;
    *object = nullptr;
    if (classId == nullptr || interfaceId == nullptr) return kInvalidArgument;
    for (const ClassEntry& known : classes_) {
        if (std::memcmp(known.info.cid, classId, FUID::kSize) != 0) continue;
        FUnknown* instance = known.create(known.context);
        if (instance == nullptr) return kInternalError;
        // The interface asked for takes its own reference; the creation's reference goes either way.
        const tresult result = instance->queryInterface(interfaceId, object);
        // The instance starts with one reference; a successful query raises it to two and this
        // release leaves one, owned by the caller. On failure the release drops it to zero and the
        // instance deletes itself.
        instance->release();
        if (result == kResultOk) return kResultOk;
        *object = nullptr;
        return kNoInterface;
    }
    // No registered class has this ID.
    return kInvalidArgument;
}

// The host context is not used.
tresult CPluginFactory::setHostContext(FUnknown*) { return kNotImplemented; }
