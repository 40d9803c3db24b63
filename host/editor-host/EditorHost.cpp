/*
 * Runs the line protocol over one HostSession. Handle parses a command and dispatches it through
 * Run to the editor, audio, parameter or state handlers. It then calls ReportChanges, which
 * compares the plug-in's and window's current values with the copies kept in the members and emits
 * events only for the differences. Emit writes every event as one compact JSON line on the
 * captured original standard output and flushes it. Play starts processing again only when the
 * channel count, rate or block size differs from the last one.
 */
#include "host/editor-host/EditorHost.h"

#include "platform/framework/Base64.h"
#include "platform/framework/IdleTimer.h"

#include <algorithm>
#include <stdexcept>

namespace {

nlohmann::json FrameJson(const EditorWindow::Frame& frame)
{
    return {{"x", frame.x}, {"y", frame.y}, {"width", frame.width}, {"height", frame.height}};
}

// The host's buffers hold the padding's zero bytes too; the state is exactly what was saved.
std::vector<std::uint8_t> DecodeState(const std::string& base64)
{
    std::vector<std::uint8_t> bytes = Base64DecodeLenient(base64);
    const auto padding = static_cast<std::size_t>(std::count(base64.begin(), base64.end(), '='));
    // Each '=' removes one trailing byte; std::min keeps the size from wrapping below zero when
    // fewer bytes came out than '=' signs.
    bytes.resize(bytes.size() - std::min(padding, bytes.size()));
    return bytes;
}

}  // namespace

#if VARDEK_FLAVOUR_WINDOWS
static const char* const kFlavour = "windows";
#else
static const char* const kFlavour = "macos";
#endif

EditorHost::EditorHost(ConsoleCapture& console) : console_(console), session_(HostSession::Create())
{
    if (!session_) throw std::runtime_error("the plug-in's factory made no instance");
    PluginFlavourBase& plugin = session_->Plugin();
    // Baselines for ReportChanges, so that the first report holds only what changed after
    // creation.
    for (int i = 0; i < plugin.NParams(); ++i) toldHost_.push_back(plugin.GetLastValueReportedToHost(i));
    hostNotices_ = plugin.NHostNotifications();
    editorWidth_ = plugin.GetEditorWidth();
    editorHeight_ = plugin.GetEditorHeight();
    // Lines printed while the plug-in was being made come out before the ready event.
    ReportChanges();
    Emit({{"event", "ready"}, {"flavour", kFlavour}, {"idlePeriodMs", IdleTimerPeriodMs()}});
}

void EditorHost::Handle(const std::string& line)
{
    // Stays "?" when the line is not JSON or has no "cmd", so the error and done events still name
    // something.
    std::string command = "?";
    try {
        const nlohmann::json parsed = nlohmann::json::parse(line);
        command = parsed.at("cmd").get<std::string>();
        Run(parsed);
    } catch (const std::exception& e) {
        Emit({{"event", "error"}, {"cmd", command}, {"message", e.what()}});
    }
    // Runs after a failure too, so changes made before a command threw are still reported before
    // done.
    ReportChanges();
    Emit({{"event", "done"}, {"cmd", command}});
}

void EditorHost::Run(const nlohmann::json& command)
{
    PluginFlavourBase& plugin = session_->Plugin();
    const std::string name = command.at("cmd").get<std::string>();
    if (name == "openEditor") {
        OpenEditor(command);
    } else if (name == "closeEditor") {
        window_.reset();
    } else if (name == "navigationComplete") {
        if (!window_) throw std::invalid_argument("no editor is open");
        window_->NavigationFinished(command.value("success", true));
    } else if (name == "pageMessage") {
        if (!window_) throw std::invalid_argument("no editor is open");
        window_->PagePosted(command.at("json").get<std::string>());
    } else if (name == "idle") {
        plugin.AdvanceIdleClock(command.at("ms").get<int>());
    } else if (name == "audio") {
        PlayAudio(command);
    } else if (name == "setParameter") {
        const int index = command.at("index").get<int>();
        // Checked here so that an out-of-range index becomes an error event and never reaches the
        // session.
        if (!plugin.ValidParamIdx(index)) throw std::invalid_argument("no parameter " + std::to_string(index));
        session_->SetParameter(index, command.at("value").get<double>());
    } else if (name == "saveState") {
        const std::vector<std::uint8_t> state = session_->SaveState();
        Emit({{"event", "state"}, {"base64", Base64Encode(state.data(), state.size())}});
    } else if (name == "restoreState") {
        RestoreState(command.at("base64").get<std::string>());
    } else {
        throw std::invalid_argument("unknown command \"" + name + "\"");
    }
}

void EditorHost::OpenEditor(const nlohmann::json& command)
{
    PluginFlavourBase& plugin = session_->Plugin();
    // The old window is destroyed before the new one opens, so at most one exists at a time.
    window_.reset();
    window_ = EditorWindow::Open(plugin, command.value("width", plugin.GetEditorWidth()),
                                 command.value("height", plugin.GetEditorHeight()), command.value("scale", 1.0));
    nlohmann::json scripts = nlohmann::json::array();
    for (const EditorWindow::InjectedScript& script : window_->InjectedScripts()) {
        scripts.push_back({{"source", script.source}, {"at", script.atDocumentEnd ? "documentEnd" : "documentStart"}});
    }
    Emit({{"event", "injectedScripts"}, {"scripts", scripts}});
    const std::vector<std::string> pages = window_->LoadedPages();
    // Only the last loaded page is sent to the page side.
    if (!pages.empty()) Emit({{"event", "loadPage"}, {"html", pages.back()}});
}

void EditorHost::PlayAudio(const nlohmann::json& command)
{
    // A "file" key takes precedence; the synthesis keys are then ignored.
    const AudioClip clip = command.contains("file") ? ReadClipFile(command.at("file").get<std::string>())
                                                    : SynthesiseClip(command);
    // A missing blockSize defaults to 512; values outside 1 to 65536 are rejected before any audio
    // runs.
    const int blockSize = command.value("blockSize", 512);
    if (blockSize < 1 || blockSize > 65536) throw std::invalid_argument("\"blockSize\" is out of range");
    Play(clip, blockSize);
    const std::size_t frames = clip.channels.empty() ? 0 : clip.channels[0].size();
    Emit({{"event", "audio"}, {"frames", frames}, {"sampleRate", clip.sampleRate}});
}

void EditorHost::Play(const AudioClip& clip, int blockSize)
{
    const int channels = static_cast<int>(clip.channels.size());
    if (channels != channels_ || clip.sampleRate != sampleRate_ || blockSize != blockSize_) {
        // The host (re)activates processing for the new format; the first time it then applies every parameter,
        // so that the models take them at the format they will learn at.
        if (!session_->ConnectChannels(channels, channels) || !session_->SetFormat(clip.sampleRate, blockSize)) {
            throw std::invalid_argument("the plug-in does not take this format");
        }
        session_->StartProcessing();
        // channels_ is 0 only before the first successful start, so every parameter is applied
        // once, after the format is set.
        if (channels_ == 0) session_->ApplyAllParameters();
        // Recorded only after every call above succeeded, so a rejected format is tried again on
        // the next audio command.
        channels_ = channels;
        sampleRate_ = clip.sampleRate;
        blockSize_ = blockSize;
    }
    std::vector<std::vector<double>> in(channels, std::vector<double>(blockSize));
    std::vector<std::vector<double>> out(channels, std::vector<double>(blockSize));
    std::vector<double*> inPointers;
    std::vector<double*> outPointers;
    for (int c = 0; c < channels; ++c) {
        inPointers.push_back(in[c].data());
        outPointers.push_back(out[c].data());
    }
    const std::size_t frames = clip.channels.empty() ? 0 : clip.channels[0].size();
    for (std::size_t start = 0; start < frames; start += blockSize) {
        // The last block may be short: 1000 frames at block size 512 go through as 512 and 488.
        // Samples past n in the input buffers are left from the block before and are not passed.
        const std::size_t n = std::min<std::size_t>(blockSize, frames - start);
        for (int c = 0; c < channels; ++c) std::copy_n(clip.channels[c].begin() + start, n, in[c].begin());
        // Output goes into scratch buffers and is dropped; only the plug-in's side effects matter
        // here.
        session_->ProcessBlock(inPointers.data(), outPointers.data(), static_cast<int>(n));
    }
}

void EditorHost::RestoreState(const std::string& base64)
{
    const bool accepted = session_->RestoreState(DecodeState(base64));
    Emit({{"event", "restored"}, {"accepted", accepted}});
}

void EditorHost::ReportChanges()
{
    // Main-thread tasks run first, so what they print or ask the page to run is caught in the same
    // report.
    if (window_) window_->RunMainThreadTasks();
    for (const std::string& line : console_.TakeLines()) Emit({{"event", "print"}, {"line", line}});
    if (window_) {
        for (const std::string& script : window_->TakeEvaluatedScripts()) Emit({{"event", "evaluate"}, {"script", script}});
    }

    PluginFlavourBase& plugin = session_->Plugin();
    if (plugin.NHostNotifications() != hostNotices_) {
        nlohmann::json values = nlohmann::json::object();
        for (int i = 0; i < plugin.NParams(); ++i) {
            const double told = plugin.GetLastValueReportedToHost(i);
            // Only indices whose told value changed are listed; notices counts every notification,
            // including ones that repeated a value.
            if (told != toldHost_[i]) values[std::to_string(i)] = told;
            toldHost_[i] = told;
        }
        Emit({{"event", "hostParameters"}, {"notices", plugin.NHostNotifications() - hostNotices_}, {"values", values}});
        hostNotices_ = plugin.NHostNotifications();
    }

    if (window_) {
        for (const EditorWindow::KeyPost& post : window_->TakeKeyPosts()) {
            Emit({{"event", "keyPost"}, {"window", post.toHostWindow ? "host" : "thread"}, {"message", post.message},
                  {"wParam", post.wParam}, {"lParam", post.lParam}});
        }
        const EditorWindow::Frame frame = window_->WebViewFrame();
        // A resize is emitted when the web view frame, the editor size or the host-resize count
        // changed; all of them are then stored.
        if (frame != frame_ || plugin.GetEditorWidth() != editorWidth_ || plugin.GetEditorHeight() != editorHeight_ ||
            plugin.NHostWindowResizes() != hostWindowResizes_) {
            frame_ = frame;
            editorWidth_ = plugin.GetEditorWidth();
            editorHeight_ = plugin.GetEditorHeight();
            hostWindowResizes_ = plugin.NHostWindowResizes();
            Emit({{"event", "resize"}, {"webView", FrameJson(frame)}, {"editorWidth", editorWidth_},
                  {"editorHeight", editorHeight_}, {"hostWindowResizes", hostWindowResizes_}});
        }
    }
}

void EditorHost::Emit(const nlohmann::json& event)
{
    // Compact, so each event stays on one line; invalid UTF-8, as in printed text, becomes a
    // replacement character instead of throwing.
    const std::string text = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::fputs(text.c_str(), console_.Protocol());
    std::fputc('\n', console_.Protocol());
    // Flushed per event so the reader sees each line as soon as it is written.
    std::fflush(console_.Protocol());
}
