// quill-drag-source URI: a small window at x 900, beside the app's window, whose whole area drags URI
// as a web link (text/uri-list, _NETSCAPE_URL, text/plain), as a browser's address bar does. It ends
// when its drag ends.
#include <gtk/gtk.h>

namespace {

// These values are the info fields of the entries at the targets table, so data_get can tell which
// format was asked for.
enum Target : guint { UriList, NetscapeUrl, Text };

// Points into argv, which lives for the whole run.
char const* dragged_uri = nullptr;

void data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint target, guint, gpointer)
{
    if (target == UriList) {
        // gtk_selection_data_set_uris takes a null-terminated list.
        char const* uris[] = { dragged_uri, nullptr };
        gtk_selection_data_set_uris(data, const_cast<char**>(uris));
    } else if (target == NetscapeUrl) {
        // This format is the URL, a newline, then a title, here "link".
        gchar* text = g_strdup_printf("%s\nlink", dragged_uri);
        // Format 8 means bytes; the length leaves out the closing NUL.
        gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, reinterpret_cast<guchar const*>(text), int(strlen(text)));
        g_free(text);
    } else {
        gtk_selection_data_set_text(data, dragged_uri, -1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // gtk_init runs before the argument count is checked because it removes GTK's own options from
    // argv.
    gtk_init(&argc, &argv);
    if (argc != 2) {
        g_printerr("usage: quill-drag-source URI\n");
        return 2;
    }
    dragged_uri = argv[1];
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "quill-drag-source");
    gtk_window_set_default_size(GTK_WINDOW(window), 80, 80);
    gtk_window_move(GTK_WINDOW(window), 900, 0);
    // The event box has its own window, so button presses anywhere in it can start the drag.
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    GtkTargetEntry targets[] = { { const_cast<char*>("text/uri-list"), 0, UriList }, { const_cast<char*>("_NETSCAPE_URL"), 0, NetscapeUrl },
        { const_cast<char*>("text/plain"), 0, Text } };
    // A drag starts with the first button and offers copy or link.
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, targets, G_N_ELEMENTS(targets), GdkDragAction(GDK_ACTION_COPY | GDK_ACTION_LINK));
    g_signal_connect(area, "drag-data-get", G_CALLBACK(data_get), nullptr);
    // The unary + turns the capture-less lambda into a function pointer for G_CALLBACK; quitting
    // on drag-end ends the program after one drag, whatever its result.
    g_signal_connect(area, "drag-end", G_CALLBACK(+[](GtkWidget*, GdkDragContext*, gpointer) { gtk_main_quit(); }), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
