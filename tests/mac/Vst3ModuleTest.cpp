// The VST3 bundle as a host sees it: loaded with dlopen, reached only through its exported entry points.
#include "platform/vst3/Vst3PluginFactory.h"
#include "plugin/VardekTolvanic.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// Sixteen-byte class ID that the factory must report and that createInstance is asked for; it
// holds a zero byte, so it is always handled by length and never as a C string.
const unsigned char kClassIdBytes[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                         'V',  'r',  'd',  'k',  'O',  'V',  'L',  '2'};
// The factory calls take class IDs as char pointers, so the static bytes are reinterpreted in
// place, and the pointer stays valid for the whole run.
const char* classId() { return reinterpret_cast<const char*>(kClassIdBytes); }

class Module {
public:
    // RTLD_NOW resolves every symbol at load time, so an unresolved dependency shows up here as a
    // null handle; RTLD_LOCAL keeps the bundle's symbols out of the global namespace, so they are
    // found only through this handle.
    Module() : handle_(dlopen(VARDEK_VST3_MODULE, RTLD_NOW | RTLD_LOCAL)) {}
    ~Module() {
        if (handle_ != nullptr) dlclose(handle_);
    }

    void* handle() const { return handle_; }
    // After a failed load every symbol comes back null, so tests fail on their assertions instead
    // of calling dlsym on a null handle.
    void* symbol(const char* name) const { return handle_ != nullptr ? dlsym(handle_, name) : nullptr; }

    // Calls the exported entry on each request; every factory it returns carries a reference the
    // caller must release, as the sharing test counts.
    IPluginFactory* getFactory() const {
        auto* entry = reinterpret_cast<IPluginFactory* (*)()>(symbol("GetPluginFactory"));
        return entry != nullptr ? entry() : nullptr;
    }

private:
    void* handle_;
};

// A function-local static loads the bundle once, on first use, and every test shares that one
// handle until program exit.
const Module& module() {
    static const Module loaded;
    return loaded;
}

// Holds one reference to the factory.
struct FactoryReference {
    // Fetched at construction; the destructor gives back this one reference, and as() drops the
    // extra one a successful queryInterface adds, so the count balances.
    IPluginFactory* factory = module().getFactory();
    ~FactoryReference() {
        if (factory != nullptr) factory->release();
    }
    // Requires a non-null factory, which each caller asserts first.
    template <typename Interface>
    Interface* as() {
        void* object = nullptr;
        if (factory->queryInterface(Interface::iid.data(), &object) != kResultOk) return nullptr;
        factory->release();  // the test's own reference is enough
        return static_cast<Interface*>(object);
    }
};

std::string text(const char* field) { return field; }

std::string text(const char16* field) {
    std::string ascii;
    for (; *field != 0; ++field) ascii += *field < 0x80 ? static_cast<char>(*field) : '?';
    return ascii;
}

// Every field of the one class, whether its texts come as UTF-8 or UTF-16.
template <typename ClassInfo>
void expectTheClass(const ClassInfo& info) {
    // One template checks both PClassInfo2 and PClassInfoW; text() picks the char or char16
    // overload, so the same expected strings serve both.
    EXPECT_EQ(std::memcmp(info.cid, kClassIdBytes, 16), 0);
    EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(info.category, "Audio Module Class");
    EXPECT_EQ(text(info.name), "VardekTolvanic");
    EXPECT_EQ(info.classFlags, 2u);
    EXPECT_STREQ(info.subCategories, "Fx|Dynamics");
    EXPECT_EQ(text(info.vendor), "");
    EXPECT_EQ(text(info.version), "1.0.2");
    EXPECT_EQ(text(info.sdkVersion), "VST 3.7.12");
}

TEST(Vst3Module, ExportsTheModuleEntryPointsAndNothingElse) {
    // Asserted first because after a failed load every other check would only report null symbols;
    // dlerror gives the loader's reason.
    ASSERT_NE(module().handle(), nullptr) << dlerror();
    EXPECT_NE(module().symbol("GetPluginFactory"), nullptr);
    EXPECT_NE(module().symbol("bundleEntry"), nullptr);
    EXPECT_NE(module().symbol("bundleExit"), nullptr);
    // Two internal symbols of the plug-in must stay hidden from a host looking them up by name.
    EXPECT_EQ(module().symbol("_Z18CreateVst3InstancePv"), nullptr);
    EXPECT_EQ(module().symbol("_Z20CreatePluginInstanceRK12InstanceInfo"), nullptr);
}

TEST(Vst3Module, BundleEntriesAndExitsPairUp) {
    auto* entry = reinterpret_cast<bool (*)(void*)>(module().symbol("bundleEntry"));
    auto* exit = reinterpret_cast<bool (*)()>(module().symbol("bundleExit"));
    ASSERT_TRUE(entry && exit);
    int bundle = 0;
    // Entry refuses a null bundle reference; each successful entry is matched by one exit, so two
    // entries allow two exits and a third exit fails.
    EXPECT_FALSE(entry(nullptr));
    EXPECT_TRUE(entry(&bundle));
    EXPECT_TRUE(entry(&bundle));
    EXPECT_TRUE(exit());
    EXPECT_TRUE(exit());
    EXPECT_FALSE(exit());
}

TEST(Vst3Module, FactoryDescribesTheMakerAndItsOneClass) {
    FactoryReference reference;
    ASSERT_NE(reference.factory, nullptr);
    auto* factory = reference.as<IPluginFactory3>();
    ASSERT_NE(factory, nullptr);

    PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Vardek");
    EXPECT_STREQ(info.url, VARDEK_MAKER_URL);
    EXPECT_STREQ(info.email, VARDEK_MAKER_EMAIL);
    EXPECT_EQ(info.flags, 16);

    ASSERT_EQ(factory->countClasses(), 1);
    PClassInfo plain;
    ASSERT_EQ(factory->getClassInfo(0, &plain), kResultOk);
    EXPECT_EQ(std::memcmp(plain.cid, kClassIdBytes, 16), 0);
    EXPECT_EQ(plain.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(plain.category, "Audio Module Class");
    EXPECT_STREQ(plain.name, "VardekTolvanic");

    PClassInfo2 full;
    ASSERT_EQ(factory->getClassInfo2(0, &full), kResultOk);
    expectTheClass(full);
    PClassInfoW wide;
    ASSERT_EQ(factory->getClassInfoUnicode(0, &wide), kResultOk);
    expectTheClass(wide);

    // With exactly one class, index 1 is just past the end and -1 is below it, and every
    // class-info call must refuse both.
    for (int32_t index : {-1, 1}) {
        EXPECT_EQ(factory->getClassInfo(index, &plain), kInvalidArgument) << index;
        EXPECT_EQ(factory->getClassInfo2(index, &full), kInvalidArgument) << index;
        EXPECT_EQ(factory->getClassInfoUnicode(index, &wide), kInvalidArgument) << index;
    }
    // Seeded with a non-null pointer so the check below proves a refused query clears the
    // out-parameter.
    void* object = &info;
    EXPECT_EQ(factory->queryInterface(IAudioProcessor::iid.data(), &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
}

TEST(Vst3Module, ClassVersionIsTheInstancesVersion) {
    // Created directly in the test process rather than through the bundle, which hides this
    // function; its version must equal the one the class info reports.
    std::unique_ptr<PluginFlavourBase> plugin(CreatePluginInstance(InstanceInfo{}));
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->GetVersionString(), "1.0.2");
}

TEST(Vst3Module, FactoryIsSharedUntilItsLastReferenceGoes) {
    IPluginFactory* first = module().getFactory();
    IPluginFactory* second = module().getFactory();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->addRef(), 3u);  // two requests, and this one
    EXPECT_EQ(first->release(), 2u);
    EXPECT_EQ(second->release(), 1u);
    EXPECT_EQ(first->release(), 0u);

    // The next request builds a new factory rather than handing out the freed one.
    IPluginFactory* fresh = module().getFactory();
    ASSERT_NE(fresh, nullptr);
    // A fresh factory starts with the one reference getFactory handed out, so addRef makes 2.
    EXPECT_EQ(fresh->addRef(), 2u);
    EXPECT_EQ(fresh->countClasses(), 1);
    EXPECT_EQ(fresh->release(), 1u);
    EXPECT_EQ(fresh->release(), 0u);
}

TEST(Vst3Module, CreatesInstancesThatProcessAudio) {
    FactoryReference reference;
    ASSERT_NE(reference.factory, nullptr);
    void* object = nullptr;
    ASSERT_EQ(reference.factory->createInstance(classId(), IAudioProcessor::iid.data(), &object), kResultOk);
    ASSERT_NE(object, nullptr);
    auto* processor = static_cast<IAudioProcessor*>(object);

    constexpr int kFrames = 128;
    // Outputs start at 9.0, past the bound of 2.0 checked below, so a process call that leaves
    // them unwritten fails.
    std::vector<double> left(kFrames), right(kFrames), outLeft(kFrames, 9.0), outRight(kFrames, 9.0);
    for (int i = 0; i < kFrames; ++i) left[i] = right[i] = 0.5 * std::sin(0.05 * i);
    double* inputs[] = {left.data(), right.data()};
    double* outputs[] = {outLeft.data(), outRight.data()};

    // Processing before setupProcessing is refused, as is a zero sample rate; once set up, three
    // channels and missing outputs are each refused before the valid stereo call.
    EXPECT_EQ(processor->process(inputs, outputs, 2, kFrames), kNotInitialized);
    EXPECT_EQ(processor->setupProcessing(0.0, kFrames), kInvalidArgument);
    ASSERT_EQ(processor->setupProcessing(48000.0, kFrames), kResultOk);
    ASSERT_EQ(processor->setProcessing(true), kResultOk);
    EXPECT_EQ(processor->process(inputs, outputs, 3, kFrames), kInvalidArgument);
    EXPECT_EQ(processor->process(inputs, nullptr, 2, kFrames), kInvalidArgument);
    ASSERT_EQ(processor->process(inputs, outputs, 2, kFrames), kResultOk);
    double energy = 0.0;
    for (int i = 0; i < kFrames; ++i) {
        ASSERT_TRUE(std::isfinite(outLeft[i]) && std::isfinite(outRight[i])) << i;
        ASSERT_LT(std::fabs(outLeft[i]), 2.0) << i;
        energy += outLeft[i] * outLeft[i] + outRight[i] * outRight[i];
    }
    EXPECT_GT(energy, 0.0);

    void* same = nullptr;
    // Asking for FUnknown returns the same object with one more reference, so the two releases
    // count down from 2 to 0.
    ASSERT_EQ(processor->queryInterface(FUnknown::iid.data(), &same), kResultOk);
    EXPECT_EQ(same, object);
    EXPECT_EQ(static_cast<FUnknown*>(same)->release(), 1u);
    EXPECT_EQ(processor->release(), 0u);
}

TEST(Vst3Module, RefusesUnknownClassesAndInterfaces) {
    FactoryReference reference;
    ASSERT_NE(reference.factory, nullptr);
    // Same ID with the lowest bit of the last byte flipped, so it differs from the real class by
    // exactly one bit.
    unsigned char otherClass[16];
    std::memcpy(otherClass, kClassIdBytes, 16);
    otherClass[15] ^= 1;
    const char* other = reinterpret_cast<const char*>(otherClass);
    const char* unknownInterface = IPluginFactory::iid.data();

    const struct {
        const char* classId;
        const char* interfaceId;
        tresult result;
    } cases[] = {
        {other, IAudioProcessor::iid.data(), kInvalidArgument},
        {classId(), unknownInterface, kNoInterface},
        {nullptr, IAudioProcessor::iid.data(), kInvalidArgument},
        {classId(), nullptr, kInvalidArgument},
    };
    for (const auto& c : cases) {
        // Made non-null before each call, so the check after it proves every refusal writes null.
        void* object = &otherClass;
        EXPECT_EQ(reference.factory->createInstance(c.classId, c.interfaceId, &object), c.result);
        EXPECT_EQ(object, nullptr);
    }
    // A null out-parameter is refused even for a valid class and interface.
    EXPECT_EQ(reference.factory->createInstance(classId(), IAudioProcessor::iid.data(), nullptr), kInvalidArgument);
}

}  // namespace
