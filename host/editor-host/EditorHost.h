#pragma once

#include "host/editor-host/AudioClip.h"
#include "host/editor-host/ConsoleCapture.h"
#include "host/editor-host/EditorWindow.h"
#include "platform/framework/HostSession.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

// A host with one plug-in instance and its editor, driven by commands, one JSON object a line, and answering with
// events, one JSON object a line. Everything runs on the calling thread, in order, so the same commands always give
// the same events.
//
// Commands ("cmd"):
//   openEditor {width, height, scale}  the host opens the editor window; events injectedScripts {scripts: [{source,
//                                      at: "documentStart"|"documentEnd"}]} and loadPage {html}
//   closeEditor                        the host closes the window
//   navigationComplete {success}       the web view finished loading the page
//   pageMessage {json}                 the page posted a value; json is its JSON text
//   idle {ms}                          that much time passes on the main thread's idle timer
//   audio {signal, seconds, sampleRate, channels, amplitude, frequency, blockSize} or {file, blockSize}
//                                      the host plays audio through the plug-in; event audio {frames, sampleRate}
//   setParameter {index, value}        the host automates a parameter (normalised value)
//   saveState                          event state {base64}
//   restoreState {base64}              event restored {accepted}
// After each command, the events of what changed, in this order: print {line} for each line the plug-in printed,
// evaluate {script} for each script the web view was asked to run, hostParameters {notices, values: {index:
// value}} when the host was told of parameter values, keyPost {window: "host"|"thread", message, wParam, lParam},
// resize {webView: {x, y, width, height}, editorWidth, editorHeight, hostWindowResizes}. A command that fails gives
// error {cmd, message}. The last event of every command is done {cmd}. At start: ready {flavour, idlePeriodMs}.
class EditorHost {
public:
    explicit EditorHost(ConsoleCapture& console);

    // Handles one command line and writes its events.
    void Handle(const std::string& line);

private:
    void Run(const nlohmann::json& command);
    void OpenEditor(const nlohmann::json& command);
    void PlayAudio(const nlohmann::json& command);
    void Play(const AudioClip& clip, int blockSize);
    void RestoreState(const std::string& base64);
    // What changed on the host's side while the command ran: lines printed, scripts for the page, parameter
    // values told to the host, key posts and sizes.
    void ReportChanges();
    void Emit(const nlohmann::json& event);

    ConsoleCapture& console_;
    std::unique_ptr<HostSession> session_;
    std::unique_ptr<EditorWindow> window_;
    std::vector<double> toldHost_;
    long hostNotices_ = 0;
    EditorWindow::Frame frame_;
    int editorWidth_ = 0;
    int editorHeight_ = 0;
    int hostWindowResizes_ = 0;
    // The audio format the plug-in was last started with; 0 channels before the first start.
    int channels_ = 0;
    double sampleRate_ = 0.0;
    int blockSize_ = 0;
};
