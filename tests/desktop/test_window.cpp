// A window that records what it receives, for the desktop tests: every key press (key name and
// the modifiers held) and focus change as lines of <dir>/events, and, when <dir>/request appears,
// the text of its text view in <dir>/text; its process id in <dir>/pid. Usage: desktop_test_window
// <dir> <title> [<class>]
#include <gtk/gtk.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

std::string g_dir;
FILE* g_events = nullptr;
GtkTextBuffer* g_buffer = nullptr;

void note(const std::string& line) {
    std::fputs((line + "\n").c_str(), g_events);
    std::fflush(g_events);
}

gboolean on_key(GtkWidget*, GdkEventKey* e, gpointer) {
    const char* name = gdk_keyval_name(e->keyval);
    std::string line =
        std::string("key ") + (name ? name : "(none) " + std::to_string(e->hardware_keycode));
    if (e->state & GDK_CONTROL_MASK) line += " ctrl";
    if (e->state & GDK_SHIFT_MASK) line += " shift";
    if (e->state & GDK_MOD1_MASK) line += " alt";
    if (e->state & (GDK_SUPER_MASK | GDK_MOD4_MASK)) line += " super";
    note(line);
    return FALSE;
}

gboolean on_focus(GtkWidget*, GdkEventFocus* e, gpointer) {
    note(e->in ? "focus-in" : "focus-out");
    return FALSE;
}

// Asked for by creating <dir>/request: polled, so no signal can end the window early.
gboolean dump_text(gpointer) {
    std::string request = g_dir + "/request";
    if (std::remove(request.c_str()) != 0) return G_SOURCE_CONTINUE;
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(g_buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(g_buffer, &start, &end, TRUE);
    std::string tmp = g_dir + "/text.tmp";
    g_file_set_contents(tmp.c_str(), text, -1, nullptr);
    std::rename(tmp.c_str(), (g_dir + "/text").c_str());
    g_free(text);
    return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    g_dir = argv[1];
    if (argc > 3) g_set_prgname(argv[3]);
    gtk_init(&argc, &argv);
    g_events = std::fopen((g_dir + "/events").c_str(), "a");
    if (!g_events) return 1;
    std::string pid = std::to_string(getpid());
    g_file_set_contents((g_dir + "/pid").c_str(), pid.c_str(), -1, nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), argv[2]);
    gtk_window_set_default_size(GTK_WINDOW(window), 400, 300);
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_accepts_tab(GTK_TEXT_VIEW(view), TRUE);
    g_buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), nullptr);
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), nullptr);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    g_timeout_add(10, dump_text, nullptr);
    gtk_widget_show_all(window);
    gtk_widget_grab_focus(view);
    note("shown");
    gtk_main();
    note("closed");
    return 0;
}
