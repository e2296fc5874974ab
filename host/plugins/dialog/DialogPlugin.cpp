#include "DialogPlugin.h"

#include "calls/App.h"
#include "calls/Invocation.h"
#include "platform/Executor.h"
#include "platform/GRefPtr.h"
#include "platform/MainThread.h"
#include "plugins/fs/FsScope.h"

#include <cstdio>
#include <gtk/gtk.h>

namespace quill::plugins {

namespace {

// Lives from show until the response; owns the native dialog.
struct PendingPick {
    shell::GRefPtr<GtkFileChooserNative> dialog;
    std::shared_ptr<shell::Responder> responder;
    std::shared_ptr<FsScope> scope;
    FsScope::Depth depth;
};

void on_response(GtkNativeDialog* dialog, int response, gpointer data)
{
    std::unique_ptr<PendingPick> pick(static_cast<PendingPick*>(data));
    g_signal_handlers_disconnect_by_data(dialog, data);

    std::optional<std::string> folder;
    if (response == GTK_RESPONSE_ACCEPT) {
        if (shell::GCharPtr filename { gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)) })
            folder = filename.get();
    }
    // The dialog is still finishing its own response; release it once that is over.
    shell::post_to_main([dialog = std::move(pick->dialog)] { });

    if (response != GTK_RESPONSE_ACCEPT)
        return pick->responder->resolve(nullptr);
    if (!folder)
        return pick->responder->reject("the chosen folder is not a local folder");

    // File names are bytes, the page's texts UTF-8: such a folder could neither be answered nor
    // kept, so it is refused before it enters the scope.
    if (!g_utf8_validate(folder->c_str(), -1, nullptr))
        return pick->responder->reject("the folder name is not valid UTF-8: " + display_name(*folder));

    // Admitted at once, so the page's next calls pass; kept on disk off the loop, then answered.
    pick->scope->admit_folder(*folder, pick->depth);
    auto queued = shell::Executor::shared().spawn([scope = pick->scope, responder = pick->responder, depth = pick->depth, folder = *folder] {
        if (auto kept = scope->keep_picked_folder(folder, depth); kept.is_error())
            std::fprintf(stderr, "quillmere: %s\n", kept.error().message.c_str());
        responder->resolve(folder);
    });
    if (queued.is_error())
        pick->responder->reject(queued.error().message);
}

Result<bool> flag(nlohmann::json const& options, char const* name)
{
    if (!options.contains(name) || options[name].is_null())
        return false;
    if (!options[name].is_boolean())
        return make_error(std::string("invalid args `options` for command `open`: `") + name + "` must be a boolean");
    return options[name].get<bool>();
}

} // namespace

Result<FolderPick> read_open_options(shell::Invocation const& call)
{
    auto options = call.optional_arg("options").value_or(nlohmann::json::object());
    if (!options.is_object())
        return call.invalid_arg("options", "expected a map");
    bool directory = QUILL_TRY(flag(options, "directory"));
    bool multiple = QUILL_TRY(flag(options, "multiple"));
    bool recursive = QUILL_TRY(flag(options, "recursive"));
    if (!directory || multiple)
        return make_error("only the choice of a single folder is supported");
    return FolderPick { recursive };
}

namespace {

Result<void> open(shell::Invocation& call)
{
    bool recursive = QUILL_TRY(read_open_options(call)).recursive;
    auto scope = call.app ? call.app->state<FsScope>() : nullptr;
    if (!scope)
        return make_error("the file-system scope is not set up");

    auto* parent = call.app->main_window();
    auto dialog = shell::adopt_gref(gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr));
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog.get()), TRUE);
    gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog.get()), TRUE);
    auto* pick = new PendingPick { dialog, call.responder, std::move(scope), recursive ? FsScope::Depth::Everything : FsScope::Depth::DirectEntries };
    g_signal_connect(dialog.get(), "response", G_CALLBACK(on_response), pick);
    // Returns at once; the answer comes with the response signal, the loop runs meanwhile.
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog.get()));
    return {};
}

} // namespace

Result<shell::Plugin> make_dialog_plugin()
{
    return shell::PluginBuilder("dialog")
        .init_script(dialog_init_script)
        .command_handler([](shell::Invocation& call) {
            if (call.command != "open")
                return shell::CommandOutcome::UnknownCommand;
            if (auto shown = open(call); shown.is_error())
                call.responder->reject(shown.error().message);
            return shell::CommandOutcome::Handled;
        })
        .finish();
}

} // namespace quill::plugins
