#pragma once

#include "platform/vst3/Vst3FactoryInfo.h"
#include "platform/vst3/Vst3Interfaces.h"
#include "platform/vst3/Vst3RefCounted.h"

#include <vector>

class IPluginFactory : public FUnknown {
public:
    static constexpr FUID iid = FUID::fromName("IPluginFactory");

    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32_t countClasses() = 0;
    virtual tresult getClassInfo(int32_t index, PClassInfo* info) = 0;
    // On success `object` holds the requested interface of a new instance, with one reference for the caller.
    virtual tresult createInstance(FIDString classId, FIDString interfaceId, void** object) = 0;

protected:
    ~IPluginFactory() = default;
};

class IPluginFactory2 : public IPluginFactory {
public:
    static constexpr FUID iid = FUID::fromName("IPluginFactory2");

    virtual tresult getClassInfo2(int32_t index, PClassInfo2* info) = 0;

protected:
    ~IPluginFactory2() = default;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    static constexpr FUID iid = FUID::fromName("IPluginFactory3");

    virtual tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;

protected:
    ~IPluginFactory3() = default;
};

// Makes one instance of a class; returns it with one reference, or null when none could be made. Must not throw.
using Vst3CreateFunction = FUnknown* (*)(void* context);

// The plug-in module's factory: describes the registered classes and makes their instances.
class CPluginFactory : public Vst3RefCounted<IPluginFactory3> {
public:
    explicit CPluginFactory(const PFactoryInfo& info);

    // False when the class ID is already registered or an argument is missing.
    bool registerClass(const PClassInfo2& info, Vst3CreateFunction create, void* context = nullptr);

    tresult queryInterface(FIDString interfaceId, void** object) override;
    tresult getFactoryInfo(PFactoryInfo* info) override;
    int32_t countClasses() override;
    tresult getClassInfo(int32_t index, PClassInfo* info) override;
    // An unknown class or a missing argument gives kInvalidArgument, a class that could not be made
    // kInternalError, an interface the instance does not offer kNoInterface; each with a null `object`.
    tresult createInstance(FIDString classId, FIDString interfaceId, void** object) override;
    tresult getClassInfo2(int32_t index, PClassInfo2* info) override;
    tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) override;
    tresult setHostContext(FUnknown* context) override;

protected:
    ~CPluginFactory() override = default;

private:
    struct ClassEntry {
        PClassInfo2 info;
        Vst3CreateFunction create;
        void* context;
    };

    const ClassEntry* entry(int32_t index) const;

    PFactoryInfo factoryInfo_;
    std::vector<ClassEntry> classes_;
};
