// Libraries loaded on first use: found by soname, looked up by name, loaded only when asked for.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include "platform/sound.h"
#include "platform/systemlibrary.h"

namespace {

bool InProcess(const char* soname)
{
    void* handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace

TEST(SystemLibrary, FindsFunctionsOfALoadedLibraryAndNothingElse)
{
    void* z = platform::LoadSystemLibrary("libz.so.1");
    ASSERT_NE(z, nullptr);
    const char* (*version)() = nullptr;
    ASSERT_TRUE(platform::FindFunction(z, "zlibVersion", version));
    EXPECT_STRNE(version(), "");
    EXPECT_FALSE(platform::FindFunction(z, "no_such_function", version));
    EXPECT_EQ(version, nullptr);
    EXPECT_FALSE(platform::FindFunction(nullptr, "zlibVersion", version));
    EXPECT_EQ(platform::LoadSystemLibrary("libno-such-library.so.9"), nullptr);
}

// The desktop's sound player loads libcanberra with its first sound, not before; without a
// sound device the sound itself may fail.
TEST(SystemLibrary, TheSoundPlayerLoadsItsLibraryWithTheFirstSound)
{
    ASSERT_FALSE(InProcess("libcanberra.so.0"));
    platform::GetSoundPlayer().PlayEvent("bell");
    EXPECT_TRUE(InProcess("libcanberra.so.0"));
}
