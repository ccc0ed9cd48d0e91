// The yardstick: a bare GTK window with a WebKitGTK view on the UI source whose page-world
// handler "tandrel" answers every message with a fixed refusal without reading it. What the
// flood costs here is WebKit's own transfer.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static gboolean refuse(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                       gpointer) {
    JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value),
                                            "{\"ok\":false,\"payload\":\"refused\"}");
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1100, 740);
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "tandrel",
                                                                           nullptr);
    g_signal_connect(content, "script-message-with-reply-received::tandrel", G_CALLBACK(refuse),
                     nullptr);
    GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "http://127.0.0.1:1420/");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
