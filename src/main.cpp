/*
 * Starts the application on a GTK backend; app::run's result becomes the exit status.
 */
#include "app/run.h"
#include "shell/gtk/gtk_backend.h"

int main() {
    tandrel::shell::gtk::GtkBackend backend;
    return tandrel::app::run(backend);
}
