/*
 * Connects a web-page editor to the plug-in in both directions. Outgoing values and messages
 * become script texts through the PageScripts builders and go to the flavour's DeliverScript, cut
 * at kMaxScriptLength. Messages from the page are decoded into a variant and dispatched to the
 * host-facing callbacks. The page's content-ready message starts the hand-shake: the queue is
 * marked ready, the parameter list is sent as JSON, the flavour releases held scripts, and the
 * plug-in is told the editor opened. An idle clock turns elapsed milliseconds into ticks that
 * drain queued parameter values to the page.
 */
#include "platform/framework/WebViewEditorDelegate.h"

#include "platform/framework/IdleTimer.h"
#include "platform/framework/PageMessage.h"
#include "platform/framework/PageScripts.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <type_traits>

WebViewEditorDelegate::WebViewEditorDelegate(int nParams, int editorWidth, int editorHeight)
    : IEditorDelegate(nParams),
      mEditorWidth(editorWidth),
      mEditorHeight(editorHeight),
      mPageScripts(
          [this](const std::string& script) {
              // The web view is checked when the queue evaluates the script, so scripts that come
              // due after DetachWebView are dropped.
              if (mWebView) {
                  mWebView->EvaluateJavaScript(script);
              }
          },
          PlatformMainThread())
{
}

void WebViewEditorDelegate::AttachWebView(IWebViewImpl* webView, double screenScale)
{
    mWebView = webView;
    mScreenScale = screenScale;
}

void WebViewEditorDelegate::OnWebViewReady()
{
    if (mEditorInitFunc) {
        mEditorInitFunc();
    }
}

void WebViewEditorDelegate::LoadHTML(const std::string& html)
{
    if (mWebView) {
        mWebView->LoadHTML(html);
    }
}

void WebViewEditorDelegate::OnWebContentLoaded()
{
    std::printf("OnWebContentLoaded called!\n");
    // The queue is marked ready before the parameter list is sent, so that list is evaluated
    // rather than held waiting for a page.
    mPageScripts.SetPageReady();
    std::printf("WebView is now ready!\n");
    nlohmann::json params = nlohmann::json::array();
    for (int i = 0; i < NParams(); ++i) {
        // Parsing without exceptions marks a bad description as discarded, and only that parameter
        // is left out of the list.
        auto description = nlohmann::json::parse(GetParam(i)->GetJSON(i), nullptr, false);
        if (!description.is_discarded()) {
            params.push_back(std::move(description));
        }
    }
    // The page receives {"id":"params","params":[...]} as a tagged message with tag -1.
    const nlohmann::json list = {{"id", "params"}, {"params", std::move(params)}};
    std::printf("Sending params via SendJSONFromDelegate\n");
    std::fflush(stdout);
    SendJSONFromDelegate(list);
    ReleaseHeldScripts();
    OnEditorOpened();
}

void WebViewEditorDelegate::DispatchPageMessage(std::string_view jsonText)
{
    // Alternatives without a branch here, such as MIDI, pass through without effect.
    std::visit(
        [this](auto&& message) {
            using T = std::decay_t<decltype(message)>;
            if constexpr (std::is_same_v<T, page_message::SetParameter>) {
                if (ValidParamIdx(message.paramIdx)) {
                    // The index is checked and the value clamped, so a page value of 1.3 reaches
                    // the host as 1.0.
                    SetParameterValueFromUI(message.paramIdx, std::clamp(message.value, 0.0, 1.0));
                }
            } else if constexpr (std::is_same_v<T, page_message::BeginGesture>) {
                if (ValidParamIdx(message.paramIdx)) {
                    BeginInformHostOfParamChangeFromUI(message.paramIdx);
                }
            } else if constexpr (std::is_same_v<T, page_message::EndGesture>) {
                if (ValidParamIdx(message.paramIdx)) {
                    EndInformHostOfParamChangeFromUI(message.paramIdx);
                }
            } else if constexpr (std::is_same_v<T, page_message::Arbitrary>) {
                OnMessageFromPage(message.msgTag, message.ctrlTag, static_cast<int>(message.data.size()),
                                  message.data.data());
            } else if constexpr (std::is_same_v<T, page_message::Key>) {
                if (message.isUp) {
                    OnPageKeyUp(message.key);
                } else {
                    OnPageKeyDown(message.key);
                }
            } else if constexpr (std::is_same_v<T, page_message::ContentReady>) {
                std::printf("Received JSREADY message from JavaScript - DOM is ready!\n");
                // The hand-shake runs once for each content-ready message that arrives.
                OnWebContentLoaded();
            }
            // MIDI from the page would queue for the audio thread; this plug-in takes none, so it ends here.
        },
        DecodePageMessage(jsonText));
}

void WebViewEditorDelegate::OnIdleTimer()
{
    // Queued values are real values, so each goes through the constrain-and-normalise path of
    // SendParameterValueFromDelegate.
    TakeQueuedParameterValues([this](int idx, double value) { SendParameterValueFromDelegate(idx, value, false); });
    OnIdleTick();
}

void WebViewEditorDelegate::AdvanceIdleClock(int milliseconds)
{
    const int period = IdleTimerPeriodMs();
    // Negative stretches count as zero, and the remainder carries over to the next call. With a 20
    // ms period and 15 ms pending, advancing 30 ms fires two ticks and leaves 5 ms.
    mIdleClockMs += std::max(0, milliseconds);
    for (; mIdleClockMs >= period; mIdleClockMs -= period) {
        OnIdleTimer();
    }
}

void WebViewEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
    const IParam* param = GetParam(paramIdx);
    if (!param) {
        return;
    }
    // A real value is constrained, normalised and clamped to 0..1; a value flagged as normalised
    // is passed on as given. An unknown index returns early. A non-finite result makes ScriptSPVFD
    // return nothing, so no script goes out.
    const double normalizedValue = normalized ? value : std::clamp(param->ToNormalized(param->Constrain(value)), 0.0, 1.0);
    if (auto script = ScriptSPVFD(paramIdx, normalizedValue)) {
        SendScript(std::move(*script));
    }
}

void WebViewEditorDelegate::SendControlValueFromDelegate(int ctrlTag, double value)
{
    if (auto script = ScriptSCVFD(ctrlTag, value)) {
        SendScript(std::move(*script));
    }
}

void WebViewEditorDelegate::SendArbitraryMsgFromDelegate(int msgTag, int dataSize, const void* data)
{
    // Null data or a negative size becomes an empty payload.
    SendScript(ScriptSAMFD(msgTag, data, data ? static_cast<std::size_t>(std::max(0, dataSize)) : 0));
}

void WebViewEditorDelegate::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data)
{
    SendScript(ScriptSCMFD(ctrlTag, msgTag, data, data ? static_cast<std::size_t>(std::max(0, dataSize)) : 0));
}

void WebViewEditorDelegate::SendMidiMsgFromDelegate(int status, int data1, int data2)
{
    // The casts keep the low eight bits, so 400 (0x190) is sent as 144.
    SendScript(ScriptSMMFD(static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1),
                           static_cast<std::uint8_t>(data2)));
}

void WebViewEditorDelegate::SendJSONFromDelegate(const nlohmann::json& value)
{
    // Invalid UTF-8 becomes U+FFFD rather than an exception: the page always gets its text.
    const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    SendArbitraryMsgFromDelegate(-1, static_cast<int>(text.size()), text.data());
}

void WebViewEditorDelegate::SendScript(std::string script)
{
    if (script.size() > kMaxScriptLength) {
        script.resize(kMaxScriptLength);
    }
    DeliverScript(script);
}

void WebViewEditorDelegate::EditorResize(int width, int height, bool needsPlatformResize)
{
    // A host-window request is counted only when platform resizing is asked for and the size
    // actually changes; the new size is stored either way.
    if (needsPlatformResize && (width != mEditorWidth || height != mEditorHeight)) {
        ++mHostWindowResizes;
    }
    mEditorWidth = width;
    mEditorHeight = height;
}
