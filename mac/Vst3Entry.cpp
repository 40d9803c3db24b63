#include "mac/Vst3Factory.h"
#include "mac/Vst3FactoryValues.h"
#include "platform/vst3/Vst3Module.h"

#include <new>

namespace {

class VardekPluginFactory;

// The factory hosts are handed while any of them holds a reference; null before the first request and again
// once the last reference is gone, so the next request builds a fresh one instead of reviving a freed one.
VardekPluginFactory* currentFactory = nullptr;

class VardekPluginFactory final : public CPluginFactory {
public:
    using CPluginFactory::CPluginFactory;

private:
    ~VardekPluginFactory() override {
        if (currentFactory == this) currentFactory = nullptr;
    }
};

}  // namespace

IPluginFactory* GetPluginFactory() {
    if (currentFactory != nullptr) {
        currentFactory->addRef();
        return currentFactory;
    }
    auto* factory = new (std::nothrow) VardekPluginFactory(VardekFactoryInfo());
    if (factory == nullptr) return nullptr;
    factory->registerClass(VardekClassInfo(), &CreateVst3Instance);
    currentFactory = factory;
    return factory;
}
