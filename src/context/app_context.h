#pragma once

// The compiled-in description of the application that the shell needs at start-up.
// (Its members are filled in with the context module.)

namespace tandrel::context {

// Web UI files compiled into the program; this host embeds none.
struct EmbeddedAssets {};

struct AppContext;

// Builds the context from constants only. Runs once, on a thread of its own.
AppContext build_app_context(EmbeddedAssets assets);

}  // namespace tandrel::context
