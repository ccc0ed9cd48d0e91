#pragma once

#include "shell/gtk/builtin_env.h"
#include "shell/gtk/main_thread.h"
#include "shell/posted_event_sink.h"

namespace tandrel::shell::gtk {

// App::emit from any thread: the event reaches the page's listeners on the GTK main loop.
using GtkEventSink = PostedEventSink<BuiltinEnv, post_to_main>;

}  // namespace tandrel::shell::gtk
