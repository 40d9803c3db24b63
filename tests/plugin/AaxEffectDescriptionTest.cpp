/*
 * Checks DescribeAaxEffect and the create procedure it registers, running it against an
 * AaxRecordingCollection that logs each call and can be told to make chosen calls fail. The tests
 * read back the effect's identity, its mono and stereo components and its procedures. They follow
 * how failing calls combine into the result and into assertion reports. With AllocationProbe they
 * show that an instance is built, runs audio and is released, and that a failed construction
 * returns null with no tracked block left live.
 */
#include "plugin/AaxEffectDescription.h"

#include "platform/aax/AaxAssertion.h"
#include "platform/aax/AaxEffectGui.h"
#include "platform/aax/AaxPlugParameters.h"
#include "platform/aax/AaxRecordingCollection.h"
#include "plugin/VardekTolvanic.h"
#include "tests/support/AllocationProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Call = AaxRecordingCollection::Call;
using Properties = std::map<AAX_EProperty, AAX_CPropertyValue>;

// Codes spelled out as numbers, so a wrong byte order cannot hide behind the code under test's own helper.
constexpr AAX_CPropertyValue kVrdk = 0x5672646B;
constexpr AAX_CPropertyValue kOVL2 = 0x4F564C32;
// kIEF1 and kIEA1 are the Native and AudioSuite IDs of the mono component; kIEF2 and kIEA2 are
// those of the stereo one.
constexpr AAX_CPropertyValue kIEF1 = 0x49454631;
constexpr AAX_CPropertyValue kIEA1 = 0x49454131;
constexpr AAX_CPropertyValue kIEF2 = 0x49454632;
constexpr AAX_CPropertyValue kIEA2 = 0x49454132;

// Input and output share one stem format. The maps are compared with std::map equality, so an
// extra or missing property fails as surely as a wrong value.
Properties expectedComponent(AAX_EStemFormat stem, AAX_CPropertyValue native, AAX_CPropertyValue audioSuite) {
    return {
        {AAX_eProperty_ManufacturerID, kVrdk},
        {AAX_eProperty_ProductID, kOVL2},
        {AAX_eProperty_PlugInID_Native, native},
        {AAX_eProperty_PlugInID_AudioSuite, audioSuite},
        {AAX_eProperty_InputStemFormat, stem},
        {AAX_eProperty_OutputStemFormat, stem},
        {AAX_eProperty_CanBypass, 1},
        {AAX_eProperty_UsesTransport, 1},
        {AAX_eProperty_LatencyContribution, 0},
    };
}

// Collects the host's assertion reports while alive.
class AssertionReports {
public:
    // Swaps in a handler that records each failed condition's text and keeps the handler it
    // replaced; the destructor puts that one back, so reports from other tests are not collected
    // here. The lambda holds this, so the object must stay in place while its handler is
    // installed.
    AssertionReports() {
        previous_ = SetAaxAssertionHandler([this](const char* condition) { conditions.emplace_back(condition); });
    }
    ~AssertionReports() { SetAaxAssertionHandler(std::move(previous_)); }

    std::vector<std::string> conditions;

private:
    AaxAssertionHandler previous_;
};

// Members are built in declaration order, so the reports are already being collected when the
// constructor body runs the description. Each failure names a call, the code it returns and which
// occurrence fails. In the cases below, 0 fails every call and n fails only the n-th, so
// AddComponent at 2 hits the stereo component.
struct Scan {
    AaxRecordingCollection collection;
    AssertionReports reports;
    AAX_Result result = AAX_SUCCESS;

    explicit Scan(const std::vector<std::tuple<Call, AAX_Result, int>>& failures = {}) {
        for (const auto& [call, code, occurrence] : failures) collection.failCall(call, code, occurrence);
        result = DescribeAaxEffect(collection);
    }
};

TEST(AaxEffectDescription, RegistersTheEffectWithBothChannelConfigurations) {
    Scan scan;
    EXPECT_EQ(scan.result, AAX_SUCCESS);
    EXPECT_TRUE(scan.reports.conditions.empty());

    const auto& collection = scan.collection;
    EXPECT_EQ(collection.packageNames(), std::vector<std::string>{"VardekTolvanic"});
    EXPECT_EQ(collection.manufacturerName(), "Vardek");
    // 65538 is 0x00010002.
    EXPECT_EQ(collection.packageVersion(), 65538u);
    EXPECT_EQ(collection.descriptorsMade(), 1u);
    ASSERT_EQ(collection.effects().size(), 1u);
    EXPECT_EQ(collection.effects()[0].id, "com.Vardek.aax.VardekTolvanic");

    const auto& descriptor = *collection.effects()[0].descriptor;
    EXPECT_EQ(descriptor.names(), std::vector<std::string>{"VardekTolvanic"});
    EXPECT_EQ(descriptor.categories(), std::vector<uint32_t>{2});

    const Properties expected[] = {expectedComponent(AAX_eStemFormat_Mono, kIEF1, kIEA1),
                                   expectedComponent(AAX_eStemFormat_Stereo, kIEF2, kIEA2)};
    ASSERT_EQ(descriptor.components().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& component = *descriptor.components()[i];
        ASSERT_NE(component.processProperties(), nullptr) << i;
        EXPECT_EQ(component.processProperties()->properties(), expected[i]) << "component " << i;
        EXPECT_TRUE(component.midiNodes().empty()) << i;
    }

    // Procedure 0 creates the parameter object and procedure 1 the editor. holds_alternative
    // checks the stored kind first, since std::get throws on a mismatch.
    ASSERT_EQ(descriptor.procedures().size(), 2u);
    const auto& create = descriptor.procedures().at(0);
    const auto& gui = descriptor.procedures().at(1);
    ASSERT_TRUE(std::holds_alternative<AAX_CreateEffectParametersProc>(create));
    EXPECT_EQ(std::get<AAX_CreateEffectParametersProc>(create), &CreateAaxEffectParameters);
    ASSERT_TRUE(std::holds_alternative<AAX_CreateEffectGUIProc>(gui));
    EXPECT_EQ(std::get<AAX_CreateEffectGUIProc>(gui), &AAX_CEffectGUI_IPLUG::Create);
}

TEST(AaxEffectDescription, SetupRecordCarriesIdentityAndAsksForNoMidi) {
    AaxSetupInfo setup;
    // MIDI node names and channel masks are filled even though neither MIDI direction is asked
    // for.
    FillAaxSetupInfo({2, 2}, 11, 22, setup);
    EXPECT_EQ(setup.manufacturerID, static_cast<AAX_CTypeID>(kVrdk));
    EXPECT_EQ(setup.productID, static_cast<AAX_CTypeID>(kOVL2));
    EXPECT_EQ(setup.pluginIDNative, 11u);
    EXPECT_EQ(setup.pluginIDAudioSuite, 22u);
    EXPECT_TRUE(setup.canBypass);
    EXPECT_TRUE(setup.needsTransport);
    EXPECT_EQ(setup.latency, 0);
    EXPECT_FALSE(setup.needsMidiInput);
    EXPECT_EQ(setup.midiInputNodeName, "VardekTolvanic Midi");
    EXPECT_EQ(setup.midiInputChannelMask, 0x0001u);
    EXPECT_FALSE(setup.needsMidiOutput);
    EXPECT_EQ(setup.midiOutputNodeName, "VardekTolvanic Midi");
    EXPECT_EQ(setup.midiOutputChannelMask, 0xFFFFu);

    // Input and output counts map separately: 1 to mono, 2 to stereo, 6 to 5.1 and anything else
    // to none. The same setup record is reused, so each call has to overwrite both stem formats.
    const struct {
        int inputs, outputs;
        AAX_EStemFormat input, output;
    } stems[] = {
        {1, 1, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono},
        {2, 2, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo},
        {1, 2, AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo},
        {0, 7, AAX_eStemFormat_None, AAX_eStemFormat_None},  // counts without a layout
        {6, 99, AAX_eStemFormat_5_1, AAX_eStemFormat_None},
    };
    for (const auto& stem : stems) {
        FillAaxSetupInfo({stem.inputs, stem.outputs}, 0, 0, setup);
        EXPECT_EQ(setup.inputStemFormat, stem.input) << stem.inputs;
        EXPECT_EQ(setup.outputStemFormat, stem.output) << stem.outputs;
    }
}

TEST(AaxEffectDescription, MissingDescriptorRegistersNothing) {
    // Without a descriptor the result is -20004 and the log holds only that call, so nothing is
    // named, versioned or reported.
    Scan scan({{Call::NewDescriptor, 0, 0}});
    EXPECT_EQ(scan.result, -20004);
    EXPECT_EQ(scan.collection.callLog(), std::vector<std::string>{"NewDescriptor() -> failed 0"});
    EXPECT_TRUE(scan.collection.effects().empty());
    EXPECT_TRUE(scan.collection.packageNames().empty());
    EXPECT_FALSE(scan.collection.manufacturerName());
    EXPECT_FALSE(scan.collection.packageVersion());
    EXPECT_TRUE(scan.reports.conditions.empty());
}

TEST(AaxEffectDescription, FailingCallsJoinIntoTheResultAndAreReported) {
    // Codes combine, so 0x1, 0x2 and 0x4 give 0x7. A missing component descriptor or property map
    // gives -20004, while failures of the package name or manufacturer name leave the result at 0.
    // A failed call logs a longer line, so only successful AddComponent calls are counted.
    const struct Case {
        const char* name;
        std::vector<std::tuple<Call, AAX_Result, int>> failures;
        AAX_Result result;
        std::size_t reports;  // once a stage fails, each later stage reports again
        std::size_t components;
        bool manufacturerSet;
    } cases[] = {
        {"effect name", {{Call::AddName, 0x1, 0}}, 0x1, 3, 2, true},
        {"category", {{Call::AddCategory, 0x2, 0}}, 0x2, 3, 2, true},
        {"package name is not checked", {{Call::AddPackageName, 0x2, 0}}, 0, 0, 2, true},
        {"stereo component", {{Call::AddComponent, 0x4, 2}}, 0x4, 2, 1, true},
        {"every property", {{Call::AddProperty, 0x8, 0}}, 0x8, 3, 2, true},
        {"no component descriptor", {{Call::NewComponentDescriptor, 0, 1}}, -20004, 3, 1, true},
        {"no property map", {{Call::NewPropertyMap, 0, 2}}, -20004, 2, 1, true},
        {"editor procedure", {{Call::AddProcedure, 0x10, 2}}, 0x10, 1, 2, true},
        {"adding the effect", {{Call::AddEffect, 0x20, 0}}, 0x20, 1, 2, true},
        {"manufacturer is not checked", {{Call::SetManufacturerName, 0x40, 0}}, 0, 0, 2, false},
        {"several", {{Call::AddName, 0x1, 0}, {Call::AddCategory, 0x2, 0}, {Call::AddProcedure, 0x4, 1}}, 0x7, 3, 2,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scan scan(c.failures);
        EXPECT_EQ(scan.result, c.result);
        EXPECT_EQ(scan.reports.conditions, std::vector<std::string>(c.reports, "err == AAX_SUCCESS"));
        // The effect is added only when everything before it succeeded; the package is named regardless.
        EXPECT_EQ(scan.collection.effects().size(), c.result == 0 ? 1u : 0u);
        EXPECT_EQ(scan.collection.manufacturerName().has_value(), c.manufacturerSet);
        EXPECT_EQ(scan.collection.packageVersion(), 65538u);
        ASSERT_EQ(scan.collection.descriptorsMade(), 1u);
        const auto addedComponents =
            std::count_if(scan.collection.callLog().begin(), scan.collection.callLog().end(),
                          [](const std::string& line) { return line == "AddComponent()"; });
        EXPECT_EQ(static_cast<std::size_t>(addedComponents), c.components);
    }
}

// Goes the host's way: it describes the effect into a fresh collection, then calls the stored
// create procedure. That procedure is a plain function pointer, so the object outlives the
// collection; the caller owns it and must delete it.
AAX_IEffectParameters* createThroughTheHost() {
    AaxRecordingCollection collection;
    DescribeAaxEffect(collection);
    const auto& procedures = collection.effects().at(0).descriptor->procedures();
    return std::get<AAX_CreateEffectParametersProc>(procedures.at(kAaxProcCreateEffectParameters))();
}

TEST(AaxEffectDescription, CreateProcedureMakesOneWorkingInstance) {
    std::unique_ptr<AAX_IEffectParameters> parameters(createThroughTheHost());
    ASSERT_NE(parameters, nullptr);
    // The parameter object is an AAX_CIPlugParameters, and its Plugin() is the plug-in instance.
    // The reference cast throws std::bad_cast on a mismatch, while the pointer cast gives null,
    // which the next line checks.
    auto* plugin = dynamic_cast<VardekTolvanic*>(&dynamic_cast<AAX_CIPlugParameters&>(*parameters).Plugin());
    ASSERT_NE(plugin, nullptr);
    EXPECT_STREQ(plugin->GetPluginName(), "VardekTolvanic");
    EXPECT_EQ(plugin->NParams(), 7);

    // Channels, sample rate and block size are set, and the audio state is reset, before the first
    // block; the block size matches the 64-sample buffers.
    plugin->SetChannelConnections(2, 2);
    plugin->SetSampleRate(48000.0);
    plugin->SetBlockSize(64);
    plugin->OnAudioReset();
    std::vector<double> left(64), right(64), outLeft(64), outRight(64);
    for (int i = 0; i < 64; ++i) left[i] = right[i] = 0.5 * std::sin(0.1 * i);
    double* inputs[] = {left.data(), right.data()};
    double* outputs[] = {outLeft.data(), outRight.data()};
    {
        IPlugProcessor::AudioCallbackScope audioWork;
        plugin->ProcessAudioBlock(inputs, outputs, 64);
    }
    // Every sample must be finite and the left channel must carry energy, so silent output fails;
    // the nonzero input peak shows the input was measured.
    double energy = 0.0;
    for (int i = 0; i < 64; ++i) {
        ASSERT_TRUE(std::isfinite(outLeft[i]) && std::isfinite(outRight[i])) << i;
        energy += outLeft[i] * outLeft[i];
    }
    EXPECT_GT(energy, 0.0);
    EXPECT_NE(plugin->GetInputPeak(0), 0.0);

    std::unique_ptr<AAX_IEffectGUI> gui(AAX_CEffectGUI_IPLUG::Create());
    EXPECT_NE(gui, nullptr);
}

TEST(AaxEffectDescription, DeletingTheParameterObjectReleasesTheInstance) {
    delete createThroughTheHost();  // first use makes what lives until exit
    // Create plus delete must leave the live block count where it was, so everything the instance
    // allocated was freed. Allocations above zero show the probe saw the construction at all;
    // otherwise the equality would prove nothing.
    const long before = AllocationProbe::LiveTrackedBlocks();
    long allocations = 0;
    {
        AllocationProbe::Watch watch;
        AAX_IEffectParameters* parameters = createThroughTheHost();
        allocations = watch.allocations();
        delete parameters;
    }
    EXPECT_GT(allocations, 0);
    EXPECT_EQ(AllocationProbe::LiveTrackedBlocks(), before);
}

TEST(AaxEffectDescription, FailedConstructionGivesNoInstanceAndLeavesNothingBehind) {
    // One unwatched instance first, so the counts below cover a single construction only.
    delete CreateAaxEffectParameters();
    long total = 0;
    AAX_IEffectParameters* counted = nullptr;
    {
        AllocationProbe::Watch watch;
        counted = CreateAaxEffectParameters();
        total = watch.allocations();
    }
    delete counted;
    // With more than three allocations, total stays distinct from the failure points 1 and 2.
    ASSERT_GT(total, 3);
    const long before = AllocationProbe::LiveTrackedBlocks();
    // The instance itself, the first allocation inside its construction, and the host's parameter object last of
    // all. (Points deeper in are not chosen: the JSON library allocates inside destructors, where a failure ends
    // the program, whoever calls it.)
    for (long failAt : {1L, 2L, total}) {
        // Starts non-null, so the check below passes only if the failed construction really
        // returned nullptr.
        AAX_IEffectParameters* parameters = reinterpret_cast<AAX_IEffectParameters*>(1);
        {
            AllocationProbe::Plan plan;
            plan.failAt = failAt;
            // The plan makes allocation number failAt inside the watch fail. Construction must
            // then give nullptr and free whatever it had already allocated.
            AllocationProbe::Watch watch(std::move(plan));
            parameters = CreateAaxEffectParameters();
        }
        EXPECT_EQ(parameters, nullptr) << "failing allocation " << failAt << " of " << total;
        EXPECT_EQ(AllocationProbe::LiveTrackedBlocks(), before) << failAt;
    }
    // The construction lock was let go: another thread builds an instance.
    auto other = std::async(std::launch::async, [] { return CreateAaxEffectParameters(); });
    ASSERT_EQ(other.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    std::unique_ptr<AAX_IEffectParameters> parameters(other.get());
    EXPECT_NE(parameters, nullptr);
}

}  // namespace
