#pragma once

// The harness's answer to folder pickers (--pick DIR, repeatable): every folder-choosing dialog
// that opens is answered through the real GTK dialog with the next folder given, or cancelled
// when none is left. Event-loop thread only. Header-only so that plug-in tests can use it too.

#include "platform/GUniquePtr.h"

#include <deque>
#include <gtk/gtk.h>
#include <string>
#include <utility>

namespace quill::harness {

class PickAnswerer {
public:
    explicit PickAnswerer(std::deque<std::string> folders)
        : m_folders(std::move(folders))
    {
    }
    PickAnswerer(PickAnswerer const&) = delete;
    PickAnswerer& operator=(PickAnswerer const&) = delete;
    ~PickAnswerer()
    {
        if (m_source)
            g_source_remove(m_source);
    }

    // Looks for new dialogs every 50 ms on the default main context.
    void start()
    {
        if (!m_source)
            m_source = g_timeout_add(50, poll, this);
    }

    int answered() const { return m_answered; }
    std::size_t folders_left() const { return m_folders.size(); }

private:
    static gboolean poll(gpointer data)
    {
        auto* self = static_cast<PickAnswerer*>(data);
        shell::GUniquePtr<GList> toplevels(gtk_window_list_toplevels());
        for (GList* item = toplevels.get(); item; item = item->next) {
            if (!GTK_IS_FILE_CHOOSER_DIALOG(item->data) || !gtk_widget_get_mapped(GTK_WIDGET(item->data)))
                continue;
            self->step(GTK_DIALOG(item->data));
        }
        return G_SOURCE_CONTINUE;
    }

    // A dialog moves to its folder asynchronously, so the answer comes in two steps: set the
    // folder, then accept once the dialog shows it (or after a second, whatever it shows).
    void step(GtkDialog* dialog)
    {
        auto* object = G_OBJECT(dialog);
        if (g_object_get_data(object, "quill-pick-answered"))
            return;
        auto* pending = static_cast<std::string*>(g_object_get_data(object, "quill-pick-folder"));
        auto* chooser = GTK_FILE_CHOOSER(dialog);
        if (!pending) {
            ++m_answered;
            if (m_folders.empty()) {
                g_object_set_data(object, "quill-pick-answered", GINT_TO_POINTER(1));
                gtk_dialog_response(dialog, GTK_RESPONSE_CANCEL);
                return;
            }
            pending = new std::string(std::move(m_folders.front()));
            m_folders.pop_front();
            g_object_set_data_full(object, "quill-pick-folder", pending, [](gpointer text) { delete static_cast<std::string*>(text); });
            gtk_file_chooser_unselect_all(chooser);
            gtk_file_chooser_set_current_folder(chooser, pending->c_str());
            return;
        }
        int polls = GPOINTER_TO_INT(g_object_get_data(object, "quill-pick-polls")) + 1;
        g_object_set_data(object, "quill-pick-polls", GINT_TO_POINTER(polls));
        shell::GUniquePtr<char> shown(gtk_file_chooser_get_current_folder(chooser));
        bool there = shown && *pending == shown.get();
        if (!there && polls < 20)
            return;
        g_object_set_data(object, "quill-pick-answered", GINT_TO_POINTER(1));
        // In folder mode, accepting with nothing selected chooses the current folder.
        gtk_dialog_response(dialog, GTK_RESPONSE_ACCEPT);
    }

    std::deque<std::string> m_folders;
    guint m_source { 0 };
    int m_answered { 0 };
};

} // namespace quill::harness
