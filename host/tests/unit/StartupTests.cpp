/*
 * Checks two startup rules: the order in which plug-in names register, and that create_context
 * runs its builder on a separate thread named context_thread_name with an 8 MiB stack. The builder
 * lambda records what it sees on that thread, then delegates to make_application_context so the
 * returned context can be checked too.
 */
#include "startup/Startup.h"

#include <gtest/gtest.h>
#include <pthread.h>

using namespace quill;

TEST(Startup, RegistersThePluginsInOrder)
{
    EXPECT_EQ(startup::registered_plugin_names(), (std::vector<std::string> { "os", "shell", "dialog", "fs", "opener", "credentials" }));
}

TEST(Startup, BuildsTheContextOnItsOwnNamedThreadWithAnEightMebibyteStack)
{
    std::string name;
    std::size_t stack_size = 0;
    bool on_other_thread = false;
    // Taken before create_context so the builder can compare it against the thread it actually
    // runs on.
    auto const caller = pthread_self();
    auto context = startup::create_context([&]() -> Result<context::Context> {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        name = buffer;
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            pthread_attr_getstacksize(&attributes, &stack_size);
            pthread_attr_destroy(&attributes);
        }
        on_other_thread = !pthread_equal(caller, pthread_self());
        return startup::make_application_context();
    });
    EXPECT_TRUE(on_other_thread);
    EXPECT_EQ(name, "quill-context");
    // Linux thread names hold at most 15 characters plus the terminator, so a longer name could
    // not be set.
    EXPECT_LE(std::string(startup::context_thread_name).size(), 15u);
    EXPECT_EQ(stack_size, 8u * 1024 * 1024);
    EXPECT_EQ(context.config.product_name, "Quillmere");
}
