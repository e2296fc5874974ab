#include "CredentialsPlugin.h"

#include "calls/Invocation.h"
#include "platform/GRefPtr.h"

#include <libsecret/secret.h>
#include <memory>

namespace quill::shell {
QUILL_DEFINE_GUNIQUE_DELETER(SecretValue, secret_value_unref)
}

namespace quill::plugins {

namespace {

SecretSchema const token_schema = {
    "com.quill-mere.app.GitToken",
    SECRET_SCHEMA_NONE,
    {
        { "purpose", SECRET_SCHEMA_ATTRIBUTE_STRING },
        { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// The same entry matched by its attribute alone. A keyring that was never unlocked since the store
// started matches a search by the schema's name against none of its items, so such a search would
// read a locked token as no token; by the attribute, its items show up, locked.
SecretSchema const token_search_schema = {
    "com.quill-mere.app.GitToken",
    SECRET_SCHEMA_DONT_MATCH_NAME,
    {
        { "purpose", SECRET_SCHEMA_ATTRIBUTE_STRING },
        { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
    },
    0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

constexpr char const* purpose = "git-token";

// Carries the responder through one asynchronous store call; adopted on the callback's first line.
struct PendingCall {
    std::shared_ptr<shell::Responder> responder;
    std::string token; // write only: to keep it out of error texts
    int searches = 0; // a read: the searches made so far
};

// A write replaces or removes the entry between a search and the load of its secret; a read that
// meets that searches again, and then sees the entry as it is after the write.
constexpr int max_searches = 5;

// libsecret reports an entry removed under it as an unknown method or object of the bus.
bool entry_vanished(GError const* error)
{
    return error
        && (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT) || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD)
            || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_OBJECT));
}

void search_token(PendingCall* pending);

// A locked entry is a failure to report, never "no token": the page would take it for an empty
// store. The search doesn't ask to unlock: an unlock prompt that no one can answer (no prompter
// on the bus) would hold the call for ever.
void on_search(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
    shell::GErrorSlot error;
    auto items = shell::adopt_gref_list<SecretItem>(secret_service_search_finish(nullptr, result, error.out()));
    if (entry_vanished(error.get()) && call->searches < max_searches)
        return search_token(call.release());
    if (error)
        return call->responder->reject(credential_failure_text("read", error.message(), ""));
    // An unlocked entry of this schema is the token. A locked item hides its schema: it may be
    // the token, so it is reported rather than passed over.
    SecretItem* item = nullptr;
    bool locked = false;
    for (auto const& found : items) {
        if (secret_item_get_locked(found.get())) {
            locked = true;
            continue;
        }
        shell::GCharPtr schema(secret_item_get_schema_name(found.get()));
        if (!item && g_strcmp0(schema.get(), token_schema.name) == 0)
            item = found.get();
    }
    if (!item && locked)
        return call->responder->reject(credential_failure_text("read", "the keyring is locked", ""));
    if (!item)
        return call->responder->resolve(nullptr);
    shell::GUniquePtr<SecretValue> value(secret_item_get_secret(item));
    if (!value && call->searches < max_searches)
        return search_token(call.release());
    if (!value)
        return call->responder->reject(credential_failure_text("read", "the stored entry holds no secret", ""));
    char const* text = secret_value_get_text(value.get());
    if (!text)
        return call->responder->reject(credential_failure_text("read", "the stored entry is not text", ""));
    call->responder->resolve(std::string(text));
}

void on_store(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
    shell::GErrorSlot error;
    secret_password_store_finish(result, error.out());
    if (error)
        return call->responder->reject(credential_failure_text("store", error.message(), call->token));
    call->responder->resolve(nullptr);
}

void on_clear(GObject*, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<PendingCall> call(static_cast<PendingCall*>(data));
    shell::GErrorSlot error;
    // FALSE without an error: there was nothing to remove.
    secret_password_clear_finish(result, error.out());
    if (error)
        return call->responder->reject(credential_failure_text("remove", error.message(), ""));
    call->responder->resolve(nullptr);
}

void search_token(PendingCall* pending)
{
    ++pending->searches;
    shell::GUniquePtr<GHashTable> attributes(secret_attributes_build(&token_search_schema, "purpose", purpose, nullptr));
    auto flags = SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS);
    secret_service_search(nullptr, &token_search_schema, attributes.get(), flags, nullptr, on_search, pending);
}

void read_token(shell::Invocation& call)
{
    search_token(new PendingCall { call.responder, {} });
}

void write_token(shell::Invocation& call)
{
    auto token = read_token_argument(call);
    if (token.is_error())
        return call.responder->reject(token.error().message);
    // The store keeps C strings: a NUL would silently cut the token short.
    if (token.value().find('\0') != std::string::npos)
        return call.responder->reject(credential_failure_text("store", "the token holds a NUL character", ""));
    if (token.value().empty()) {
        auto* pending = new PendingCall { call.responder, {} };
        secret_password_clear(&token_schema, nullptr, on_clear, pending, "purpose", purpose, nullptr);
        return;
    }
    auto* pending = new PendingCall { call.responder, token.release_value() };
    secret_password_store(&token_schema, SECRET_COLLECTION_DEFAULT, "Quillmere Git token", pending->token.c_str(), nullptr, on_store, pending,
        "purpose", purpose, nullptr);
}

} // namespace

Result<std::string> read_token_argument(shell::Invocation const& call)
{
    return call.string_arg("token");
}

std::string credential_failure_text(std::string_view action, std::string message, std::string_view token)
{
    if (!token.empty()) {
        for (auto at = message.find(token); at != std::string::npos; at = message.find(token, at))
            message.replace(at, token.size(), "****");
    }
    return "credential store: could not " + std::string(action) + " the Git token: " + message;
}

Result<shell::Plugin> make_credentials_plugin()
{
    return shell::PluginBuilder("credentials")
        .command_handler([](shell::Invocation& call) {
            if (call.command == "read_token")
                read_token(call);
            else if (call.command == "write_token")
                write_token(call);
            else
                return shell::CommandOutcome::UnknownCommand;
            return shell::CommandOutcome::Handled;
        })
        .finish();
}

} // namespace quill::plugins
