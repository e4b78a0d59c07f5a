#include "platform/linux/webkit_error_page.h"

#include <glib.h>

namespace brindova::platform::linux_gtk {
namespace {

// Text as HTML: markup characters and quotes become entities, and bytes that
// are not UTF-8 are replaced, so nothing in it can open a tag or an attribute.
std::string escaped(std::string_view text) {
    gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    gchar* markup = g_markup_escape_text(valid, -1);
    std::string result(markup);
    g_free(markup);
    g_free(valid);
    return result;
}

}  // namespace

std::string load_error_page(std::string_view address, std::string_view reason) {
    // WebKit's own error page has no background, so its black text would sit
    // on the slot's dark background.
    std::string page = R"(<!doctype html>
<html lang="pt-BR"><head><meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<title>Página indisponível</title>
<style>
html{background:#0F1117;color:#E8EAF0;font:16px/1.5 "DejaVu Sans","Noto Sans",sans-serif}
body{margin:0;padding:32px}
h1{font-size:20px;font-weight:bold;margin:0 0 12px}
p{margin:0 0 8px;overflow-wrap:anywhere}
.address{color:#FFFFFF}
.reason{color:#C9CDD8}
</style></head><body>
<h1>Não foi possível abrir a página</h1>
<p class="address">)";
    page += escaped(address);
    page += R"(</p>
<p class="reason">)";
    page += escaped(reason);
    page += R"(</p>
</body></html>
)";
    return page;
}

}  // namespace brindova::platform::linux_gtk
