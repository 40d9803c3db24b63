#pragma once

#include "platform/framework/HostSession.h"
#include "platform/framework/IWebViewImpl.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

// One plug-in instance for a whole fuzzing run, with its settings folder in a scratch place that is removed at
// exit and a web view that forgets what it is given. The console lines of the editor go nowhere.
class FuzzSession {
public:
    static FuzzSession& Get()
    {
        static FuzzSession session;
        return session;
    }
    PluginFlavourBase& Plugin() { return mSession->Plugin(); }

private:
    class ForgetfulWebView : public IWebViewImpl {
    public:
        void EvaluateJavaScript(const std::string&) override {}
        void LoadHTML(const std::string&) override {}
        void SetWebViewBounds(int, int, int, int) override {}
    };

    FuzzSession()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "vardek-fuzz-XXXXXX").string();
        static std::string root = mkdtemp(pattern.data());
        setenv("VARDEK_SETTINGS_DIR", root.c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        });
        std::freopen("/dev/null", "w", stdout);
        mSession = HostSession::Create();
        Plugin().AttachWebView(&mWebView, 1.5);
        Plugin().OnWebContentLoaded();
    }

    ForgetfulWebView mWebView;
    std::unique_ptr<HostSession> mSession;
};
