#include "context/app_context.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "context/default_icon.h"

namespace tandrel::context {
namespace {

class AppContextTest : public ::testing::Test {
protected:
    AppContext ctx = build_app_context({});
};

TEST_F(AppContextTest, DescribesTheApplication) {
    const auto& d = ctx.description;
    EXPECT_EQ(d.product_name, "Tandrel");
    EXPECT_EQ(d.version, "0.4.1");
    EXPECT_EQ(d.identifier, "dev.tandrel.app");
    EXPECT_EQ(d.frontend_dist, "../dist");
    EXPECT_EQ(d.icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                 "icons/128x128@2x.png", "icons/icon.icns",
                                                 "icons/icon.ico"}));
    EXPECT_TRUE(d.plugins.empty());
    EXPECT_FALSE(d.csp);
    EXPECT_FALSE(d.tray_icon);
    EXPECT_TRUE(d.capabilities.empty());
    EXPECT_TRUE(d.asset_protocol_scope.empty());
    EXPECT_EQ(d.bundle, Bundle{});
}

TEST_F(AppContextTest, HasOneMainWindowWithTheChosenValues) {
    ASSERT_EQ(ctx.description.windows.size(), 1u);
    const WindowSettings& w = ctx.main_window();
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.page, (WindowPage{WindowPage::Kind::App, "index.html"}));
    EXPECT_EQ(w.title, "Tandrel");
    EXPECT_EQ(w.inner_size, (LogicalSize{1100, 740}));
    EXPECT_EQ(w.min_inner_size, (LogicalSize{880, 600}));
    EXPECT_FALSE(w.max_inner_size);
    EXPECT_EQ(w.background_color, (Rgba{10, 10, 10, 255}));
    EXPECT_FALSE(w.position);
    EXPECT_FALSE(w.center);
    EXPECT_FALSE(w.maximized);
    EXPECT_FALSE(w.fullscreen);
    EXPECT_TRUE(w.create && w.visible && w.focus && w.focusable);
    EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable);
    EXPECT_TRUE(w.decorations && w.shadow);
    EXPECT_FALSE(w.transparent || w.always_on_top || w.always_on_bottom || w.skip_taskbar ||
                 w.content_protected || w.visible_on_all_workspaces || w.prevent_overflow);
    EXPECT_FALSE(w.theme);
    EXPECT_TRUE(w.drag_drop_enabled && w.javascript_enabled && w.general_autofill_enabled);
    EXPECT_FALSE(w.zoom_hotkeys_enabled || w.browser_extensions_enabled || w.incognito ||
                 w.use_https_scheme);
    EXPECT_FALSE(w.devtools);
    EXPECT_FALSE(w.user_agent || w.proxy_url || w.data_directory || w.additional_browser_args);
}

// The first navigation goes to the server's root, never to ".../index.html".
TEST_F(AppContextTest, MainPageOpensTheDevelopmentServerRoot) {
    const Url& dev = ctx.description.dev_server_url;
    EXPECT_EQ(dev.scheme, "http");
    EXPECT_EQ(dev.host, "127.0.0.1");
    EXPECT_EQ(dev.port, 1420);
    EXPECT_EQ(dev.path, "/");
    EXPECT_EQ(page_url(ctx.description, ctx.main_window()), "http://127.0.0.1:1420/");
}

TEST_F(AppContextTest, OtherPagesJoinOntoTheDevelopmentServer) {
    WindowSettings w;
    struct Case {
        WindowPage page;
        const char* url;
    } cases[] = {
        {{WindowPage::Kind::App, "settings.html"}, "http://127.0.0.1:1420/settings.html"},
        {{WindowPage::Kind::App, "/a/b.html"}, "http://127.0.0.1:1420/a/b.html"},
        {{WindowPage::Kind::External, "https://example.com/x"}, "https://example.com/x"},
    };
    for (const auto& c : cases) {
        w.page = c.page;
        EXPECT_EQ(page_url(ctx.description, w), c.url);
    }
}

TEST_F(AppContextTest, PackageInformation) {
    EXPECT_EQ(ctx.package.name, "Tandrel");
    EXPECT_EQ(ctx.package.version, (SemVer{0, 4, 1, "", ""}));
    EXPECT_EQ(ctx.package.short_name, "tandrel");
}

TEST_F(AppContextTest, NoAssetIsEmbedded) {
    EXPECT_EQ(ctx.assets, EmbeddedAssets{});
    for (const char* path : {"index.html", "/index.html", "", "/", "assets/app.js"}) {
        EXPECT_EQ(ctx.assets.find(path), nullptr) << path;
    }
}

TEST(EmbeddedAssetsTest, LookupIgnoresTheLeadingSlash) {
    EmbeddedAssets assets;
    assets.files["index.html"] = {'<', 'p', '>'};
    ASSERT_NE(assets.find("/index.html"), nullptr);
    EXPECT_EQ(assets.find("index.html"), assets.find("/index.html"));
    EXPECT_EQ(assets.find("index.htm"), nullptr);
    auto ctx = build_app_context(std::move(assets));
    EXPECT_NE(ctx.assets.find("index.html"), nullptr);
}

TEST_F(AppContextTest, DefaultIconRefersToTheCompiledInPixels) {
    EXPECT_EQ(ctx.default_window_icon.rgba, kDefaultWindowIcon);
    EXPECT_EQ(ctx.default_window_icon.width, 16u);
    EXPECT_EQ(ctx.default_window_icon.height, 16u);
    EXPECT_EQ(ctx.default_window_icon.bytes().size(), 1024u);
}

TEST_F(AppContextTest, DescriptionFolderIsAnAbsoluteFolderOfTheSources) {
    std::filesystem::path folder(ctx.description_folder);
    EXPECT_TRUE(folder.is_absolute());
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder;
}

TEST_F(AppContextTest, BuildingTwiceGivesEqualValues) {
    AppContext again = build_app_context({});
    EXPECT_EQ(again, ctx);
    EXPECT_EQ(again.permissions.grants, ctx.permissions.grants);
}

}  // namespace
}  // namespace tandrel::context
