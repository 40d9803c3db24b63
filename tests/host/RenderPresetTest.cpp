// Presets in the parameter-list form ("FxCk"), one normalised value per parameter, as other hosts write them.
#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/vardek-render/RenderOptions.h"
#include "host/vardek-render/Renderer.h"
#include "platform/framework/HostSession.h"
#include "plugin/Parameters.h"
#include "tests/host/SoundFixtures.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Appends the four bytes of value, most significant first; 10002 (0x2712), for example, gives the
// bytes 00 00 27 12.
void AppendBigEndian(std::string& file, std::uint32_t value)
{
    // Shifts of 24, 16, 8 and 0 take each byte in turn, and the char cast keeps only its low eight
    // bits.
    for (int shift = 24; shift >= 0; shift -= 8) {
        file.push_back(static_cast<char>(value >> shift));
    }
}

// A parameter-list program of this plug-in: its defaults, with the amount's normalised value replaced.
std::string ParameterListPreset(float amount)
{
    // A fresh session supplies the plug-in's ID, parameter count and default values, so the preset
    // matches the plug-in being rendered.
    auto session = HostSession::Create();
    const IPluginBase& plugin = session->Plugin();
    std::string file = "CcnK";
    AppendBigEndian(file, 0);  // the byte size plays no part
    file += "FxCk";
    AppendBigEndian(file, 1);
    AppendBigEndian(file, static_cast<std::uint32_t>(plugin.GetUniqueID()));
    AppendBigEndian(file, 10002);
    AppendBigEndian(file, static_cast<std::uint32_t>(plugin.NParams()));
    // The name field is "Borrowed" padded with 20 zero bytes, 28 bytes in all.
    file += std::string("Borrowed").append(20, '\0');
    // Writes one value per parameter in index order, as many as the count written above.
    for (int i = 0; i < plugin.NParams(); ++i) {
        const float value =
            i == kParamCompressionAmount ? amount : static_cast<float>(plugin.GetParam(i)->GetNormalized());
        std::uint32_t raw;
        // Copies the float's bit pattern into an integer, so the value is written as its raw bits,
        // big-endian.
        std::memcpy(&raw, &value, sizeof raw);
        AppendBigEndian(file, raw);
    }
    return file;
}

TEST(RenderPresets, AParameterListPresetIsTakenOnlyWithEveryValueInZeroToOne)
{
    ScratchFolder folder;
    WriteSound(folder / "in.wav", std::vector<double>(4410), 1, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // This file stands in the output's place, so a refused preset can be shown to leave the
    // earlier file untouched.
    WriteWholeFile(folder / "out.wav", "earlier result");

    const std::string outOfRange = " is not a preset this plug-in can restore: a value in it is out of range";
    const struct {
        float amount;
        std::string refusal;  // empty: taken
    } cases[] = {
        {1.0f, ""},
        {0.0f, ""},
        {5.0f, outOfRange},
        {-3.0f, outOfRange},
        {std::numeric_limits<float>::infinity(), outOfRange},
        {std::nanf(""), outOfRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.amount);
        const std::string preset = folder / "borrowed.fxp";
        WriteWholeFile(preset, ParameterListPreset(c.amount));
        std::string error;
        const auto options =
            ParseRenderOptions({folder / "in.wav", folder / "out.wav", "--preset", preset, "--state-out",
                                folder / "out.state"},
                               error);
        ASSERT_TRUE(options) << error;
        // Standard output is captured and thrown away, only to keep the render's printing out of
        // the test log.
        testing::internal::CaptureStdout();
        const int result = Render(*options, error);
        testing::internal::GetCapturedStdout();
        if (c.refusal.empty()) {
            ASSERT_EQ(result, 0) << error;
            // The saved state holds the amount in its plain units: a normalised 1.0 is looked for
            // as 100.0, and 0.0 as 1.0.
            const std::string amount = c.amount == 1.0f ? "100.0" : "1.0";
            EXPECT_NE(ReadWholeFile(folder / "out.state").find(R"("Compresison Amount","value":)" + amount),
                      std::string::npos);
        } else {
            EXPECT_EQ(result, 1);
            // The refusal names the preset's path before its reason.
            EXPECT_EQ(error, preset + c.refusal);
            EXPECT_EQ(ReadWholeFile(folder / "out.wav"), "earlier result");
        }
        // Puts the earlier result back for the next case, since a preset that is taken replaces
        // it.
        WriteWholeFile(folder / "out.wav", "earlier result");
    }
}

}  // namespace
