/*
 * Answers the path group's operations as text, working lexically on paths apart from the host's
 * directory lookups and the current directory used by resolve. path_command checks the operation
 * name, then hands off to the directory lookup, to joining, or to the single-path handlers. Every
 * string from the page goes through host.path_of before use, and every answer goes out through
 * platform::path_text.
 */
#include <filesystem>
#include <optional>
#include <string>

#include "platform/path_text.h"
#include "shell/builtin_args.h"
#include "shell/builtin_dispatch.h"

namespace tandrel::shell {

namespace {

namespace fs = std::filesystem;

// The application's own folders ("app*") are its identifier inside the plain ones.
std::optional<fs::path> base_directory(BuiltinHost& host, std::string_view name) {
    // Example: appConfig becomes the plain config directory joined with the identifier. A plain
    // directory the host lacks stays empty and is passed on as empty; appLog nests one level
    // deeper, as localData / identifier / logs.
    auto own = [&](std::string_view plain) {
        auto dir = host.known_directory(plain);
        if (dir) *dir /= host.path_of(host.context().description.identifier);
        return dir;
    };
    if (name == "appData") return own("data");
    if (name == "appLocalData") return own("localData");
    if (name == "appConfig") return own("config");
    if (name == "appCache") return own("cache");
    if (name == "appLog") {
        auto dir = own("localData");
        if (dir) *dir /= host.path_of("logs");
        return dir;
    }
    return host.known_directory(name);
}

BuiltinResult text(const fs::path& p) {
    return text_answer(platform::path_text(p));
}

BuiltinResult resolve_directory(BuiltinHost& host, const Request& req) {
    auto name = req.arg_string("directory");
    if (!name) return std::move(name).take_error();
    auto sub = arg_optional_string(req, "path");
    if (!sub) return std::move(sub).take_error();
    auto dir = base_directory(host, *name);
    if (!dir) return err("unknown path: no directory `" + *name + "` on this system");
    // An absent or empty sub path leaves the base as is; lexically_normal folds "..", so a sub
    // path "x/../y" ends as base / y.
    if (*sub && !(*sub)->empty()) *dir /= host.path_of(**sub);
    return text(dir->lexically_normal());
}

BuiltinResult joined(BuiltinHost& host, const Request& req, bool absolute) {
    auto parts = arg_strings(req, "paths");
    if (!parts) return std::move(parts).take_error();
    // resolve starts from the process's current directory, while join starts empty and stays
    // relative unless a part is absolute.
    fs::path out = absolute ? fs::current_path() : fs::path();
    for (const auto& p : *parts)
        out /= host.path_of(p);  // an absolute part starts over, as a shell's cd would
    out = out.lexically_normal();
    // With no parts, out stays empty, and lexically_normal keeps an empty path empty, so "." is
    // answered instead.
    return text(out.empty() ? fs::path(".") : out);
}

BuiltinResult one_path(std::string_view op, const fs::path& p) {
    if (op == "normalize") {
        fs::path n = p.lexically_normal();
        return text(n.empty() ? fs::path(".") : n);
    }
    if (op == "is_absolute") return json::Value(p.is_absolute());
    const std::string shown = platform::path_text(p);
    if (op == "dirname") {
        // A root is its own parent_path, but it has no directory part above it.
        fs::path parent = p.parent_path();
        // Example: "/" has parent "/" and "notes.txt" has an empty parent, so both are refused;
        // "/a/b" gives "/a".
        if (parent.empty() || parent == p) return err("path `" + shown + "` has no parent");
        return text(parent);
    }
    // extname
    std::string ext = platform::path_text(p.extension());
    // extension() keeps the dot: "a.tar.gz" gives ".gz" and the answer "gz", while "a." gives "."
    // and ".bashrc" gives nothing, so both of those are refused.
    if (ext.size() < 2) return err("path `" + shown + "` has no extension");
    return text_answer(ext.substr(1));
}

BuiltinResult basename(const Request& req, const fs::path& p) {
    auto ext = arg_optional_string(req, "ext");
    if (!ext) return std::move(ext).take_error();
    std::string name = platform::path_text(p.filename());
    // A path ending in a separator, such as "dir/", has an empty filename and is refused.
    if (name.empty()) return err("path `" + platform::path_text(p) + "` has no base name");
    // The suffix is cut only when something is left: "x.txt" with ".txt" gives "x", but ".txt"
    // with ".txt" stays whole.
    if (*ext && name.size() > (*ext)->size() && name.ends_with(**ext)) {
        name.resize(name.size() - (*ext)->size());
    }
    return text_answer(name);
}

}  // namespace

BuiltinResult path_command(BuiltinHost& host, std::string_view op, const Request& req) {
    if (op == "resolve_directory") return resolve_directory(host, req);
    if (op == "resolve") return joined(host, req, true);
    if (op == "join") return joined(host, req, false);
    // Unknown operations are refused before "path" is read, so the error names the command rather
    // than a missing argument.
    if (op != "normalize" && op != "is_absolute" && op != "dirname" && op != "extname" &&
        op != "basename") {
        return err(command_not_found(req.name()));
    }
    auto path = req.arg_string("path");
    if (!path) return std::move(path).take_error();
    if (op == "basename") return basename(req, host.path_of(*path));
    return one_path(op, host.path_of(*path));
}

}  // namespace tandrel::shell
