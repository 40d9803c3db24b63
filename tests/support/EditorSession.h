#pragma once

#include "platform/framework/Base64.h"
#include "platform/framework/HostSession.h"
#include "platform/framework/IWebViewImpl.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#if VARDEK_FLAVOUR_MACOS
#include "platform/webkit/MainThread.h"
#endif

#if VARDEK_FLAVOUR_WINDOWS
constexpr bool kWindowsFlavour = true;
#else
constexpr bool kWindowsFlavour = false;
#endif

// Records what the delegate asks of the platform web view, and on which thread the scripts arrive.
class RecordingWebView : public IWebViewImpl {
public:
    void EvaluateJavaScript(const std::string& script) override
    {
        scripts.push_back(script);
        scriptThreads.push_back(std::this_thread::get_id());
    }
    void LoadHTML(const std::string& html) override { pages.push_back(html); }
    void SetWebViewBounds(int x, int y, int width, int height) override { bounds = {x, y, width, height}; }

    std::vector<std::string> TakeScripts() { return std::exchange(scripts, {}); }

    std::vector<std::string> scripts;
    std::vector<std::thread::id> scriptThreads;
    std::vector<std::string> pages;
    std::vector<int> bounds;
};

// One plug-in instance with its settings folder in a scratch place and a recording web view for its editor.
class EditorSession : public ::testing::Test {
protected:
    EditorSession()
    {
#if VARDEK_FLAVOUR_MACOS
        webkit::BecomeMainThread();
#endif
    }

    PluginFlavourBase& plugin() { return session->Plugin(); }

    // The host opens the editor window and the page announces itself as each platform does it.
    void OpenEditor(double screenScale = 1.0)
    {
        plugin().AttachWebView(&webView, screenScale);
        AnnouncePage();
    }
    void AnnouncePage()
    {
        if (kWindowsFlavour) {
            plugin().OnWebContentLoaded();  // the navigation completed
        } else {
            plugin().DispatchPageMessage(R"({"msg":"JSREADY"})");
        }
    }
    void SendPageMessage(int msgTag, const std::string& text)
    {
        plugin().DispatchPageMessage(
            nlohmann::json{{"msg", "SAMFUI"}, {"msgTag", msgTag}, {"ctrlTag", -1}, {"data", Base64Encode(text)}}
                .dump());
    }
    // Audio has been set up once, as the idle tick's meters need.
    void StartAudio()
    {
        session->ConnectChannels(2, 2);
        session->SetFormat(48000.0, 64);
        session->ApplyAllParameters();
        session->StartProcessing();
    }

    ScratchSettingsRoot settings;  // before the plug-in: its constructor reads the preferences
    std::unique_ptr<HostSession> session = HostSession::Create();
    RecordingWebView webView;
};

// A tagged message script taken apart: SAMFD(tag, size, "base64").
struct TaggedMessage {
    int tag = 0;
    long size = 0;
    std::string text;  // the decoded payload
};

inline bool ParseTaggedMessage(const std::string& script, TaggedMessage& out)
{
    // SAMFD(<tag>, <size>, "<base64>")
    const std::string head = "SAMFD(";
    if (script.compare(0, head.size(), head) != 0 || script.size() < head.size() + 2 ||
        script.compare(script.size() - 2, 2, "\")") != 0) {
        return false;
    }
    const std::size_t firstComma = script.find(", ", head.size());
    const std::size_t secondComma = script.find(", \"", firstComma + 2);
    if (firstComma == std::string::npos || secondComma == std::string::npos) {
        return false;
    }
    out.tag = std::stoi(script.substr(head.size(), firstComma - head.size()));
    out.size = std::stol(script.substr(firstComma + 2, secondComma - firstComma - 2));
    const std::string encoded = script.substr(secondComma + 3, script.size() - 2 - (secondComma + 3));
    const auto bytes = Base64DecodeLenient(encoded);
    out.text.assign(bytes.begin(), bytes.end());
    out.text.resize(out.text.find('\0') == std::string::npos ? out.text.size() : out.text.find('\0'));
    EXPECT_EQ(static_cast<std::size_t>(out.size), encoded.size() + 1) << script;
    EXPECT_EQ(Base64Encode(out.text).size(), encoded.size()) << "standard base64 of the text: " << script;
    return true;
}
