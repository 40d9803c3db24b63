#pragma once

#include "platform/framework/PluginFlavourBase.h"

#include <memory>
#include <string>
#include <vector>

// The editor window a host opens for the plug-in, with the platform web view inside it as each deliverable sets it
// up. The page itself runs elsewhere (a browser driven by the tests): this side reports what the plug-in asked of
// the web view and takes in what the page did.
class EditorWindow {
public:
    struct InjectedScript {
        std::string source;
        bool atDocumentEnd = false;  // else at document start
    };
    struct Frame {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator!=(const Frame& other) const
        {
            return x != other.x || y != other.y || width != other.width || height != other.height;
        }
    };
    // A window message posted by the editor: to the host's window, or to the posting thread's own queue.
    struct KeyPost {
        bool toHostWindow = false;
        unsigned message = 0;
        unsigned long long wParam = 0;
        long long lParam = 0;
    };

    // Opens the window and its web view for the plug-in, which loads its page into it. One per flavour.
    static std::unique_ptr<EditorWindow> Open(PluginFlavourBase& plugin, int width, int height, double screenScale);
    virtual ~EditorWindow() = default;

    // The scripts the web view runs in every document, in the order they were added.
    virtual std::vector<InjectedScript> InjectedScripts() const = 0;
    // Every page handed to the web view so far, as UTF-8 text.
    virtual std::vector<std::string> LoadedPages() const = 0;
    // The web view finished loading its page.
    virtual void NavigationFinished(bool success) = 0;
    // The page posted a message; jsonText is the posted value as JSON text.
    virtual void PagePosted(const std::string& jsonText) = 0;
    // Runs what was handed to the main thread from elsewhere.
    virtual void RunMainThreadTasks() = 0;
    // The scripts the web view was asked to evaluate since the last call, in order, as UTF-8 text.
    virtual std::vector<std::string> TakeEvaluatedScripts() = 0;
    virtual std::vector<KeyPost> TakeKeyPosts() = 0;
    virtual Frame WebViewFrame() const = 0;
};
