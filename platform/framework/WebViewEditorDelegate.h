#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "platform/framework/IEditorDelegate.h"
#include "platform/framework/IKeyPress.h"
#include "platform/framework/IWebViewImpl.h"
#include "platform/framework/PageScriptQueue.h"


// The editor delegate of a plug-in whose editor is a web page: the script bridge both ways (scripts evaluated in
// the page, messages from the page dispatched), the page-ready hand-shake, the idle timer, and resizing.
//
// Threads: everything here runs on the main thread, except that the macOS flavour accepts scripts from any thread
// through its page-script queue.
class WebViewEditorDelegate : public IEditorDelegate {
public:
    using EditorInitFunc = std::function<void()>;

    // A script text is at most this long; a longer one is cut and so cannot run.
    static constexpr std::size_t kMaxScriptLength = 1048576;

    WebViewEditorDelegate(int nParams, int editorWidth, int editorHeight);

    // Run each time a new web view is ready to load the page.
    void SetEditorInitFunc(EditorInitFunc func) { mEditorInitFunc = std::move(func); }
    const EditorInitFunc& GetEditorInitFunc() const { return mEditorInitFunc; }

    // --- The platform's editor window ---------------------------------------------------------------------------
    // The window opened with this web view; screenScale is its display's scale factor (1.0 at 100 %).
    void AttachWebView(IWebViewImpl* webView, double screenScale = 1.0);
    // The window closed: scripts are dropped from now on. The plug-in's editor-closed callback is not delivered.
    void DetachWebView() { mWebView = nullptr; }
    IWebViewImpl* GetWebView() const { return mWebView; }
    // The web view can load a page: runs the editor-init function.
    void OnWebViewReady();
    // Hands a page to the web view (the editor-init function's job).
    void LoadHTML(const std::string& html);
    // The page has loaded and its scripts have run: parameter list to the page, then the plug-in's editor-opened
    // callback.
    void OnWebContentLoaded();
    // One message posted by the page, as JSON text. What cannot be understood is ignored.
    void DispatchPageMessage(std::string_view jsonText);
    // Key presses from the page. The defaults take no action and report the key as not handled.
    // Each flavour's (seam file per flavour): on Windows a space-bar press goes on to the thread's message queue.
    virtual bool OnPageKeyDown(const IKeyPress& key);
    virtual bool OnPageKeyUp(const IKeyPress& key);

    // --- The idle timer (driven by the host stand-ins and tests) -------------------------------------------------
    // One tick: parameter values queued for the editor go to the page, then the plug-in's idle callback.
    void OnIdleTimer();
    // Fires the ticks that fall into the given stretch of time, at the flavour's timer period.
    void AdvanceIdleClock(int milliseconds);

    // --- Scripts to the page ------------------------------------------------------------------------------------
    // A parameter's real value; the page gets it normalised (stepped, clamped, shaped, limited to 0..1).
    void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);
    void SendControlValueFromDelegate(int ctrlTag, double value);
    void SendArbitraryMsgFromDelegate(int msgTag, int dataSize, const void* data);
    void SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data);
    void SendMidiMsgFromDelegate(int status, int data1, int data2);
    // The JSON value, serialised compactly, as a tagged message with tag -1.
    void SendJSONFromDelegate(const nlohmann::json& value);

    // --- Size ---------------------------------------------------------------------------------------------------
    // The page asks for a new size in page pixels; each flavour maps it to its web view and window.
    void ResizeEditorFromPage(int width, int height);
    // The editor takes the size; with needsPlatformResize the host's window is asked for it when it differs.
    void EditorResize(int width, int height, bool needsPlatformResize);
    int GetEditorWidth() const { return mEditorWidth; }
    int GetEditorHeight() const { return mEditorHeight; }
    // How often the host's window has been asked to change its size.
    int NHostWindowResizes() const { return mHostWindowResizes; }
    struct Rect { int x = 0, y = 0, width = 0, height = 0; };
    // The frame of the macOS editor's own view, which holds the web view.
    Rect GetEditorViewFrame() const { return mEditorViewFrame; }

    // --- Callbacks for the plug-in ------------------------------------------------------------------------------
    // A tagged message from the page.
    virtual bool OnMessageFromPage(int /*msgTag*/, int /*ctrlTag*/, int /*dataSize*/, const void* /*data*/)
    {
        return false;
    }
    // The idle timer, on the main thread, whether or not the editor is open.
    virtual void OnIdleTick() {}
    // The page asks for a parameter change, a gesture begin or end; the plug-in base passes them to the host.
    virtual void SetParameterValueFromUI(int /*paramIdx*/, double /*normalizedValue*/) {}
    virtual void BeginInformHostOfParamChangeFromUI(int /*paramIdx*/) {}
    virtual void EndInformHostOfParamChangeFromUI(int /*paramIdx*/) {}

    // --- The page-script queue (macOS) --------------------------------------------------------------------------
    // Evaluates the script (on the main thread) when a page has announced itself, else keeps it until one does.
    void EvaluateScriptWhenReady(const std::string& script) { mPageScripts.EvaluateScriptWhenReady(script); }
    // Main thread: evaluates and empties the queue.
    void FlushPendingScripts() { mPageScripts.FlushPendingScripts(); }

private:
    // Each flavour's delivery of a finished script (seam file per flavour).
    void DeliverScript(const std::string& script);
    // Each flavour's step once the parameter list is out: on macOS the queue's release (seam file per flavour).
    void ReleaseHeldScripts();
    void SendScript(std::string script);
    // The main thread of each flavour's platform, for the page-script queue (seam file per flavour).
    static PageScriptQueue::MainThread PlatformMainThread();

    EditorInitFunc mEditorInitFunc;
    IWebViewImpl* mWebView = nullptr;
    double mScreenScale = 1.0;
    int mEditorWidth;
    int mEditorHeight;
    int mHostWindowResizes = 0;
    Rect mEditorViewFrame;
    int mIdleClockMs = 0;
    // Holds pageReady; the macOS flavour sends every script through it.
    PageScriptQueue mPageScripts;
};
