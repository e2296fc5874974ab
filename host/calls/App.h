#pragma once

#include <memory>
#include <string_view>
#include <string>
#include <typeindex>
#include <utility>

typedef struct _GtkWindow GtkWindow;
typedef struct _WebKitWebView WebKitWebView;

namespace quill::shell {

struct Plugin;

// What a plug-in sees of the running application. Used on the event-loop thread only, except
// state(), which returns shared values that document their own threading.
class App {
public:
    virtual ~App() = default;

    // Shared state placed by setup steps (the children record, the file-system scope, ...).
    template<typename T>
    void manage(std::shared_ptr<T> value) { manage_erased(typeid(T), std::move(value)); }

    template<typename T>
    std::shared_ptr<T> state() const { return std::static_pointer_cast<T>(state_erased(typeid(T))); }

    // The registered plug-in of that name (store order and core plug-ins included), or null.
    virtual Plugin const* find_plugin(std::string_view name) const = 0;

    // This run's invoke key, for checks that must compare it.
    virtual std::string const& invoke_key() const = 0;

    // The main window and its web view; null before the window exists or after it is gone.
    virtual GtkWindow* main_window() const = 0;
    virtual WebKitWebView* main_webview() const = 0;

    // The folder that holds this application's persistent data (the web view's local storage among
    // it): the user data folder + the application identifier, or the profile folder a test gave.
    virtual std::string const& data_dir() const = 0;

protected:
    virtual void manage_erased(std::type_index, std::shared_ptr<void>) = 0;
    virtual std::shared_ptr<void> state_erased(std::type_index) const = 0;
};

} // namespace quill::shell
