#pragma once

#include "platform/GUniquePtr.h"

#include <webkit2/webkit2.h>

namespace quill::shell {

// WebKitGTK's boxed types, kept apart so that GLib-only code needn't include WebKit.
QUILL_DEFINE_GUNIQUE_DELETER(WebKitUserScript, webkit_user_script_unref)
QUILL_DEFINE_GUNIQUE_DELETER(WebKitUserStyleSheet, webkit_user_style_sheet_unref)
QUILL_DEFINE_GUNIQUE_DELETER(WebKitScriptMessageReply, webkit_script_message_reply_unref)

} // namespace quill::shell
